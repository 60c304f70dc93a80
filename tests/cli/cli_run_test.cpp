// SPDX-License-Identifier: MIT
// Runs the built scrivolt-cli and checks its exact output bytes, exit status and files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bitmap_to_text.h"
#include "engine/codepage.h"
#include "engine/mask_picture.h"
#include "engine/picker.h"
#include "engine/text_raster.h"
#include "engine/text_wrap.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/engine_rules.h"
#include "tests/support/frames_fixture.h"
#include "tests/support/full_disk.h"

namespace scrivolt {
namespace {

using testing::makeBmp;
using testing::oneBitLayout;
using testing::writeFile;

// Opaque colours in 0xAARRGGBB order. In the bitmaps below they form the colour table {kBlack,
// kWhite}, so the digit 0 is a black pixel and 1 a white one.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

QStringList argumentsOf(const std::vector<const char*>& arguments) {
    QStringList list;
    for (const char* argument : arguments) {
        // The literals are UTF-8, so an escape such as "\xCE\xA9" becomes the single character
        // U+03A9 before it is handed to the program.
        list.append(QString::fromUtf8(argument));
    }
    return list;
}

struct RunResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Common ground of the fixtures below: a temporary folder for each test, which is the program's
// working folder, and functions that run the program and collect its streams. Derived fixtures
// inherit the suite set-up too, so each suite makes its own QGuiApplication and destroys it at its
// end.
class CliRunTest : public ::testing::Test {
protected:
    // The art is compared with the engine's, drawn in this process with the same fonts.
    static void SetUpTestSuite() {
        // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
        // static rather than locals of this function.
        static int argc = 1;
        static char name[] = "cli_run_test";
        static char* argv[] = {name, nullptr};
        sApplication = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() { sApplication.reset(); }

public:
    // This helper and the next ones are public and const because the case tables hold functions
    // that take a const CliRunTest& and prepare their files through it.
    QString pathOf(const QString& name) const { return mFolder.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) const {
        const QString path = pathOf(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    QString write(const char* name, const QByteArray& bytes) const {
        return write(QString::fromUtf8(name), bytes);
    }

    static QByteArray readAll(const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads as "<absent>", not as an empty array, so comparing a
        // missing file with an empty expectation fails instead of passing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    }

    // Runs the program without any Qt setting in its environment: it chooses its platform.
    // The terminal width the program falls back on is set by columns ("" for none).
    RunResult run(const QStringList& arguments, const QByteArray& input = {},
                  const QString& columns = {},
                  const QList<std::pair<QString, QString>>& variables = {}) const {
        return runProgram(QStringLiteral(SCRIVOLT_CLI), arguments, input, columns, variables);
    }

    // Runs the program through the shell, with arguments of any bytes: each is given as the
    // shell's $'...' quoting gives it (a \xFF byte, say).
    RunResult runWithByteArguments(const QByteArray& quotedArguments) const {
        // The program's path follows the command string, so the shell knows it as $0. exec
        // replaces the shell, which makes the exit status and the descriptors the program's own,
        // and redirections written among the arguments apply to it.
        return runProgram(QStringLiteral("/bin/bash"),
                          {QStringLiteral("-c"),
                           QStringLiteral("exec \"$0\" ") + QString::fromLatin1(quotedArguments),
                           QStringLiteral(SCRIVOLT_CLI)},
                          QByteArray());
    }

    // The locale variables are inherited as they are, so the French messages expected below depend
    // on the environment the tests are started in. A test that needs another language passes it in
    // variables.
    RunResult runProgram(const QString& program, const QStringList& arguments,
                         const QByteArray& input, const QString& columns = {},
                         const QList<std::pair<QString, QString>>& variables = {}) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : variables) {
            environment.insert(name, value);
        }
        // COLUMNS is removed after the given variables are inserted, so a COLUMNS among them would
        // be lost; the width has to come through the columns parameter.
        environment.remove(QStringLiteral("COLUMNS"));
        if (!columns.isEmpty()) {
            environment.insert(QStringLiteral("COLUMNS"), columns);
        }
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(mFolder.path());
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        // The input is queued first and the channel closed after it: Qt closes it once the queued
        // bytes are written, and the program then sees the end of its input. With no input it sees
        // the end at once.
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        RunResult result;
        // A program killed by a signal reports -1, since its exit code has no meaning then.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    static std::unique_ptr<QGuiApplication> sApplication;
    // A new folder comes with each test object and goes with it, so files written by one test are
    // not seen by another. File names given without a folder are relative to it.
    QTemporaryDir mFolder;
};

std::unique_ptr<QGuiApplication> CliRunTest::sApplication;

// What the engine draws for these lines, with CR LF and code page bytes.
QByteArray engineTextArt(const std::vector<QByteArray>& lines, const TextFont& font,
                         TextAlignment alignment, const ConversionSettings& settings) {
    QByteArray art;
    // State 0 is where a run without --seed starts, so random picks made here match the program's.
    // The lines are code page bytes ended by CR LF, which is what the program writes under --crlf
    // and --ansi.
    PickGenerator generator(0);
    TextToArt(lines, font, alignment, settings, generator,
              [&](const QByteArray& line) { art.append(line).append("\r\n"); });
    return art;
}

// --- Exact output -----------------------------------------------------------------------------

TEST_F(CliRunTest, OneBitBitmapConvertsExactly) {
    // Index 1 (white) is inked; the in-order cycle runs on across rows.
    const QString mask = write(QStringLiteral("tiny.bmp"),
                               makeBmp(oneBitLayout({"0110", "1001"}, {kBlack, kWhite})));
    // With the digits 1 inked and "A", "B" taken in turn, "0110" gives " AB " and "1001" gives "A
    // B". Under --no-invert the digits 0 are inked instead and the two lines change places.
    const QStringList common = {QStringLiteral("--mask"),     mask,
                                QStringLiteral("--in-order"), QStringLiteral("--chars"),
                                QStringLiteral("AB"),         QStringLiteral("--width"),
                                QStringLiteral("4"),          QStringLiteral("--height"),
                                QStringLiteral("2")};
    struct Case {
        QStringList extra;
        QByteArray expected;
    };
    // The extra options come after the common ones, so a --width given twice counts by its last
    // value. A width of 0 still gives one empty line for each of the two rows, and a negative
    // height gives no line; neither is an error.
    const std::vector<Case> cases = {
        {{QStringLiteral("--crlf"), QStringLiteral("--ansi")}, QByteArray(" AB \r\nA  B\r\n")},
        {{}, QByteArray(" AB \nA  B\n")},
        {{QStringLiteral("--no-invert")}, QByteArray("A  B\n AB \n")},
        // Two columns: each cell is the AND of two pixels, never white here.
        {{QStringLiteral("--width"), QStringLiteral("2")}, QByteArray("  \n  \n")},
        {{QStringLiteral("--width"), QStringLiteral("0")}, QByteArray("\n\n")},
        {{QStringLiteral("--height"), QStringLiteral("-3")}, QByteArray()},
    };
    for (const Case& c : cases) {
        const RunResult result = run(common + c.extra);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, c.expected) << c.extra.join(u' ').toStdString();
        // Without -v a successful run must leave standard error empty, so a stray warning fails
        // the test too.
        EXPECT_EQ(result.err, QByteArray());
    }
}

TEST_F(CliRunTest, RandomPicksStartFromTheSeed) {
    const QString mask =
        write(QStringLiteral("white.bmp"), makeBmp(oneBitLayout({"1"}, {kBlack, kWhite})));
    const QString chars = QStringLiteral("XYZ");
    // The seeds include both ends of the 32-bit range, 0 and 4294967295. The single white pixel is
    // stretched over the five cells, so each cell is inked and the output is the bare sequence of
    // picks.
    for (const std::uint32_t seed : {0u, 1u, 12345u, 4294967295u}) {
        QStringList arguments = {QStringLiteral("--mask"),   mask,
                                 QStringLiteral("--chars"),  chars,
                                 QStringLiteral("--width"),  QStringLiteral("5"),
                                 QStringLiteral("--height"), QStringLiteral("1")};
        // Seed 0 is expressed by leaving the option out, which checks at the same time that 0 is
        // the default.
        if (seed != 0) {
            arguments << QStringLiteral("--seed") << QString::number(seed);
        }
        QByteArray expected;
        // The expected picks come from the engine's own generator and picker, called five times in
        // order as the conversion does for five inked cells. The picker draws from the generator
        // it is given, so both must be new for each seed.
        PickGenerator generator(seed);
        CharPicker picker(QByteArrayLiteral("XYZ"), PickMode::Random, generator);
        for (int i = 0; i < 5; ++i) {
            expected.append(picker.NextChar());
        }
        if (seed == 0) {
            EXPECT_EQ(expected[0], 'X');  // the first pick from state 0 is the first character
        }
        expected.append('\n');
        const RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, expected) << seed;
    }
}

TEST_F(CliRunTest, CharactersAreCodePageBytesWrittenAsUtf8OrAnsi) {
    // "€" is 0x80, still usable; "é" (0xE9) is outside 32..128 and becomes "W".
    const QString mask =
        write(QStringLiteral("white.bmp"), makeBmp(oneBitLayout({"1"}, {kBlack, kWhite})));
    const QStringList common = {QStringLiteral("--mask"),     mask,
                                QStringLiteral("--in-order"), QStringLiteral("--chars"),
                                QStringLiteral("€é"),         QStringLiteral("--width"),
                                QStringLiteral("3"),          QStringLiteral("--height"),
                                QStringLiteral("1")};
    // After the replacement the cycle is "€", "W", so three cells give "€W€". In UTF-8 the euro
    // sign is the three bytes E2 82 AC, and with --ansi it is the single byte 0x80.
    EXPECT_EQ(run(common).out, QByteArray("\xE2\x82\xACW\xE2\x82\xAC\n"));
    EXPECT_EQ(run(common + QStringList{QStringLiteral("--ansi")}).out, QByteArray("\x80W\x80\n"));
    // No usable characters: every inked cell is "W".
    EXPECT_EQ(run({QStringLiteral("--mask"), mask, QStringLiteral("--chars="),
                   QStringLiteral("--width=2"), QStringLiteral("--height=1")})
                  .out,
              QByteArray("WW\n"));
}

TEST_F(CliRunTest, TextSourcesDrawAsTheEngineDoes) {
    // These settings must stay in step with the options in common below: the engine's art is drawn
    // from the former and the program's from the latter.
    ConversionSettings settings;
    settings.usableChars = QByteArrayLiteral("#");
    settings.pickMode = PickMode::InOrder;
    settings.width = 30;
    settings.height = 6;
    const QStringList common = {
        QStringLiteral("--chars"), QStringLiteral("#"),      QStringLiteral("--in-order"),
        QStringLiteral("--width"), QStringLiteral("30"),     QStringLiteral("--height"),
        QStringLiteral("6"),       QStringLiteral("--crlf"), QStringLiteral("--ansi")};
    // A default TextFont stands for a run without font options; the styled one has the values that
    // styleOptions gives on the command line.
    const TextFont plain;
    TextFont styled;
    styled.family = QStringLiteral("DejaVu Serif");
    styled.pixelSize = 20;
    styled.bold = true;
    styled.italic = true;

    // The three words are separate arguments. The program joins them with single spaces, as the
    // expected line "Bonjour à tous" shows.
    const QByteArray words = run(common + QStringList{QStringLiteral("Bonjour"),
                                                      QStringLiteral("à"), QStringLiteral("tous")})
                                 .out;
    EXPECT_EQ(words, engineTextArt({encodeCodePage(u"Bonjour à tous")}, plain, TextAlignment::Left,
                                   settings));
    // Two blank arts would also be equal, so the art must hold some ink for the comparison above
    // to mean anything.
    EXPECT_NE(words.count('#'), 0);

    // The text mixes the three kinds of line break. CR LF, a lone CR and a lone LF each end a
    // line, and the last break adds no line after it: the result is "Un", "", "long texte" and
    // "fin", four lines.
    const QByteArray fileText = QByteArrayLiteral("Un\r\n\r\nlong texte\rfin\n");
    const std::vector<QByteArray> lines = splitCrLfLines(normaliseLoadedText(fileText));
    ASSERT_EQ(lines.size(), 4u);
    const QString textFile = write(QStringLiteral("texte.txt"), fileText);
    const QByteArray expected = engineTextArt(lines, styled, TextAlignment::Right, settings);
    const QStringList styleOptions = {QStringLiteral("--font"),  styled.family,
                                      QStringLiteral("--size"),  QStringLiteral("20"),
                                      QStringLiteral("--bold"),  QStringLiteral("--italic"),
                                      QStringLiteral("--align"), QStringLiteral("right")};
    const RunResult fromFile =
        run(common + styleOptions + QStringList{QStringLiteral("--text-file"), textFile});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    EXPECT_EQ(fromFile.out, expected);
    // The same bytes arrive on standard input through the name "-", and must give the same art as
    // the file.
    const RunResult fromInput =
        run(common + styleOptions + QStringList{QStringLiteral("--text-file"), QStringLiteral("-")},
            fileText);
    EXPECT_EQ(fromInput.out, expected);
    // Right alignment must change the art. If it did not, the comparisons above would pass even
    // with --align ignored.
    EXPECT_NE(expected, engineTextArt(lines, styled, TextAlignment::Left, settings));
}

// --wrap breaks the words, a file and standard input alike: the art is the art of the text file
// of the wrapped lines.
TEST_F(CliRunTest, WrappedTextIsDrawnAsTheWrappedTextFile) {
    const QStringList common = {QStringLiteral("--width"),  QStringLiteral("30"),
                                QStringLiteral("--height"), QStringLiteral("8"),
                                QStringLiteral("--align"),  QStringLiteral("right")};
    // Writes the text to a file and returns the art of that file without --wrap. The expected line
    // breaks are put in the file by hand, so the wrapping itself is what the comparisons test.
    const auto artOfFile = [&](const char* name, const QByteArray& text) {
        const RunResult result =
            run(common + QStringList{QStringLiteral("--text-file"), write(name, text)});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return result.out;
    };
    const QStringList wrap5 = {QStringLiteral("--wrap"), QStringLiteral("5")};
    // "aaa bbb" has 7 characters, more than the 5 allowed, so it breaks at the space into two
    // lines. Without --wrap the same words stay on one line and the art has to differ.
    const QByteArray twoLines = artOfFile("deux.txt", "aaa\r\nbbb");
    EXPECT_EQ(run(common + wrap5 + QStringList{QStringLiteral("aaa"), QStringLiteral("bbb")}).out,
              twoLines);
    EXPECT_NE(run(common + QStringList{QStringLiteral("aaa"), QStringLiteral("bbb")}).out,
              twoLines);
    const QByteArray text("un deux trois\nquatre");
    // At 6 characters "un deux" (7) and "deux trois" (10) are too long, so the first three words
    // stand alone. "quatre" has exactly 6 and fits, and the break already in the text is kept.
    const QByteArray wrapped = artOfFile("coupe.txt", "un\r\ndeux\r\ntrois\r\nquatre");
    const QStringList wrap6 = {QStringLiteral("--wrap=6"), QStringLiteral("--text-file")};
    EXPECT_EQ(run(common + wrap6 + QStringList{write("long.txt", text)}).out, wrapped);
    EXPECT_EQ(run(common + wrap6 + QStringList{QStringLiteral("-")}, text).out, wrapped);
}

// --box-width draws the lines the text box of that width presents, for centred and right-aligned
// text; the box never wraps left-aligned text.
TEST_F(CliRunTest, BoxWidthDrawsTheLinesOfTheTextBox) {
    const QStringList common = {QStringLiteral("--size"), QStringLiteral("200"),
                                QStringLiteral("--box-width"), QStringLiteral("570")};
    TextFont font;
    font.pixelSize = 200;
    const std::vector<QByteArray> word{"Scrivolt"};
    HeldTextLines source(word);
    // The expected lines come from the engine's text box wrapping, given the same font size and
    // box width as the command line. The wrapper reads from source, which in turn is built on
    // word, so both are kept alive around the loop.
    TextBoxWrappedLines pieces(source, textBoxFont(font), textBoxViewportWidth(570));
    QByteArray boxLines;
    QByteArrayView piece;
    int count = 0;
    while (pieces.nextLine(piece)) {
        // The view owns no bytes, so each piece is copied into boxLines before the next one is
        // asked for.
        boxLines += piece.toByteArray() + "\n";
        ++count;
    }
    // The width must really cut the word in two. If a font made "Scrivolt" fit in the box, the
    // comparisons below would hold without any wrapping.
    ASSERT_EQ(count, 2);
    const QString file = write("zone.txt", boxLines);
    for (const char* alignment : {"right", "center"}) {
        const QStringList aligned = {QStringLiteral("--align"), QString::fromUtf8(alignment)};
        const RunResult boxed = run(common + aligned + QStringList{QStringLiteral("Scrivolt")});
        EXPECT_EQ(boxed.exitCode, 0) << boxed.err.toStdString();
        EXPECT_EQ(boxed.out,
                  run(aligned + QStringList{QStringLiteral("--size"), QStringLiteral("200"),
                                            QStringLiteral("--text-file"), file})
                      .out)
            << alignment;
    }
    // With no --align the text is left-aligned, so the box width must change nothing: the run is
    // compared with one that has no --box-width.
    EXPECT_EQ(run(common + QStringList{QStringLiteral("Scrivolt")}).out,
              run(QStringList{QStringLiteral("--size"), QStringLiteral("200"),
                              QStringLiteral("Scrivolt")})
                  .out);
}

// A raster without pixels leaves the grid white: every cell is inked unless --no-invert.
TEST_F(CliRunTest, EmptyTextGivesAWhiteGrid) {
    const QString empty = write(QStringLiteral("vide.txt"), QByteArray());
    // The length 4 is given because a literal read as a C string would stop at its first byte, the
    // NUL. The expected blank grid shows that a text is drawn up to its first NUL, so "abc" leaves
    // no ink.
    const QString nul = write(QStringLiteral("nul.txt"), QByteArray("\0abc", 4));
    for (const QStringList& source :
         {QStringList{QStringLiteral("--text-file"), empty},
          QStringList{QStringLiteral("--text-file"), nul}, QStringList{QString()}}) {
        const RunResult result =
            run(source + QStringList{QStringLiteral("--width=3"), QStringLiteral("--height=2"),
                                     QStringLiteral("--no-invert")});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Under --no-invert white cells are left blank, which gives two lines of three spaces.
        EXPECT_EQ(result.out, QByteArray("   \n   \n"));
    }
}

// --- Output file ------------------------------------------------------------------------------

TEST_F(CliRunTest, OutputFileIsReplacedWhole) {
    const QString mask = write(QStringLiteral("tiny.bmp"),
                               makeBmp(oneBitLayout({"0110", "1001"}, {kBlack, kWhite})));
    // The old file is far longer than the new art. If the art were written over its start without
    // cutting the rest, the remaining "x" bytes would show in the comparison.
    const QString output = write(QStringLiteral("art.txt"), QByteArray(10000, 'x'));
    const RunResult result =
        run({QStringLiteral("--mask"), mask, QStringLiteral("--in-order"),
             QStringLiteral("--chars"), QStringLiteral("AB"), QStringLiteral("--width=4"),
             QStringLiteral("--height=2"), QStringLiteral("--output"), output});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QByteArray());
    EXPECT_EQ(readAll(output), QByteArray(" AB \nA  B\n"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(mFolder.path()).entryList(QDir::Files).size(), 2);

    // A dangling link makes its target, as the shell's "> link" does; the link stays.
    ASSERT_TRUE(QFile::link(QStringLiteral("cible.txt"), pathOf(QStringLiteral("pendant"))));
    // The link's target is a relative name and is resolved from the link's own folder, so the art
    // must appear there as cible.txt.
    const RunResult throughLink =
        run({QStringLiteral("x"), QStringLiteral("-o"), pathOf(QStringLiteral("pendant"))});
    EXPECT_EQ(throughLink.exitCode, 0) << throughLink.err.toStdString();
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("pendant"))).isSymLink());
    EXPECT_FALSE(readAll(pathOf(QStringLiteral("cible.txt"))).isEmpty());

    // A missing folder for --output is not made: the run fails with status 1 and says which name
    // it could not write.
    const RunResult missingFolder =
        run({QStringLiteral("x"), QStringLiteral("-o"), pathOf(QStringLiteral("nowhere/art.txt"))});
    EXPECT_EQ(missingFolder.exitCode, 1);
    EXPECT_TRUE(missingFolder.err.startsWith("scrivolt-cli : impossible d'écrire « "))
        << missingFolder.err.toStdString();
}

// Runs the program as run() does, its standard error into a file; its own peak resident memory
// in KiB (wait4 reports it for this child alone), or -1 when it did not exit with status 0.
long peakMemoryOfRun(const QStringList& arguments, const QString& errorsPath) {
    // The child is started and waited for by hand because QProcess reaps its own child and the
    // resource usage would be lost with it. The child keeps the test's working folder, unlike
    // run(), so callers pass full paths.
    std::vector<QByteArray> words{QByteArrayLiteral(SCRIVOLT_CLI)};
    for (const QString& argument : arguments) {
        words.push_back(argument.toUtf8());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "COLUMNS"}) {
        environment.remove(QString::fromUtf8(name));
    }
    std::vector<QByteArray> variables;
    for (const QString& variable : environment.toStringList()) {
        variables.push_back(variable.toLocal8Bit());
    }
    // The pointers lead into the byte arrays themselves, so words and variables must outlive the
    // spawn and stay unchanged after this call. The closing null pointer is the end mark that argv
    // and envp need.
    const auto pointersTo = [](std::vector<QByteArray>& strings) {
        std::vector<char*> pointers;
        for (QByteArray& string : strings) {
            pointers.push_back(string.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    };
    std::vector<char*> argv = pointersTo(words);
    std::vector<char*> envp = pointersTo(variables);
    const QByteArray errors = QFile::encodeName(errorsPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The errors file is opened in the child as its standard error, and is emptied by each run, so
    // it holds the messages of the latest one.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno. On failure there is no child
    // to wait for.
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

// A grid without cells holds no pixels: no cell limit, only empty lines, and memory stays
// small however many (they are written in pieces): the 64 Mio of line breaks cost the run
// less than 16 Mio more than a single one.
TEST_F(CliRunTest, GridWithoutCellsGivesEmptyLinesHoweverTall) {
    const QString errors = pathOf(QStringLiteral("erreurs.txt"));
    // The one-line run measures what the program needs in any case, libraries and fonts included,
    // so the comparison below is left with what the extra lines cost.
    const long oneLinePeak =
        peakMemoryOfRun(argumentsOf({"--width", "0", "--height", "1", "x"}) +
                            QStringList{QStringLiteral("-o"), pathOf(QStringLiteral("une.txt"))},
                        errors);
    // A peak of -1 means that the run failed; the test then stops and shows the child's errors,
    // since a difference from -1 would say nothing.
    ASSERT_GT(oneLinePeak, 0) << readAll(errors).toStdString();
    const QString tall = pathOf(QStringLiteral("haute.txt"));
    // 67108865 is 64 x 1024 x 1024 + 1, one more than the largest number of cells a grid may have.
    // With a width of 0 there are no cells, so the height alone must not be refused.
    const long tallPeak =
        peakMemoryOfRun(argumentsOf({"--width", "0", "--height", "67108865", "x"}) +
                            QStringList{QStringLiteral("-o"), tall},
                        errors);
    ASSERT_GT(tallPeak, 0) << readAll(errors).toStdString();
    EXPECT_EQ(readAll(errors), QByteArray());
    // Peaks are in KiB, so 16 * 1024 stands for 16 MiB. Holding the whole output, 64 MiB of line
    // breaks, would go past it.
    EXPECT_LT(tallPeak - oneLinePeak, 16 * 1024)
        << "one line: " << oneLinePeak << " KiB, 67108865 lines: " << tallPeak << " KiB";
    QFile art(tall);
    ASSERT_TRUE(art.open(QIODevice::ReadOnly));
    // Each empty line is one LF byte, so the file's size equals its number of lines.
    EXPECT_EQ(art.size(), 67108865);
    qint64 breaks = 0;
    while (!art.atEnd()) {
        // The test reads the file in pieces of 1 MiB as well and counts the breaks piece by piece,
        // which checks the content without loading it whole.
        const QByteArray piece = art.read(1 << 20);
        breaks += piece.count('\n');
    }
    EXPECT_EQ(breaks, 67108865);

    const QString output = pathOf(QStringLiteral("vide.txt"));
    // A negative width behaves as 0: five empty lines, here ended by CR LF.
    const RunResult toFile = run(argumentsOf({"--width", "-3", "--height", "5", "--crlf", "x"}) +
                                 QStringList{QStringLiteral("-o"), output});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
    EXPECT_EQ(readAll(output), QByteArray("\r\n").repeated(5));
}

struct FullDiskCase {
    const char* name;
    const char* width;  // 5 x 2 cells sit in a buffer; 400 x 400 overflow the disk at once
    const char* height;
    bool overExistingFile;
};

// CliRunTest already derives from ::testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class CliFullDiskTest : public CliRunTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(CliFullDiskTest, OutputOnAFullDiskFailsAndLeavesItAsItWas) {
    const QString disk = pathOf(QStringLiteral("disque"));
    testing::TinyFileSystem fileSystem(disk);
    if (!fileSystem.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs the right to mount)";
    }
    const QString output = disk + QStringLiteral("/old.txt");
    const QByteArray old(30000, 'o');
    if (GetParam().overExistingFile) {
        // The old file has to be written before the disk is filled, while there is still room for
        // its 30000 bytes.
        ASSERT_TRUE(writeFile(output, old));
    }
    ASSERT_TRUE(fileSystem.fill());
    // Hidden files are listed too, so a temporary file left under a dotted name would be seen in
    // the comparison after the run.
    const QStringList before = QDir(disk).entryList(QDir::Files | QDir::Hidden);

    const RunResult result = run({QStringLiteral("--width"), QString::fromUtf8(GetParam().width),
                                  QStringLiteral("--height"), QString::fromUtf8(GetParam().height),
                                  QStringLiteral("--output"), output, QStringLiteral("X")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith("scrivolt-cli : impossible d'écrire « "))
        << result.err.toStdString();
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), before);
    if (GetParam().overExistingFile) {
        // The earlier file must keep its full content: a failed write may not leave a shortened or
        // mixed file in its place.
        EXPECT_EQ(readAll(output), old);
    }
}

// The four cases cross two sizes with the presence of an old file, as a small art can fail as late
// as the final flush and a large one during the writing.
INSTANTIATE_TEST_SUITE_P(Sizes, CliFullDiskTest,
                         ::testing::Values(FullDiskCase{"SmallOverAFile", "5", "2", true},
                                           FullDiskCase{"LargeOverAFile", "400", "400", true},
                                           FullDiskCase{"SmallNewFile", "5", "2", false},
                                           FullDiskCase{"LargeNewFile", "400", "400", false}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Failures ---------------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    // The arguments are a function, not a list, because most files have to be made in the folder
    // of the running test, which does not exist yet when the table is built.
    std::function<QStringList(const CliRunTest&)> arguments;
    int exitCode;
    // The message is compared as a prefix. Where a row stops short, the rest of the wording is
    // left free.
    std::string messageStart;
};

class CliFailureTest : public CliRunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailureTest, WritesNothingAndSaysWhy) {
    const QString kept = write(QStringLiteral("kept.txt"), QByteArrayLiteral("old art\r\n"));
    const QString absent = pathOf(QStringLiteral("absent.txt"));
    // The failure is tried over a file that exists and towards one that does not: the first must
    // keep its bytes and the second must not appear. The case's function is called again for each
    // run and rewrites its files.
    for (const QString& output : {kept, absent}) {
        const RunResult toOutput =
            run(GetParam().arguments(*this) + QStringList{QStringLiteral("--output"), output});
        EXPECT_EQ(toOutput.exitCode, GetParam().exitCode);
        EXPECT_EQ(toOutput.out, QByteArray());
        EXPECT_EQ(toOutput.err.left(static_cast<qsizetype>(GetParam().messageStart.size())),
                  QByteArray::fromStdString(GetParam().messageStart))
            << toOutput.err.toStdString();
    }
    EXPECT_EQ(readAll(kept), QByteArrayLiteral("old art\r\n"));
    EXPECT_FALSE(QFileInfo::exists(absent));
    // The third run has no --output. Standard output must stay empty, so that a pipe does not
    // receive part of an art before the error.
    const RunResult toStandardOutput = run(GetParam().arguments(*this));
    EXPECT_EQ(toStandardOutput.exitCode, GetParam().exitCode);
    EXPECT_EQ(toStandardOutput.out, QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CliFailureTest,
    ::testing::Values(
        FailureCase{"MissingMask",
                    [](const CliRunTest&) {
                        return argumentsOf({"--mask", "missing.bmp"});
                    },
                    1, "scrivolt-cli : impossible de lire « missing.bmp » : fichier introuvable\n"},
        FailureCase{"TruncatedMask",
                    [](const CliRunTest& test) {
                        QByteArray bytes = makeBmp(oneBitLayout({"01", "10"}, {kBlack, kWhite}));
                        // The start of the bitmap is untouched and its last two bytes are missing,
                        // so the failure lies in the length of the file and not in its header.
                        bytes.chop(2);
                        test.write("cut.bmp", bytes);
                        return argumentsOf({"--mask", "cut.bmp"});
                    },
                    1, "scrivolt-cli : impossible de lire « cut.bmp » : fichier tronqué\n"},
        FailureCase{"JpegHeaderAlone",
                    [](const CliRunTest& test) {
                        // FF D8 is the marker that begins a JPEG and FF the first byte of the next
                        // marker: enough to recognise the format, and nothing to decode.
                        test.write("three.jpg", QByteArray::fromHex("FFD8FF"));
                        return argumentsOf({"--mask", "three.jpg"});
                    },
                    1, "scrivolt-cli : impossible de lire « three.jpg » : "},
        FailureCase{"JpegCutInHalf",
                    [](const CliRunTest& test) {
                        QImage picture(64, 48, QImage::Format_RGB32);
                        picture.fill(Qt::white);
                        QByteArray bytes;
                        QBuffer buffer(&bytes);
                        buffer.open(QIODevice::WriteOnly);
                        EXPECT_TRUE(picture.save(&buffer, "jpg"));
                        // A real JPEG is encoded and its first half kept, so the headers are valid
                        // and the picture data stops midway. The file must be reported as
                        // truncated and not drawn in part.
                        test.write("cut.jpg", bytes.left(bytes.size() / 2));
                        return argumentsOf({"--mask", "cut.jpg"});
                    },
                    1, "scrivolt-cli : impossible de lire « cut.jpg » : fichier tronqué\n"},
        FailureCase{"GarbageMask",
                    [](const CliRunTest& test) {
                        // None of the 300 bytes resembles a picture's signature, so the .png in
                        // the name must not be enough to make the file a PNG.
                        test.write("garbage.png", QByteArray(300, '\x17'));
                        return argumentsOf({"--mask", "garbage.png"});
                    },
                    1,
                    "scrivolt-cli : impossible de lire « garbage.png » : image illisible ou "
                    "format inconnu\n"},
        FailureCase{"MissingTextFile",
                    [](const CliRunTest&) {
                        return argumentsOf({"--text-file", "absent.txt"});
                    },
                    1, "scrivolt-cli : impossible de lire « absent.txt » : fichier introuvable\n"},
        FailureCase{"TextFileTooLarge",
                    [](const CliRunTest& test) {
                        QFile file(test.pathOf(QStringLiteral("big.txt")));
                        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                        // The size is one byte past the limit of 64 Mio, 67108865 bytes. Resizing
                        // sets the length without writing the content.
                        EXPECT_TRUE(file.resize(qint64{64} * 1024 * 1024 + 1));  // sparse
                        return argumentsOf({"--text-file", "big.txt"});
                    },
                    1,
                    "scrivolt-cli : impossible de lire « big.txt » : fichier trop grand (plus "
                    "de 64 Mio)\n"},
        FailureCase{"GridTooLarge",
                    [](const CliRunTest&) {
                        // 100000 x 100000 is 10 000 000 000 cells, more than 32 bits can hold, so
                        // the product must be computed in a wider type for the limit to catch it.
                        return argumentsOf({"--width", "100000", "--height", "100000", "x"});
                    },
                    1, "scrivolt-cli : grille trop grande (plus de 67108864 cases)\n"},
        FailureCase{
            "MaskGridOneCellTooLarge",
            [](const CliRunTest& test) {
                test.write("tiny.bmp", makeBmp(oneBitLayout({"01"}, {kBlack, kWhite})));
                // 8192 x 8192 is exactly the 67108864 cells allowed. One more column makes
                // 67117056 and must be refused, with a mask as with a text.
                return argumentsOf({"--mask", "tiny.bmp", "--width", "8193", "--height", "8192"});
            },
            1, "scrivolt-cli : grille trop grande (plus de 67108864 cases)\n"},
        FailureCase{"WidthNotAnInteger",
                    [](const CliRunTest&) {
                        // A mistake in the arguments themselves ends with status 2, while a
                        // failure met during the work ends with 1.
                        return argumentsOf({"--width", "large", "x"});
                    },
                    2, "scrivolt-cli : la valeur de --width doit être un entier"},
        FailureCase{"UnknownOption",
                    [](const CliRunTest&) {
                        return argumentsOf({"--shout", "x"});
                    },
                    2,
                    "scrivolt-cli : option inconnue : « --shout »\nEssayez « scrivolt-cli "
                    "--help »"},
        FailureCase{"TextFileNotUtf8",
                    [](const CliRunTest& test) {
                        // In UTF-8 the byte C9 announces a two-byte character and must be followed
                        // by a continuation byte; "t" is not one, so the text is refused. Read as
                        // Windows-1252 the same bytes are "Été" without its last letter, hence the
                        // advice to add --ansi.
                        test.write("ansi.txt", QByteArrayLiteral("\xC9t\xE9"));
                        return argumentsOf({"--text-file", "ansi.txt"});
                    },
                    1,
                    "scrivolt-cli : impossible de lire « ansi.txt » : ce n'est pas du texte "
                    "UTF-8 valide ; pour un texte Windows-1252, ajoutez --ansi\n"},
        FailureCase{"TextFileCharacterWithoutCode",
                    [](const CliRunTest& test) {
                        // U+03A9 has no code in Windows-1252 but the euro sign after it has one,
                        // 0x80. The message names the character that lacks a code and its code
                        // point.
                        test.write("omega.txt", QByteArrayLiteral("\xCE\xA9 et \xE2\x82\xAC"));
                        return argumentsOf({"--text-file", "omega.txt"});
                    },
                    1,
                    "scrivolt-cli : impossible de lire « omega.txt » : le caractère « \xCE\xA9 » "
                    "(U+03A9) n'existe pas en Windows-1252"},
        FailureCase{"WordCharacterWithoutCode",
                    [](const CliRunTest&) {
                        // This character lies beyond U+FFFF and takes two UTF-16 units in a
                        // QString. The message must show it whole, with its code point U+1F600,
                        // and not as one of its halves.
                        return argumentsOf({"mot", "\xF0\x9F\x98\x80"});
                    },
                    1,
                    "scrivolt-cli : texte refusé : le caractère « \xF0\x9F\x98\x80 » (U+1F600) "
                    "n'existe pas en Windows-1252"},
        FailureCase{"CharsCharacterWithoutCode",
                    [](const CliRunTest&) {
                        return argumentsOf({"--chars", "a\xCE\xA9", "x"});
                    },
                    1, "scrivolt-cli : caractères utilisables refusés : le caractère « \xCE\xA9 »"},
        // The PNG library's own English line must not come before the program's message.
        FailureCase{"CorruptPngData",
                    [](const CliRunTest& test) {
                        QImage picture(40, 40, QImage::Format_RGB32);
                        picture.fill(Qt::white);
                        QByteArray bytes;
                        QBuffer buffer(&bytes);
                        buffer.open(QIODevice::WriteOnly);
                        EXPECT_TRUE(picture.save(&buffer, "png"));
                        // A PNG chunk has its type, four letters, just before its data, so the
                        // index of "IDAT" plus 4 is the first byte of the compressed pixels.
                        const qsizetype data = bytes.indexOf("IDAT") + 4;
                        // XOR with a value other than 0 is certain to change a byte. These two
                        // begin the compressed stream, so decoding fails while the signature and
                        // the size of the picture remain valid.
                        bytes[data] = static_cast<char>(bytes[data] ^ 0x55);
                        bytes[data + 1] = static_cast<char>(bytes[data + 1] ^ 0x33);
                        test.write("corrupt.png", bytes);
                        return argumentsOf({"--mask", "corrupt.png"});
                    },
                    1, "scrivolt-cli : impossible de lire « corrupt.png » : image illisible"},
        // A PNG past its size limits names them, and the option that makes it smaller.
        FailureCase{
            "PngTooLarge",
            [](const CliRunTest&) {
                // The grid has a mere 5000 cells, far below the grid's own limit; it is the PNG
                // drawn from it that is too wide.
                return argumentsOf({"--width", "5000", "--height", "1", "--format", "png", "x"});
            },
            1, "scrivolt-cli : image PNG trop grande : "},
        // A leading U+FEFF is a character like any other, refused as it is inside.
        FailureCase{"CharsLeadingByteOrderMark",
                    [](const CliRunTest&) {
                        // QString::fromUtf8 drops a byte order mark at the start of its input, so
                        // argumentsOf would hand over an empty argument. The string is built from
                        // the character itself instead.
                        return QStringList{QStringLiteral("--chars"), QString(QChar(0xFEFF)),
                                           QStringLiteral("x")};
                    },
                    1,
                    "scrivolt-cli : caractères utilisables refusés : le caractère « \xEF\xBB\xBF "
                    "» (U+FEFF) n'existe pas en Windows-1252"},
        FailureCase{
            "WordLeadingByteOrderMark",
            [](const CliRunTest&) { return QStringList{QChar(0xFEFF) + QStringLiteral("x")}; }, 1,
            "scrivolt-cli : texte refusé : le caractère « \xEF\xBB\xBF » (U+FEFF)"},
        FailureCase{"TwoSources",
                    [](const CliRunTest&) {
                        // A word and a mask are both sources, so the arguments contradict each
                        // other. This is found before a.bmp is looked for, which does not exist
                        // and would give status 1.
                        return argumentsOf({"x", "--mask", "a.bmp"});
                    },
                    2, "scrivolt-cli : une seule source à la fois"}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Standard streams, encodings, version -------------------------------------------------------

struct StreamCase {
    const char* name;
    std::function<QStringList(const CliRunTest&)> arguments;
    QByteArray input;
    QStringList sameAs;  // a run giving the same art, with nothing on standard input
};

class CliStreamTest : public CliRunTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(CliStreamTest, GivesTheArtOfTheNamedSource) {
    const StreamCase& c = GetParam();
    // The same grid goes before the arguments of both runs. Neither gives a seed, so their picks
    // start alike and the arts can be compared byte for byte.
    const QStringList grid = argumentsOf({"--width", "30", "--height", "4"});
    // This run must come first: the case's function writes the file that some of the sameAs runs
    // read.
    const RunResult result = run(grid + c.arguments(*this), c.input);
    const RunResult expected = run(grid + c.sameAs);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.err, QByteArray());
    EXPECT_EQ(expected.exitCode, 0) << expected.err.toStdString();
    // Two empty outputs would be equal as well, so the art must hold something.
    EXPECT_FALSE(result.out.isEmpty());
    EXPECT_EQ(result.out, expected.out);
}

QByteArray pictureBytes(const char* format) {
    QImage picture(48, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 0; x < 48; ++x) {
        for (int y = 0; y < 20; ++y) {
            // Blocks of 6 x 5 pixels alternate like a chessboard, 8 across and 4 down, with black
            // at the top left: (0, 0) is black and (6, 0) white. The pattern changes along both
            // axes, so a flipped or shifted picture would not give the same art.
            if ((x / 6 + y / 5) % 2 == 0) {
                picture.setPixel(x, y, qRgb(0, 0, 0));
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format));
    return bytes;
}

// C3 89 and C3 A9 are the UTF-8 forms of "É" and "é", so the piped bytes spell the word given as
// an argument to the other run. The first row ends with a line break that the word lacks, and must
// still give the same art.
INSTANTIATE_TEST_SUITE_P(
    Streams, CliStreamTest,
    ::testing::Values(StreamCase{"NoSourceReadsStandardInput",
                                 [](const CliRunTest&) { return QStringList(); },
                                 QByteArrayLiteral("\xC3\x89t\xC3\xA9\n"),
                                 {QStringLiteral("\u00C9t\u00E9")}},
                      StreamCase{"TextFileDashIsUtf8",
                                 [](const CliRunTest&) {
                                     return argumentsOf({"--text-file", "-"});
                                 },
                                 QByteArrayLiteral("\xC3\x89t\xC3\xA9"),
                                 {QStringLiteral("\u00C9t\u00E9")}},
                      StreamCase{"ByteOrderMarkIsSkipped",
                                 [](const CliRunTest&) {
                                     // At the start of a text read from a file or from standard
                                     // input, EF BB BF is an encoding mark and is skipped, whereas
                                     // the same character in an argument is refused.
                                     return argumentsOf({"--text-file", "-"});
                                 },
                                 QByteArrayLiteral("\xEF\xBB\xBF\xC3\x89t\xC3\xA9"),
                                 {QStringLiteral("\u00C9t\u00E9")}},
                      StreamCase{
                          "AnsiReadsWindows1252",
                          [](const CliRunTest&) {
                              // Here C9, E9 and 80 are the single-byte codes of "É", "é" and "€".
                              // --ansi acts on the output too, so the run it is compared with
                              // carries the option as well.
                              return argumentsOf({"--ansi", "--text-file", "-"});
                          },
                          QByteArrayLiteral("\xC9t\xE9 \x80"),
                          {QStringLiteral("--ansi"), QStringLiteral("\u00C9t\u00E9 \u20AC")}},
                      StreamCase{"MaskFromStandardInput",
                                 [](const CliRunTest& test) {
                                     // The bytes written to motif.png are the ones sent on
                                     // standard input, so the two runs differ in nothing but the
                                     // way the picture arrives.
                                     test.write("motif.png", pictureBytes("png"));
                                     return argumentsOf({"--mask", "-"});
                                 },
                                 pictureBytes("png"),
                                 {QStringLiteral("--mask"), QStringLiteral("motif.png")}},
                      StreamCase{"BitmapMaskFromStandardInput",
                                 [](const CliRunTest& test) {
                                     test.write("motif.bmp", pictureBytes("bmp"));
                                     return argumentsOf({"--mask", "-"});
                                 },
                                 pictureBytes("bmp"),
                                 {QStringLiteral("--mask"), QStringLiteral("motif.bmp")}},
                      StreamCase{"OutputDashIsStandardOutput",
                                 [](const CliRunTest&) {
                                     return argumentsOf({"-o", "-", "Salut"});
                                 },
                                 {},
                                 {QStringLiteral("Salut")}}),
    [](const auto& row) { return std::string(row.param.name); });

// With no source and a terminal on standard input there is nothing to wait for.
TEST_F(CliRunTest, NoSourceFromATerminalIsAUsageError) {
    QProcess process;
    process.setWorkingDirectory(mFolder.path());
    // script gives the program a terminal as its standard input.
    process.start(
        QStringLiteral("script"),
        {QStringLiteral("-qec"), QStringLiteral("'%1' --width 3").arg(QStringLiteral(SCRIVOLT_CLI)),
         QStringLiteral("/dev/null")});
    // script runs the command on a new pseudo-terminal and, with -e, ends with the command's own
    // status, so the exit code checked below is the program's.
    ASSERT_TRUE(process.waitForStarted(10000));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    // The program's standard output and standard error both go to the terminal, and script copies
    // that to its standard output; the error message is therefore looked for here.
    const QByteArray output = process.readAllStandardOutput();
    // This text on script's own standard error means that it could not open a pseudo-terminal,
    // which says nothing about the program, so the test is skipped.
    if (process.readAllStandardError().contains("pseudo-terminal")) {
        GTEST_SKIP() << "no pseudo-terminal here";
    }
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(output.contains("scrivolt-cli : aucun texte ni image à convertir"));
}

// --- Automatic sizes -------------------------------------------------------------------------

struct AutoSizeCase {
    const char* name;
    QStringList arguments;
    QString columns;  // COLUMNS in the environment, "" for none
    int width;        // the art's size
    int height;
};

class CliAutoSizeTest : public CliRunTest, public ::testing::WithParamInterface<AutoSizeCase> {};

// A 48 x 20 picture and a line of text: the art's size, and the size --verbose tells.
TEST_P(CliAutoSizeTest, KeepsTheSourcesProportions) {
    const AutoSizeCase& c = GetParam();
    write("motif.png", pictureBytes("png"));
    const RunResult result =
        run(argumentsOf({"--mask", "motif.png", "-v"}) + c.arguments, {}, c.columns);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QList<QByteArray> lines = result.out.split('\n');
    // Splitting after each break leaves an empty piece behind the last one, hence the height plus
    // 1: three rows give four pieces.
    ASSERT_EQ(lines.size(), c.height + 1);  // the last break ends the last line
    EXPECT_EQ(lines.front().size(), c.width);
    // The picture is 48 x 20 in each case. The report must be the whole of standard error and
    // agree with the size measured in the art itself.
    EXPECT_EQ(result.err, QStringLiteral("scrivolt-cli : source de 48 x 20 pixels, grille de %1 x "
                                         "%2 caractères\n")
                              .arg(c.width)
                              .arg(c.height)
                              .toUtf8());
}

// A cell counts as twice as high as it is wide unless --cell-ratio says otherwise. 48 columns give
// 48 x 20 / (48 x 2) = 10 rows, 30 columns give 6.25, rounded to 6, and 80 columns 16.67, rounded
// to 17. At a ratio of 1 the 48 columns need 20 rows. One column would need 0.2 row, which is
// raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CliAutoSizeTest,
    ::testing::Values(
        AutoSizeCase{"GivenSizes", argumentsOf({"--width", "7", "--height", "3"}), {}, 7, 3},
        AutoSizeCase{
            "HeightFromWidth", argumentsOf({"--width", "48", "--height", "auto"}), {}, 48, 10},
        AutoSizeCase{
            "WidthFromHeight", argumentsOf({"--width", "auto", "--height", "10"}), {}, 48, 10},
        AutoSizeCase{"WidthAloneFitsColumns", argumentsOf({"--width", "auto"}),
                     QStringLiteral("30"), 30, 6},
        AutoSizeCase{"BothAutoWithoutColumnsFit80",
                     argumentsOf({"--width=auto", "--height=auto"}),
                     {},
                     80,
                     17},
        AutoSizeCase{"ColumnsNotANumberIgnored", argumentsOf({"--width=auto", "--height=auto"}),
                     QStringLiteral("wide"), 80, 17},
        AutoSizeCase{"SquareCells",
                     argumentsOf({"--width", "48", "--height", "auto", "--cell-ratio", "1"}),
                     {},
                     48,
                     20},
        // A side that would round to 0 for a source with pixels is one cell.
        AutoSizeCase{
            "ThinHeightIsOneRow", argumentsOf({"--width", "1", "--height", "auto"}), {}, 1, 1},
        AutoSizeCase{"ThinWidthIsOneColumn",
                     argumentsOf({"--width", "auto", "--height", "1", "--cell-ratio", "0.1"}),
                     {},
                     1,
                     1}),
    [](const auto& row) { return std::string(row.param.name); });

// On a terminal, both automatic sides fit its columns, not $COLUMNS.
TEST_F(CliRunTest, AutomaticWidthOnATerminalIsItsWidth) {
    write("motif.png", pictureBytes("png"));
    QProcess process;
    process.setWorkingDirectory(mFolder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // COLUMNS is given a value other than the terminal's, so an art 30 cells wide would show that
    // the variable was used instead of the terminal.
    environment.insert(QStringLiteral("COLUMNS"), QStringLiteral("30"));
    process.setProcessEnvironment(environment);
    // stty sets the width of the new pseudo-terminal before the program starts in the same shell
    // command, so 57 is what the program finds.
    process.start(QStringLiteral("script"),
                  {QStringLiteral("-qec"),
                   QStringLiteral("stty cols 57; '%1' --mask motif.png --width auto")
                       .arg(QStringLiteral(SCRIVOLT_CLI)),
                   QStringLiteral("/dev/null")});
    ASSERT_TRUE(process.waitForStarted(10000));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray output = process.readAllStandardOutput();
    if (process.readAllStandardError().contains("pseudo-terminal")) {
        GTEST_SKIP() << "no pseudo-terminal here";
    }
    EXPECT_EQ(process.exitCode(), 0);
    const QList<QByteArray> lines = output.split('\n');
    ASSERT_FALSE(lines.isEmpty());
    // The terminal turns each LF into CR LF, so the first line ends with a CR that is not part of
    // the art and is taken off before counting.
    EXPECT_EQ(QByteArray(lines.front()).replace('\r', "").size(), 57);
}

TEST_F(CliRunTest, AutomaticHeightFollowsTheTextRaster) {
    const RunResult result = run(argumentsOf({"--width", "60", "--height", "auto", "-v", "Salut"}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The raster of one line: its advance and the font's height.
    const QByteArray note = result.err;
    ASSERT_TRUE(note.startsWith("scrivolt-cli : source de ")) << note.toStdString();
    // Split at its spaces, the note reads "scrivolt-cli", ":", "source", "de", width, "x", height,
    // so the two sizes are words 4 and 6. Another wording of the message would move them.
    const QList<QByteArray> words = note.split(' ');
    const double rasterWidth = words[4].toDouble();
    const double rasterHeight = words[6].toDouble();
    // The raster's size depends on the fonts, so the expected height is worked out from the size
    // the program reports. A raster of 90 x 30, for instance, gives 60 x 30 / (90 x 2) = 10 rows.
    // The 2 is the default cell ratio.
    const int expected = static_cast<int>(std::lround(60 * rasterHeight / (rasterWidth * 2)));
    EXPECT_EQ(result.out.count('\n'), expected);
}

// --- Export formats --------------------------------------------------------------------------

struct FormatCase {
    const char* name;
    QStringList arguments;  // after the grid, the source and -o OUTPUT
    const char* output;
    // These first bytes also choose how the content is checked further down: "<!DOCTYPE" for HTML,
    // the signature for PNG, and an empty value for plain text.
    QByteArray starts;  // what the file must begin with
};

class CliFormatTest : public CliRunTest, public ::testing::WithParamInterface<FormatCase> {};

// Each format is chosen by --format or else by the output's extension, and holds the very art
// that the text format gives.
TEST_P(CliFormatTest, WritesTheArtInTheChosenFormat) {
    const FormatCase& c = GetParam();
    // The usable characters are the very ones HTML and SVG must escape, so an art written without
    // escaping would not come back as the same text.
    const QStringList common = argumentsOf({"--width", "24", "--height", "5", "--chars", "<&>"});
    const QString output = pathOf(QString::fromUtf8(c.output));
    const RunResult result =
        run(common + c.arguments + QStringList{QStringLiteral("-o"), output, QStringLiteral("Oh")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QByteArray bytes = readAll(output);
    EXPECT_TRUE(bytes.startsWith(c.starts)) << bytes.left(60).toStdString();
    // The reference is the same conversion sent to standard output, where no extension suggests a
    // format and the art is plain text.
    const QByteArray text = run(common + QStringList{QStringLiteral("Oh")}).out;
    if (c.starts.startsWith("<!DOCTYPE")) {
        // 6 is the length of "<pre>\n"; the art begins after that line break, which belongs to the
        // page.
        const qsizetype start = bytes.indexOf("<pre>\n") + 6;
        QByteArray pre = bytes.mid(start, bytes.indexOf("</pre>") - start);
        // "&amp;" is turned back last. Done first, it would make new "&lt;" sequences out of
        // escaped ampersands, and these would be decoded a second time.
        pre.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
        EXPECT_EQ(pre, text);
    } else if (c.starts.startsWith("\x89PNG")) {
        // A PNG holds pixels and not characters, so it is checked by decoding it and not by
        // comparing text.
        EXPECT_FALSE(QImage::fromData(bytes, "png").isNull());
    } else if (c.starts.isEmpty()) {
        EXPECT_EQ(bytes, text);
    }
}

// "art.HTM" shows that the extension is read without regard to case, and "art.dat" that an unknown
// one means text. When --format is given it wins, even in a file named art.html.
INSTANTIATE_TEST_SUITE_P(
    Formats, CliFormatTest,
    ::testing::Values(FormatCase{"HtmlByExtension", {}, "art.html", "<!DOCTYPE html>"},
                      FormatCase{"HtmByExtension", {}, "art.HTM", "<!DOCTYPE html>"},
                      FormatCase{"SvgByExtension", {}, "art.svg", "<?xml version=\"1.0\""},
                      FormatCase{"PngByExtension", {}, "art.png", "\x89PNG"},
                      FormatCase{"FormatBeatsExtension", argumentsOf({"--format", "svg"}),
                                 "art.html", "<?xml version=\"1.0\""},
                      FormatCase{"TextFormatInAnHtmlFile", argumentsOf({"--format=text"}),
                                 "art.html", ""},
                      FormatCase{"OtherExtensionIsText", {}, "art.dat", ""},
                      FormatCase{"PngFontAndSize",
                                 argumentsOf({"--png-font", "Liberation Mono", "--png-size", "9"}),
                                 "a.png", "\x89PNG"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CliRunTest, PngOfAMaskNeedsNoDisplay) {
    write("motif.bmp", pictureBytes("bmp"));
    // run() takes the display variables away, so the PNG has to be drawn without a window system.
    // With no -o its bytes go to standard output and must arrive there unchanged.
    const RunResult result = run(
        argumentsOf({"--mask", "motif.bmp", "--format", "png", "--width", "10", "--height", "4"}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_FALSE(QImage::fromData(result.out, "png").isNull());
}

// --- Batches -----------------------------------------------------------------------------------

class CliBatchTest : public CliRunTest {
protected:
    // The folder holds a chequered picture, a black one whose art is blank because white is what
    // gets inked, and a file with a PNG beginning but no picture behind it.
    void SetUp() override {
        write("a.png", pictureBytes("png"));
        QImage other(30, 30, QImage::Format_RGB32);
        other.fill(Qt::black);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(other.save(&buffer, "bmp"));
        write("b.bmp", bytes);
        write("bad.png", QByteArrayLiteral("\x89PNG pas une image"));
    }

    // The art of one source converted alone.
    QByteArray aloneArt(const char* source, const QStringList& more = {}) const {
        // Same grid and options as the batches, one source: the tests put their expected outputs
        // together from these arts.
        return run(grid + more + argumentsOf({"--mask", source})).out;
    }

    const QStringList grid = argumentsOf({"--width", "12", "--height", "3"});
};

TEST_F(CliBatchTest, EachSourceGoesToItsFileInTheFolder) {
    // The folder "arts" does not exist beforehand, so the run has to make it. Each file takes its
    // source's name with the extension changed, a.png becoming a.txt.
    const RunResult result =
        run(grid + argumentsOf({"--mask", "a.png", "b.bmp", "--output-dir", "arts"}));
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(readAll(pathOf(QStringLiteral("arts/a.txt"))), aloneArt("a.png"));
    EXPECT_EQ(readAll(pathOf(QStringLiteral("arts/b.txt"))), aloneArt("b.bmp"));
}

TEST_F(CliBatchTest, FolderFilesTakeTheFormatsExtension) {
    write("t.txt", QByteArrayLiteral("Salut"));
    // The format decides the extension as well as the content: t.txt gives t.html.
    const RunResult result = run(
        grid + argumentsOf({"--text-file", "t.txt", "--output-dir", "pages", "--format", "html"}));
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(readAll(pathOf(QStringLiteral("pages/t.html"))).startsWith("<!DOCTYPE html>"));
}

TEST_F(CliBatchTest, StandardOutputHoldsTheArtsWithAnEmptyLineBetween) {
    // a.png stands first and last, and both of its arts must equal the one made alone. The random
    // picks therefore start again from the seed for each source and do not run on through the
    // batch.
    const RunResult result = run(grid + argumentsOf({"--mask", "a.png", "b.bmp", "a.png"}));
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, aloneArt("a.png") + "\n" + aloneArt("b.bmp") + "\n" + aloneArt("a.png"));
    const RunResult crlf = run(grid + argumentsOf({"--crlf", "--mask", "a.png", "b.bmp"}));
    // The empty line between two arts follows the chosen line break, so under --crlf it is CR LF
    // too.
    EXPECT_EQ(crlf.out, aloneArt("a.png", {QStringLiteral("--crlf")}) + "\r\n" +
                            aloneArt("b.bmp", {QStringLiteral("--crlf")}));
}

// One bad file says why and fails the run at its end; the others are still written.
TEST_F(CliBatchTest, BadFileFailsTheRunAndTheOthersAreWritten) {
    // The bad file comes first, so the art of a.png shows that the run went on after the failure.
    const RunResult toFolder =
        run(grid + argumentsOf({"--mask", "bad.png", "a.png", "--output-dir", "arts"}));
    EXPECT_EQ(toFolder.exitCode, 1);
    EXPECT_EQ(toFolder.err,
              QByteArrayLiteral("scrivolt-cli : impossible de lire « bad.png » : image illisible "
                                "ou format inconnu\n"));
    EXPECT_EQ(readAll(pathOf(QStringLiteral("arts/a.txt"))), aloneArt("a.png"));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("arts/bad.txt"))));
    const RunResult toOutput = run(grid + argumentsOf({"--mask", "a.png", "bad.png", "b.bmp"}));
    EXPECT_EQ(toOutput.exitCode, 1);
    // With the bad file in the middle there is still a single empty line between the two arts: a
    // source that gives no art leaves no separator either.
    EXPECT_EQ(toOutput.out, aloneArt("a.png") + "\n" + aloneArt("b.bmp"));
}

TEST_F(CliBatchTest, TwoSourcesOfOneNameAreNotWrittenOverEachOther) {
    // a.png and a.bmp would both be written to arts/a.txt. The first one keeps the name, and the
    // second is refused with a message and makes the status 1.
    write("a.bmp", pictureBytes("bmp"));
    const RunResult result =
        run(grid + argumentsOf({"--mask", "a.png", "a.bmp", "--output-dir", "arts"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith("scrivolt-cli : « a.bmp » n'est pas converti : "))
        << result.err.toStdString();
    EXPECT_EQ(readAll(pathOf(QStringLiteral("arts/a.txt"))), aloneArt("a.png"));
}

// --- Frames ------------------------------------------------------------------------------------

class CliFrameTest : public CliRunTest {
protected:
    void SetUp() override {
        // The three images of three.gif are also saved as files of one image each, so the art of a
        // frame can be compared with that of the same image alone.
        write("three.gif",
              testing::makeGif({testing::kChequer, testing::kLeftHalf, testing::kTopHalf}));
        write("1.gif", testing::makeGif({testing::kChequer}));
        write("2.gif", testing::makeGif({testing::kLeftHalf}));
        write("3.gif", testing::makeGif({testing::kTopHalf}));
    }

    QByteArray artOf(const char* source, const QStringList& more = {}) const {
        const RunResult result = run(grid + more + argumentsOf({"--mask", source}));
        // The status is checked here, so a comparison of two arts cannot pass because both runs
        // failed and printed nothing.
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return result.out;
    }

    // The frames are 8 x 4 pixels and so is the grid, one cell to a pixel. With "#" as the one
    // usable character the random picks cannot change the art, which depends on the image alone.
    const QStringList grid = argumentsOf({"--width", "8", "--height", "4", "--chars", "#"});
};

TEST_F(CliFrameTest, FrameIsTheArtOfAPictureOfThatImage) {
    const std::vector<QByteArray> alone = {artOf("1.gif"), artOf("2.gif"), artOf("3.gif")};
    // Two of the frames must give different arts, or a wrong frame could pass for the right one.
    EXPECT_NE(alone[1], alone[2]);
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_EQ(artOf("three.gif", {QStringLiteral("--frame"), QString::number(frame)}),
                  alone[static_cast<std::size_t>(frame - 1)])
            << frame;
    }
    // Without --frame the first image is the one converted.
    EXPECT_EQ(artOf("three.gif"), alone[0]);
    // A picture of one image has its frame 1, and all of them.
    for (const char* frame : {"1", "all"}) {
        EXPECT_EQ(artOf("2.gif", {QStringLiteral("--frame"), QString::fromUtf8(frame)}), alone[1]);
    }
    const RunResult told = run(grid + argumentsOf({"--mask", "three.gif", "--frame", "2", "-v"}));
    // The -v report has two lines for a picture of several images: the sizes, then which image of
    // how many was taken.
    EXPECT_EQ(told.err, QByteArrayLiteral("scrivolt-cli : source de 8 x 4 pixels, grille de 8 x 4 "
                                          "caractères\nscrivolt-cli : image 2 de 3 dans le "
                                          "fichier\n"));
}

TEST_F(CliFrameTest, AllFramesAreTheSourcesOfABatch) {
    // The frames follow each other as the sources of a batch do, with an empty line between two of
    // them.
    const QByteArray expected = artOf("1.gif") + "\n" + artOf("2.gif") + "\n" + artOf("3.gif");
    EXPECT_EQ(artOf("three.gif", argumentsOf({"--frame", "all"})), expected);
    // Standard input is read once for all its frames.
    const RunResult piped = run(grid + argumentsOf({"--mask", "-", "--frame", "all"}),
                                readAll(pathOf(QStringLiteral("three.gif"))));
    EXPECT_EQ(piped.out, expected) << piped.err.toStdString();
    // Under --frame all each file gets the frame's number after the source's name. This applies to
    // a picture of one image as well: 2.gif gives 2-1.txt.
    const RunResult toFolder = run(grid + argumentsOf({"--mask", "three.gif", "2.gif",
                                                       "--frame=all", "--output-dir", "arts"}));
    EXPECT_EQ(toFolder.exitCode, 0) << toFolder.err.toStdString();
    for (const char* name : {"1", "2", "3"}) {
        EXPECT_EQ(readAll(pathOf(QStringLiteral("arts/three-%1.txt").arg(QString::fromUtf8(name)))),
                  artOf((std::string(name) + ".gif").c_str()))
            << name;
    }
    EXPECT_EQ(readAll(pathOf(QStringLiteral("arts/2-1.txt"))), artOf("2.gif"));
    // Three files from three.gif and one from 2.gif; anything more would be a leftover.
    EXPECT_EQ(QDir(pathOf(QStringLiteral("arts"))).entryList(QDir::Files).size(), 4);
    // A name without a stem keeps its frames inside the folder.
    write(".gif", readAll(pathOf(QStringLiteral("three.gif"))));
    const RunResult nameless =
        run(grid + argumentsOf({"--mask", ".gif", "--frame", "all", "--output-dir", "out"}));
    EXPECT_EQ(nameless.exitCode, 0) << nameless.err.toStdString();
    // The name ".gif" has nothing before its extension, so its frames are called "-1.txt",
    // "-2.txt" and "-3.txt".
    EXPECT_EQ(QDir(pathOf(QStringLiteral("out"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("-1.txt"), QStringLiteral("-2.txt"),
                           QStringLiteral("-3.txt")}));
    // This is the name that would result from joining the folder and "-1.txt" without a slash,
    // which would put the file beside the folder.
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("out-1.txt"))));
}

TEST_F(CliFrameTest, FramePastTheLastAndTextAreRefused) {
    struct Case {
        QStringList arguments;
        int exitCode;
        QByteArray err;
    };
    // The first two rows end with status 1, since the picture has to be opened to learn how many
    // images it has. The other three can be refused from the arguments alone and end with 2, with
    // the pointer to --help.
    const std::vector<Case> cases = {
        {argumentsOf({"--mask", "three.gif", "--frame", "4"}), 1,
         "scrivolt-cli : « three.gif » n'a pas d'image 4 : ses images vont de 1 à 3\n"},
        {argumentsOf({"--mask", "1.gif", "--frame", "2"}), 1,
         "scrivolt-cli : « 1.gif » n'a pas d'image 2 : ses images vont de 1 à 1\n"},
        {argumentsOf({"--frame", "2", "Salut"}), 2,
         "scrivolt-cli : --frame ne s'applique qu'aux images (--mask IMAGE)\n"
         "Essayez « scrivolt-cli --help » pour plus d'informations.\n"},
        {argumentsOf({"--mask", "three.gif", "--frame", "0"}), 2,
         "scrivolt-cli : la valeur de --frame doit être all ou un entier de 1 à 2147483647 : "
         "« 0 »\nEssayez « scrivolt-cli --help » pour plus d'informations.\n"},
        // One file cannot hold every frame: nothing is written, the file is kept.
        {argumentsOf({"--mask", "three.gif", "--frame", "all", "-o", "kept.txt"}), 2,
         "scrivolt-cli : --frame all : donnez --output-dir DOSSIER au lieu de --output, ou rien "
         "pour la sortie standard\nEssayez « scrivolt-cli --help » pour plus d'informations.\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(grid + c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(result.out, QByteArray());
        // The whole of standard error is compared, so one failure must give exactly the lines in
        // the table.
        EXPECT_EQ(result.err, c.err);
    }
}

// --- The terminal's height ---------------------------------------------------------------------

// Runs the program on a pseudo-terminal whose size stty sets first; its output as the terminal
// shows it, without the carriage returns, or null when there is no pseudo-terminal.
std::optional<QByteArray> runOnTerminal(const QString& folder, const QString& setSize,
                                        const QString& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are removed, so a size comes from stty or from the assignments of the case,
    // not from the terminal the tests were started in.
    environment.remove(QStringLiteral("COLUMNS"));
    environment.remove(QStringLiteral("LINES"));
    process.setProcessEnvironment(environment);
    // The part of setSize before "|" goes to stty and the rest stands before the program as
    // assignments: "rows 0 cols 0|LINES=7 COLUMNS=100" runs stty with "rows 0 cols 0", then the
    // program with the two variables. The four values are filled in by one arg call, so a "%"
    // inside one of them is not replaced again.
    process.start(QStringLiteral("script"),
                  {QStringLiteral("-qec"),
                   QStringLiteral("stty %1; %2 '%3' %4")
                       .arg(setSize.section(u'|', 0, 0), setSize.section(u'|', 1),
                            QStringLiteral(SCRIVOLT_CLI), arguments),
                   QStringLiteral("/dev/null")});
    EXPECT_TRUE(process.waitForStarted(10000));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    if (process.readAllStandardError().contains("pseudo-terminal")) {
        return std::nullopt;
    }
    EXPECT_EQ(process.exitCode(), 0);
    return process.readAllStandardOutput().replace('\r', "");
}

// Both automatic sides fit the terminal's rows less one, the cell ratio kept: the 48 x 20
// picture on 200 columns would take 42 rows.
TEST_F(CliRunTest, BothAutomaticSidesFitTheTerminalsHeight) {
    write("motif.png", pictureBytes("png"));
    const QString both = QStringLiteral("--mask motif.png --width auto -v");
    struct Case {
        const char* size;  // stty's settings, then variables, after "|"
        QString arguments;
        const char* note;
    };
    // One row is kept free. 12 rows leave 11, and 11 x 48 x 2 / 20 = 52.8 gives 53 columns;
    // LINES=7 leaves 6 rows and 28.8, so 29 columns. At 30 columns the width is the tighter limit
    // and gives 6 rows. Towards a file the full 200 columns are used, with 41.67 rows rounded to
    // 42.
    const std::vector<Case> cases = {
        {"rows 12 cols 200|", both, "grille de 53 x 11"},
        // A terminal that does not tell its size: $LINES and $COLUMNS.
        {"rows 0 cols 0|LINES=7 COLUMNS=100", both, "grille de 29 x 6"},
        // Short of the rows, the width still bounds it.
        {"rows 50 cols 30|", both, "grille de 30 x 6"},
        // Written to a file, the art is not bounded by the terminal.
        {"rows 12 cols 200|", both + QStringLiteral(" -o art.txt"), "grille de 200 x 42"},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> output =
            runOnTerminal(mFolder.path(), QString::fromUtf8(c.size), c.arguments);
        if (!output) {
            GTEST_SKIP() << "no pseudo-terminal here";
        }
        // The size is read from the -v report, which reaches the same terminal as the art.
        EXPECT_TRUE(output->contains(c.note)) << c.size << "\n" << output->toStdString();
    }
    // Standard output that is no terminal: $LINES does not bound the art.
    const RunResult piped =
        run(argumentsOf({"--mask", "motif.png", "--width", "auto"}), {}, QStringLiteral("200"),
            {{QStringLiteral("LINES"), QStringLiteral("7")}});
    // 200 columns from COLUMNS give 42 rows again, although LINES says 7.
    EXPECT_EQ(piped.out.count('\n'), 42);
}

// A grey picture's art follows the threshold as the engine's reduction does.
TEST_F(CliRunTest, ThresholdSetsTheGreyFromWhichPixelsAreWhite) {
    QImage picture(40, 10, QImage::Format_RGB32);
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 10; ++y) {
            // Column x has the grey 6x, from 0 to 234. Of the thresholds below, 60 is the exact
            // grey of column 10 and 128 falls between columns 21 (126) and 22 (132); 0 and 255 lie
            // at and beyond the ends of the ramp.
            picture.setPixel(x, y, qRgb(x * 6, x * 6, x * 6));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "png"));
    write("ramp.png", bytes);
    for (int whiteFrom : {0, 60, 128, 255}) {
        SCOPED_TRACE(whiteFrom);
        const RunResult result =
            run({QStringLiteral("--mask"), QStringLiteral("ramp.png"), QStringLiteral("--width"),
                 QStringLiteral("40"), QStringLiteral("--height"), QStringLiteral("2"),
                 QStringLiteral("--crlf"), QStringLiteral("--ansi"), QStringLiteral("--threshold"),
                 QString::number(whiteFrom)});
        QByteArray expected;
        PickGenerator generator(0);
        ConversionSettings settings;
        settings.width = 40;
        settings.height = 2;
        // The engine is given the picture already reduced with the same threshold. The other
        // settings keep their defaults, which must therefore be the defaults of the command line
        // too.
        BitmapToText(reduceToOneBit(picture, whiteFrom), settings, generator,
                     [&](const QByteArray& line) { expected.append(line).append("\r\n"); });
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, expected);
    }
}

// A dithered picture's art is the engine's dithering of the picture as Qt decodes it, whatever
// path the file takes (a photo or a one-bit bitmap); the outline applies to a text as drawn.
TEST_F(CliRunTest, DitherAndOutlineGiveTheEnginesArt) {
    QImage ramp(60, 24, QImage::Format_RGB32);
    for (int x = 0; x < ramp.width(); ++x) {
        for (int y = 0; y < ramp.height(); ++y) {
            // Red and green rise with x while blue falls with y, so the grey of a pixel depends on
            // both axes and on how the three colours are weighed.
            ramp.setPixel(x, y, qRgb(x * 4, x * 4, 255 - y * 8));
        }
    }
    QImage lines(64, 16, QImage::Format_Mono);
    lines.setColorTable({kBlack, kWhite});
    // In a one-bit image setPixel and fill take an index of the colour table: the picture is
    // filled with index 1, white, and each third column is then set to index 0, black.
    lines.fill(1);
    for (int x = 0; x < lines.width(); x += 3) {
        for (int y = 0; y < lines.height(); ++y) {
            lines.setPixel(x, y, 0);
        }
    }
    struct Case {
        const char* name;
        QImage picture;
        const char* format;
    };
    const Case cases[] = {{"ramp.png", ramp, "png"},
                          {"ramp.jpg", ramp, "jpeg"},
                          {"lines.bmp", lines, "bmp"},
                          {"lines.png", lines, "png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(c.picture.save(&buffer, c.format));
        const QString path = write(c.name, bytes);
        const RunResult result = run(argumentsOf({"--width", "30", "--height", "8", "--crlf",
                                                  "--ansi", "--dither", "--outline", "--mask"}) +
                                     QStringList{path});
        QByteArray expected;
        PickGenerator generator(0);
        ConversionSettings settings;
        settings.width = 30;
        settings.height = 8;
        settings.dither = true;
        settings.outline = true;
        // The expected art starts from the file read back, not from the picture in memory: JPEG
        // does not keep the pixels exactly, and both sides must begin with the same ones.
        BitmapToText(QImage(path), settings, generator,
                     [&](const QByteArray& line) { expected.append(line).append("\r\n"); });
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, expected);
    }
    // --no-invert is paired with inverse = false in the settings below, and --size 40 with the
    // font's pixel size. The remaining settings are defaults on both sides.
    const RunResult text = run(argumentsOf({"--outline", "--no-invert", "--size", "40", "--width",
                                            "50", "--height", "12", "--crlf", "--ansi", "Hi"}));
    ConversionSettings settings;
    settings.width = 50;
    settings.height = 12;
    settings.inverse = false;
    settings.outline = true;
    TextFont font;
    font.pixelSize = 40;
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.out, engineTextArt({"Hi"}, font, TextAlignment::Left, settings));
}

// --- Files the run must not touch ----------------------------------------------------------------

// Every file of a folder and its bytes, to see that a refused run changed none.
QMap<QString, QByteArray> folderContents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        // Folders are recorded with a mark in place of bytes, so a folder made by a refused run
        // shows as a new entry. A symbolic link to a file is recorded with the bytes of its
        // target.
        contents.insert(path, QFileInfo(path).isFile() ? CliRunTest::readAll(path) : "<folder>");
    }
    return contents;
}

struct SameFileCase {
    const char* name;
    std::vector<const char*> arguments;
};

// The sources: two texts, a picture, and other names of the first text.
class CliSameFileTest : public CliRunTest, public ::testing::WithParamInterface<SameFileCase> {
protected:
    // link.txt is a symbolic link to notes.txt and hard.txt a second name of the same file.
    // Comparing paths as text would miss both; the files themselves have to be compared.
    void SetUp() override {
        write("notes.txt", QByteArrayLiteral("Salut"));
        write("notes.md", QByteArrayLiteral("Titre"));
        write("pic.png", pictureBytes("png"));
        ASSERT_TRUE(QDir(mFolder.path()).mkdir(QStringLiteral("sub")));
        ASSERT_TRUE(QFile::link(QStringLiteral("notes.txt"), pathOf(QStringLiteral("link.txt"))));
        ASSERT_EQ(::link(QFile::encodeName(pathOf(QStringLiteral("notes.txt"))).constData(),
                         QFile::encodeName(pathOf(QStringLiteral("hard.txt"))).constData()),
                  0);
    }
};

// A target that is a source under any spelling refuses the whole run before anything is
// written, naming both, as copying a file onto itself is refused.
TEST_P(CliSameFileTest, RefusesTheRunAndWritesNothing) {
    const QMap<QString, QByteArray> before = folderContents(mFolder.path());
    const RunResult result =
        run(argumentsOf({"--width", "6", "--height", "2"}) + argumentsOf(GetParam().arguments));
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.startsWith("scrivolt-cli : « ")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(" sont le même fichier")) << result.err.toStdString();
    // One line for the whole run, even when two sources of the batch would each be overwritten.
    EXPECT_EQ(result.err.count('\n'), 1) << result.err.toStdString();
    EXPECT_EQ(result.out, QByteArray());
    // Names and bytes are both compared, so a folder or temporary file made before the refusal
    // would be noticed as much as a changed source.
    EXPECT_EQ(folderContents(mFolder.path()), before);
}

// In the folder "." the art of notes.txt would be notes.txt itself, and the art of notes.md would
// take that name as well and overwrite another source of the batch. A folder such as "nouveau/.."
// does not exist yet, but leads back to the folder of the sources once "nouveau" is made.
INSTANTIATE_TEST_SUITE_P(
    Spellings, CliSameFileTest,
    ::testing::Values(
        SameFileCase{"TextIntoItsOwnFolder", {"--text-file", "notes.txt", "--output-dir", "."}},
        SameFileCase{"EveryTextIntoItsOwnFolder",
                     {"--text-file", "notes.txt", "hard.txt", "--output-dir", "."}},
        SameFileCase{"FirstSourceOverTheSecond",
                     {"--text-file", "notes.md", "notes.txt", "--output-dir", "."}},
        SameFileCase{"PictureAsItsOwnPng",
                     {"--mask", "pic.png", "--format", "png", "--output-dir", "."}},
        SameFileCase{"FolderSpeltThroughASubfolder",
                     {"--text-file", "notes.txt", "--output-dir", "sub/.."}},
        // A folder the run would make first: "new/.." is the folder "new" is made in.
        SameFileCase{"FolderThroughAFolderToBeMade",
                     {"--text-file", "notes.txt", "--output-dir", "nouveau/.."}},
        SameFileCase{"PictureThroughFoldersToBeMade",
                     {"--mask", "pic.png", "--format", "png", "--output-dir", "./a/b/../.."}},
        SameFileCase{"LinkThroughAFolderToBeMade",
                     {"--text-file", "link.txt", "--output-dir", "nouveau/.."}},
        SameFileCase{"OutputIsTheInput", {"--text-file", "notes.txt", "-o", "notes.txt"}},
        SameFileCase{"OutputWithDot", {"--text-file", "notes.txt", "-o", "./notes.txt"}},
        SameFileCase{"OutputThroughSubfolder",
                     {"--text-file", "notes.txt", "--output=sub/../notes.txt"}},
        SameFileCase{"OutputIsASymbolicLink", {"--text-file", "notes.txt", "-o", "link.txt"}},
        SameFileCase{"OutputIsAHardLink", {"--text-file", "notes.txt", "-o", "hard.txt"}},
        SameFileCase{"PictureOutputIsThePicture", {"--mask", "pic.png", "-o", "./pic.png"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Standard input or output redirected to a source is that source.
TEST_F(CliSameFileTest, RedirectedStreamsAreTheirFiles) {
    const QMap<QString, QByteArray> before = folderContents(mFolder.path());
    // The sources are redirected into with ">>" and not ">": the shell would empty the file for
    // ">" before the program starts, and the comparison with the earlier content would fail
    // whatever the program did.
    for (const char* command :
         {"--text-file - -o notes.txt < notes.txt", "--mask - -o pic.png < pic.png",
          "--text-file notes.txt >> notes.txt", "--text-file hard.txt >> link.txt",
          "--text-file notes.txt -o /dev/fd/1 >> notes.txt",
          "--text-file notes.txt -o /dev/fd/5 5>> notes.txt"}) {
        const RunResult result =
            runWithByteArguments(QByteArray("--width 6 --height 2 ") + command);
        EXPECT_EQ(result.exitCode, 1) << command;
        EXPECT_TRUE(result.err.contains(" sont le même fichier")) << result.err.toStdString();
        EXPECT_EQ(folderContents(mFolder.path()), before) << command;
    }
}

// A stream the program starts without fails as closed: the art never goes anywhere else.
TEST_F(CliSameFileTest, ClosedStreamsFail) {
    // "<&-" and ">&-" make the shell close the stream before the program starts, and descriptor 7
    // is one the shell was not asked to open.
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"--mask pic.png >&-",
         "scrivolt-cli : impossible d'écrire la sortie standard : la sortie est fermée\n"},
        {"-v <&-", "scrivolt-cli : impossible de lire l'entrée standard : erreur de lecture\n"},
        // Opened again by a name, a closed stream is still closed: standard output is then
        // told as with "-o -".
        {"x -o /dev/stdout >&-",
         "scrivolt-cli : impossible d'écrire la sortie standard : la sortie est fermée\n"},
        {"x -o /dev/fd/7",
         "scrivolt-cli : impossible d'écrire « /dev/fd/7 » : la sortie est fermée\n"},
        {"--text-file /dev/stdin <&-",
         "scrivolt-cli : impossible de lire « /dev/stdin » : c'est un dossier, pas un fichier "
         "texte\n"},
    };
    for (const auto& row : cases) {
        const RunResult result =
            runWithByteArguments(QByteArray("--width 6 --height 2 ") + row.command);
        EXPECT_EQ(result.exitCode, 1) << row.command;
        // The message must be the whole of standard error, so the same failure may not be told a
        // second time when the program ends.
        EXPECT_EQ(result.err, QByteArray(row.message)) << row.command;
    }
}

// The name of one of the program's descriptors writes to it as the shell gave it: 1 as
// standard output, 2 as the user's standard error, a file appended to where it is appended to,
// never replaced; the link that led there stays a link.
TEST_F(CliRunTest, OutputNamingADescriptorWritesThroughIt) {
    // The reference art. The later runs have the same grid, word and default seed, so the same
    // bytes are expected wherever the output is sent.
    const QByteArray art = run(argumentsOf({"--width", "4", "--height", "1", "A"})).out;
    ASSERT_FALSE(art.isEmpty());
    // The link leads to /proc/self/fd/1, which stands for the descriptor of the process that opens
    // it, here the program's own standard output.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/fd/1"), pathOf(QStringLiteral("sortie"))));
    const struct {
        const char* redirection;
        bool toError;    // the art is on standard error, else standard output
        bool toJournal;  // the art is appended to journal.txt
    } cases[] = {
        {"-o /dev/fd/1", false, false},
        {"-o /proc/self/fd/1", false, false},
        {"-o sortie", false, false},
        {"-o /dev/fd/2", true, false},
        {"-o /dev/fd/1 >> journal.txt", false, true},
        {"-o sortie >> journal.txt", false, true},
        {"-o /dev/fd/5 5>> journal.txt", false, true},
        {"-o /dev/fd/2 2>> journal.txt", false, true},
    };
    for (const auto& row : cases) {
        // The journal is written anew for each row, so an art appended by one row does not count
        // in the next.
        write("journal.txt", QByteArrayLiteral("avant\n"));
        const RunResult result =
            runWithByteArguments(QByteArray("--width 4 --height 1 A ") + row.redirection);
        EXPECT_EQ(result.exitCode, 0) << row.redirection << result.err.toStdString();
        // The art must arrive in one place: in the rows that send it to standard error or to the
        // journal, standard output has to stay empty.
        EXPECT_EQ(result.out, row.toError || row.toJournal ? QByteArray() : art) << row.redirection;
        EXPECT_EQ(result.err, row.toError ? art : QByteArray()) << row.redirection;
        // "avant" must still come first. Replacing the file, or writing at its start, would lose
        // it.
        EXPECT_EQ(readAll(pathOf(QStringLiteral("journal.txt"))),
                  QByteArrayLiteral("avant\n") + (row.toJournal ? art : QByteArray()))
            << row.redirection;
        EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("sortie"))).isSymLink()) << row.redirection;
    }
}

struct ByteNameCase {
    const char* name;
    const char* arguments;  // in the shell's $'...' quoting
    const char* shown;      // how the message shows the argument
};

class CliByteNameTest : public CliRunTest, public ::testing::WithParamInterface<ByteNameCase> {};

// A name the program could not open or write under its own bytes is refused as not UTF-8,
// showing its bytes: nothing is read or written under another name.
TEST_P(CliByteNameTest, IsRefusedAsNotUtf8) {
    write("motif.png", pictureBytes("png"));
    // A picture whose name is not UTF-8 exists: it is refused, not reported missing.
    write("ok.png", pictureBytes("png"));
    // The name is put together as bytes and the file renamed with the system call, because a
    // QString could not carry the lone byte FF.
    const QByteArray badName = QFile::encodeName(mFolder.path()) + "/bad\xFF.png";
    ASSERT_EQ(::rename(QFile::encodeName(pathOf(QStringLiteral("ok.png"))).constData(),
                       badName.constData()),
              0);
    // The names in the folder are compared before and after, so an output file or folder made
    // under a repaired name would be seen.
    const QStringList namesBefore = QDir(mFolder.path()).entryList(QDir::AllEntries);
    const RunResult result =
        runWithByteArguments(QByteArray("--width 4 --height 2 ") + GetParam().arguments);
    // The status is that of a mistake in the arguments, 2, even when the word would have been the
    // name of a file that exists.
    EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
    EXPECT_TRUE(result.err.startsWith(QByteArray("scrivolt-cli : l'argument « ") +
                                      GetParam().shown + " » n'est pas du texte UTF-8 valide"))
        << result.err.toStdString();
    EXPECT_EQ(result.out, QByteArray());
    EXPECT_EQ(QDir(mFolder.path()).entryList(QDir::AllEntries), namesBefore);
}

// The doubled backslashes leave the escapes for the shell to turn into bytes. C0 AF would decode
// to 2F, the slash, but in two bytes where one is enough; ED A0 80 would decode to U+D800, half of
// a surrogate pair. The message shows the bytes in upper-case hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliByteNameTest,
    ::testing::Values(ByteNameCase{"MaskName", "--mask $'bad\\xff.png'", "bad\\xFF.png"},
                      ByteNameCase{"OutputName", "-o $'out\\xfe.txt' x", "out\\xFE.txt"},
                      ByteNameCase{"OutputFolder", "--mask motif.png --output-dir $'d\\xfe'",
                                   "d\\xFE"},
                      ByteNameCase{"Word", "$'caf\\xe9'", "caf\\xE9"},
                      // Overlong and surrogate forms are not UTF-8 either.
                      ByteNameCase{"OverlongSlash", "--chars $'\\xc0\\xaf' x", "\\xC0\\xAF"},
                      ByteNameCase{"Surrogate", "--chars $'\\xed\\xa0\\x80' x", "\\xED\\xA0\\x80"}),
    [](const auto& row) { return std::string(row.param.name); });

// A name's control characters are shown as escapes, in both languages: a name never recolours
// or retitles the terminal the message is read in.
TEST_F(CliRunTest, ControlCharactersOfNamesAreEscaped) {
    // The shell turns \e into ESC (1B), \a into BEL (07) and \n into a line break (0A), and the
    // message must show each as an escape. U+0085 is a control character too, beyond ASCII, and is
    // shown by its code point.
    const struct {
        const char* language;  // LC_MESSAGES
        const char* arguments;
        const char* message;
    } cases[] = {
        {"fr_FR.UTF-8", "--text-file $'evil\\e[31mRED\\e]0;title\\a.txt'",
         "scrivolt-cli : impossible de lire « evil\\x1B[31mRED\\x1B]0;title\\x07.txt » : "
         "fichier introuvable\n"},
        {"C", "--text-file $'evil\\e[31mRED\\e]0;title\\a.txt'",
         "scrivolt-cli: cannot read 'evil\\x1B[31mRED\\x1B]0;title\\x07.txt': file not found\n"},
        {"C", "x -o $'a\\nb\\u0085/art.txt'",
         "scrivolt-cli: cannot write 'a\\x0Ab\\u0085/art.txt': no such folder or file\n"},
    };
    for (const auto& row : cases) {
        // runProgram is called directly since runWithByteArguments takes no variables. LC_MESSAGES
        // decides the language as long as the inherited environment has no LC_ALL or LANGUAGE,
        // which come before it.
        const RunResult result = runProgram(
            QStringLiteral("/bin/bash"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" ") + QString::fromUtf8(row.arguments),
             QStringLiteral(SCRIVOLT_CLI)},
            QByteArray(), {}, {{QStringLiteral("LC_MESSAGES"), QString::fromUtf8(row.language)}});
        EXPECT_EQ(result.exitCode, 1) << row.arguments;
        EXPECT_EQ(result.err, QByteArray(row.message)) << row.arguments;
    }
}

// --- Failures told once, with their cause
// ---------------------------------------------------------

struct OutputFailureCase {
    const char* name;
    std::vector<const char*> arguments;
    const char* message;  // the whole of standard error
};

class CliOutputFailureTest : public CliRunTest,
                             public ::testing::WithParamInterface<OutputFailureCase> {
protected:
    // boucle1 and boucle2 point at each other, so following either never ends at a file. lointain
    // points into a folder that does not exist, so its target cannot be made.
    void SetUp() override {
        write("a.txt", QByteArrayLiteral("A"));
        write("b.txt", QByteArrayLiteral("B"));
        write("c.txt", QByteArrayLiteral("C"));
        ASSERT_TRUE(QDir(mFolder.path()).mkdir(QStringLiteral("dossier")));
        ASSERT_TRUE(QFile::link(QStringLiteral("boucle2"), pathOf(QStringLiteral("boucle1"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("boucle1"), pathOf(QStringLiteral("boucle2"))));
        ASSERT_TRUE(
            QFile::link(QStringLiteral("absent/art.txt"), pathOf(QStringLiteral("lointain"))));
    }
};

TEST_P(CliOutputFailureTest, SaysWhyOnce) {
    // /dev/full is a device that opens normally and refuses each write for lack of space, which
    // gives a full disk without mounting one.
    if (!QFile::exists(QStringLiteral("/dev/full"))) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    const RunResult result = run(argumentsOf(GetParam().arguments));
    EXPECT_EQ(result.exitCode, 1);
    // The whole of standard error is compared: one line that holds the name as it was given and
    // the cause.
    EXPECT_EQ(result.err, QByteArray(GetParam().message));
    // The links that led nowhere are still links.
    for (const char* link : {"boucle1", "boucle2", "lointain"}) {
        EXPECT_TRUE(QFileInfo(pathOf(QString::fromUtf8(link))).isSymLink()) << link;
    }
}

// Each row reaches another cause, or the same one by another road: a missing folder directly and
// through a link, a loop of links, a target that is a folder, a file used as a folder, a device
// without space.
INSTANTIATE_TEST_SUITE_P(
    Outputs, CliOutputFailureTest,
    ::testing::Values(
        OutputFailureCase{"MissingFolder",
                          {"--width", "3", "--height", "1", "x", "-o", "absent/art.txt"},
                          "scrivolt-cli : impossible d'écrire « absent/art.txt » : dossier ou "
                          "fichier absent\n"},
        OutputFailureCase{"LinkLoop",
                          {"--width", "3", "--height", "1", "x", "-o", "boucle1"},
                          "scrivolt-cli : impossible d'écrire « boucle1 » : trop de liens "
                          "symboliques\n"},
        OutputFailureCase{"LinkIntoAMissingFolder",
                          {"--width", "3", "--height", "1", "x", "-o", "lointain"},
                          "scrivolt-cli : impossible d'écrire « lointain » : dossier ou "
                          "fichier absent\n"},
        OutputFailureCase{"ProcFile",
                          {"--width", "3", "--height", "1", "x", "-o", "/proc/version"},
                          "scrivolt-cli : impossible d'écrire « /proc/version » : opération que "
                          "le système de fichiers ne permet pas\n"},
        OutputFailureCase{"AFolder",
                          {"--width", "3", "--height", "1", "x", "-o", "dossier"},
                          "scrivolt-cli : impossible d'écrire « dossier » : c'est un dossier\n"},
        OutputFailureCase{"FolderUnderAFile",
                          {"--text-file", "a.txt", "--output-dir", "a.txt/arts"},
                          "scrivolt-cli : impossible de créer le dossier « a.txt/arts » : un "
                          "élément du chemin n'est pas un dossier\n"},
        OutputFailureCase{"FullDevice",
                          {"--width", "3", "--height", "1", "x", "-o", "/dev/full"},
                          "scrivolt-cli : impossible d'écrire « /dev/full » : plus de place sur "
                          "le disque\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// Standard output that refuses the bytes is told once, and ends a batch at once.
TEST_F(CliRunTest, FullStandardOutputIsToldOnce) {
    if (!QFile::exists(QStringLiteral("/dev/full"))) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    write("a.txt", QByteArrayLiteral("A"));
    write("b.txt", QByteArrayLiteral("B"));
    const QByteArray told =
        "scrivolt-cli : impossible d'écrire la sortie standard : plus de place sur le disque\n";
    // The help and the version are checked along with the arts, since their text can be refused by
    // the stream as well. The last command has three sources and must still give one message, not
    // three.
    for (const char* arguments : {"--help", "--version", "--width 5 --height 2 X",
                                  "--width 5 --height 2 --text-file a.txt b.txt a.txt"}) {
        const RunResult result = runWithByteArguments(QByteArray(arguments) + " > /dev/full");
        EXPECT_EQ(result.exitCode, 1) << arguments;
        EXPECT_EQ(result.err, told) << arguments;
    }
}

// A white BMP of 300 x 300 pixels: its copy does not fit in a small full file system.
QByteArray whiteBmpOf300Pixels() {
    // A BMP of this kind is not compressed, so its size follows from its pixels: 300 x 300 at
    // three bytes each is about 270000 bytes. The same white picture as a PNG would be very small.
    QImage picture(300, 300, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "bmp"));
    return bytes;
}

// A small file system mounted full at the folder "plein", and a picture its copy will not fit
// in; the tests are skipped where mounting is not allowed.
class CliFullFolderTest : public CliRunTest {
protected:
    void SetUp() override {
        if (!mFileSystem.mounted()) {
            // A skip or a failed assertion in SetUp keeps the body of the test from running, so
            // the tests below need no check of their own.
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs the right to mount)";
        }
        ASSERT_TRUE(mFileSystem.fill());
        ASSERT_FALSE(mPicture.isEmpty());
    }

    const QString mFull = pathOf(QStringLiteral("plein"));
    // Members are built in the order of their declaration: mFull needs the temporary folder of the
    // base class, and the file system needs mFull, so neither line may move above the one it
    // depends on.
    testing::TinyFileSystem mFileSystem{mFull};
    const QByteArray mPicture = whiteBmpOf300Pixels();
};

// A picture on standard input is copied to the temporary folder: a full one is named.
TEST_F(CliFullFolderTest, FullTemporaryFolderIsNamed) {
    // TMPDIR points at the full file system while the working folder has room, so the failure can
    // come from the temporary copy alone.
    const RunResult result = run(argumentsOf({"--mask", "-", "--width", "4", "--height", "2"}),
                                 mPicture, {}, {{QStringLiteral("TMPDIR"), mFull}});
    EXPECT_EQ(result.exitCode, 1);
    // The message holds one cause inside another: standard input cannot be read, because its copy
    // cannot be written in the folder named, because the disk is full.
    EXPECT_EQ(result.err, (QStringLiteral("scrivolt-cli : impossible de lire l'entrée standard : "
                                          "impossible d'écrire sa copie temporaire dans « ") +
                           mFull + QStringLiteral(" » : plus de place sur le disque\n"))
                              .toUtf8());
}

// A missing $TMPDIR is passed over for /tmp, not for the current folder (full here).
TEST_F(CliFullFolderTest, MissingTemporaryFolderIsPassedOverForTmp) {
    // The shell goes into the full folder first, so a copy made in the current folder would fail.
    // The process number in the name of the missing folder keeps it from matching one that happens
    // to exist. The program's path has to be absolute, as the folder has changed by the time it is
    // started.
    const RunResult result = runProgram(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-c"),
         QStringLiteral("cd plein && TMPDIR=/absent-%1 exec \"$0\" --mask - --width 4 --height 1")
             .arg(::getpid()),
         QStringLiteral(SCRIVOLT_CLI)},
        mPicture);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The art must equal that of an ordinary run of the same picture, which shows that the copy
    // was complete and not just that the run succeeded.
    EXPECT_EQ(result.out,
              run(argumentsOf({"--mask", "-", "--width", "4", "--height", "1"}), mPicture).out);
}

// What a library writes of its own reaches the user, but for the lines the program's message
// says again (the corrupt PNG of the failure table shows none of libpng's).
TEST_F(CliRunTest, LibrariesOwnLinesReachStandardError) {
    // Fontconfig writes an error of its own when the configuration file it is told to use does not
    // exist. The conversion still succeeds, so the status is 0 with something on standard error.
    const RunResult result =
        run(argumentsOf({"--width", "3", "--height", "1", "x"}), {}, {},
            {{QStringLiteral("FONTCONFIG_FILE"), pathOf(QStringLiteral("absent.conf"))}});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.err.startsWith("Fontconfig error: ")) << result.err.toStdString();
}

TEST_F(CliRunTest, VersionIsTheProgramsNameAndVersion) {
    const RunResult result = run({QStringLiteral("--version")});
    EXPECT_EQ(result.exitCode, 0);
    // SCRIVOLT_VERSION is a string literal joined to its neighbours when the test is compiled, so
    // test and program have to be built with the same value.
    EXPECT_TRUE(result.out.startsWith(QByteArrayLiteral("scrivolt-cli " SCRIVOLT_VERSION "\n")))
        << result.out.toStdString();
    EXPECT_EQ(result.err, QByteArray());
}

TEST_F(CliRunTest, HelpIsFrenchOnStandardOutput) {
    const RunResult result = run({QStringLiteral("--help")});
    EXPECT_EQ(result.exitCode, 0);
    // No language is passed to run(), so the French help relies on the locale inherited from the
    // test's own environment.
    EXPECT_TRUE(result.out.startsWith("Usage : scrivolt-cli")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("caractères utilisables"));
    EXPECT_EQ(result.err, QByteArray());
}

}  // namespace
}  // namespace scrivolt
