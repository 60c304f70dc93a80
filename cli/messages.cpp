// SPDX-License-Identifier: MIT
#include "cli/messages.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/art_export.h"
#include "engine/art_formats.h"
#include "engine/text_files.h"

namespace scrivolt::cli {

namespace {

// The language a LANGUAGE entry or a locale names: its part before "_", "." or "@".
std::optional<Language> languageNamed(const QByteArray& name) {
    // Find where the language code stops. A name without a separator is taken whole, so
    // "fr_FR.UTF-8" gives "fr" while "fra" stays "fra" and matches nothing below.
    qsizetype end = 0;
    while (end < name.size() && name[end] != '_' && name[end] != '.' && name[end] != '@') {
        ++end;
    }
    const QByteArray code = name.left(end);
    // The comparison is exact and case-sensitive: "FR" or an empty name falls through to nullopt,
    // which lets the caller go on to its next candidate instead of settling on English too early.
    if (code == "fr") {
        return Language::French;
    }
    // "C" and "POSIX" count as naming English. "C.UTF-8" lands here too, because the cut at "."
    // leaves "C".
    if (code == "en" || code == "C" || code == "POSIX") {
        return Language::English;
    }
    return std::nullopt;
}

}  // namespace

// Works in two stages: it first settles which locale is in force, then lets LANGUAGE override it
// unless that locale is a plain one. With LANG=fr_FR.UTF-8 and LANGUAGE=de:en, "de" is skipped and
// "en" wins, so the result is English although the locale is French.
Language languageOfEnvironment(const std::function<QByteArray(const char*)>& variable) {
    QByteArray locale;
    // The order is the precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. An empty
    // value counts as unset and the search moves on; if all three are empty, locale ends up empty.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = variable(name);
        if (!locale.isEmpty()) {
            break;
        }
    }
    // No locale at all is treated like C. The prefixes "C." and "C@" catch forms such as "C.UTF-8"
    // without also catching a language code that merely starts with a capital C.
    const bool plainLocale = locale.isEmpty() || locale == "POSIX" || locale == "C" ||
                             locale.startsWith("C.") || locale.startsWith("C@");
    if (!plainLocale) {
        // Entries naming neither language are passed over, not taken as English: "de:fr" gives
        // French. An unset LANGUAGE splits into nothing that languageNamed recognises, so control
        // falls through to the locale.
        for (const QByteArray& entry : variable("LANGUAGE").split(':')) {
            if (const std::optional<Language> named = languageNamed(entry)) {
                return *named;
            }
        }
    }
    // Any locale other than French ends as English here, whether it is recognised ("en_GB"),
    // unknown ("de_DE") or empty.
    return languageNamed(locale).value_or(Language::English);
}

Language userLanguage() {
    // The environment is read again at each call; nothing is cached. qgetenv returns an empty
    // array for an unset variable, which is what languageOfEnvironment expects.
    return languageOfEnvironment([](const char* name) { return qgetenv(name); });
}

namespace {

// Ties a Text to its wordings. textRow finds a row by comparing this key, not by position, so rows
// may stand in any order, but a second row for the same Text would never be reached.
struct TextRow {
    Text text;
    MessageRow row;
};

// The usage and the notes of the help, around its options.
constexpr MessageRow kHelpUsage = {
    "Usage : scrivolt-cli [OPTIONS] TEXTE...\n"
    "        scrivolt-cli [OPTIONS] --text-file FICHIER... [--output-dir DOSSIER]\n"
    "        scrivolt-cli [OPTIONS] --mask IMAGE... [--output-dir DOSSIER]\n"
    "        COMMANDE | scrivolt-cli [OPTIONS]\n"
    "\n"
    "Dessine un texte, ou une image réduite à deux couleurs, en caractères.\n"
    "Un genre de source par appel : les mots TEXTE (joints par une espace, en une\n"
    "ligne), des fichiers texte ou des images ; sans source, le texte est lu sur\n"
    "l'entrée standard.\n",
    "Usage: scrivolt-cli [OPTIONS] TEXT...\n"
    "       scrivolt-cli [OPTIONS] --text-file FILE... [--output-dir DIR]\n"
    "       scrivolt-cli [OPTIONS] --mask PICTURE... [--output-dir DIR]\n"
    "       COMMAND | scrivolt-cli [OPTIONS]\n"
    "\n"
    "Draws a text, or a picture reduced to two colours, in characters.\n"
    "One kind of source a run: the words TEXT (joined by a space, on one line),\n"
    "text files or pictures; without a source, the text is read from standard\n"
    "input.\n"};

// The line breaks in these literals are the ones shown: Message::in does not wrap text. Each
// language therefore breaks its lines where its own words require, and a change of wording means
// rewrapping by hand.
constexpr MessageRow kHelpNotes = {
    "\n"
    "Les options s'écrivent « --option valeur » ou « --option=valeur » ; « -- »\n"
    "termine les options. Les options courtes se combinent : « -vo FICHIER »,\n"
    "« -oFICHIER ».\n"
    "Un caractère que Windows-1252 n'a pas (Ω, par exemple) est refusé, jamais\n"
    "remplacé.\n"
    "Code de sortie : 0 en cas de succès, 1 si la conversion échoue, 2 pour une\n"
    "erreur d'utilisation. Rien n'est écrit quand la conversion échoue.\n",
    "\n"
    "Options are written \"--option value\" or \"--option=value\"; \"--\" ends the\n"
    "options. Short options combine: \"-vo FILE\", \"-oFILE\".\n"
    "A character that Windows-1252 lacks (Ω, say) is refused, never replaced.\n"
    "Exit status: 0 on success, 1 when the conversion fails, 2 for a usage error.\n"
    "Nothing is written when the conversion fails.\n"};

// Neither wording holds a %N, so a message made from this row needs no parts.
constexpr MessageRow kVersionNotice = {
    "Copyright (C) 2026 The Scrivolt authors\n"
    "Licence MIT : <https://opensource.org/licenses/MIT>.\n"
    "Ceci est un logiciel libre : vous pouvez le modifier et le redistribuer.\n"
    "Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.\n",
    "Copyright (C) 2026 The Scrivolt authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n"};

// The usage errors of the parser.
constexpr TextRow kUsageRows[] = {
    {Text::UnknownOption, {"option inconnue : « %1 »", "unknown option '%1'"}},
    {Text::UnknownOptionInCluster,
     {"option inconnue : « %1 » dans « %2 »", "unknown option '%1' in '%2'"}},
    {Text::OptionTakesNoValue,
     {"l'option « %1 » ne prend pas de valeur", "option '%1' takes no value"}},
    {Text::OptionNeedsValue, {"l'option « %1 » demande une valeur", "option '%1' needs a value"}},
    {Text::OptionNeedsFileName,
     {"l'option « %1 » demande un nom de fichier", "option '%1' needs a file name"}},
    {Text::IntegerRange,
     {"la valeur de %1 doit être un entier de %2 à %3 : « %4 »",
      "the value of %1 must be a whole number from %2 to %3: '%4'"}},
    {Text::CellRatioRange,
     {"la valeur de --cell-ratio doit être un nombre de 0,1 à 100 : « %1 »",
      "the value of --cell-ratio must be a number from 0.1 to 100: '%1'"}},
    {Text::AlignValues,
     {"la valeur de --align doit être left, center ou right : « %1 »",
      "the value of --align must be left, center or right: '%1'"}},
    {Text::FormatValues,
     {"la valeur de --format doit être %1 : « %2 »", "the value of --format must be %1: '%2'"}},
    {Text::OutputAndOutputDir,
     {"--output et --output-dir ne vont pas ensemble",
      "--output and --output-dir do not go together"}},
    {Text::OutputDirNeedsFiles,
     {"--output-dir demande --mask ou --text-file", "--output-dir needs --mask or --text-file"}},
    {Text::SeveralSourcesOneOutput,
     {"plusieurs sources : donnez --output-dir DOSSIER au lieu de --output, ou rien pour la "
      "sortie standard",
      "several sources: give --output-dir DIR instead of --output, or nothing for standard "
      "output"}},
    {Text::OutputDirStandardInput,
     {"--output-dir ne peut nommer l'entrée standard", "--output-dir cannot name standard input"}},
    {Text::StandardInputOnce,
     {"l'entrée standard ne se lit qu'une fois", "standard input is read only once"}},
    {Text::OneSource,
     {"une seule source à la fois : un TEXTE, --text-file FICHIER ou --mask IMAGE",
      "one source at a time: a TEXT, --text-file FILE or --mask PICTURE"}},
    {Text::DitherNeedsMask,
     {"--dither ne s'applique qu'aux images (--mask IMAGE)",
      "--dither applies to pictures only (--mask PICTURE)"}},
    {Text::DitherAndThreshold,
     {"--dither et --threshold ne vont pas ensemble : la diffusion d'erreur garde le gris "
      "moyen de chaque région, quel que soit le seuil",
      "--dither and --threshold do not go together: error diffusion keeps each region's mean "
      "grey, whatever the threshold"}},
    {Text::FrameValues,
     {"la valeur de --frame doit être all ou un entier de 1 à %1 : « %2 »",
      "the value of --frame must be all or a whole number from 1 to %1: '%2'"}},
    {Text::FrameNeedsMask,
     {"--frame ne s'applique qu'aux images (--mask IMAGE)",
      "--frame applies to pictures only (--mask PICTURE)"}},
    {Text::AllFramesOneOutput,
     {"--frame all : donnez --output-dir DOSSIER au lieu de --output, ou rien pour la sortie "
      "standard",
      "--frame all: give --output-dir DIR instead of --output, or nothing for standard output"}},
    {Text::ArgumentNotUtf8,
     {"l'argument « %1 » n'est pas du texte UTF-8 valide ; les noms de fichiers et les textes "
      "se donnent en UTF-8",
      "argument '%1' is not valid UTF-8 text; file names and texts are given in UTF-8"}},
    {Text::NoSource,
     {"aucun texte ni image à convertir : donnez un TEXTE, --text-file FICHIER ou --mask "
      "IMAGE, ou envoyez le texte sur l'entrée standard",
      "no text or picture to convert: give a TEXT, --text-file FILE or --mask PICTURE, or "
      "send the text to standard input"}},
};

// What the program says of its run.
constexpr TextRow kRunRows[] = {
    {Text::ErrorLine, {"scrivolt-cli : %1", "scrivolt-cli: %1"}},
    {Text::TryHelp,
     {"Essayez « scrivolt-cli --help » pour plus d'informations.",
      "Try 'scrivolt-cli --help' for more information."}},
    {Text::QuotedName, {"« %1 »", "'%1'"}},
    {Text::StandardInput, {"l'entrée standard", "standard input"}},
    {Text::ListOr, {"%1 ou %2", "%1 or %2"}},
    {Text::HelpUsage, kHelpUsage},
    {Text::HelpSection, {"%1 :", "%1:"}},
    {Text::HelpNotes, kHelpNotes},
    {Text::VersionNotice, kVersionNotice},
    {Text::TextFileMissing, {"fichier introuvable", "file not found"}},
    {Text::TextFileFolder,
     {"c'est un dossier, pas un fichier texte", "it is a folder, not a text file"}},
    {Text::TextFileNotAFile, {"ce n'est pas un fichier ordinaire", "it is not a regular file"}},
    {Text::TextFileCannotOpen,
     {"impossible d'ouvrir le fichier (accès refusé ?)",
      "cannot open the file (permission denied?)"}},
    {Text::TextFileTooLarge,
     {"fichier trop grand (plus de %1 Mio)", "file too large (over %1 MiB)"}},
    {Text::TextFileUnreadable, {"erreur de lecture", "read error"}},
    {Text::CharacterWithoutCode,
     {"%1 : le caractère « %2 » (U+%3) n'existe pas en Windows-1252, le jeu de caractères du "
      "programme",
      "%1: the character '%2' (U+%3) does not exist in Windows-1252, the program's character "
      "set"}},
    {Text::CannotRead, {"impossible de lire %1", "cannot read %1"}},
    {Text::CannotReadBecause, {"impossible de lire %1 : %2", "cannot read %1: %2"}},
    {Text::NotUtf8Text,
     {"%1 : ce n'est pas du texte UTF-8 valide ; pour un texte Windows-1252, ajoutez --ansi",
      "%1: it is not valid UTF-8 text; for a Windows-1252 text, add --ansi"}},
    {Text::TextRefused, {"texte refusé", "text refused"}},
    {Text::UsableCharactersRefused,
     {"caractères utilisables refusés", "usable characters refused"}},
    {Text::VerboseSizes,
     {"source de %1 x %2 pixels, grille de %3 x %4 caractères",
      "source of %1 x %2 pixels, grid of %3 x %4 characters"}},
    {Text::VerboseFrame, {"image %1 de %2 dans le fichier", "frame %1 of %2 in the file"}},
    {Text::FramePastLast,
     {"%1 n'a pas d'image %2 : ses images vont de 1 à %3",
      "%1 has no frame %2: its frames go from 1 to %3"}},
    {Text::GridTooTall,
     {"grille trop haute pour ce format (plus de %1 lignes)",
      "grid too tall for this format (over %1 lines)"}},
    {Text::CannotWriteStandardOutput,
     {"impossible d'écrire la sortie standard : %1", "cannot write standard output: %1"}},
    {Text::CannotWrite, {"impossible d'écrire %1 : %2", "cannot write %1: %2"}},
    {Text::CannotCreateFolder,
     {"impossible de créer le dossier %1 : %2", "cannot create the folder %1: %2"}},
    {Text::StandardOutputIsSource,
     {"la sortie standard et %1 sont le même fichier : la source serait changée par son "
      "dessin ; rien n'est écrit",
      "standard output and %1 are the same file: the source would be changed by its art; "
      "nothing is written"}},
    {Text::TargetIsSource,
     {"%1 et %2 sont le même fichier : la source serait remplacée par son dessin ; rien n'est "
      "écrit",
      "%1 and %2 are the same file: the source would be replaced by its art; nothing is "
      "written"}},
    {Text::WrittenTwice,
     {"%1 n'est pas converti : %2 serait écrit deux fois",
      "%1 is not converted: %2 would be written twice"}},
    {Text::PngTooLarge,
     {"image PNG trop grande : %1 x %2 pixels (%3)", "PNG picture too large: %1 x %2 pixels (%3)"}},
    {Text::PngTooWide, {"au plus %1 pixels de large", "at most %1 pixels wide"}},
    {Text::PngTooHigh, {"au plus %1 pixels de haut", "at most %1 pixels high"}},
    {Text::PngTooManyPixels, {"au plus %1 pixels en tout", "at most %1 pixels in all"}},
    {Text::PngAdvice,
     {"%1 ; réduisez --png-size ou la grille", "%1; reduce --png-size or the grid"}},
    {Text::OutOfResources, {"Ressources système insuffisantes", "Insufficient system resources"}},
    {Text::GridTooLarge,
     {"grille trop grande (plus de %1 cases)", "grid too large (over %1 cells)"}},
    {Text::UnknownSystemError, {kUnknownSystemError, "unknown cause"}},
    {Text::OtherSystemError, {kOtherSystemError, "system error %1 (%2)"}},
};

// Half a message: engineRow joins this English to the engine's French for the same cause. Both
// wordings are filled from one list of parts, so a %N here must mean the same part as in the
// French pattern, even if the sentence puts the parts in another order.
struct CauseRow {
    PictureCause cause;
    const char* english;  // the French is the engine's (pictureCausePattern)
};

// Patterns with a %N take their figures from the error's parts. Where a limit is spelled out
// instead, as in "over 256 MiB once decoded", the figure is plain text and does not follow a
// change of the limit in the engine.
constexpr CauseRow kCauseRows[] = {
    {PictureCause::Invalid, "unreadable or invalid picture"},
    {PictureCause::Truncated, "truncated file"},
    {PictureCause::Missing, "file not found"},
    {PictureCause::Folder, "it is a folder, not a picture"},
    {PictureCause::NotAFile, "it is not a regular file"},
    {PictureCause::CannotOpen, "cannot open the file (permission denied?)"},
    {PictureCause::UnreadableOrUnknownKind, "unreadable picture or unknown format"},
    {PictureCause::ReadError, "read error"},
    {PictureCause::OutOfMemory, "not enough memory for the picture"},
    {PictureCause::ColourTableTooLarge,
     "unreadable or invalid picture (colour table of more than 256 entries)"},
    {PictureCause::TooManyPixels, "picture too large (over 16384 × 16384 pixels)"},
    {PictureCause::TooManyDecodedBytes, "picture too large (over 256 MiB once decoded)"},
    {PictureCause::RowTooWide, "picture too wide (over %1 pixels a row at %2 bits)"},
    {PictureCause::StreamTooLarge, "picture too large (over %1 MiB)"},
    {PictureCause::CannotCreateCopy, "cannot create its temporary copy in '%1': %2"},
    {PictureCause::CannotWriteCopy, "cannot write its temporary copy in '%1': %2"},
    {PictureCause::PhotoTooManyPixels, "picture too large (over 2147483648 pixels)"},
    {PictureCause::PhotoTooWide, "picture too wide (over 262144 pixels a row)"},
    {PictureCause::PhotoTooManyScans, "unreadable or invalid picture (over %1 scans)"},
    {PictureCause::SvgFileTooLarge, "SVG file too large (over %1 MiB)"},
    {PictureCause::SvgInflatedTooLarge, "SVG picture too large once inflated (over %1 MiB)"},
    {PictureCause::SvgTextWithoutFonts, "SVG picture with text: no fonts are available to draw it"},
    {PictureCause::SvgEntitiesTooLarge,
     "SVG picture too complex (its entities would expand it to over %1 MiB of text)"},
    {PictureCause::SvgTooManyElements, "SVG picture too complex (over %1 elements)"},
    {PictureCause::SvgTooDeep, "SVG picture too complex (over %1 levels of nesting)"},
    {PictureCause::SvgTooMuchWork,
     "SVG picture too complex (over %1 elements to draw, references included)"},
    {PictureCause::SvgExternalEntity, "SVG picture refused: it declares an external entity"},
    {PictureCause::SvgExternalStyleSheet,
     "SVG picture refused: it asks for an external style sheet"},
    {PictureCause::SvgPictureReferencesFile,
     "SVG picture refused: a picture refers to a file (only pictures embedded as data: are "
     "read)"},
    {PictureCause::SvgReferenceLeavesFile,
     "SVG picture refused: a reference leads out of the file (only internal #id references "
     "are followed)"},
    {PictureCause::SvgReferencesLoop, "SVG picture refused: its references go round in a loop"},
    {PictureCause::SvgEmbeddedTooManyBytes,
     "SVG picture refused: embedded pictures too large (over %1 MiB in all)"},
    {PictureCause::SvgEmbeddedTooManyPixels,
     "SVG picture refused: embedded pictures too large (over %1 pixels in all)"},
    {PictureCause::SvgEmbeddedUnreadable, "SVG picture refused: an embedded picture is unreadable"},
    {PictureCause::SvgEmbeddedUnknownKind,
     "SVG picture refused: an embedded picture is not a base64 PNG, JPEG, GIF or BMP picture"},
    {PictureCause::SvgEmbeddedTooLarge,
     "SVG picture refused: an embedded picture is too large (over %1 MiB or %2 pixels)"},
};

// The system-error counterpart of CauseRow, keyed by an errno value. These wordings take no parts;
// they are usually themselves a part of a longer message, after a colon, hence the lower-case
// start and no full stop.
struct ReasonRow {
    int code;
    const char* english;  // the French is the engine's (systemErrorReasons)
};

// Several codes may share a wording, as EMFILE and ENFILE do, but a code should stand once, since
// the first match is taken. A row here has effect only if systemErrorReasons() also knows the
// code; otherwise systemReasonRow rejects it.
constexpr ReasonRow kReasonRows[] = {
    {ENOSPC, "no space left on the disk"},
    {EDQUOT, "disk quota exceeded"},
    {EFBIG, "file too large for the file system"},
    {EACCES, "permission denied"},
    {EPERM, "operation not permitted"},
    {EROFS, "read-only file system"},
    {ENOENT, "no such folder or file"},
    {ENOTDIR, "a part of the path is not a folder"},
    {EISDIR, "it is a folder"},
    {EEXIST, "a file of that name already exists"},
    {ENAMETOOLONG, "name too long"},
    {ELOOP, "too many symbolic links"},
    {EIO, "input/output error"},
    {EMFILE, "too many open files"},
    {ENFILE, "too many open files"},
    {EBUSY, "file busy"},
    {ETXTBSY, "file busy"},
    {EPIPE, "nobody reads the output any more"},
    {EBADF, "the output is closed"},
    {ENXIO, "no such device"},
    {ENODEV, "no such device"},
    {EXDEV, "another file system"},
    {EINVAL, "invalid name or operation"},
    {EOPNOTSUPP, "an operation the file system does not allow"},
};

// The words the formats' table describes formats with, in the help.
constexpr MessageRow kFormatWordRows[] = {
    {"page", "page"},
    {"image", "picture"},
};

// A table of rows built once, the French from the engine and the English from here.
template <class Key, class Row, std::size_t Count, class French>
const MessageRow* engineRow(const Row (&rows)[Count], const Key& key, const French& frenchOf) {
    // One table exists per instantiation, filled on the first call and kept until the program
    // ends. Because each lambda has its own type, the two callers get separate tables even if
    // their other template arguments were alike. The vector is never changed afterwards, so the
    // row pointers handed out, and stored in Message, stay valid.
    static const std::vector<MessageRow> built = [&] {
        std::vector<MessageRow> made;
        for (const Row& row : rows) {
            // Only the pointers are stored, so the French text returned by frenchOf must live as
            // long as the table. One row is pushed per source row, without skipping any, even when
            // the French is null: the lookup below relies on equal indexes.
            made.push_back({frenchOf(row), row.english});
        }
        return made;
    }();
    // The key is sought in the source rows, since a MessageRow has none, and the same index then
    // picks the joined row.
    for (std::size_t at = 0; at < Count; ++at) {
        if (keyOf(rows[at]) == key) {
            return &built[at];
        }
    }
    return nullptr;
}

// Though declared after engineRow, the keyOf overloads are found when the template is
// instantiated, through argument-dependent lookup in the namespace of the row type. A new kind of
// row needs its overload in that same namespace, and a bare int or pointer as a row would not
// work.
PictureCause keyOf(const CauseRow& row) {
    return row.cause;
}

int keyOf(const ReasonRow& row) {
    return row.code;
}

// The engine's French words for an error number, or none.
const char* frenchReason(int systemError) {
    // A code the engine does not list gives null, which engineRow stores as the row's French
    // wording and systemReasonRow then checks for.
    for (const SystemErrorReason& reason : systemErrorReasons()) {
        if (reason.code == systemError) {
            return reason.text;
        }
    }
    return nullptr;
}

}  // namespace

// Searches the usage rows, then the run rows. The pointer leads into a constant table and so never
// expires. For a Text without a row the result is null, and a Message built on it shows as empty,
// whatever parts it is given.
const MessageRow* textRow(Text text) {
    for (const TextRow& row : kUsageRows) {
        if (row.text == text) {
            return &row.row;
        }
    }
    for (const TextRow& row : kRunRows) {
        if (row.text == text) {
            return &row.row;
        }
    }
    return nullptr;
}

// The cause serves both as the key to find the row and, through the lambda, as the key to the
// engine's French pattern.
const MessageRow* pictureCauseRow(PictureCause cause) {
    return engineRow(kCauseRows, cause,
                     [](const CauseRow& row) { return pictureCausePattern(row.cause); });
}

const MessageRow* systemReasonRow(int systemError) {
    const MessageRow* row = engineRow(kReasonRows, systemError, [](const ReasonRow& reason) {
        return frenchReason(reason.code);
    });
    // A row with English but no French counts as missing. Otherwise the message would come out
    // empty in French; instead systemErrorMessage falls back to the C library's words, for both
    // languages alike.
    return row != nullptr && row->french != nullptr ? row : nullptr;
}

// The French word itself is the key, compared exactly, so it must match the formats' table letter
// for letter. If a word changes there without changing here, the lookup fails and
// formatWordMessage shows the French word to English readers too.
const MessageRow* formatWordRow(const QString& french) {
    for (const MessageRow& row : kFormatWordRows) {
        if (french == QString::fromUtf8(row.french)) {
            return &row;
        }
    }
    return nullptr;
}

// The constructor is implicit, so a bare Text can be returned or passed as a part where a Message
// is expected, as systemErrorMessage does.
Message::Message(Text text) : mRow(textRow(text)) {}

// Leaving mRow null is what marks a message as verbatim. Its text is never read as a pattern, so a
// file called "a%1.txt" keeps its "%1".
Message Message::verbatim(const QString& text) {
    Message message;
    message.mVerbatim = text;
    return message;
}

// Parts are numbered by the order of the calls: the first fills %1, the second %2. The part is
// stored unworded, so a nested message can still come out in either language. Returning the
// message itself allows the calls to be chained.
Message& Message::arg(const Message& part) {
    mParts.push_back(part);
    return *this;
}

QString escapeControlCharacters(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    // Going by UTF-16 units is enough: the controls all lie below U+00A0, while the two halves of
    // a surrogate pair lie far above and pass through unchanged, in order. A backslash is not
    // escaped itself, so the result is meant for reading, not for turning back into the original.
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code < 0x20 || code == 0x7F) {
            // Padding keeps the width fixed: a line feed is 10, hence "a", then "A", then "0A",
            // shown as \x0A. Upper-casing applies to the digits alone, so the "x" stays small.
            shown +=
                QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
        } else if (code >= 0x80 && code <= 0x9F) {
            shown +=
                QStringLiteral("\\u") + QString::number(code, 16).toUpper().rightJustified(4, u'0');
        } else {
            shown += character;
        }
    }
    return shown;
}

// Words the message by walking its pattern once and going down into nested messages with the same
// language, so a sentence never mixes the two languages of the tables.
QString Message::in(Language language) const {
    // A verbatim message shown by itself is returned unchanged; its control characters are escaped
    // only when it stands as a part of another message.
    if (mRow == nullptr) {
        return mVerbatim;
    }
    const QString pattern =
        QString::fromUtf8(language == Language::French ? mRow->french : mRow->english);
    QString text;
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        // Just one digit is read after "%", so "%12" means part 1 followed by "2". The bounds
        // check comes before the look ahead, so a "%" at the very end gives -1 and is copied as it
        // is.
        const qsizetype number =
            pattern[at] == u'%' && at + 1 < pattern.size() ? pattern[at + 1].digitValue() : -1;
        // Parts count from 1 and the vector from 0. A number without a part, such as %3 when two
        // were given, or %0, stays in the text as written.
        if (number >= 1 && number <= static_cast<qsizetype>(mParts.size())) {
            // A part of the user's or the system's own (a name, a value) shows no control.
            const Message& part = mParts[static_cast<std::size_t>(number - 1)];
            // Inserted text goes straight to the result and is not scanned again, so a "%2" inside
            // a file name cannot draw in the second part. A part with a row is worded by
            // recursion, which escapes its own verbatim parts but leaves the line breaks of the
            // tables' wordings intact.
            text +=
                part.mRow == nullptr ? escapeControlCharacters(part.mVerbatim) : part.in(language);
            // Steps over the digit; the loop's own increment steps over the "%".
            ++at;
        } else {
            text += pattern[at];
        }
    }
    return text;
}

Message pictureCauseMessage(const EPictureLoadError& error) {
    const MessageRow* row = error.cause() ? pictureCauseRow(*error.cause()) : nullptr;
    // An error with no cause, or one whose cause has no row, keeps the engine's own text, the same
    // in both languages.
    if (row == nullptr) {
        return Message::verbatim(QString::fromUtf8(error.what()));
    }
    Message message(row);
    // The order matters: the engine's parts take the first numbers and the system error the next
    // one. For "cannot write its temporary copy in '%1': %2", one part, the folder, fills %1 and
    // the reason added afterwards fills %2.
    for (const std::string& part : error.parts()) {
        message.arg(QString::fromStdString(part));
    }
    // This tests whether an error number is present, not whether it is nonzero: a number of 0 that
    // is present still adds a part, worded as an unknown cause.
    if (error.systemError()) {
        message.arg(systemErrorMessage(*error.systemError()));
    }
    return message;
}

// Tries three sources in turn: a row known in both languages, a fixed text for 0, which stands for
// no error number, and last the number with the C library's description.
Message systemErrorMessage(int systemError) {
    if (const MessageRow* row = systemReasonRow(systemError)) {
        return Message(row);
    }
    if (systemError == 0) {
        return Text::UnknownSystemError;
    }
    // The C library's own words, in the language it speaks.
    return Message(Text::OtherSystemError)
        .arg(systemError)
        .arg(QString::fromLocal8Bit(std::strerror(systemError)));
}

Message pngTooLargeMessage(const EPngTooLarge& error) {
    // The limit is a message of its own, nested as the third part, so its language is chosen
    // together with the rest. Width and height share the bound kMaxPngSide; any other limit is
    // worded as the total number of pixels.
    Message limit = error.limit() == PngLimit::Width ? Message(Text::PngTooWide).arg(kMaxPngSide)
                    : error.limit() == PngLimit::Height
                        ? Message(Text::PngTooHigh).arg(kMaxPngSide)
                        : Message(Text::PngTooManyPixels).arg(kMaxPngPixels);
    return Message(Text::PngTooLarge).arg(error.width()).arg(error.height()).arg(limit);
}

Message formatWordMessage(const QString& french) {
    const MessageRow* row = formatWordRow(french);
    // A word without a row is shown as given, which leaves it in French for English readers rather
    // than dropping it.
    return row != nullptr ? Message(row) : Message::verbatim(french);
}

Message formatNamesListed() {
    const std::vector<ArtFormatRow>& rows = artFormats();
    QStringList first;
    // Collects every name but the last. Writing at + 1 < size() rather than at < size() - 1
    // matters for an empty table, where the unsigned subtraction would wrap round to a huge bound.
    for (std::size_t at = 0; at + 1 < rows.size(); ++at) {
        first.append(rows[at].name);
    }
    // With fewer than two formats there is nothing to join by "or": a single name is given alone,
    // and an empty table gives an empty message.
    if (first.isEmpty()) {
        return Message::verbatim(rows.empty() ? QString() : rows.back().name);
    }
    // With the rows text, html, svg and png, %1 is "text, html, svg" and %2 is "png", giving
    // "text, html, svg or png" in English. Only the joining word is translated; the names are the
    // same in both languages.
    return Message(Text::ListOr).arg(first.join(QStringLiteral(", "))).arg(rows.back().name);
}

}  // namespace scrivolt::cli
