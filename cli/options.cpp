// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringView>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/text_files.h"

namespace scrivolt::cli {

namespace {

// A whole decimal number, with an optional sign, within [low, high]; nothing else (no spaces,
// no other base, no digit grouping).
std::optional<std::int64_t> parseDecimal(QStringView text, std::int64_t low, std::int64_t high) {
    // A sign alone ("-" or "+") is refused like an empty text, because at then equals the size
    // before a digit was read. "-12" sets negative, skips the sign, builds 1 then 12, and gives
    // -12.
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        at = 1;
    }
    if (at == text.size()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        // The limit is tested after each digit, so magnitude is at most 2^40 before the next
        // multiplication and ten times that plus nine still fits in 64 bits. An endless row of
        // digits therefore stops here instead of overflowing. A range wider than 2^40 would need
        // this limit raised; the widest used here, the seed's, ends at 4294967295.
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > (std::int64_t{1} << 40)) {  // far beyond every range used here
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Turns the arguments into a ParsedCommandLine in one pass. parse() walks the list, sets plain
// words aside and hands each option to its row in cliOptions(), whose read function calls back one
// of the public read methods here. Those take the value through value(), which moves mNext past
// it, and store it in mResult. The first failure ends the pass with its message in mResult. Rules
// that join several options are checked only after the last argument, so options can come in any
// order.
class OptionReader {
public:
    // Keeps a reference, not a copy: the list must outlive the reader.
    explicit OptionReader(const QStringList& arguments) : mArguments(arguments) {}

    ParsedCommandLine parse() {
        QStringList words;
        bool optionsEnded = false;
        for (mNext = 0; mNext < mArguments.size();) {
            // mNext moves on before the option is read, so that value() finds the argument after
            // the option at mNext, and the loop carries on after whatever was taken.
            const QString argument = mArguments[mNext++];
            // A lone "-" is a word, not an option, since it names standard input as a file. After
            // "--" everything is a word, which lets a file named "-x.png" follow --mask a.png.
            if (optionsEnded || argument == u"-" || !argument.startsWith(u'-')) {
                words.append(argument);
                mWordsSoFar = words.size();
                continue;
            }
            if (argument == u"--") {
                optionsEnded = true;
                continue;
            }
            const bool read =
                argument.startsWith(u"--") ? readLongOption(argument) : readShortOptions(argument);
            // A false read has already stored its error through fail(). Help or version also stops
            // here, so mistakes after it go unseen while one before it is still reported.
            if (!read || helpOrVersionAsked()) {
                return mResult;
            }
        }
        // takeWords() comes first because it may still choose the source or add files, and the
        // three checks look at the source and the number of files. They also run before standard
        // input is implied below, so that !mSourceChosen still means that the user named no
        // source.
        if (!takeWords(words) || !checkBatch() || !checkDither() || !checkFrame()) {
            return mResult;
        }
        if (!mSourceChosen) {
            // As other text tools do: the text comes from standard input (the program, not
            // the parser, refuses a terminal there).
            mResult.options.source = SourceKind::TextFile;
            mResult.options.sourcePath = QStringLiteral("-");
            // The list mirrors sourcePath, as readSource() does for a named file, so that a single
            // source and a batch can be read from the same list.
            mResult.options.sourcePaths = QStringList{mResult.options.sourcePath};
            // Tells the program that "-" was not typed by the user, which sourcePath alone cannot
            // show.
            mResult.options.sourceImplied = true;
        }
        mResult.outcome = ParsedCommandLine::Outcome::Run;
        return mResult;
    }

    // What the options' rows read their values with. Each gives false on a usage error.

    CliOptions& options() { return mResult.options; }

    // An option without a value that sets target to value.
    template <class Setting>
    bool readFlag(Setting& target, Setting value) {
        if (!takesNoValue()) {
            return false;
        }
        target = value;
        return true;
    }

    // --help or --version: ends the parse, whatever follows.
    bool readShow(ParsedCommandLine::Outcome outcome) {
        if (!takesNoValue()) {
            return false;
        }
        // Nothing is printed here: the outcome makes helpOrVersionAsked() true, and this ends both
        // a cluster of short options and the main loop.
        mResult.outcome = outcome;
        return true;
    }

    // Each caller must give a range that fits in Integer, since the cast checks nothing. On a
    // failure target keeps the value it had.
    template <class Integer>
    bool readIntegerInto(std::int64_t low, std::int64_t high, Integer& target) {
        std::int64_t number = 0;
        if (!readInteger(low, high, number)) {
            return false;
        }
        target = static_cast<Integer>(number);
        return true;
    }

    // An empty value is accepted here, unlike in readFileName(): "--chars=" is a valid way to give
    // an empty string.
    bool readText(QString& target) {
        const std::optional<QString> text = value();
        if (text) {
            target = *text;
        }
        return text.has_value();
    }

    // Refuses an empty name, as in "--output=", while "-" passes through: its meaning is left to
    // the option that asked.
    bool readFileName(QString& target) {
        const std::optional<QString> text = value();
        if (!text) {
            return false;
        }
        if (text->isEmpty()) {
            return fail(Message(Text::OptionNeedsFileName).arg(mName));
        }
        target = *text;
        return true;
    }

    // --mask FILE or --text-file FILE: the source, and the first of a batch.
    bool readSource(SourceKind kind) {
        // Remembers how many words stood before the option, for takeWords() to decide at the end:
        // in "--mask a.png b.png" the count is 0 and b.png is another file, while in "b.png --mask
        // a.png" it is 1 and b.png is taken as text, which clashes with the mask.
        mWordsBeforeSource = mWordsSoFar;
        // The source is claimed before its name is read, so a second --mask or --text-file is
        // reported as a second source even when its file name is missing.
        if (!chooseSource(kind) || !readFileName(mResult.options.sourcePath)) {
            return false;
        }
        mResult.options.sourcePaths = QStringList{mResult.options.sourcePath};
        return true;
    }

    // A grid side: "auto", or a whole number.
    bool readSide(std::int32_t& side, bool& isAuto) {
        // Looks at the value without taking it, because value() would move past an argument that
        // readIntegerInto() must still read. Only "auto" from the next argument is skipped by
        // hand; an inline value used up no argument. A missing value falls through to
        // readIntegerInto(), which reports it.
        if (mInlineValue ? *mInlineValue == u"auto"
                         : (mNext < mArguments.size() && mArguments[mNext] == u"auto")) {
            if (!mInlineValue) {
                ++mNext;
            }
            isAuto = true;
            return true;
        }
        // Cleared so that the last use wins: "--width auto --width 40" gives 40, not auto.
        isAuto = false;
        return readIntegerInto(std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), side);
    }

    // A cell's height over its width: a decimal number, with a point or a comma, and nothing
    // around it (the C locale's reading would skip spaces, which the integers refuse).
    bool readCellRatio(double& target) {
        const std::optional<QString> text = value();
        if (!text) {
            return false;
        }
        bool ok = *text == text->trimmed();
        const double ratio =
            ok ? QLocale::c().toDouble(QString(*text).replace(u',', u'.'), &ok) : 0.0;
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // refused too. Both ends, 0.1 and 100, are accepted.
        if (!ok || !(ratio >= 0.1 && ratio <= 100)) {
            return fail(Message(Text::CellRatioRange).arg(*text));
        }
        target = ratio;
        return true;
    }

    // --frame: "all", or a frame from 1.
    bool readFrame(std::int64_t highest) {
        const std::optional<QString> text = value();
        if (!text) {
            return false;
        }
        // Both fields are written in either case, so that a later --frame fully replaces an
        // earlier one. checkFrame() relies on a numbered frame being above 0, and "all" goes with
        // frame 0.
        CliOptions& o = mResult.options;
        if (*text == u"all") {
            o.allFrames = true;
            o.frame = 0;
            return true;
        }
        const std::optional<std::int64_t> number = parseDecimal(*text, 1, highest);
        if (!number) {
            return fail(Message(Text::FrameValues).arg(highest).arg(*text));
        }
        o.allFrames = false;
        o.frame = *number;
        return true;
    }

    // The names are compared exactly, so "Left" is refused, and target stays as it was on a
    // failure.
    bool readAlignment(TextAlignment& target) {
        const std::optional<QString> text = value();
        if (!text) {
            return false;
        }
        if (*text == u"left") {
            target = TextAlignment::Left;
        } else if (*text == u"center") {
            target = TextAlignment::Center;
        } else if (*text == u"right") {
            target = TextAlignment::Right;
        } else {
            return fail(Message(Text::AlignValues).arg(*text));
        }
        return true;
    }

    // An unknown name leaves target empty, but this cannot be mistaken for "no format given",
    // since the usage error ends the parse.
    bool readFormat(std::optional<ArtFormat>& target) {
        const std::optional<QString> text = value();
        if (!text) {
            return false;
        }
        target = artFormatNamed(*text);
        if (!target) {
            return fail(Message(Text::FormatValues).arg(formatNamesListed()).arg(*text));
        }
        return true;
    }

private:
    // Gives back false so that a method can store the error and report the failure in one return.
    // As the parse stops at the first failure, the message is not overwritten by a later one.
    bool fail(const Message& message) {
        mResult.outcome = ParsedCommandLine::Outcome::UsageError;
        mResult.error = message;
        return false;
    }

    // Splits "--name=value"; then the option's row reads it.
    bool readLongOption(const QString& argument) {
        // Cuts at the first equals sign, so "--chars=a=b" gives the value "a=b". An empty inline
        // value, as in "--output=", is still a value: the next argument is not taken in its place.
        const qsizetype equals = argument.indexOf(u'=');
        mName = equals > 0 ? argument.left(equals) : argument;
        mInlineValue = equals > 0 ? std::optional(argument.mid(equals + 1)) : std::nullopt;
        // The whole name must match: a shortened "--out" is unknown.
        for (const CliOption& option : cliOptions()) {
            if (mName == option.name) {
                return option.read(*this);
            }
        }
        return fail(Message(Text::UnknownOption).arg(mName));
    }

    // "-v", "-vo FILE", "-oFILE": each letter is an option until one takes a value, which is
    // the rest of the argument, else the next argument.
    bool readShortOptions(const QString& argument) {
        // Starts after the dash. For "-vo" and then "FILE", v is read as a flag, then o is the
        // last letter, so it has no inline value and value() takes "FILE" from the next argument.
        // In "-oFILE" the inline value is "FILE". No equals sign is cut off here: "-o=FILE" names
        // the file "=FILE".
        for (qsizetype at = 1; at < argument.size(); ++at) {
            mName = u'-' + argument[at];
            const CliOption* option = shortOptionNamed(mName);
            if (option == nullptr) {
                // A dash inside a cluster ("-v-o") is named alone, not as "--".
                const QString named = argument[at] == u'-' ? QStringLiteral("-") : mName;
                return fail(argument.size() == 2
                                ? Message(Text::UnknownOption).arg(mName)
                                : Message(Text::UnknownOptionInCluster).arg(named).arg(argument));
            }
            // The row's valueName, and not its read function, decides whether the rest of the
            // cluster is a value. The two must agree: a row that reads a value but has no
            // valueName would lose "FILE" in "-oFILE" to the search for more letters.
            const bool takesValue = !option->valueName.isEmpty();
            mInlineValue = takesValue && at + 1 < argument.size()
                               ? std::optional(argument.mid(at + 1))
                               : std::nullopt;
            if (!option->read(*this)) {
                return false;
            }
            // Stops after an option with a value, because the rest of the argument was that value,
            // and after -h, so that the letters behind it are not even looked up.
            if (takesValue || helpOrVersionAsked()) {
                return true;
            }
        }
        return true;
    }

    // The pointer leads into the table of cliOptions(), which lives until the program ends. The
    // test for an empty shortName skips the rows that have only a long name.
    static const CliOption* shortOptionNamed(const QString& name) {
        for (const CliOption& option : cliOptions()) {
            if (!option.shortName.isEmpty() && name == option.shortName) {
                return &option;
            }
        }
        return nullptr;
    }

    // Works only because the outcome becomes one of these two values through readShow() alone, and
    // Run is set after the loop.
    bool helpOrVersionAsked() const {
        return mResult.outcome == ParsedCommandLine::Outcome::ShowHelp ||
               mResult.outcome == ParsedCommandLine::Outcome::ShowVersion;
    }

    // An inline value can only come from "--name=value" here: in a cluster, the letters after a
    // flag are further options, and readShortOptions() leaves mInlineValue empty for it.
    bool takesNoValue() {
        if (mInlineValue) {
            return fail(Message(Text::OptionTakesNoValue).arg(mName));
        }
        return true;
    }

    // The inline value comes first, else the next argument whatever it looks like: a leading dash
    // does not make it an option, so "--width -5" reads -5, and "--output -v" names the file "-v".
    // When it gives nothing, the error is already stored and the caller has only to return false.
    std::optional<QString> value() {
        if (mInlineValue) {
            return mInlineValue;
        }
        if (mNext == mArguments.size()) {
            fail(Message(Text::OptionNeedsValue).arg(mName));
            return std::nullopt;
        }
        return mArguments[mNext++];
    }

    // The message gives the option as typed, the range and the refused text. A number out of range
    // and a text that is no number at all get the same message, as parseDecimal() does not tell
    // them apart.
    bool readInteger(std::int64_t low, std::int64_t high, std::int64_t& target) {
        const std::optional<QString> text = value();
        if (!text) {
            return false;
        }
        const std::optional<std::int64_t> number = parseDecimal(*text, low, high);
        if (!number) {
            return fail(Message(Text::IntegerRange).arg(mName).arg(low).arg(high).arg(*text));
        }
        target = *number;
        return true;
    }

    // The words that are not options' values: more files after --mask FILE or --text-file FILE
    // when none came before it, else the text.
    bool takeWords(const QStringList& words) {
        CliOptions& o = mResult.options;
        if (words.isEmpty()) {
            return true;
        }
        // A source chosen before this point came from readSource(), so the words are more files of
        // the same kind: "--mask a.png b.png c.png" leaves a, b and c in sourcePaths.
        if (mSourceChosen && o.source != SourceKind::Words && mWordsBeforeSource == 0) {
            o.sourcePaths.append(words);
            return true;
        }
        // Fails when a file source was already named with a word before it, for the words would
        // then be a second source.
        if (!chooseSource(SourceKind::Words)) {
            return false;
        }
        // The shell has already split the text into arguments, so they are joined again with one
        // space each: hello and world become "hello world". Runs of spaces survive only inside a
        // quoted argument.
        o.words = words.join(u' ');
        return true;
    }

    // A batch writes to standard output or into a folder, never to one file; a source read
    // from standard input has no name to give its file.
    bool checkBatch() {
        // An empty outputPath means standard output, since the --output row stores "-" as no path.
        // "--output -" is therefore no obstacle to several sources.
        const CliOptions& o = mResult.options;
        if (o.outputDirectory && o.outputPath) {
            return fail(Text::OutputAndOutputDir);
        }
        if (o.outputDirectory && o.source == SourceKind::Words) {
            return fail(Text::OutputDirNeedsFiles);
        }
        if (o.sourcePaths.size() > 1 && o.outputPath) {
            return fail(Text::SeveralSourcesOneOutput);
        }
        // Standard input can be read through only once, so "-" may appear once among the sources,
        // and not at all with an output folder, where each output is named after its source.
        if (o.sourcePaths.count(QStringLiteral("-")) > (o.outputDirectory ? 0 : 1)) {
            return fail(o.outputDirectory ? Text::OutputDirStandardInput : Text::StandardInputOnce);
        }
        return true;
    }

    // Dithering reads a picture's greys: a text has none, and a threshold would not matter.
    bool checkDither() {
        const CliOptions& o = mResult.options;
        // The source kind counts only when mSourceChosen is set: before that, options.source is
        // just its starting value.
        if (o.dither && (!mSourceChosen || o.source != SourceKind::Mask)) {
            return fail(Text::DitherNeedsMask);
        }
        // Looks at whether --threshold was given, not at its number, so giving the default value
        // together with --dither is refused as well.
        if (o.dither && o.thresholdGiven) {
            return fail(Text::DitherAndThreshold);
        }
        return true;
    }

    // A text has one image.
    bool checkFrame() {
        const CliOptions& o = mResult.options;
        // frame above 0 or allFrames is the sign that --frame was used, so even "--frame 1" is
        // refused for a text.
        if ((o.frame > 0 || o.allFrames) && (!mSourceChosen || o.source != SourceKind::Mask)) {
            return fail(Text::FrameNeedsMask);
        }
        // Every frame is a source of its own: one file cannot hold them.
        if (o.allFrames && o.outputPath && *o.outputPath != u"-") {
            return fail(Text::AllFramesOneOutput);
        }
        return true;
    }

    // The one place that claims a source for the user. readSource() and takeWords() both go
    // through it, which is what keeps a file source and a text from being mixed.
    bool chooseSource(SourceKind kind) {
        if (mSourceChosen) {
            return fail(Text::OneSource);
        }
        mSourceChosen = true;
        mResult.options.source = kind;
        return true;
    }

    const QStringList& mArguments;
    // Index of the first argument not yet read. It equals the size once all are taken, which
    // value() tests before it reads.
    qsizetype mNext = 0;
    // The option being read, as the messages show it: without its inline value, and as "-o" when
    // the short form was typed.
    QString mName;
    // Set again for each option before its row reads it, so a value cannot leak into the next
    // option. An empty string here differs from no value.
    std::optional<QString> mInlineValue;
    bool mSourceChosen = false;
    qsizetype mWordsSoFar = 0;         // the words met so far
    qsizetype mWordsBeforeSource = 0;  // the words met before --mask or --text-file
    ParsedCommandLine mResult;
};

namespace {

using Outcome = ParsedCommandLine::Outcome;

// The largest character size of the PNG form, in pixels.
constexpr int kMaxPngPixelSize = 1000;

// --wrap's largest length, and --box-width's largest width and the text box's width at the
// window's first size.
constexpr int kMaxWrapLength = std::numeric_limits<std::int32_t>::max();
// Shared by the help and by the range check of --box-width, so the limit shown is the limit
// applied.
constexpr int kMaxBoxWidth = 1000000;
// Used only in the help, as a hint for --box-width; it is not a default.
constexpr int kWindowTextBoxWidth = 570;

// Where the help's descriptions begin, after the column of the options' names, and where its
// lines end.
constexpr qsizetype kHelpDescriptionColumn = 23;
// With the descriptions starting after 23 columns, 57 characters are left for each line.
constexpr qsizetype kHelpColumns = 80;

// A paragraph of the help broken at spaces into lines that end within its columns; a lone
// colon or semicolon (French puts a space before them) stays with the word before it.
QStringList helpParagraph(const QString& paragraph) {
    // The 1 in the sum below is the joining space: after a line of 50 characters, a word of 6 ends
    // at 23 + 50 + 1 + 6 = 80 and fits, while one of 7 starts a new line. A word too long for any
    // line gets its own and runs over. A lone colon or semicolon may also pass the edge by two
    // columns.
    QStringList broken;
    for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
        const bool fits =
            !broken.isEmpty() &&
            kHelpDescriptionColumn + broken.last().size() + 1 + word.size() <= kHelpColumns;
        if (fits || (!broken.isEmpty() && (word == u":" || word == u";"))) {
            broken.last() += u' ' + word;
        } else {
            broken.append(word);
        }
    }
    return broken;
}

// A line or lines of the help in both languages.
Bilingual<QString> words(const char* french, const char* english) {
    // The accented French literals are UTF-8 bytes, so they are decoded as such rather than as
    // Latin-1.
    return {QString::fromUtf8(french), QString::fromUtf8(english)};
}

// Takes the lists by value and moves them, since each row builds them just for this call.
Bilingual<QStringList> lines(QStringList french, QStringList english) {
    return {std::move(french), std::move(english)};
}

// Each row gives the long name, the short name, the value's name, the section, the help lines and
// the function that reads the option. An empty value name marks a flag, and empty help lines mean
// that the row is described by the one before it.
std::vector<CliOption> sourceOptions() {
    const Bilingual<QString> section = words("Source", "Source");
    // The division rounds down, so the help does not promise more than the size limit allows.
    const int maxTextMebibytes = static_cast<int>(kMaxTextFileSize / (1024 * 1024));
    return {
        {QStringLiteral("--text-file"),
         {},
         words("FICHIER", "FILE"),
         section,
         lines({QStringLiteral("fichier texte UTF-8 (Windows-1252 avec --ansi), une ligne"),
                QStringLiteral("de dessin par ligne du fichier (« - » : l'entrée"),
                QStringLiteral("standard ; %1 Mio au plus)").arg(maxTextMebibytes)},
               {QStringLiteral("UTF-8 text file (Windows-1252 with --ansi), a line of"),
                QStringLiteral("art a line of the file (\"-\": standard input; %1 MiB at")
                    .arg(maxTextMebibytes),
                QStringLiteral("most)")}),
         [](OptionReader& reader) { return reader.readSource(SourceKind::TextFile); }},
        {QStringLiteral("--mask"),
         {},
         words("IMAGE", "PICTURE"),
         section,
         lines({QStringLiteral("image (BMP, PNG, JPEG, GIF...) réduite à deux couleurs :"),
                QStringLiteral("gris --threshold ou plus : blanc, le reste noir ; une"),
                QStringLiteral("image d'un bit par pixel est prise telle quelle"),
                QStringLiteral("(« - » : l'entrée standard)")},
               {QStringLiteral("picture (BMP, PNG, JPEG, GIF...) reduced to two colours:"),
                QStringLiteral("grey --threshold or more: white, the rest black; a"),
                QStringLiteral("picture of one bit a pixel is taken as it is"),
                QStringLiteral("(\"-\": standard input)")}),
         [](OptionReader& reader) { return reader.readSource(SourceKind::Mask); }},
        {QStringLiteral("--threshold"),
         {},
         words("N", "N"),
         section,
         lines({QStringLiteral("gris à partir duquel un pixel est blanc, de 0 à 255"),
                QStringLiteral("(défaut : %1) ; sans effet sur une image d'un bit")
                    .arg(kDefaultWhiteFrom)},
               {QStringLiteral("grey from which a pixel is white, from 0 to 255"),
                QStringLiteral("(default: %1); no effect on a one-bit picture")
                    .arg(kDefaultWhiteFrom)}),
         [](OptionReader& reader) {
             // Set before the value is read, which does no harm: a bad value ends the parse.
             // checkDither() needs it, because whiteFrom alone cannot tell a typed default from no
             // option.
             reader.options().thresholdGiven = true;
             return reader.readIntegerInto(0, 255, reader.options().whiteFrom);
         }},
        {QStringLiteral("--dither"),
         {},
         {},
         section,
         lines({QStringLiteral("rend les gris de l'image par la densité des caractères :"),
                QStringLiteral("gris moyen de chaque case, puis diffusion d'erreur de"),
                QStringLiteral("Floyd-Steinberg, lignes en serpentin ; sans --threshold")},
               {QStringLiteral("draws the picture's greys as densities of characters:"),
                QStringLiteral("each cell's mean grey, then Floyd-Steinberg error"),
                QStringLiteral("diffusion, rows serpentine; not with --threshold")}),
         [](OptionReader& reader) { return reader.readFlag(reader.options().dither, true); }},
        {QStringLiteral("--frame"),
         {},
         words("N|all", "N|all"),
         section,
         lines({QStringLiteral("image N (de 1) d'une image qui en a plusieurs : GIF"),
                QStringLiteral("animé, icône de plusieurs tailles... (défaut : 1) ;"),
                QStringLiteral("all : chacune, comme les sources d'un lot, dans"),
                QStringLiteral("DOSSIER/NOM-1%1, NOM-2%1... avec --output-dir")
                    .arg(artFormatExtension(ArtFormat::Text))},
               {QStringLiteral("frame N (from 1) of a picture of several: an animated"),
                QStringLiteral("GIF, an icon of several sizes... (default: 1); all:"),
                QStringLiteral("each, as a batch's sources, in DIR/NAME-1%1,")
                    .arg(artFormatExtension(ArtFormat::Text)),
                QStringLiteral("NAME-2%1... with --output-dir")
                    .arg(artFormatExtension(ArtFormat::Text))}),
         [](OptionReader& reader) {
             // The same limit bounds the number and appears in the message about wrong values.
             return reader.readFrame(std::numeric_limits<std::int32_t>::max());
         }},
    };
}

std::vector<CliOption> conversionOptions() {
    const Bilingual<QString> section = words("Conversion", "Conversion");
    const ConversionSettings defaults;
    // The default characters are held as code page bytes and must be decoded before they can go
    // into the help text.
    const QString chars = decodeCodePage(defaults.usableChars);
    return {
        {QStringLiteral("--chars"),
         {},
         words("CHAINE", "STRING"),
         section,
         lines({QStringLiteral("caractères utilisables (défaut : %1) ; vide : « W »").arg(chars)},
               {QStringLiteral("usable characters (default: %1); empty: \"W\"").arg(chars)}),
         [](OptionReader& reader) { return reader.readText(reader.options().chars); }},
        {QStringLiteral("--in-order"),
         {},
         {},
         section,
         lines({QStringLiteral("caractères pris dans l'ordre (défaut : au hasard)")},
               {QStringLiteral("characters taken in order (default: at random)")}),
         [](OptionReader& reader) {
             return reader.readFlag(reader.options().pickMode, PickMode::InOrder);
         }},
        {QStringLiteral("--no-invert"),
         {},
         {},
         section,
         lines({QStringLiteral("dessine les cases non blanches (défaut : les blanches,"),
                QStringLiteral("comme « 1 / x » coché)")},
               {QStringLiteral("draws the cells that are not white (default: the white"),
                QStringLiteral("ones, as with \"1 / x\" ticked)")}),
         [](OptionReader& reader) { return reader.readFlag(reader.options().inverse, false); }},
        {QStringLiteral("--outline"),
         {},
         {},
         section,
         lines({QStringLiteral("ne garde que les bords des formes : une case de forme le"),
                QStringLiteral("reste si l'une de ses quatre voisines est blanche")},
               {QStringLiteral("keeps only the edges of the shapes: a shape cell stays"),
                QStringLiteral("one when one of its four neighbours is white")}),
         [](OptionReader& reader) { return reader.readFlag(reader.options().outline, true); }},
    };
}

// The grid's sides and the pick generator's seed.
std::vector<CliOption> gridOptions() {
    // The same title as the rows of conversionOptions(), which come just before in cliOptions():
    // helpOptions() then prints it once for both groups.
    const Bilingual<QString> section = words("Conversion", "Conversion");
    const ConversionSettings defaults;
    return {
        {QStringLiteral("--width"),
         {},
         words("N|auto", "N|auto"),
         section,
         lines({QStringLiteral("largeur en caractères, entier signé de 32 bits"),
                QStringLiteral("(défaut : %1) ;").arg(defaults.width),
                QStringLiteral("auto : d'après la hauteur donnée et les proportions de"),
                QStringLiteral("la source, sinon la largeur du terminal (et sa hauteur,"),
                QStringLiteral("moins une ligne, quand le dessin y va)")},
               {QStringLiteral("width in characters, a signed 32-bit integer"),
                QStringLiteral("(default: %1);").arg(defaults.width),
                QStringLiteral("auto: from the height given and the source's"),
                QStringLiteral("proportions, else the terminal's width (and its height,"),
                QStringLiteral("less a row, when the art goes there)")}),
         [](OptionReader& reader) {
             CliOptions& o = reader.options();
             return reader.readSide(o.width, o.widthAuto);
         }},
        {QStringLiteral("--height"),
         {},
         words("N|auto", "N|auto"),
         section,
         lines({QStringLiteral("hauteur en caractères, entier signé de 32 bits"),
                QStringLiteral("(défaut : %1) ;").arg(defaults.height),
                QStringLiteral("auto : d'après la largeur et les proportions de la source")},
               {QStringLiteral("height in characters, a signed 32-bit integer"),
                QStringLiteral("(default: %1);").arg(defaults.height),
                QStringLiteral("auto: from the width and the source's proportions")}),
         [](OptionReader& reader) {
             CliOptions& o = reader.options();
             // Set for "auto" as well as for a number: it records that the option was used, while
             // heightAuto records what it asked for.
             o.heightGiven = true;
             return reader.readSide(o.height, o.heightAuto);
         }},
        {QStringLiteral("--cell-ratio"),
         {},
         words("R", "R"),
         section,
         lines({QStringLiteral("hauteur d'un caractère sur sa largeur, pour auto, de 0,1"),
                QStringLiteral("à 100 (défaut : 2)")},
               {QStringLiteral("a character's height over its width, for auto, from 0.1"),
                QStringLiteral("to 100 (default: 2)")}),
         [](OptionReader& reader) { return reader.readCellRatio(reader.options().cellRatio); }},
        {QStringLiteral("--seed"),
         {},
         words("N", "N"),
         section,
         lines({QStringLiteral("état du générateur avant le premier tirage, de 0 à"),
                QStringLiteral("4294967295 (défaut : 0)")},
               {QStringLiteral("state of the generator before the first pick, from 0 to"),
                QStringLiteral("4294967295 (default: 0)")}),
         [](OptionReader& reader) {
             // The whole unsigned 32-bit range. It goes through a signed 64-bit number in
             // readInteger(), so 4294967295 is read without wrapping, and a negative seed is
             // refused instead of turning into a large one.
             return reader.readIntegerInto(0, std::numeric_limits<std::uint32_t>::max(),
                                           reader.options().seed);
         }},
    };
}

// --italic, --underline and --strikeout have no help lines and must stay right after --bold, whose
// line describes all four. A row put between them would take over their names in the help.
std::vector<CliOption> textOptions() {
    const Bilingual<QString> section = words("Texte", "Text");
    const TextFont font;
    return {
        {QStringLiteral("--font"),
         {},
         words("FAMILLE", "FAMILY"),
         section,
         lines({QStringLiteral("police (défaut : %1, ou celle qui la remplace)").arg(font.family)},
               {QStringLiteral("font (default: %1, or the one that stands in for it)")
                    .arg(font.family)}),
         [](OptionReader& reader) { return reader.readText(reader.options().font.family); }},
        {QStringLiteral("--size"),
         {},
         words("PIXELS", "PIXELS"),
         section,
         lines({QStringLiteral("taille en pixels, de 1 à %1 (défaut : %2)")
                    .arg(kMaxFontPixelSize)
                    .arg(font.pixelSize)},
               {QStringLiteral("size in pixels, from 1 to %1 (default: %2)")
                    .arg(kMaxFontPixelSize)
                    .arg(font.pixelSize)}),
         [](OptionReader& reader) {
             return reader.readIntegerInto(1, kMaxFontPixelSize, reader.options().font.pixelSize);
         }},
        {QStringLiteral("--bold"),
         {},
         {},
         section,
         lines({QStringLiteral("gras, italique, souligné, barré")},
               {QStringLiteral("bold, italic, underlined, struck out")}),
         [](OptionReader& reader) { return reader.readFlag(reader.options().font.bold, true); }},
        {QStringLiteral("--italic"),
         {},
         {},
         section,
         {},
         [](OptionReader& reader) { return reader.readFlag(reader.options().font.italic, true); }},
        {QStringLiteral("--underline"),
         {},
         {},
         section,
         {},
         [](OptionReader& reader) {
             return reader.readFlag(reader.options().font.underline, true);
         }},
        {QStringLiteral("--strikeout"),
         {},
         {},
         section,
         {},
         [](OptionReader& reader) {
             return reader.readFlag(reader.options().font.strikeout, true);
         }},
        {QStringLiteral("--align"),
         {},
         words("left|center|right", "left|center|right"),
         section,
         lines({QStringLiteral("alignement des lignes (défaut : left)")},
               {QStringLiteral("alignment of the lines (default: left)")}),
         [](OptionReader& reader) { return reader.readAlignment(reader.options().alignment); }},
    };
}

// How the lines of a text are broken before they are drawn.
std::vector<CliOption> lineBreakOptions() {
    // The title matches that of textOptions(), so these rows continue its section and must follow
    // it directly in cliOptions().
    const Bilingual<QString> section = words("Texte", "Text");
    return {
        {QStringLiteral("--wrap"),
         {},
         words("N", "N"),
         section,
         lines({QStringLiteral("coupe les lignes de plus de N caractères à la dernière"),
                QStringLiteral("espace, ôtée, un mot plus long à N ; N de 1 à %1")
                    .arg(kMaxWrapLength)},
               {QStringLiteral("breaks lines longer than N characters at the last space,"),
                QStringLiteral("dropped, a longer word at N; N from 1 to %1").arg(kMaxWrapLength)}),
         [](OptionReader& reader) {
             return reader.readIntegerInto(1, kMaxWrapLength, reader.options().wrapLength);
         }},
        {QStringLiteral("--box-width"),
         {},
         words("PIXELS", "PIXELS"),
         section,
         lines({QStringLiteral("coupe les lignes centrées ou à droite comme la zone de"),
                QStringLiteral("texte de la fenêtre large de PIXELS (%1 à sa taille")
                    .arg(kWindowTextBoxWidth),
                QStringLiteral("de départ), de 1 à %1").arg(kMaxBoxWidth)},
               {QStringLiteral("breaks centred and right-aligned lines as the window's"),
                QStringLiteral("text box PIXELS wide does (%1 at the window's first")
                    .arg(kWindowTextBoxWidth),
                QStringLiteral("size), from 1 to %1").arg(kMaxBoxWidth)}),
         [](OptionReader& reader) {
             return reader.readIntegerInto(1, kMaxBoxWidth, reader.options().boxWidth);
         }},
    };
}

// The formats as the help lists them: "text, html (page), svg ou png (image)". What the art
// is in a format follows the last of the formats that describe it alike; text, written as the
// conversion gives it, needs no word.
QString formatsDescribed(Language language) {
    // Expects at least one format, since takeLast() below needs an element to take.
    const std::vector<ArtFormatRow>& rows = artFormats();
    QStringList listed;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        listed.append(rows[i].name);
        // The size is tested first, so rows[i + 1] is not read past the end. Only neighbours are
        // compared: when svg and png share a description, svg gets no word and png gets "(image)",
        // which then stands for both. Formats described alike must therefore be adjacent in the
        // table.
        const bool lastAlike = i + 1 == rows.size() || rows[i + 1].described != rows[i].described;
        if (rows[i].exportArt != nullptr && lastAlike) {
            listed.last() +=
                QStringLiteral(" (") + formatWordMessage(rows[i].described).in(language) + u')';
        }
    }
    const QString last = listed.takeLast();
    return Message(Text::ListOr).arg(listed.join(QStringLiteral(", "))).arg(last).in(language);
}

// The extensions that choose a format other than text: ".html, .svg, .png".
QString exportedExtensions() {
    // Built from the same table that the formats come from, so a format added there with an export
    // function appears in the help with no change here.
    QStringList extensions;
    for (const ArtFormatRow& row : artFormats()) {
        if (row.exportArt != nullptr) {
            extensions.append(artFormatExtension(row.format));
        }
    }
    return extensions.join(QStringLiteral(", "));
}

std::vector<CliOption> outputOptions() {
    const Bilingual<QString> section = words("Sortie", "Output");
    const QString textExtension = artFormatExtension(ArtFormat::Text);
    const QString textName = artFormatRow(ArtFormat::Text).name;
    return {
        {QStringLiteral("--output"), QStringLiteral("-o"), words("FICHIER", "FILE"), section,
         lines({QStringLiteral("écrit dans ce fichier, remplacé seulement une fois"),
                QStringLiteral("complet (défaut, ou « - » : la sortie standard)")},
               {QStringLiteral("writes to this file, replaced only once complete"),
                QStringLiteral("(default, or \"-\": standard output)")}),
         [](OptionReader& reader) {
             // Read into a local first, because "-" must not be stored as a path.
             QString path;
             if (!reader.readFileName(path)) {
                 return false;
             }
             // "-" becomes no path at all, the same as leaving the option out. It also cancels an
             // earlier "--output FILE", and checkBatch() and chosenFormat() need no special case
             // for it.
             reader.options().outputPath = path == u"-" ? std::nullopt : std::optional(path);
             return true;
         }},
        {QStringLiteral("--output-dir"),
         {},
         words("DOSSIER", "DIR"),
         section,
         lines(
             {QStringLiteral("une sortie par source, DOSSIER/NOM%1 (ou l'extension du")
                  .arg(textExtension),
              QStringLiteral("format) ; sans elle, plusieurs sources vont l'une après"),
              QStringLiteral("l'autre sur la sortie standard, séparées d'une ligne vide")},
             {QStringLiteral("one output a source, DIR/NAME%1 (or the format's").arg(textExtension),
              QStringLiteral("extension); without it, several sources go one after"),
              QStringLiteral("the other to standard output, an empty line between")}),
         [](OptionReader& reader) {
             // Here "-" has no special meaning and is kept as a folder's name; only an empty name
             // is refused.
             QString path;
             if (!reader.readFileName(path)) {
                 return false;
             }
             reader.options().outputDirectory = path;
             return true;
         }},
        {QStringLiteral("--format"),
         {},
         words("FORMAT", "FORMAT"),
         section,
         lines(helpParagraph(formatsDescribed(Language::French) +
                             QStringLiteral(" ; défaut : d'après l'extension du fichier de "
                                            "sortie (%1), sinon %2")
                                 .arg(exportedExtensions(), textName)),
               helpParagraph(formatsDescribed(Language::English) +
                             QStringLiteral("; default: from the output file's extension (%1), "
                                            "else %2")
                                 .arg(exportedExtensions(), textName))),
         [](OptionReader& reader) { return reader.readFormat(reader.options().format); }},
        {QStringLiteral("--png-font"),
         {},
         words("FAMILLE", "FAMILY"),
         section,
         lines(
             {QStringLiteral("police à chasse fixe du PNG (défaut : %1)").arg(PngStyle().family)},
             {QStringLiteral("fixed-pitch font of the PNG (default: %1)").arg(PngStyle().family)}),
         [](OptionReader& reader) { return reader.readText(reader.options().pngStyle.family); }},
        {QStringLiteral("--png-size"),
         {},
         words("PIXELS", "PIXELS"),
         section,
         lines({QStringLiteral("sa taille, de 1 à %1 (défaut : %2)")
                    .arg(kMaxPngPixelSize)
                    .arg(PngStyle().pixelSize)},
               {QStringLiteral("its size, from 1 to %1 (default: %2)")
                    .arg(kMaxPngPixelSize)
                    .arg(PngStyle().pixelSize)}),
         [](OptionReader& reader) {
             // The limit is the constant that the help lines above print, so the two cannot drift
             // apart.
             return reader.readIntegerInto(1, kMaxPngPixelSize,
                                           reader.options().pngStyle.pixelSize);
         }},
    };
}

// Continues the section of outputOptions() under the same title. The rows here take no value, so
// their valueName is empty, and "-vh" can be read letter by letter.
std::vector<CliOption> outputFormOptions() {
    const Bilingual<QString> section = words("Sortie", "Output");
    return {
        {QStringLiteral("--crlf"),
         {},
         {},
         section,
         lines({QStringLiteral("fins de ligne CR LF (défaut : LF), pour le texte")},
               {QStringLiteral("CR LF line ends (default: LF), for text")}),
         [](OptionReader& reader) { return reader.readFlag(reader.options().crlf, true); }},
        {QStringLiteral("--ansi"),
         {},
         {},
         section,
         lines({QStringLiteral("texte lu et écrit en Windows-1252 (défaut : UTF-8) ;"),
                QStringLiteral("--crlf --ansi donne les octets qu'enregistre la fenêtre,"),
                QStringLiteral("pour des lignes centrées ou à droite que sa zone de texte"),
                QStringLiteral("coupe seulement avec --box-width à la largeur de la zone")},
               {QStringLiteral("text read and written in Windows-1252 (default: UTF-8);"),
                QStringLiteral("--crlf --ansi gives the bytes the window saves, for"),
                QStringLiteral("centred or right-aligned lines that its text box wraps"),
                QStringLiteral("only with --box-width at that box's width")}),
         [](OptionReader& reader) { return reader.readFlag(reader.options().ansi, true); }},
        {QStringLiteral("--verbose"),
         QStringLiteral("-v"),
         {},
         section,
         lines({QStringLiteral("indique sur la sortie d'erreur la taille de la source et"),
                QStringLiteral("celle de la grille")},
               {QStringLiteral("tells on standard error the size of the source and that"),
                QStringLiteral("of the grid")}),
         [](OptionReader& reader) { return reader.readFlag(reader.options().verbose, true); }},
        {QStringLiteral("--help"),
         QStringLiteral("-h"),
         {},
         section,
         lines({QStringLiteral("affiche cette aide")}, {QStringLiteral("shows this help")}),
         [](OptionReader& reader) { return reader.readShow(Outcome::ShowHelp); }},
        {QStringLiteral("--version"),
         {},
         {},
         section,
         lines({QStringLiteral("affiche le nom et la version du programme")},
               {QStringLiteral("shows the program's name and version")}),
         [](OptionReader& reader) { return reader.readShow(Outcome::ShowVersion); }},
    };
}

}  // namespace

const std::vector<CliOption>& cliOptions() {
    // Built once, at the first call, and unchanged afterwards, so references and pointers to its
    // rows stay valid. Each row holds both languages, so one table serves the parser and the help
    // in either. The order of the groups is the order of the help, and groups with the same
    // section title must stay next to each other.
    static const std::vector<CliOption> options = [] {
        std::vector<CliOption> all;
        for (const auto part : {&sourceOptions, &conversionOptions, &gridOptions, &textOptions,
                                &lineBreakOptions, &outputOptions, &outputFormOptions}) {
            // Kept in a named vector that is not const, so that the rows can be moved out of it
            // rather than copied.
            std::vector<CliOption> rows = part();
            all.insert(all.end(), std::make_move_iterator(rows.begin()),
                       std::make_move_iterator(rows.end()));
        }
        return all;
    }();
    return options;
}

// --format wins over the file's extension: "--output a.svg --format text" writes text. Without it
// an extension that stands for no format gives text, and so does standard output. An output folder
// plays no part, so with --output-dir a format other than text must be named.
ArtFormat chosenFormat(const CliOptions& options) {
    if (options.format) {
        return *options.format;
    }
    if (options.outputPath) {
        return artFormatOfPath(*options.outputPath).value_or(ArtFormat::Text);
    }
    return ArtFormat::Text;
}

// The reader lives only for this expression, so the reference it keeps to arguments stays valid,
// and no state passes from one parse to the next.
ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    return OptionReader(arguments).parse();
}

namespace {

// The text of bytes that are valid UTF-8, without dropping a leading byte order mark.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes) {
    // Without ConvertInitialBom the decoder would drop a leading mark, and the argument would no
    // longer be what was typed. Stateless makes a sequence cut off at the end an error, where a
    // decoder with state would keep its bytes for a next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    // decode() only prepares the work; it is done when the result becomes a QString. Storing it
    // with auto would let hasError() look before anything was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// An argument as the user can read it: its valid UTF-8 sequences as characters, every other
// byte as \xHH.
QString showBytes(QByteArrayView bytes) {
    QString shown;
    for (qsizetype at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // The first byte gives the length of the sequence it would open. Bytes from 0x80 to 0xBF
        // cannot open one; they get length 2, and the strict decoding then refuses them.
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::optional<QString> character =
            at + length <= bytes.size() ? decodeStrictUtf8(bytes.sliced(at, length)) : std::nullopt;
        // Control characters and DEL are valid UTF-8 but are shown as bytes too, so that they
        // cannot disturb the terminal: a line feed appears as \x0A.
        if (character && lead >= 0x20 && lead != 0x7F) {
            shown += *character;
            at += length;
        } else {
            shown +=
                QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, u'0');
            // Moves on by one byte only, since the bytes after a bad one may be readable. In E9 61
            // 62 the first byte announces three, the decoding fails, and the result is \xE9
            // followed by "ab".
            ++at;
        }
    }
    return shown;
}

}  // namespace

// Decodes every argument before parsing any, so one that is not UTF-8 is refused even when --help
// comes before it. Replacing the bad bytes instead would change a file name into the name of
// another file.
ParsedCommandLine parseCommandLine(const std::vector<QByteArray>& arguments) {
    QStringList decoded;
    decoded.reserve(static_cast<qsizetype>(arguments.size()));
    for (const QByteArray& argument : arguments) {
        std::optional<QString> text = decodeStrictUtf8(argument);
        if (!text) {
            ParsedCommandLine refused;
            refused.error = Message(Text::ArgumentNotUtf8).arg(showBytes(argument));
            return refused;
        }
        decoded.append(std::move(*text));
    }
    return parseCommandLine(decoded);
}

QString versionText(Language language) {
    // SCRIVOLT_VERSION must be a plain string literal, because QStringLiteral puts a UTF-16
    // literal prefix before it. The first line is the same in both languages; only the notice is
    // translated.
    return QStringLiteral("scrivolt-cli %1\n").arg(QStringLiteral(SCRIVOLT_VERSION)) +
           Message(Text::VersionNotice).in(language);
}

namespace {

// The names an option is called by: "-o, --output".
QString namesOf(const CliOption& option) {
    // The short name comes first, as in the usual layout of a command's help; rows without one
    // start with the long name.
    return option.shortName.isEmpty() ? option.name
                                      : option.shortName + QStringLiteral(", ") + option.name;
}

// One entry of the help: the heading, then the lines in the column of descriptions; beside the
// heading when it leaves room for a space, else under it.
QString helpEntry(const QString& heading, const QStringList& lines) {
    // The padding and the line break both lead to the same column, so descriptions line up in
    // either case.
    const QString indent(kHelpDescriptionColumn, u' ');
    QString entry = QStringLiteral("  ") + heading;
    // The test is strict, so that at least one space parts the heading from its description. "
    // -o, --output FILE" has 19 characters and is padded to 23; "  --align left|center|right" has
    // 27, so its description starts on the next line.
    entry = entry.size() < kHelpDescriptionColumn ? entry.leftJustified(kHelpDescriptionColumn)
                                                  : entry + u'\n' + indent;
    return entry + lines.join(u'\n' + indent) + u'\n';
}

// Every option under its section's title; the rows without help lines are named with the row
// before them.
QString helpOptions(Language language) {
    const std::vector<CliOption>& options = cliOptions();
    QString text;
    QString section;
    // The loop has no step of its own: the inner loop moves at past the described row and past
    // those that share its help, so it always advances.
    for (std::size_t at = 0; at < options.size();) {
        const CliOption& described = options[at];
        // A title is printed whenever the section differs from that of the entry before, so a
        // section whose rows were not adjacent would get its title twice. section starts empty,
        // which brings out the first title.
        if (described.section.in(language) != section) {
            section = described.section.in(language);
            text += u'\n' + Message(Text::HelpSection).arg(section).in(language) + u'\n';
        }
        QStringList names{namesOf(described)};
        // Gathers the rows that have no help lines: --bold takes in the three after it and gives
        // "--bold, --italic, --underline, --strikeout". Only the first row's value name is shown,
        // so this suits options that take no value.
        for (++at; at < options.size() && options[at].help.isEmpty(); ++at) {
            names.append(namesOf(options[at]));
        }
        QString heading = names.join(QStringLiteral(", "));
        if (!described.valueName.isEmpty()) {
            heading += u' ' + described.valueName.in(language);
        }
        text += helpEntry(heading, described.help.in(language));
    }
    return text;
}

}  // namespace

QString helpText(Language language) {
    // Nothing is put between the three parts: helpOptions() starts each section with a line break
    // and ends each entry with one, so the usage and the notes need no separator here.
    return Message(Text::HelpUsage).in(language) + helpOptions(language) +
           Message(Text::HelpNotes).in(language);
}

}  // namespace scrivolt::cli
