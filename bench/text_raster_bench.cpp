// SPDX-License-Identifier: MIT
// The text rasteriser: 1,000 numbered lines to an 80 x 25 grid at 11, 200, 1000 and 4000
// pixels. The art samples 25 rows whatever the size, so a line's cost should not grow with
// the font's pixel area; 200 px is the floor of the larger sizes.
// A million distinct short lines at 11 pixels, beside Qt's own measure of each line (decoded
// as the rasteriser decodes it): nearly all of their cost is the measure. The numbers of
// their arguments are the words in a line.
// The safe save of a small text file, a thousand times, beside the same bytes written to a
// temporary file, synced and renamed over the target by plain system calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "bench/qt_benchmark_main.h"
#include "engine/codepage.h"
#include "engine/internal/text_line_renderer.h"
#include "engine/picker.h"
#include "engine/text_files.h"
#include "engine/text_raster.h"

namespace {

std::vector<QByteArray> numberedLines(int count) {
    std::vector<QByteArray> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        lines.push_back(QByteArray::number(i) + " le chat dort sur la table de la cuisine");
    }
    return lines;
}

// The lines in DejaVu Sans at the benchmark's size, to a grid of the given height.
void convertLines(benchmark::State& state, const std::vector<QByteArray>& lines,
                  std::int32_t gridHeight) {
    scrivolt::TextFont font;
    font.family = QStringLiteral("DejaVu Sans");
    font.pixelSize = static_cast<int>(state.range(0));
    scrivolt::ConversionSettings settings;
    settings.height = gridHeight;
    for (auto _ : state) {
        scrivolt::PickGenerator generator;
        std::int64_t bytes = 0;
        scrivolt::TextToArt(lines, font, scrivolt::TextAlignment::Left, settings, generator,
                            [&bytes](const QByteArray& line) { bytes += line.size(); });
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_TextToArt(benchmark::State& state) {
    convertLines(state, numberedLines(1000), scrivolt::ConversionSettings().height);
}

// One line to a grid as tall as its pixels: every row is sampled.
void BM_OneLineEveryRow(benchmark::State& state) {
    convertLines(state, {QByteArray("le chat dort")}, static_cast<std::int32_t>(state.range(0)));
}

// A million lines, each one unlike the others and sharing no word with them: their number
// alone ("123456"), or three words made of it ("a123456 b123456 c123456").
std::vector<QByteArray> distinctLines(std::int64_t wordsPerLine) {
    std::vector<QByteArray> lines;
    lines.reserve(1000000);
    for (int i = 1; i <= 1000000; ++i) {
        const QByteArray number = QByteArray::number(i);
        lines.push_back(wordsPerLine == 1 ? number : "a" + number + " b" + number + " c" + number);
    }
    return lines;
}

scrivolt::TextFont distinctLinesFont() {
    scrivolt::TextFont font;
    font.family = QStringLiteral("DejaVu Sans");
    font.pixelSize = 11;
    return font;
}

void BM_DistinctLines(benchmark::State& state) {
    const std::vector<QByteArray> lines = distinctLines(state.range(0));
    const scrivolt::ConversionSettings settings;
    for (auto _ : state) {
        scrivolt::PickGenerator generator;
        std::int64_t bytes = 0;
        scrivolt::TextToArt(lines, distinctLinesFont(), scrivolt::TextAlignment::Left, settings,
                            generator, [&bytes](const QByteArray& line) { bytes += line.size(); });
        benchmark::DoNotOptimize(bytes);
    }
}

// The floor: Qt's measure of each line, the one cost a conversion of these lines cannot skip.
void BM_QtMeasureOfEachLine(benchmark::State& state) {
    const std::vector<QByteArray> lines = distinctLines(state.range(0));
    for (auto _ : state) {
        const QFontMetrics metrics(scrivolt::internal::makeRasterFont(distinctLinesFont()));
        std::int64_t widest = 0;
        for (const QByteArray& line : lines) {
            widest = std::max<std::int64_t>(
                widest, metrics.horizontalAdvance(scrivolt::decodeCodePage(line)));
        }
        benchmark::DoNotOptimize(widest);
    }
}

QTemporaryDir& saveFolder() {
    static QTemporaryDir folder;
    return folder;
}

constexpr int kSmallSaves = 1000;
const QByteArray kSmallText = QByteArrayLiteral("le chat dort sur la table\r\n").repeated(8);

void BM_SmallSafeSaves(benchmark::State& state) {
    const QString target = saveFolder().filePath(QStringLiteral("sauvegarde.txt"));
    for (auto _ : state) {
        for (int i = 0; i < kSmallSaves; ++i) {
            if (!scrivolt::saveTextFile(target, kSmallText)) {
                state.SkipWithError("the save failed");
                return;
            }
        }
    }
}

// The floor: create a temporary file beside the target, write, fsync, close, rename.
void BM_WriteSyncRename(benchmark::State& state) {
    const QByteArray target = QFile::encodeName(saveFolder().filePath(QStringLiteral("c.txt")));
    const QByteArray temporary = target + ".tmp";
    for (auto _ : state) {
        for (int i = 0; i < kSmallSaves; ++i) {
            const int handle = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const bool saved = handle >= 0 && ::write(handle, kSmallText.constData(),
                                                      kSmallText.size()) == kSmallText.size();
            const bool synced = saved && ::fsync(handle) == 0;
            if (handle < 0 || ::close(handle) != 0 || !synced ||
                ::rename(temporary.constData(), target.constData()) != 0) {
                state.SkipWithError("the plain save failed");
                return;
            }
        }
    }
}

BENCHMARK(BM_DistinctLines)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtMeasureOfEachLine)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallSafeSaves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteSyncRename)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_OneLineEveryRow)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_TextToArt)
    ->Arg(11)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char* argv[]) {
    return runQtBenchmarks<QGuiApplication>(argc, argv);
}
