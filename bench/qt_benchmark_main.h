// SPDX-License-Identifier: MIT
// The main function of a benchmark that needs a Qt application (fonts, widgets), drawn
// offscreen unless the environment names a platform.
#pragma once

#include <benchmark/benchmark.h>

#include <QtGlobal>

template <typename Application>
int runQtBenchmarks(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
