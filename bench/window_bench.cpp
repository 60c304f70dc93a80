// SPDX-License-Identifier: MIT
// The window's Convert, from the click until the result page is shown and painted, beside the
// floor (the same art set into the result box alone) and the engine's own share.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "bench/qt_benchmark_main.h"
#include "engine/picker.h"
#include "engine/text_raster.h"
#include "ui/frm_main.h"

namespace {

std::unique_ptr<TfrmMain> makeWindow(int width, int height) {
    auto form = std::make_unique<TfrmMain>();
    form->desktop.beep = [] {};
    form->desktop.reportError = [](QWidget*, const QString& message) {
        qFatal("conversion failed: %s", qPrintable(message));
    };
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        qFatal("the window was not shown");
    }
    form->mText2Convert->setPlainText(QStringLiteral("Scrivolt\nen caractères"));
    form->seWidth->setValue(width);
    form->seHeight->setValue(height);
    return form;
}

void BM_ConvertUntilShown(benchmark::State& state) {
    auto form = makeWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        form->bbtnConvertText->click();
        QApplication::processEvents();
        state.PauseTiming();
        form->bbtnRetry->click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(state.range(0) * state.range(1));
}

// The floor: the same art put into the result box, which holds the art of before (as it does
// when Convert runs), and painted.
void BM_SetArtAlone(benchmark::State& state) {
    auto form = makeWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    form->bbtnConvertText->click();
    QApplication::processEvents();
    const QString art = form->mOutput->toPlainText();
    for (auto _ : state) {
        form->mOutput->replaceText(art);
        QApplication::processEvents();
    }
    state.counters["cells"] = static_cast<double>(state.range(0) * state.range(1));
}

// The engine's share: the same conversion with the lines thrown away.
void BM_EngineAlone(benchmark::State& state) {
    auto form = makeWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<QByteArray> lines = form->mText2Convert->presentedLines();
    scrivolt::ConversionSettings settings;
    settings.width = static_cast<std::int32_t>(state.range(0));
    settings.height = static_cast<std::int32_t>(state.range(1));
    scrivolt::PickGenerator generator;
    for (auto _ : state) {
        scrivolt::TextToArt(lines, form->mText2Convert->textFont(), scrivolt::TextAlignment::Left,
                            settings, generator,
                            [](const QByteArray& line) { benchmark::DoNotOptimize(line.data()); });
    }
}

void gridSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({80, 25})->Args({1000, 1000})->Args({4000, 4000});
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ConvertUntilShown)->Apply(gridSizes);
BENCHMARK(BM_SetArtAlone)->Apply(gridSizes);
BENCHMARK(BM_EngineAlone)->Apply(gridSizes);

}  // namespace

int main(int argc, char* argv[]) {
    return runQtBenchmarks<QApplication>(argc, argv);
}
