// SPDX-License-Identifier: MIT
// BitmapToText on large in-memory one-bit masks, beside a plain read pass over the same memory.
// The counter "ratio" is the conversion's time over the time of one read pass.
#include <benchmark/benchmark.h>

#include <QImage>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>

#include "engine/bitmap_to_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// One mask per side, made once: white with a black diagonal band and a black frame.
const QImage& maskOfSide(int side) {
    static std::map<int, std::unique_ptr<QImage>> masks;
    auto& mask = masks[side];
    if (!mask) {
        mask = std::make_unique<QImage>(side, side, QImage::Format_Mono);
        mask->setColorTable({0xFF000000u, 0xFFFFFFFFu});
        std::memset(mask->bits(), 0xFF, static_cast<std::size_t>(mask->sizeInBytes()));
        for (int k = 0; k < side; ++k) {
            mask->setPixel(k, k, 0);
            mask->setPixel(0, k, 0);
            mask->setPixel(k, side - 1, 0);
        }
    }
    return *mask;
}

// ORs every 64-bit word of the mask's memory: the least any full conversion must do.
std::uint64_t readAllWords(const QImage& mask) {
    const uchar* bits = mask.constBits();
    const auto words = static_cast<std::size_t>(mask.sizeInBytes()) / 8;
    std::uint64_t any = 0;
    for (std::size_t k = 0; k < words; ++k) {
        std::uint64_t word;
        std::memcpy(&word, bits + 8 * k, sizeof word);
        any |= word;
    }
    return any;
}

double secondsOf(const auto& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ReadPass(benchmark::State& state) {
    const QImage& mask = maskOfSide(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(readAllWords(mask));
    }
    state.SetBytesProcessed(state.iterations() * mask.sizeInBytes());
}

void BM_BitmapToText(benchmark::State& state) {
    const QImage& mask = maskOfSide(static_cast<int>(state.range(0)));
    scrivolt::ConversionSettings settings;
    settings.width = static_cast<std::int32_t>(state.range(1));
    settings.height = static_cast<std::int32_t>(state.range(2));
    scrivolt::PickGenerator generator;
    std::size_t characters = 0;
    const scrivolt::LineSink sink = [&](const QByteArray& line) { characters += line.size(); };
    // A read pass before each conversion, timed apart, so that both see the same load.
    double readSeconds = 0;
    double convertSeconds = 0;
    for (auto _ : state) {
        readSeconds += secondsOf([&] { benchmark::DoNotOptimize(readAllWords(mask)); });
        const double seconds =
            secondsOf([&] { scrivolt::BitmapToText(mask, settings, generator, sink); });
        convertSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    benchmark::DoNotOptimize(characters);
    state.counters["read_ms"] = readSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = convertSeconds / readSeconds;
    state.SetBytesProcessed(state.iterations() * mask.sizeInBytes());
}

void maskSizesAndGrids(benchmark::internal::Benchmark* bench) {
    for (int side : {8000, 32768}) {
        for (const auto& [width, height] : {std::pair{80, 25}, {200, 100}, {400, 200}}) {
            bench->Args({side, width, height});
        }
    }
}

BENCHMARK(BM_ReadPass)->Arg(8000)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitmapToText)
    ->Apply(maskSizesAndGrids)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
