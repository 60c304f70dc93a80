// SPDX-License-Identifier: MIT
// The command line in both languages: every message it can print has its French and its
// English, the French of the engine's causes is the engine's own, and the built program speaks
// the language of its environment.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <string>

#include "cli/messages.h"
#include "cli/options.h"
#include "engine/art_export.h"
#include "engine/art_formats.h"
#include "engine/text_files.h"

namespace scrivolt::cli {
namespace {

// The %N a pattern names.
QSet<QString> partsNamed(const char* pattern) {
    // Collecting into a set drops repeats and order, so a translation may name its parts in
    // another order: "%1 x %2" and "%2 : %1" both give {%1, %2}.
    QSet<QString> named;
    // The pattern is compiled on the first call and kept for the later ones. It takes a single
    // digit, so "%12" would count as %1 followed by a plain 2.
    static const QRegularExpression part(QStringLiteral("%[1-9]"));
    for (const QRegularExpressionMatch& match : part.globalMatch(QString::fromUtf8(pattern))) {
        named.insert(match.captured());
    }
    return named;
}

// The ASSERT lines return from this helper alone, not from the test that calls it, so the loops
// below go on and one run can report several faulty rows. The row must be known to exist before
// its two texts are read.
void expectBothLanguages(const MessageRow* row, const std::string& what) {
    ASSERT_NE(row, nullptr) << "no row: " << what;
    ASSERT_NE(row->french, nullptr) << what;
    ASSERT_NE(row->english, nullptr) << what;
    EXPECT_STRNE(row->french, "") << what;
    EXPECT_STRNE(row->english, "") << what;
    // If one language named %2 and the other did not, the same values would fill both patterns and
    // one message would lose a value or show a bare "%2".
    EXPECT_EQ(partsNamed(row->french), partsNamed(row->english)) << what;
}

TEST(MessageTableTest, EveryMessageHasBothLanguages) {
    // The index is cast straight to the enumeration, which needs the values of Text to run from 0
    // to kTextCount - 1 without a gap. The index is also the label of a failure, as "text 12".
    for (int at = 0; at < kTextCount; ++at) {
        expectBothLanguages(textRow(static_cast<Text>(at)), "text " + std::to_string(at));
    }
    // The causes are walked by index in the same way; here the engine's own pattern labels the
    // failure, so the report names the message that lacks a translation.
    for (int at = 0; at < kPictureCauseCount; ++at) {
        const auto cause = static_cast<PictureCause>(at);
        expectBothLanguages(pictureCauseRow(cause), pictureCausePattern(cause));
    }
    // These rows are looked up by system error code, so the walk follows the engine's list of
    // reasons: a reason added there without a row here fails with "no row".
    for (const SystemErrorReason& reason : systemErrorReasons()) {
        expectBothLanguages(systemReasonRow(reason.code), reason.text);
    }
    for (const ArtFormatRow& format : artFormats()) {
        if (format.exportArt != nullptr) {  // the help describes the exported formats
            expectBothLanguages(formatWordRow(format.described), format.described.toStdString());
        }
    }
}

// The French the command line prints of an engine's error is the engine's own message.
TEST(MessageTableTest, FrenchOfTheEnginesErrorsIsTheEngines) {
    for (int at = 0; at < kPictureCauseCount; ++at) {
        // The second part itself contains "%1". Both sides must treat text that has already been
        // filled in alike, or the inserted "« %1 »" would come out different in the two messages.
        const EPictureLoadError error(static_cast<PictureCause>(at), {"12", "« %1 »"});
        EXPECT_EQ(pictureCauseMessage(error).in(Language::French).toStdString(), error.what());
    }
    // With a system error code as third argument the message has three pieces: the cause, the
    // folder it names, and the reason that ENOSPC stands for, after a colon.
    const EPictureLoadError copy(PictureCause::CannotWriteCopy, {"/tmp"}, ENOSPC);
    EXPECT_EQ(pictureCauseMessage(copy).in(Language::French).toStdString(), copy.what());
    EXPECT_EQ(pictureCauseMessage(copy).in(Language::English),
              QStringLiteral("cannot write its temporary copy in '/tmp': no space left on the "
                             "disk"));
    // 0 is no error and 9999 is no errno of the system, so the wording for codes without an
    // ordinary reason is compared along with two real ones.
    for (const int code : {0, ENOSPC, EISDIR, 9999}) {
        EXPECT_EQ(systemErrorMessage(code).in(Language::French), describeSystemError(code));
    }
    for (const PngLimit limit : {PngLimit::Width, PngLimit::Height, PngLimit::Pixels}) {
        const EPngTooLarge error(limit, 40000, 9);
        EXPECT_EQ(pngTooLargeMessage(error).in(Language::French).toStdString(), error.what());
    }
    EXPECT_EQ(Message(Text::OutOfResources).in(Language::French).toStdString(),
              EOutOfResources().what());
    // These lists are literal: a change to the names of the formats or to their order has to be
    // repeated in both lines.
    EXPECT_EQ(formatNamesListed().in(Language::French), QStringLiteral("text, html, svg ou png"));
    EXPECT_EQ(formatNamesListed().in(Language::English), QStringLiteral("text, html, svg or png"));
}

TEST(MessageTableTest, HelpLinesFitEightyColumns) {
    for (const Language language : {Language::French, Language::English}) {
        for (const QString& line : helpText(language).split(u'\n')) {
            // Columns are counted in code points. In UTF-8 bytes a precomposed "é" would count as
            // two and French lines would seem too long.
            EXPECT_LE(line.toUcs4().size(), 80) << line.toStdString();
        }
    }
}

TEST(LanguageTest, IsReadFromTheEnvironmentAsGettextReadsIt) {
    // The rows fix the order of precedence: LC_ALL, then LC_MESSAGES, then LANG give the locale,
    // and an empty value counts as unset. LANGUAGE is a list tried first, so "de:fr:en" passes
    // over German and gives French, while "de" alone falls back on the locale. "fry_NL" shows that
    // the language code is compared whole, not by its first two letters.
    const struct {
        const char* language;  // LANGUAGE
        const char* all;       // LC_ALL
        const char* messages;  // LC_MESSAGES
        const char* lang;      // LANG
        Language expected;
    } cases[] = {
        {"", "", "", "", Language::English},
        {"", "", "", "fr_FR.UTF-8", Language::French},
        {"", "", "", "fr", Language::French},
        {"", "", "", "fr_CA@euro", Language::French},
        {"", "", "", "fry_NL", Language::English},
        {"", "", "", "de_DE.UTF-8", Language::English},
        {"", "", "", "C.UTF-8", Language::English},
        {"", "", "fr_FR.UTF-8", "en_GB.UTF-8", Language::French},
        {"", "en_US.UTF-8", "fr_FR.UTF-8", "fr_FR.UTF-8", Language::English},
        {"", "POSIX", "", "fr_FR.UTF-8", Language::English},
        {"fr", "", "", "en_US.UTF-8", Language::French},
        {"de:fr:en", "", "", "en_US.UTF-8", Language::French},
        {"en:fr", "", "", "fr_FR.UTF-8", Language::English},
        {"de", "", "", "fr_FR.UTF-8", Language::French},
        // Under the C locale, gettext ignores LANGUAGE.
        {"fr", "", "", "", Language::English},
        {"fr", "C", "", "fr_FR.UTF-8", Language::English},
        {"fr", "", "", "C.UTF-8", Language::English},
    };
    for (const auto& row : cases) {
        // The lookup is passed in as a function, so the rows are tried without changing the
        // environment of the test process. It answers "" for a name outside the four.
        const Language language = languageOfEnvironment([&row](const char* name) {
            const std::string variable = name;
            return QByteArray(variable == "LANGUAGE"      ? row.language
                              : variable == "LC_ALL"      ? row.all
                              : variable == "LC_MESSAGES" ? row.messages
                              : variable == "LANG"        ? row.lang
                                                          : "");
        });
        EXPECT_EQ(language, row.expected)
            << row.language << " / " << row.all << " / " << row.messages << " / " << row.lang;
    }
}

struct ProgramRun {
    // -1 stays for a program that did not exit normally; it cannot be mistaken for the statuses 0,
    // 1 and 2 that the tests expect.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The built program in a folder of the test's, its locale variables only those given.
ProgramRun runProgram(const QTemporaryDir& folder, const QStringList& arguments,
                      const QStringList& locale) {
    // The rest of the environment is inherited, but the four locale variables are removed before
    // the given ones go in. A locale set on the machine that runs the tests would otherwise decide
    // the language.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        environment.remove(QString::fromLatin1(name));
    }
    for (const QString& variable : locale) {
        // The first part up to "=" is the name and whatever follows is the value, later "=" signs
        // included: "LANGUAGE=fr:en" sets LANGUAGE to "fr:en".
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    process.start(QStringLiteral(SCRIVOLT_CLI), arguments);
    // Closing the channel gives the program an end of input at once, so a run that reads standard
    // input cannot wait for it until the timeout.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

struct LanguageCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* french;   // the start of what the program prints
    const char* english;  // the same in English
};

class ProgramLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ProgramLanguageTest, SpeaksTheLanguageOfItsLocale) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile picture(folder.filePath(QStringLiteral("bad.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    // The bytes begin with the PNG signature, so the file is taken for a PNG and fails later, on
    // its content.
    picture.write("\x89PNG\r\n\x1a\n but no more");
    picture.close();
    const LanguageCase& row = GetParam();
    // Each case is run under eight locales, three of which must give French. The rows without a
    // French locale cover no variable at all, the C locale, English, and German, which has no
    // messages here and falls back on English.
    const struct {
        QStringList locale;
        const char* expected;
    } languages[] = {
        {{QStringLiteral("LANG=fr_FR.UTF-8")}, row.french},
        {{QStringLiteral("LC_ALL=fr_CA"), QStringLiteral("LANG=en_US.UTF-8")}, row.french},
        {{QStringLiteral("LANGUAGE=fr:en"), QStringLiteral("LANG=de_DE.UTF-8")}, row.french},
        {{}, row.english},
        {{QStringLiteral("LANG=C")}, row.english},
        {{QStringLiteral("LANG=en_GB.UTF-8")}, row.english},
        {{QStringLiteral("LANGUAGE=fr"), QStringLiteral("LANG=C.UTF-8")}, row.english},
        {{QStringLiteral("LANG=de_DE.UTF-8")}, row.english},
    };
    for (const auto& language : languages) {
        const ProgramRun run = runProgram(folder, row.arguments, language.locale);
        EXPECT_EQ(run.exitCode, row.exitCode) << language.locale.join(u' ').toStdString();
        // A successful run is judged by its standard output and a failed one by its standard
        // error, as the expected status tells which stream carries the message.
        const QByteArray& printed = row.exitCode == 0 ? run.out : run.err;
        // A prefix is compared, because the help goes on after its first line and the French
        // "BadPicture" text stops before the cause.
        EXPECT_TRUE(printed.startsWith(language.expected))
            << language.locale.join(u' ').toStdString() << "\n"
            << printed.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    MainPaths, ProgramLanguageTest,
    ::testing::Values(
        LanguageCase{"UsageError",
                     {QStringLiteral("--shout"), QStringLiteral("x")},
                     2,
                     "scrivolt-cli : option inconnue : « --shout »\n"
                     "Essayez « scrivolt-cli --help » pour plus d'informations.\n",
                     "scrivolt-cli: unknown option '--shout'\n"
                     "Try 'scrivolt-cli --help' for more information.\n"},
        LanguageCase{"MissingFile",
                     {QStringLiteral("--text-file"), QStringLiteral("absent.txt")},
                     1,
                     "scrivolt-cli : impossible de lire « absent.txt » : fichier introuvable\n",
                     "scrivolt-cli: cannot read 'absent.txt': file not found\n"},
        LanguageCase{"BadPicture",
                     {QStringLiteral("--mask"), QStringLiteral("bad.png")},
                     1,
                     "scrivolt-cli : impossible de lire « bad.png » : ",
                     "scrivolt-cli: cannot read 'bad.png': unreadable or invalid picture\n"},
        LanguageCase{"RefusedNumber",
                     {QStringLiteral("--seed"), QStringLiteral("-1"), QStringLiteral("x")},
                     2,
                     "scrivolt-cli : la valeur de --seed doit être un entier de 0 à 4294967295 : "
                     "« -1 »\n",
                     "scrivolt-cli: the value of --seed must be a whole number from 0 to "
                     "4294967295: '-1'\n"},
        LanguageCase{"WrapOfNoLength",
                     {QStringLiteral("--wrap=0"), QStringLiteral("x")},
                     2,
                     "scrivolt-cli : la valeur de --wrap doit être un entier de 1 à 2147483647 : "
                     "« 0 »\n",
                     "scrivolt-cli: the value of --wrap must be a whole number from 1 to "
                     "2147483647: '0'\n"},
        LanguageCase{"UnknownLetterInACluster",
                     {QStringLiteral("-vx"), QStringLiteral("x")},
                     2,
                     "scrivolt-cli : option inconnue : « -x » dans « -vx »\n",
                     "scrivolt-cli: unknown option '-x' in '-vx'\n"},
        LanguageCase{"Help",
                     {QStringLiteral("--help")},
                     0,
                     "Usage : scrivolt-cli [OPTIONS] TEXTE...\n",
                     "Usage: scrivolt-cli [OPTIONS] TEXT...\n"},
        LanguageCase{"Version",
                     {QStringLiteral("--version")},
                     0,
                     "scrivolt-cli " SCRIVOLT_VERSION "\n"
                     "Copyright (C) 2026 The Scrivolt authors\n"
                     "Licence MIT : <https://opensource.org/licenses/MIT>.\n"
                     "Ceci est un logiciel libre : vous pouvez le modifier et le redistribuer.\n"
                     "Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.\n",
                     "scrivolt-cli " SCRIVOLT_VERSION "\n"
                     "Copyright (C) 2026 The Scrivolt authors\n"
                     "License MIT: <https://opensource.org/licenses/MIT>.\n"
                     "This is free software: you are free to change and redistribute it.\n"
                     "There is NO WARRANTY, to the extent permitted by law.\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// --verbose reports and combined short options, in each language, on a real conversion.
TEST(ProgramLanguageTest, VerboseReportFollowsTheLanguage) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // In the cluster "-vo", -v takes no value and -o takes the next argument, art.txt. The name is
    // relative, so the file lands in the temporary folder, which is the program's working folder.
    const QStringList arguments{QStringLiteral("-vo"),        QStringLiteral("art.txt"),
                                QStringLiteral("--width"),    QStringLiteral("4"),
                                QStringLiteral("--height=2"), QStringLiteral("x")};
    const ProgramRun french = runProgram(folder, arguments, {QStringLiteral("LANG=fr_FR.UTF-8")});
    EXPECT_EQ(french.exitCode, 0);
    // The start and the end of the report are compared, not the middle: the pixel size of the
    // source depends on the fonts installed.
    EXPECT_TRUE(french.err.startsWith("scrivolt-cli : source de ")) << french.err.toStdString();
    EXPECT_TRUE(french.err.endsWith(", grille de 4 x 2 caractères\n")) << french.err.toStdString();
    // With no locale variable the report is English. This second run writes art.txt again, over
    // the file of the French run.
    const ProgramRun english = runProgram(folder, arguments, {});
    EXPECT_EQ(english.exitCode, 0);
    EXPECT_TRUE(english.err.startsWith("scrivolt-cli: source of ")) << english.err.toStdString();
    EXPECT_TRUE(english.err.endsWith(", grid of 4 x 2 characters\n")) << english.err.toStdString();
    QFile art(folder.filePath(QStringLiteral("art.txt")));
    ASSERT_TRUE(art.open(QIODevice::ReadOnly));
    // Two rows give two line breaks, which shows that the last line is ended as well.
    EXPECT_EQ(art.readAll().count('\n'), 2);
}

}  // namespace
}  // namespace scrivolt::cli
