// SPDX-License-Identifier: MIT
// The command line's messages in the user's language: English, or French where the locale is
// French. Each message is one row, its French and English side by side; the engine's causes
// (in French, as the window shows them) have their English rows here too.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/errors.h"

namespace scrivolt {
class EPngTooLarge;
}

namespace scrivolt::cli {

enum class Language { French, English };

// The language of messages, read from the environment as gettext reads it: the first entry of
// LANGUAGE that names French or English (LANGUAGE is ignored under the C or POSIX locale), else
// the locale of LC_ALL, LC_MESSAGES or LANG, the first set. "fr" and "fr_*" are French,
// anything else English. variable gives a variable's value, empty when it is unset.
Language languageOfEnvironment(const std::function<QByteArray(const char*)>& variable);

// The language of this process's environment.
Language userLanguage();

// A text in both languages, side by side.
template <class Wording>
struct Bilingual {
    Wording french;
    Wording english;

    const Wording& in(Language language) const {
        return language == Language::French ? french : english;
    }
    bool isEmpty() const { return french.isEmpty(); }
};

// The messages the command line words itself.
enum class Text {
    ErrorLine,
    TryHelp,
    QuotedName,
    StandardInput,
    ListOr,
    HelpUsage,
    HelpSection,
    HelpNotes,
    VersionNotice,
    UnknownOption,
    UnknownOptionInCluster,
    OptionTakesNoValue,
    OptionNeedsValue,
    OptionNeedsFileName,
    IntegerRange,
    CellRatioRange,
    AlignValues,
    FormatValues,
    OutputAndOutputDir,
    OutputDirNeedsFiles,
    SeveralSourcesOneOutput,
    OutputDirStandardInput,
    StandardInputOnce,
    OneSource,
    DitherNeedsMask,
    DitherAndThreshold,
    FrameValues,
    FrameNeedsMask,
    AllFramesOneOutput,
    ArgumentNotUtf8,
    NoSource,
    TextFileMissing,
    TextFileFolder,
    TextFileNotAFile,
    TextFileCannotOpen,
    TextFileTooLarge,
    TextFileUnreadable,
    CharacterWithoutCode,
    CannotRead,
    CannotReadBecause,
    NotUtf8Text,
    TextRefused,
    UsableCharactersRefused,
    VerboseSizes,
    VerboseFrame,
    FramePastLast,
    GridTooTall,
    CannotWriteStandardOutput,
    CannotWrite,
    CannotCreateFolder,
    StandardOutputIsSource,
    TargetIsSource,
    WrittenTwice,
    PngTooLarge,
    PngTooWide,
    PngTooHigh,
    PngTooManyPixels,
    PngAdvice,
    OutOfResources,
    GridTooLarge,
    UnknownSystemError,
    OtherSystemError,
};

// The number of texts: each of 0 .. kTextCount - 1 is one.
inline constexpr int kTextCount = static_cast<int>(Text::OtherSystemError) + 1;

// One message in both languages: its patterns, with %1, %2... for its parts.
struct MessageRow {
    const char* french;
    const char* english;
};

// The rows, for the tests that hold every message to both languages; none when the table
// lacks the message.
const MessageRow* textRow(Text text);
const MessageRow* pictureCauseRow(PictureCause cause);
const MessageRow* systemReasonRow(int systemError);  // for the engine's systemErrorReasons()
// The words the formats' table describes a format with ("page"), in both languages.
const MessageRow* formatWordRow(const QString& french);

// A message to show: a row and its parts, or a text shown as it is (a file name, a number, a
// library's own words). Worded in a language only when shown, parts included.
class Message {
public:
    Message() = default;
    Message(Text text);  // NOLINT(google-explicit-constructor): a text is a message
    static Message verbatim(const QString& text);

    Message& arg(const Message& part);
    Message& arg(const QString& part) { return arg(verbatim(part)); }
    Message& arg(std::int64_t number) { return arg(QString::number(number)); }

    bool isEmpty() const { return mRow == nullptr && mVerbatim.isEmpty(); }
    // The pattern in the language, each %N (1 to 9) replaced by the Nth part in one pass.
    QString in(Language language) const;

private:
    explicit Message(const MessageRow* row) : mRow(row) {}
    friend Message pictureCauseMessage(const EPictureLoadError& error);
    friend Message systemErrorMessage(int systemError);
    friend Message formatWordMessage(const QString& french);

    const MessageRow* mRow = nullptr;
    QString mVerbatim;
    std::vector<Message> mParts;
};

// Text as a message shows a part of its own (a file name, a value the user typed): each control
// character as an escape, \xHH for the C0 controls and DEL (\x1B, \x0A, as an argument's
// invalid bytes show) and \uHHHH for the C1 ones, so that no name moves the cursor, recolours
// the terminal or retitles its window. Every part given to Message::arg as text is shown so.
QString escapeControlCharacters(const QString& text);

// The engine's messages as messages of the command line.
Message pictureCauseMessage(const EPictureLoadError& error);
Message systemErrorMessage(int systemError);  // describeSystemError's words
Message pngTooLargeMessage(const EPngTooLarge& error);
Message formatWordMessage(const QString& french);
// The formats' names as a list, in the table's order: "text, html, svg ou png".
Message formatNamesListed();

}  // namespace scrivolt::cli
