// SPDX-License-Identifier: MIT
// The table of options against the parser it drives and what is written beside it by hand:
// the manual page and the bash completion.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <ostream>
#include <string>

#include "cli/options.h"

namespace scrivolt::cli {

// A row in the test's messages: its name.
void PrintTo(const CliOption& option, std::ostream* out) {
    *out << option.name.toStdString();
}

namespace {

QString readData(const char* name) {
    QFile file(QStringLiteral(SCRIVOLT_DATA_DIR "/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// Whether the text holds the name as a whole option name: "--size" is not in "--png-size",
// nor "--output" in "--output-dir".
bool namesOption(const QString& text, const QString& name) {
    const QRegularExpression whole(QStringLiteral("(?<![\\w-])") +
                                   QRegularExpression::escape(name) + QStringLiteral("(?![\\w-])"));
    return whole.match(text).hasMatch();
}

// The command line's manual pages: English, and French (installed under man/fr).
constexpr const char* kManualPages[] = {"scrivolt-cli.1", "fr/scrivolt-cli.1"};

// The headings of a manual page's entries in its OPTIONS section (the line after each .TP),
// its escaped dashes read as dashes.
QString manualOptionHeadings(const char* pageName) {
    const QString page = readData(pageName);
    const qsizetype start = page.indexOf(QStringLiteral("\n.SH OPTIONS\n"));
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    EXPECT_GE(start, 0) << pageName;
    const QStringList lines = page.mid(start, end - start).split(u'\n');
    QStringList headings;
    for (qsizetype at = 1; at < lines.size(); ++at) {
        if (lines[at - 1] == QStringLiteral(".TP")) {
            headings.append(QString(lines[at]).replace(QStringLiteral("\\-"), QStringLiteral("-")));
        }
    }
    return headings.join(u'\n');
}

// The option names of a manual page's headings, in their order: "-o --output --output-dir...".
QStringList manualOptionNames(const char* pageName) {
    static const QRegularExpression optionName(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
    QStringList names;
    for (const QRegularExpressionMatch& match :
         optionName.globalMatch(manualOptionHeadings(pageName))) {
        names.append(match.captured(0));
    }
    return names;
}

// The words of the completion's first choice list after a line matching before.
QStringList completionChoicesAfter(const QString& before) {
    const QRegularExpression list(before + QStringLiteral("[^']*compgen -W '([^']*)'"));
    const QRegularExpressionMatch match = list.match(readData("scrivolt-cli.bash-completion"));
    EXPECT_TRUE(match.hasMatch()) << before.toStdString();
    return match.captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The options the completion offers for a word that begins with a dash.
QStringList completedOptions() {
    return completionChoicesAfter(QRegularExpression::escape(QStringLiteral("[[ $cur == -* ]]")));
}

// The options the completion takes the next word of as their value: the names of the case in
// _scrivolt_cli_takes_value.
QSet<QString> completedAsTakingAValue() {
    static const QRegularExpression cases(
        QStringLiteral("_scrivolt_cli_takes_value\\(\\) \\{\\s*case \\$1 in\\s*([^)]*)\\)"));
    const QRegularExpressionMatch match = cases.match(readData("scrivolt-cli.bash-completion"));
    EXPECT_TRUE(match.hasMatch());
    QSet<QString> names;
    for (const QString& name : match.captured(1).split(
             QRegularExpression(QStringLiteral("[\\s|\\\\]+")), Qt::SkipEmptyParts)) {
        names.insert(name);
    }
    return names;
}

QStringList namesOf(const CliOption& option) {
    return option.shortName.isEmpty() ? QStringList{option.name}
                                      : QStringList{option.shortName, option.name};
}

QStringList formatNames() {
    QStringList names;
    for (const ArtFormatRow& row : artFormats()) {
        names.append(row.name);
    }
    return names;
}

class OptionRowTest : public ::testing::TestWithParam<CliOption> {};

// The help is written from the table (tests/cli/options_test.cpp checks that it names every
// row); the manual page and the completion are written by hand beside it.
TEST_P(OptionRowTest, IsInTheManualAndTheCompletion) {
    const QStringList completed = completedOptions();
    for (const QString& name : namesOf(GetParam())) {
        for (const char* page : kManualPages) {
            EXPECT_TRUE(namesOption(manualOptionHeadings(page), name))
                << page << ": " << name.toStdString();
        }
        EXPECT_TRUE(completed.contains(name)) << "completion: " << name.toStdString();
    }
}

// The completion reads the word after an option as its value exactly when the option takes one:
// else a number given to it would count as a word of the text, and a batch's files would be
// completed as any file.
TEST_P(OptionRowTest, TakesAValueInTheCompletionExactlyWhenItDoes) {
    const QSet<QString> taking = completedAsTakingAValue();
    for (const QString& name : namesOf(GetParam())) {
        EXPECT_EQ(taking.contains(name), !GetParam().valueName.isEmpty())
            << "completion's _scrivolt_cli_takes_value: " << name.toStdString();
    }
}

// What the help says the option takes is what the parser asks of it.
TEST_P(OptionRowTest, TakesAValueExactlyWhenTheHelpNamesOne) {
    const CliOption& option = GetParam();
    const std::string quoted = " « " + option.name.toStdString() + " » ";
    if (option.valueName.isEmpty()) {
        const ParsedCommandLine parsed =
            parseCommandLine(QStringList{option.name + QStringLiteral("=x")});
        EXPECT_EQ(parsed.outcome, ParsedCommandLine::Outcome::UsageError);
        EXPECT_EQ(parsed.error.in(Language::French).toStdString(),
                  "l'option" + quoted + "ne prend pas de valeur");
    } else {
        for (const QString& name : namesOf(option)) {
            const ParsedCommandLine parsed = parseCommandLine(QStringList{name});
            EXPECT_EQ(parsed.outcome, ParsedCommandLine::Outcome::UsageError);
            EXPECT_EQ(parsed.error.in(Language::French).toStdString(),
                      "l'option « " + name.toStdString() + " » demande une valeur");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOption, OptionRowTest, ::testing::ValuesIn(cliOptions()),
                         [](const auto& row) {
                             std::string name = row.param.name.mid(2).toStdString();
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

TEST(OptionTableTest, CompletionOffersNoOptionTheTableLacks) {
    QSet<QString> names;
    for (const CliOption& option : cliOptions()) {
        for (const QString& name : namesOf(option)) {
            EXPECT_FALSE(names.contains(name)) << "twice in the table: " << name.toStdString();
            names.insert(name);
        }
    }
    for (const QString& offered : completedOptions()) {
        EXPECT_TRUE(names.contains(offered)) << offered.toStdString();
    }
}

// The two languages' pages describe the same options under the same headings, in one order.
TEST(OptionTableTest, ManualPagesOfBothLanguagesHaveTheSameOptionHeadings) {
    const QString english = manualOptionNames(kManualPages[0]).join(u' ');
    EXPECT_FALSE(english.isEmpty());
    EXPECT_EQ(manualOptionNames(kManualPages[1]).join(u' ').toStdString(), english.toStdString());
}

TEST(OptionTableTest, FormatsOfTheCompletionAndTheManualAreTheTables) {
    EXPECT_EQ(completionChoicesAfter(QStringLiteral("--format\\)")), formatNames());
    // Each manual page's paragraph of --format sets each format's name alone in bold.
    for (const char* pageName : kManualPages) {
        const QString page = readData(pageName);
        const qsizetype start = page.indexOf(QStringLiteral(".BI \\-\\-format "));
        ASSERT_GE(start, 0) << pageName;
        const qsizetype end = page.indexOf(QStringLiteral("\n.TP\n"), start);
        QStringList listed;
        const QRegularExpression boldWord(QStringLiteral("^\\.B ([a-z]+)$"),
                                          QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch& match :
             boldWord.globalMatch(page.mid(start, end - start))) {
            listed.append(match.captured(1));
        }
        EXPECT_EQ(listed, formatNames()) << pageName;
    }
}

}  // namespace
}  // namespace scrivolt::cli
