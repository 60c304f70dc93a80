// SPDX-License-Identifier: MIT
// The text rasteriser: 1,000 numbered lines to an 80 x 25 grid at 11, 200, 1000 and 4000
// pixels. The art samples 25 rows whatever the size, so a line's cost should not grow with
// the font's pixel area; 200 px is the floor of the larger sizes.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <vector>

#include "bench/qt_benchmark_main.h"
#include "engine/picker.h"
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
