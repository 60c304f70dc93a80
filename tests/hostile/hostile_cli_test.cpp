// SPDX-License-Identifier: MIT
// Malformed pictures, oversized texts and extreme grid sizes given to scrivolt-cli. Every case
// ends with art (exit 0) or one clear French message (exit 1 or 2), and a failed run writes
// nothing: no output file, nothing on standard output.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "tests/hostile/hostile_files.h"

namespace {

using scrivolt::testing::bmpHeaders;
using scrivolt::testing::everyByteValue;
using scrivolt::testing::randomBytes;
using scrivolt::testing::truncatedBitmap;

// Builds a whole one-bit bitmap in memory. The row size side / 8 is right only when side is a
// multiple of 32, since BMP rows are padded to four bytes: 16384 gives rows of 2048 bytes and 32
// MiB of pixels.
QByteArray oneBitBitmap(qint32 side) {
    const quint32 stride = static_cast<quint32>(side) / 8;
    QByteArray bytes = bmpHeaders(side, side, 1, 2, stride * side, 2);
    // The two colours start at byte 54, after the 14-byte and 40-byte headers. The grey table from
    // bmpHeaders would make them 0 and 0x010101, both nearly black, so they become black and
    // white. The explicit length 8 keeps the embedded NULs.
    bytes.replace(54, 8, QByteArray("\0\0\0\0\xff\xff\xff\0", 8));
    bytes.append(QByteArray(qsizetype{stride} * side, '\xF0'));
    return bytes;
}

// Rounds up to whole lines and goes past totalBytes even when it divides evenly. With this 48-byte
// line, 100 MiB becomes 2184534 lines, 32 bytes over.
QByteArray linesOfText(qsizetype totalBytes) {
    const QByteArray line("Bonjour le monde, ceci est une ligne de texte.\r\n");
    return line.repeated(totalBytes / line.size() + 1);
}

enum class Expect { Art, Failure, UsageError };

struct HostileCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    std::string name;
    const char* fileName;  // nullptr: no input file
    // Called inside the test, so a large input exists only while its row runs. It may be null only
    // when fileName is, because calling an empty std::function throws.
    std::function<QByteArray()> makeFile;
    QStringList arguments;  // "FILE" stands for the input file
    Expect expect;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const HostileCase& hostile, std::ostream* os) {
    *os << hostile.name;
}

class HostileCliTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCliTest, GivesArtOrAClearMessageAndWritesNothingOnFailure) {
    const HostileCase& hostile = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString input;
    if (hostile.fileName != nullptr) {
        input = folder.filePath(QString::fromUtf8(hostile.fileName));
        // Local to this block, so its destructor flushes and closes the file before the program
        // starts reading it.
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Zero is accepted because the empty bitmap writes no bytes; an error gives -1.
        ASSERT_TRUE(file.write(hostile.makeFile()) >= 0);
    }
    QStringList arguments;
    for (const QString& argument : hostile.arguments) {
        arguments.append(argument == QStringLiteral("FILE") ? input : argument);
    }
    const QString output = folder.filePath(QStringLiteral("art.txt"));
    // The folder is new for each row, so a file found at this path later can only come from this
    // run.
    arguments << QStringLiteral("--output") << output;

    QProcess process;
    process.start(QStringLiteral(SCRIVOLT_CLI), arguments);
    // Also false when the program could not be started. The limit is two minutes.
    ASSERT_TRUE(process.waitForFinished(120000)) << "the program did not end";
    // Checked first, as the exit code means nothing after a crash.
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << "the program crashed";
    const QByteArray errors = process.readAllStandardError();
    // Holds for successful runs too, since the art goes to the output file.
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());

    switch (hostile.expect) {
        case Expect::Art:
            EXPECT_EQ(process.exitCode(), 0) << errors.constData();
            EXPECT_TRUE(QFile::exists(output));
            break;
        case Expect::Failure:
        case Expect::UsageError:
            EXPECT_EQ(process.exitCode(), hostile.expect == Expect::Failure ? 1 : 2);
            EXPECT_TRUE(errors.startsWith("scrivolt-cli : ")) << errors.constData();
            EXPECT_FALSE(QFile::exists(output)) << "a failed run wrote its output";
            // A usage error may take several lines; only a failure is held to one.
            if (hostile.expect == Expect::Failure) {
                EXPECT_EQ(errors.count('\n'), 1) << "one message line: " << errors.constData();
            }
            // The LargestWidth row fails without an input file, so there is no name to look for.
            if (hostile.expect == Expect::Failure && hostile.fileName != nullptr) {
                EXPECT_TRUE(errors.contains(hostile.fileName)) << "the message names the file";
            }
            break;
    }
}

// The folder's path is unknown when the rows are built, so the test swaps FILE for it later.
QStringList maskArguments() {
    return {QStringLiteral("--mask"), QStringLiteral("FILE")};
}
QStringList textArguments() {
    return {QStringLiteral("--text-file"), QStringLiteral("FILE")};
}
// The width stays text so that values such as abc reach the program's own parsing.
QStringList gridArguments(const char* width) {
    return {QStringLiteral("--width"), QString::fromUtf8(width), QStringLiteral("Bonjour")};
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileCliTest,
    ::testing::Values(
        HostileCase{"EmptyBitmap", "vide.bmp", [] { return QByteArray(); }, maskArguments(),
                    Expect::Failure},
        HostileCase{"RandomBytesNamedBmp", "hasard.bmp", [] { return randomBytes(4096); },
                    maskArguments(), Expect::Failure},
        HostileCase{"HeaderClaims60000Squared", "geante.bmp",
                    [] { return bmpHeaders(60000, 60000, 24, 0, 0, 0) + QByteArray(100, '\0'); },
                    maskArguments(), Expect::Failure},
        HostileCase{"TruncatedBitmap", "tronquee.bmp", truncatedBitmap, maskArguments(),
                    Expect::Failure},
        HostileCase{"ColourTableOfNoEntryAt8Bits", "palette0.bmp",
                    [] { return bmpHeaders(16, 16, 8, 0, 256, 0) + everyByteValue(); },
                    maskArguments(), Expect::Failure},
        HostileCase{"ColourTableOf300Entries", "palette300.bmp",
                    [] { return bmpHeaders(16, 16, 8, 300, 256, 300) + everyByteValue(); },
                    maskArguments(), Expect::Failure},
        HostileCase{"Picture16384Squared", "grande.bmp", [] { return oneBitBitmap(16384); },
                    maskArguments(), Expect::Art},
        HostileCase{"Text100MiB", "texte100.txt", [] { return linesOfText(100 << 20); },
                    textArguments(), Expect::Failure},
        HostileCase{"OneLineOf10MiB", "ligne10.txt", [] { return QByteArray(10 << 20, 'x'); },
                    textArguments(), Expect::Art},
        HostileCase{"EveryByteValue", "octets.txt", [] { return everyByteValue().repeated(4); },
                    textArguments(), Expect::Art},
        HostileCase{"SmallestWidth", nullptr, nullptr, gridArguments("-2147483648"), Expect::Art},
        HostileCase{"ZeroWidth", nullptr, nullptr, gridArguments("0"), Expect::Art},
        HostileCase{"LargestWidth", nullptr, nullptr, gridArguments("2147483647"), Expect::Failure},
        HostileCase{"WidthNotANumber", nullptr, nullptr, gridArguments("abc"), Expect::UsageError}),
    [](const ::testing::TestParamInfo<HostileCase>& row) { return row.param.name; });

}  // namespace
