// SPDX-License-Identifier: MIT
// The command line of scrivolt-cli, parsed without touching any file.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/messages.h"
#include "engine/art_formats.h"
#include "engine/codepage.h"
#include "engine/grid_fit.h"
#include "engine/mask_picture.h"
#include "engine/settings.h"
#include "engine/text_raster.h"

namespace scrivolt::cli {

// Where the picture to convert comes from: exactly one per run.
enum class SourceKind { Words, TextFile, Mask };

struct CliOptions {
    SourceKind source = SourceKind::Words;
    QString words;       // SourceKind::Words: the words joined by single spaces
    QString sourcePath;  // SourceKind::TextFile or Mask; "-" for standard input
    // A batch: every file named after --mask or --text-file, the first being sourcePath.
    QStringList sourcePaths;
    std::optional<QString> outputDirectory;  // --output-dir: one art a source, named after it
    // No source was named: the text is standard input, unless that is a terminal.
    bool sourceImplied = false;

    // The conversion's defaults are the engine's (ConversionSettings); the characters are kept
    // as typed and encoded to the code page later.
    QString chars = decodeCodePage(ConversionSettings().usableChars);
    PickMode pickMode = ConversionSettings().pickMode;
    bool inverse = ConversionSettings().inverse;
    std::int32_t width = ConversionSettings().width;
    std::int32_t height = ConversionSettings().height;
    // "auto": the side follows the source's aspect (GridFit); the width alone follows the
    // height when the height is given, else both fit the terminal's width.
    bool widthAuto = false;
    bool heightAuto = false;
    bool heightGiven = false;
    double cellRatio = GridFit().cellRatio;
    bool verbose = false;
    std::uint32_t seed = 0;
    int whiteFrom = kDefaultWhiteFrom;  // --threshold: the grey from which a pixel is white
    bool thresholdGiven = false;
    bool dither = false;   // --dither: a picture's greys as densities of characters
    bool outline = false;  // --outline: only the edges of the shapes
    // --frame: the picture's image to convert, from 1 (0: the picture as it loads, its first);
    // --frame all: each of them, as a batch's sources.
    std::int64_t frame = 0;
    bool allFrames = false;

    TextFont font;
    TextAlignment alignment = TextAlignment::Left;
    // --wrap: lines longer than this many characters are broken (WrappedTextLines); 0: none.
    std::int32_t wrapLength = 0;
    // --box-width: the width of the window's text box whose wrapping centred and right-aligned
    // lines take (TextBoxWrappedLines); 0: none.
    std::int32_t boxWidth = 0;

    std::optional<QString> outputPath;  // standard output when unset (or "-")
    std::optional<ArtFormat> format;    // --format; else the output's extension, else text
    PngStyle pngStyle;
    bool crlf = false;
    bool ansi = false;
};

// The parser as an option's row sees it: the option's value, read and checked, and the options
// being filled (cli/options.cpp).
class OptionReader;

// Reads one option, its value if it takes one, into the options; false on a usage error, which
// the reader then holds.
using OptionRead = bool (*)(OptionReader& reader);

// One option of the command line: the parser reads it, and the help shows it, from its row.
struct CliOption {
    QString name;       // "--output"
    QString shortName;  // "-o", or none
    // Its value as the help names it ("FICHIER" / "FILE", "N|auto"); none for a flag.
    Bilingual<QString> valueName;
    Bilingual<QString> section;  // the part of the help that lists it: "Source", "Conversion"...
    // Its lines in the help, beside its names. None: the row above describes it too, and the
    // help lists its name there ("--bold, --italic").
    Bilingual<QStringList> help;
    OptionRead read;
};

// Every option, in the order of the help. Adding one is a row here (cli/options.cpp); the
// manual page (data/scrivolt-cli.1) and the bash completion (data/scrivolt-cli.bash-completion)
// are written by hand, and tests/cli/option_table_test.cpp holds them to the table.
const std::vector<CliOption>& cliOptions();

struct ParsedCommandLine {
    enum class Outcome { Run, ShowHelp, ShowVersion, UsageError };
    Outcome outcome = Outcome::UsageError;
    CliOptions options;  // for Run
    Message error;       // for UsageError: one sentence, without the program's name
};

// The format the art is written in: --format, else the one the output file's extension asks
// for, else text.
ArtFormat chosenFormat(const CliOptions& options);

// Parses the arguments that follow the program's name. "--name value" and "--name=value" are
// both taken; short options combine as getopt's do ("-vo FILE", "-oFILE": the rest of the
// argument after a letter that takes a value is its value); "--" ends the options, and every
// argument that is not an option ("-" included) is a word of the text. A value may begin with
// '-' ("--width -5"). Never reads a file or the environment.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

// Decodes the program's arguments (without its name) from UTF-8, then parses them. An argument
// that is not valid UTF-8 is a usage error that shows its bytes: a file name of other bytes
// could not be opened or written under the name given. A leading U+FEFF is kept, as a character
// like any other.
ParsedCommandLine parseCommandLine(const std::vector<QByteArray>& arguments);

// The help text, for --help: its options written from cliOptions().
QString helpText(Language language);

// The program's name and version, its copyright and licence, for --version.
QString versionText(Language language);

}  // namespace scrivolt::cli
