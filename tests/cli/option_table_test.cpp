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

// The headings of the manual's entries in its OPTIONS section (the line after each .TP), its
// escaped dashes read as dashes.
QString manualOptionHeadings() {
    const QString page = readData("scrivolt-cli.1");
    const qsizetype start = page.indexOf(QStringLiteral("\n.SH OPTIONS\n"));
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    EXPECT_GE(start, 0);
    const QStringList lines = page.mid(start, end - start).split(u'\n');
    QStringList headings;
    for (qsizetype at = 1; at < lines.size(); ++at) {
        if (lines[at - 1] == QStringLiteral(".TP")) {
            headings.append(QString(lines[at]).replace(QStringLiteral("\\-"), QStringLiteral("-")));
        }
    }
    return headings.join(u'\n');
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
    const QString manual = manualOptionHeadings();
    for (const QString& name : namesOf(GetParam())) {
        EXPECT_TRUE(namesOption(manual, name)) << "manual: " << name.toStdString();
        EXPECT_TRUE(completed.contains(name)) << "completion: " << name.toStdString();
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
        EXPECT_EQ(parsed.error.toStdString(), "l'option" + quoted + "ne prend pas de valeur");
    } else {
        for (const QString& name : namesOf(option)) {
            const ParsedCommandLine parsed = parseCommandLine(QStringList{name});
            EXPECT_EQ(parsed.outcome, ParsedCommandLine::Outcome::UsageError);
            EXPECT_EQ(parsed.error.toStdString(),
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

TEST(OptionTableTest, FormatsOfTheCompletionAndTheManualAreTheTables) {
    EXPECT_EQ(completionChoicesAfter(QStringLiteral("--format\\)")), formatNames());
    // The manual's paragraph of --format sets each format's name alone in bold.
    const QString page = readData("scrivolt-cli.1");
    const qsizetype start = page.indexOf(QStringLiteral(".BI \\-\\-format "));
    ASSERT_GE(start, 0);
    const qsizetype end = page.indexOf(QStringLiteral("\n.TP\n"), start);
    QStringList listed;
    const QRegularExpression boldWord(QStringLiteral("^\\.B ([a-z]+)$"),
                                      QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& match :
         boldWord.globalMatch(page.mid(start, end - start))) {
        listed.append(match.captured(1));
    }
    EXPECT_EQ(listed, formatNames());
}

}  // namespace
}  // namespace scrivolt::cli
