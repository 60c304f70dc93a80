// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringView>
#include <limits>
#include <optional>
#include <utility>

#include "engine/text_files.h"

namespace scrivolt::cli {

namespace {

// A whole decimal number, with an optional sign, within [low, high]; nothing else (no spaces,
// no other base, no digit grouping).
std::optional<std::int64_t> parseDecimal(QStringView text, std::int64_t low, std::int64_t high) {
    // Walks the text one digit at a time after an optional sign. Leading zeros count as digits, so
    // "007" gives 7 and "+5" gives 5.
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        at = 1;
    }
    // Reached at once by an empty text, and by a lone "-" or "+", neither of which holds a digit.
    if (at == text.size()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - u'0');
        // Tested after each digit, so the magnitude is at most 2^40 before the next multiplication
        // by ten and cannot overflow 64 bits, however long the text is.
        if (magnitude > (std::int64_t{1} << 40)) {  // far beyond every range used here
            return std::nullopt;
        }
    }
    // The sign is applied before the range test, so "-12" is compared with the bounds as -12, and
    // "-0" as 0.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

QString quoted(const QString& text) {
    return QStringLiteral("« ") + text + QStringLiteral(" »");
}

// Reads the arguments in one pass, with mNext as the cursor shared by the main loop and the
// methods that take a value. A method that returns false has already put the usage error in
// mResult, so its callers just stop and pass the false on. One parser serves one call of parse():
// the words counted, the chosen source and the result are not reset.
class Parser {
public:
    explicit Parser(const QStringList& arguments) : mArguments(arguments) {}

    ParsedCommandLine parse() {
        QStringList words;
        bool optionsEnded = false;
        // The header has no increment because an option may take the following argument as its
        // value, which moves mNext as well.
        for (mNext = 0; mNext < mArguments.size();) {
            const QString argument = mArguments[mNext++];
            // A lone "-" is a word, since it stands for standard input among file names. So is an
            // empty argument. After "--" everything is a word, even "--bold" or a second "--".
            if (optionsEnded || argument == u"-" || !argument.startsWith(u'-')) {
                words.append(argument);
                mWordsSoFar = words.size();
                continue;
            }
            if (argument == u"--") {
                optionsEnded = true;
                continue;
            }
            // The first "=" separates name and value, so "--chars=a=b" gives the name "--chars"
            // and the value "a=b".
            const qsizetype equals = argument.indexOf(u'=');
            const bool longForm = argument.startsWith(u"--");
            // Only the long form is split: "-o=x" stays whole and ends up as an unknown option.
            mName = longForm && equals > 0 ? argument.left(equals) : argument;
            mInlineValue =
                longForm && equals > 0 ? std::optional(argument.mid(equals + 1)) : std::nullopt;
            // Help and version end the parse at once: later arguments are not looked at and no
            // source is needed. An error in an earlier argument has already returned by then.
            if (mName == u"--help" || mName == u"-h" || mName == u"--version") {
                if (!takesNoValue()) {
                    return mResult;
                }
                mResult.outcome = mName == u"--version" ? ParsedCommandLine::Outcome::ShowVersion
                                                        : ParsedCommandLine::Outcome::ShowHelp;
                return mResult;
            }
            if (!readOption()) {
                return mResult;
            }
        }
        CliOptions& o = mResult.options;
        // With "--mask a.png --bold b.png", the word b.png joins a.png in sourcePaths, even though
        // an option stands between them. With "b.png --mask a.png" one word came before the
        // source, so this test fails and the branch below reports two sources.
        if (!words.isEmpty() && mSourceChosen && o.source != SourceKind::Words &&
            mWordsBeforeSource == 0) {
            // The arguments after --mask FILE or --text-file FILE: more files of that kind.
            o.sourcePaths.append(words);
        } else if (!words.isEmpty()) {
            // Fails when a file source is already chosen, which at this point means that words
            // were given before it.
            if (!chooseSource(SourceKind::Words)) {
                return mResult;
            }
            o.words = words.join(u' ');
        }
        // Must come after the words are placed, because it counts the source paths. It runs before
        // the implied "-" is filled in below, so it sees only paths that were given.
        if (!checkBatch()) {
            return mResult;
        }
        if (!mSourceChosen) {
            // As other text tools do: the text comes from standard input (the program, not
            // the parser, refuses a terminal there).
            mResult.options.source = SourceKind::TextFile;
            mResult.options.sourcePath = QStringLiteral("-");
            mResult.options.sourcePaths = QStringList{mResult.options.sourcePath};
            // The only mark that tells this case from an explicit "--text-file -", which sets the
            // same source and paths.
            mResult.options.sourceImplied = true;
        }
        // Set only once every check has passed; each earlier return leaves with help, version or a
        // usage error.
        mResult.outcome = ParsedCommandLine::Outcome::Run;
        return mResult;
    }

private:
    ParsedCommandLine usageError(const QString& message) {
        mResult.outcome = ParsedCommandLine::Outcome::UsageError;
        mResult.error = message;
        return mResult;
    }

    // Returns false so that a reader can report and give up in one statement. In the group readers
    // the same false becomes an optional that holds false, which means "known option, bad use".
    bool fail(const QString& message) {
        usageError(message);
        return false;
    }

    // Refuses "--bold=1". In "--bold yes" the flag takes nothing, and "yes" is read later as a
    // word.
    bool takesNoValue() {
        if (mInlineValue) {
            return fail(QStringLiteral("l'option %1 ne prend pas de valeur").arg(quoted(mName)));
        }
        return true;
    }

    // An inline value wins, even an empty one as in "--chars=". Otherwise the next argument is
    // taken whatever it looks like, so "--width -5" reads -5, and "--chars --bold" takes "--bold"
    // as the characters.
    std::optional<QString> value() {
        if (mInlineValue) {
            return mInlineValue;
        }
        if (mNext == mArguments.size()) {
            fail(QStringLiteral("l'option %1 demande une valeur").arg(quoted(mName)));
            return std::nullopt;
        }
        return mArguments[mNext++];
    }

    // The value to store is a parameter because some options switch a setting off, as --no-invert
    // does.
    bool readFlag(bool& flag, bool set) {
        if (!takesNoValue()) {
            return false;
        }
        flag = set;
        return true;
    }

    // The target changes only on success. Reading in 64 bits lets one method serve both signed and
    // unsigned 32-bit ranges.
    bool readInteger(std::int64_t low, std::int64_t high, std::int64_t& target) {
        const std::optional<QString> text = value();
        if (!text) {
            return false;
        }
        const std::optional<std::int64_t> number = parseDecimal(*text, low, high);
        if (!number) {
            // The user's text goes in last: each arg() call fills the lowest-numbered marker left,
            // so a "%2" typed by the user would otherwise be taken for a marker.
            return fail(QStringLiteral("la valeur de %1 doit être un entier de %2 à %3 : %4")
                            .arg(mName)
                            .arg(low)
                            .arg(high)
                            .arg(quoted(*text)));
        }
        target = *number;
        return true;
    }

    // Refuses an empty name, as in "--output=", but lets "-" through; its meaning is left to the
    // option that asked.
    bool readFileName(QString& target) {
        const std::optional<QString> text = value();
        if (!text) {
            return false;
        }
        if (text->isEmpty()) {
            return fail(QStringLiteral("l'option %1 demande un nom de fichier").arg(quoted(mName)));
        }
        target = *text;
        return true;
    }

    // A batch writes to standard output or into a folder, never to one file; a source read
    // from standard input has no name to give its file.
    bool checkBatch() {
        // Looks at the options as a whole, so --output and --output-dir may come in any order on
        // the command line.
        const CliOptions& o = mResult.options;
        if (o.outputDirectory && o.outputPath) {
            return fail(QStringLiteral("--output et --output-dir ne vont pas ensemble"));
        }
        if (o.outputDirectory && o.source == SourceKind::Words) {
            return fail(QStringLiteral("--output-dir demande --mask ou --text-file"));
        }
        // "-o -" leaves outputPath empty, so it is accepted with several sources, like giving no
        // --output at all.
        if (o.sourcePaths.size() > 1 && o.outputPath) {
            return fail(
                QStringLiteral("plusieurs sources : donnez --output-dir DOSSIER au lieu "
                               "de --output, ou rien pour la sortie standard"));
        }
        // With a folder, no "-" is allowed; without one, a single "-" is. So "--mask - a.png"
        // passes, while "--mask - -" counts two and is refused.
        if (o.sourcePaths.count(QStringLiteral("-")) > (o.outputDirectory ? 0 : 1)) {
            return fail(o.outputDirectory
                            ? QStringLiteral("--output-dir ne peut nommer l'entrée standard")
                            : QStringLiteral("l'entrée standard ne se lit qu'une fois"));
        }
        return true;
    }

    // Succeeds once per parse. A second --mask is refused like a mix of kinds, so several files of
    // one kind must follow a single option.
    bool chooseSource(SourceKind kind) {
        if (mSourceChosen) {
            return fail(QStringLiteral(
                "une seule source à la fois : un TEXTE, --text-file FICHIER ou --mask IMAGE"));
        }
        mSourceChosen = true;
        mResult.options.source = kind;
        return true;
    }

    // Unlike readFileName, accepts an empty value: "--chars=" is a valid way to give no
    // characters.
    bool readText(QString& target) {
        const std::optional<QString> text = value();
        if (text) {
            target = *text;
        }
        return text.has_value();
    }

    // A grid side: "auto", or a whole number.
    bool readSide(std::int64_t low, std::int64_t high, std::int32_t& side, bool& isAuto) {
        // Peeks at the next argument without taking it, because readInteger has to find it still
        // unread when it is not "auto". The match is exact, so "AUTO" goes on to the number reader
        // and is refused.
        if (mInlineValue ? *mInlineValue == u"auto"
                         : (mNext < mArguments.size() && mArguments[mNext] == u"auto")) {
            if (!mInlineValue) {
                ++mNext;
            }
            // The side keeps its earlier number here, so readers of the options must test the auto
            // flag first.
            isAuto = true;
            return true;
        }
        // Cleared so that the last option wins: "--width auto --width 40" ends with 40 and no
        // auto.
        isAuto = false;
        std::int64_t number = 0;
        if (!readInteger(low, high, number)) {
            return false;
        }
        // Loses nothing, as both callers pass the 32-bit limits as bounds.
        side = static_cast<std::int32_t>(number);
        return true;
    }

    // A cell's height over its width: a decimal number, with a point or a comma.
    bool readCellRatio() {
        const std::optional<QString> text = value();
        if (!text) {
            return false;
        }
        bool ok = false;
        // The comma is replaced in a copy, so an error still shows what was typed. The C locale
        // makes "1,5" and "1.5" both read as 1.5, whatever the user's regional settings.
        const double ratio = QLocale::c().toDouble(QString(*text).replace(u',', u'.'), &ok);
        // Written as "not within the range" so that a NaN, for which both comparisons are false,
        // is refused too.
        if (!ok || !(ratio >= 0.1 && ratio <= 100)) {
            return fail(QStringLiteral("la valeur de --cell-ratio doit être un nombre de 0,1 à "
                                       "100 : %1")
                            .arg(quoted(*text)));
        }
        mResult.options.cellRatio = ratio;
        return true;
    }

    // Casts without a check of its own, so the bounds given must fit the target's type.
    template <class Integer>
    bool readIntegerInto(std::int64_t low, std::int64_t high, Integer& target) {
        std::int64_t number = 0;
        if (!readInteger(low, high, number)) {
            return false;
        }
        target = static_cast<Integer>(number);
        return true;
    }

    // Each group reads the options it knows, and gives nothing for a name that is not one.
    std::optional<bool> readSourceOption() {
        if (mName == u"--mask" || mName == u"--text-file") {
            // Noted before the file name is taken. That name is consumed as the option's value and
            // does not count as a word.
            mWordsBeforeSource = mWordsSoFar;
            // The source is chosen first, so a second --mask is reported as a second source even
            // when its file name is missing.
            if (!chooseSource(mName == u"--mask" ? SourceKind::Mask : SourceKind::TextFile) ||
                !readFileName(mResult.options.sourcePath)) {
                return false;
            }
            // Starts the list with the option's own file; parse() appends the words that follow
            // it.
            mResult.options.sourcePaths = QStringList{mResult.options.sourcePath};
            return true;
        }
        return std::nullopt;
    }

    std::optional<bool> readConversionOption() {
        CliOptions& o = mResult.options;
        // The sides accept the whole signed 32-bit range, so zero and negative values pass the
        // parser.
        constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
        if (mName == u"--chars") {
            return readText(o.chars);
        }
        if (mName == u"--in-order") {
            // A local flag stands in because the setting is an enumeration; readFlag is still
            // needed to refuse "--in-order=x".
            bool inOrder = false;
            if (readFlag(inOrder, true)) {
                o.pickMode = PickMode::InOrder;
                return true;
            }
            return false;
        }
        if (mName == u"--no-invert") {
            return readFlag(o.inverse, false);
        }
        if (mName == u"--width") {
            return readSide(kLowest, kHighest, o.width, o.widthAuto);
        }
        if (mName == u"--height") {
            // Set for "--height auto" as well: it records that the option was present, not that a
            // number was given.
            o.heightGiven = true;
            return readSide(kLowest, kHighest, o.height, o.heightAuto);
        }
        if (mName == u"--cell-ratio") {
            return readCellRatio();
        }
        if (mName == u"--threshold") {
            return readIntegerInto(0, 255, o.whiteFrom);
        }
        if (mName == u"--seed") {
            // The upper bound, 4294967295, would not fit a signed 32-bit number but fits the
            // 64-bit one it is read into.
            return readIntegerInto(0, std::numeric_limits<std::uint32_t>::max(), o.seed);
        }
        return std::nullopt;
    }

    std::optional<bool> readTextOption() {
        TextFont& font = mResult.options.font;
        if (mName == u"--font") {
            return readText(font.family);
        }
        if (mName == u"--size") {
            return readIntegerInto(1, kMaxFontPixelSize, font.pixelSize);
        }
        // Pairs each name with the field it sets, so a new style needs only one more row. The
        // pointers lead into this parser's own result.
        const std::pair<const char16_t*, bool*> styles[] = {
            {u"--bold", &font.bold},
            {u"--italic", &font.italic},
            {u"--underline", &font.underline},
            {u"--strikeout", &font.strikeout},
        };
        for (const auto& [name, flag] : styles) {
            if (mName == name) {
                return readFlag(*flag, true);
            }
        }
        if (mName == u"--align") {
            return readAlignment();
        }
        return std::nullopt;
    }

    // The three names are matched exactly, in lower case. When the option is repeated, the last
    // one wins.
    bool readAlignment() {
        const std::optional<QString> text = value();
        if (!text) {
            return false;
        }
        if (*text == u"left") {
            mResult.options.alignment = TextAlignment::Left;
        } else if (*text == u"center") {
            mResult.options.alignment = TextAlignment::Center;
        } else if (*text == u"right") {
            mResult.options.alignment = TextAlignment::Right;
        } else {
            return fail(QStringLiteral("la valeur de --align doit être left, center ou right : %1")
                            .arg(quoted(*text)));
        }
        return true;
    }

    std::optional<bool> readOutputOption() {
        CliOptions& o = mResult.options;
        if (mName == u"--output" || mName == u"-o") {
            QString path;
            if (!readFileName(path)) {
                return false;
            }
            // "-" is stored as no path at all, so it cancels an earlier "-o file", and
            // chosenFormat then finds no extension to go by.
            o.outputPath = path == u"-" ? std::nullopt : std::optional(path);
            return true;
        }
        if (mName == u"--output-dir") {
            QString path;
            if (!readFileName(path)) {
                return false;
            }
            // "-" has no special meaning here: it is kept as a folder name.
            o.outputDirectory = path;
            return true;
        }
        if (mName == u"--crlf") {
            return readFlag(o.crlf, true);
        }
        if (mName == u"--ansi") {
            return readFlag(o.ansi, true);
        }
        if (mName == u"--format") {
            const std::optional<QString> text = value();
            if (!text) {
                return false;
            }
            o.format = artFormatNamed(*text);
            // An empty result means the name matched no format. It must be refused here, since an
            // empty format later means "not given".
            if (!o.format) {
                return fail(
                    QStringLiteral("la valeur de --format doit être text, html, svg ou png : %1")
                        .arg(quoted(*text)));
            }
            return true;
        }
        if (mName == u"--png-font") {
            return readText(o.pngStyle.family);
        }
        if (mName == u"--png-size") {
            return readIntegerInto(1, 1000, o.pngStyle.pixelSize);
        }
        if (mName == u"--verbose" || mName == u"-v") {
            return readFlag(o.verbose, true);
        }
        return std::nullopt;
    }

    bool readOption() {
        // Asks each group in turn and stops at the first that knows the name. The condition tests
        // whether there is an answer, not whether it is true: "--bold=1" gets false from its group
        // and keeps that error instead of becoming an unknown option.
        for (const auto group : {&Parser::readSourceOption, &Parser::readConversionOption,
                                 &Parser::readTextOption, &Parser::readOutputOption}) {
            if (const std::optional<bool> read = (this->*group)()) {
                return *read;
            }
        }
        return fail(QStringLiteral("option inconnue : %1").arg(quoted(mName)));
    }

    // A reference, not a copy: the list must outlive the parser.
    const QStringList& mArguments;
    // Index of the first unread argument, from 0 to the size of the list.
    qsizetype mNext = 0;
    // The current option as typed, without any "=value"; the messages quote it.
    QString mName;
    // Empty when there was no "=", which is different from holding an empty string, as after
    // "--font=".
    std::optional<QString> mInlineValue;
    bool mSourceChosen = false;
    qsizetype mWordsSoFar = 0;         // the words met so far
    qsizetype mWordsBeforeSource = 0;  // the words met before --mask or --text-file
    ParsedCommandLine mResult;
};

}  // namespace

// An explicit --format wins over the extension: "-o a.svg --format png" gives PNG. Standard
// output, a folder and an unrecognised extension all fall back to text unless --format is given.
ArtFormat chosenFormat(const CliOptions& options) {
    if (options.format) {
        return *options.format;
    }
    if (options.outputPath) {
        return artFormatOfPath(*options.outputPath).value_or(ArtFormat::Text);
    }
    return ArtFormat::Text;
}

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    return Parser(arguments).parse();
}

namespace {

// The text of bytes that are valid UTF-8, without dropping a leading byte order mark.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes) {
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold its
    // bytes back and wait for more.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() has an answer only after
    // this line. Holding the result in an auto variable would delay the decoding.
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
    // Each step consumes either one whole character or one byte. The bytes 61 E9 62 show as
    // a\xE9b: E9 announces three bytes but only two are left, so it is escaped alone and 62 is
    // tried afresh.
    for (qsizetype at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // Only a guess from the first byte. A stray continuation byte such as 80 gets length 2,
        // then fails to decode and is escaped.
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::optional<QString> character =
            at + length <= bytes.size() ? decodeStrictUtf8(bytes.sliced(at, length)) : std::nullopt;
        // Control characters are valid UTF-8 but are escaped too, so a line feed appears as \x0A
        // and cannot break up the message.
        if (character && lead >= 0x20 && lead != 0x7F) {
            shown += *character;
            at += length;
        } else {
            // Padded to two digits, so the byte 0A gives "0A" rather than "A".
            shown +=
                QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, u'0');
            ++at;
        }
    }
    return shown;
}

}  // namespace

// Decodes every argument before any is parsed, so an invalid one is refused even when it comes
// after --help. The first invalid argument is the one reported.
ParsedCommandLine parseCommandLine(const std::vector<QByteArray>& arguments) {
    QStringList decoded;
    decoded.reserve(static_cast<qsizetype>(arguments.size()));
    for (const QByteArray& argument : arguments) {
        std::optional<QString> text = decodeStrictUtf8(argument);
        if (!text) {
            ParsedCommandLine refused;
            refused.error = QStringLiteral(
                                "l'argument %1 n'est pas du texte UTF-8 valide ; les "
                                "noms de fichiers et les textes se donnent en UTF-8")
                                .arg(quoted(showBytes(argument)));
            return refused;
        }
        decoded.append(std::move(*text));
    }
    return parseCommandLine(decoded);
}

// Meant for the caller: the parser itself accepts a command line without a source.
QString noSourceMessage() {
    return QStringLiteral(
        "aucun texte ni image à convertir : donnez un TEXTE, --text-file FICHIER ou "
        "--mask IMAGE, ou envoyez le texte sur l'entrée standard");
}

// The version macro must be a string literal for QStringLiteral to take it. The text ends with its
// own line feed, as the help does.
QString versionText() {
    return QStringLiteral("scrivolt-cli %1\n").arg(QStringLiteral(SCRIVOLT_VERSION));
}

QString helpText() {
    // Default-built settings supply the values shown, so the help follows a change of these
    // defaults.
    const ConversionSettings defaults;
    const TextFont font;
    // The arg() calls fill the markers by number, not by position: %8 appears near the top but is
    // filled eighth. Other limits, such as 0 to 255 for --threshold, 0,1 to 100 for --cell-ratio
    // and 1000 for --png-size, are written out in the text and must be changed together with the
    // methods that check them.
    return QStringLiteral(
               "Usage : scrivolt-cli [OPTIONS] TEXTE...\n"
               "        scrivolt-cli [OPTIONS] --text-file FICHIER... [--output-dir DOSSIER]\n"
               "        scrivolt-cli [OPTIONS] --mask IMAGE... [--output-dir DOSSIER]\n"
               "        COMMANDE | scrivolt-cli [OPTIONS]\n"
               "\n"
               "Dessine un texte, ou une image réduite à deux couleurs, en caractères.\n"
               "Un genre de source par appel : les mots TEXTE (joints par une espace, en une\n"
               "ligne), des fichiers texte ou des images ; sans source, le texte est lu sur\n"
               "l'entrée standard.\n"
               "\n"
               "Source :\n"
               "  --text-file FICHIER  fichier texte UTF-8 (Windows-1252 avec --ansi), une ligne\n"
               "                       de dessin par ligne du fichier (« - » : l'entrée\n"
               "                       standard ; %1 Mio au plus)\n"
               "  --mask IMAGE         image (BMP, PNG, JPEG, GIF...) réduite à deux couleurs :\n"
               "                       gris --threshold ou plus : blanc, le reste noir ; une\n"
               "                       image d'un bit par pixel est prise telle quelle\n"
               "                       (« - » : l'entrée standard)\n"
               "  --threshold N        gris à partir duquel un pixel est blanc, de 0 à 255\n"
               "                       (défaut : %8) ; sans effet sur une image d'un bit\n"
               "\n"
               "Conversion :\n"
               "  --chars CHAINE       caractères utilisables (défaut : %2) ; vide : « W »\n"
               "  --in-order           caractères pris dans l'ordre (défaut : au hasard)\n"
               "  --no-invert          dessine les cases non blanches (défaut : les blanches,\n"
               "                       comme « 1 / x » coché)\n"
               "  --width N|auto       largeur en caractères, entier signé de 32 bits\n"
               "                       (défaut : %3) ;\n"
               "                       auto : d'après la hauteur donnée et les proportions de\n"
               "                       la source, sinon la largeur du terminal\n"
               "  --height N|auto      hauteur en caractères, entier signé de 32 bits\n"
               "                       (défaut : %4) ;\n"
               "                       auto : d'après la largeur et les proportions de la source\n"
               "  --cell-ratio R       hauteur d'un caractère sur sa largeur, pour auto, de 0,1\n"
               "                       à 100 (défaut : 2)\n"
               "  --seed N             état du générateur avant le premier tirage, de 0 à\n"
               "                       4294967295 (défaut : 0)\n"
               "\n"
               "Texte :\n"
               "  --font FAMILLE       police (défaut : %5, ou celle qui la remplace)\n"
               "  --size PIXELS        taille en pixels, de 1 à %6 (défaut : %7)\n"
               "  --bold, --italic, --underline, --strikeout\n"
               "                       gras, italique, souligné, barré\n"
               "  --align left|center|right\n"
               "                       alignement des lignes (défaut : left)\n"
               "\n"
               "Sortie :\n"
               "  -o, --output FICHIER écrit dans ce fichier, remplacé seulement une fois complet\n"
               "                       (défaut, ou « - » : la sortie standard)\n"
               "  --output-dir DOSSIER une sortie par source, DOSSIER/NOM.txt (ou l'extension du\n"
               "                       format) ; sans elle, plusieurs sources vont l'une après\n"
               "                       l'autre sur la sortie standard, séparées d'une ligne vide\n"
               "  --format FORMAT      text, html (page), svg ou png (image) ; défaut : d'après\n"
               "                       l'extension du fichier de sortie (.html, .svg, .png),\n"
               "                       sinon text\n"
               "  --png-font FAMILLE   police à chasse fixe du PNG (défaut : %9)\n"
               "  --png-size PIXELS    sa taille, de 1 à 1000 (défaut : %10)\n"
               "  --crlf               fins de ligne CR LF (défaut : LF), pour le texte\n"
               "  --ansi               texte lu et écrit en Windows-1252 (défaut : UTF-8) ;\n"
               "                       --crlf --ansi donne les octets qu'enregistre la fenêtre\n"
               "  -v, --verbose        indique sur la sortie d'erreur la taille de la source et\n"
               "                       celle de la grille\n"
               "  -h, --help           affiche cette aide\n"
               "  --version            affiche le nom et la version du programme\n"
               "\n"
               "Les options s'écrivent « --option valeur » ou « --option=valeur » ; « -- » "
               "termine\n"
               "les options.\n"
               "Un caractère que Windows-1252 n'a pas (Ω, par exemple) est refusé, jamais\n"
               "remplacé.\n"
               "Code de sortie : 0 en cas de succès, 1 si la conversion échoue, 2 pour une erreur\n"
               "d'utilisation. Rien n'est écrit quand la conversion échoue.\n")
        .arg(kMaxTextFileSize / (1024 * 1024))
        .arg(decodeCodePage(defaults.usableChars))
        .arg(defaults.width)
        .arg(defaults.height)
        .arg(font.family)
        .arg(kMaxFontPixelSize)
        .arg(font.pixelSize)
        .arg(kDefaultWhiteFrom)
        .arg(PngStyle().family)
        .arg(PngStyle().pixelSize);
}

}  // namespace scrivolt::cli
