// SPDX-License-Identifier: MIT
// The text box's load and save of a long CR LF file, beside their floors: the bare
// QPlainTextEdit::setPlainText of the same text, and writing the same bytes with QSaveFile.
// Files of 8 and 64 MiB, lines of 60 characters.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTemporaryDir>

#include "bench/qt_benchmark_main.h"
#include "engine/codepage.h"
#include "engine/text_files.h"
#include "ui/widgets/load_progress.h"
#include "ui/widgets/memo.h"

namespace {

QTemporaryDir& workFolder() {
    static QTemporaryDir folder;
    return folder;
}

// A file of about mebibytes MiB of CR LF lines, made once per size.
QString textFile(std::int64_t mebibytes) {
    const QString path = workFolder().filePath(QStringLiteral("texte-%1.txt").arg(mebibytes));
    if (!QFile::exists(path)) {
        const QByteArray line = QByteArray("Scrivolt dessine en caractères ").repeated(2).left(58);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write((line + "\r\n").repeated(static_cast<qsizetype>((mebibytes << 20) / 60))) <
                0) {
            qFatal("cannot write %s", qPrintable(path));
        }
    }
    return path;
}

// What the open button does once the dialog is closed: read, then replace the box's text in
// pieces, with the progress note the window shows after a second.
void BM_LoadIntoTextBox(benchmark::State& state) {
    const QString path = textFile(state.range(0));
    for (auto _ : state) {
        TMemo box;
        TLoadProgress progress(nullptr, QStringLiteral("Chargement du texte…"));
        box.setTextBytes(
            scrivolt::loadTextFile(path),
            [&progress](qsizetype done, qsizetype total) { return progress.advance(done, total); });
        benchmark::DoNotOptimize(box.document());
    }
}

// The floor: the text, already decoded, set into a bare box.
void BM_SetPlainTextAlone(benchmark::State& state) {
    QFile file(textFile(state.range(0)));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read the text");
    }
    QString text = scrivolt::decodeCodePage(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (auto _ : state) {
        QPlainTextEdit box;
        box.setPlainText(text);
        benchmark::DoNotOptimize(box.document());
    }
}

// What Save does once the dialog is closed: the box's text, encoded as it is written safely.
void BM_SaveTextBox(benchmark::State& state) {
    TMemo box;
    box.setTextBytes(scrivolt::loadTextFile(textFile(state.range(0))));
    const QString target = workFolder().filePath(QStringLiteral("sauvegarde.txt"));
    for (auto _ : state) {
        if (!scrivolt::saveCodePageText(target, box.document()->toRawText())) {
            qFatal("the save failed");
        }
    }
}

// The floor: the same bytes, already encoded, written with QSaveFile.
void BM_WriteBytesAlone(benchmark::State& state) {
    QFile file(textFile(state.range(0)));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read the text");
    }
    const QByteArray bytes = file.readAll();
    const QString target = workFolder().filePath(QStringLiteral("plancher.txt"));
    for (auto _ : state) {
        QSaveFile save(target);
        if (!save.open(QIODevice::WriteOnly) || save.write(bytes) != bytes.size() ||
            !save.commit()) {
            qFatal("the write failed");
        }
    }
}

void fileSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_LoadIntoTextBox)->Apply(fileSizes);
BENCHMARK(BM_SetPlainTextAlone)->Apply(fileSizes);
BENCHMARK(BM_SaveTextBox)->Apply(fileSizes);
BENCHMARK(BM_WriteBytesAlone)->Apply(fileSizes);

}  // namespace

int main(int argc, char* argv[]) {
    return runQtBenchmarks<QApplication>(argc, argv);
}
