// The window's Convert, from the click until the result page is shown and painted, beside the
// floor: the same art set into the result box alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "ui/main.h"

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

void BM_SetArtAlone(benchmark::State& state) {
    auto form = makeWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    form->bbtnConvertText->click();
    QApplication::processEvents();
    const QString art = form->mOutput->toPlainText();
    for (auto _ : state) {
        state.PauseTiming();
        form->mOutput->replaceText(QString());
        QApplication::processEvents();
        state.ResumeTiming();
        form->mOutput->replaceText(art);
        QApplication::processEvents();
    }
    state.counters["cells"] = static_cast<double>(state.range(0) * state.range(1));
}

void gridSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({80, 25})->Args({1000, 1000})->Args({4000, 4000});
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ConvertUntilShown)->Apply(gridSizes);
BENCHMARK(BM_SetArtAlone)->Apply(gridSizes);

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
