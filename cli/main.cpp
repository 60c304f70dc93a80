// SPDX-License-Identifier: MIT
// scrivolt-cli: converts text words, a text file or a picture into character art, through the
// same engine as the window. The whole result is made in memory before a single byte is
// written, so a failed conversion writes nothing.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cli/options.h"
#include "cli/standard_error.h"
#include "engine/art_export.h"
#include "engine/art_formats.h"
#include "engine/bitmap_to_text.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "engine/file_identity.h"
#include "engine/mask_picture.h"
#include "engine/picker.h"
#include "engine/picture_frames.h"
#include "engine/text_files.h"
#include "engine/text_raster.h"
#include "engine/text_wrap.h"

namespace scrivolt::cli {

namespace {

constexpr int kExitConversionFailed = 1;
constexpr int kExitUsageError = 2;

void printError(const Message& message, Language language) {
    writeToUserStandardError((Message(Text::ErrorLine).arg(message).in(language) + u'\n').toUtf8());
}

Message quotedPath(const QString& path) {
    return Message(Text::QuotedName).arg(path);
}

Message inputName(const QString& path) {
    return path == u"-" ? Message(Text::StandardInput) : quotedPath(path);
}

// The text of a file, or of standard input for "-"; a pipe is read too ("<(command)").
QByteArray readSourceText(const QString& path) {
    return path == u"-" ? loadStandardInputText() : loadTextFile(path, TextFileKinds::AlsoPipes);
}

Message describeTextFileFailure(TextFileFailure failure) {
    switch (failure) {
        case TextFileFailure::Missing:
            return Text::TextFileMissing;
        case TextFileFailure::Folder:
            return Text::TextFileFolder;
        case TextFileFailure::NotAFile:
            return Text::TextFileNotAFile;
        case TextFileFailure::CannotOpen:
            return Text::TextFileCannotOpen;
        case TextFileFailure::TooLarge:
            return Message(Text::TextFileTooLarge).arg(kMaxTextFileSize / (1024 * 1024));
        case TextFileFailure::Unreadable:
            break;
    }
    return Text::TextFileUnreadable;
}

// The art of a grid this tall or taller is refused in the formats that hold its lines.
constexpr std::size_t kMaxExportedLines = std::size_t{1} << 20;

// A conversion refused for its input or its format (text the code page cannot hold, input that
// is not the encoding it claims, an art a format cannot take): the message.
class ERefused : public std::runtime_error {
public:
    explicit ERefused(const Message& message)
        : std::runtime_error("conversion refused"), mMessage(message) {}
    const Message& message() const { return mMessage; }

private:
    Message mMessage;
};

// The refusal of a character that the code page lacks; what names the text in the message.
ERefused characterWithoutCode(const Message& what, char32_t code) {
    return ERefused(
        Message(Text::CharacterWithoutCode)
            .arg(what)
            .arg(QStringView(QChar::fromUcs4(code)).toString())
            .arg(QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, u'0')));
}

// Text in the code page, refused when one of its characters has none: nothing is replaced.
// what names the text in the message.
QByteArray encodeStrictly(const QString& text, const Message& what) {
    const qsizetype at = findCharacterWithoutCode(text);
    if (at >= 0) {
        throw characterWithoutCode(what, text[at].isHighSurrogate() && at + 1 < text.size()
                                             ? QChar::surrogateToUcs4(text[at], text[at + 1])
                                             : text[at].unicode());
    }
    return encodeCodePage(text);
}

// A text file's bytes in the code page: as they are with --ansi, else read as UTF-8 (an
// initial byte order mark is skipped) and refused when they are not valid UTF-8. Converted in
// place, so the text is held once.
QByteArray codePageText(QByteArray bytes, bool ansi, const QString& path) {
    if (ansi) {
        return bytes;
    }
    const Message what = Message(Text::CannotRead).arg(inputName(path));
    const Utf8Conversion conversion = convertUtf8ToCodePage(bytes);
    switch (conversion.outcome) {
        case Utf8Conversion::Outcome::NotUtf8:
            throw ERefused(Message(Text::NotUtf8Text).arg(what));
        case Utf8Conversion::Outcome::CharacterWithoutCode:
            throw characterWithoutCode(what, conversion.character);
        case Utf8Conversion::Outcome::Converted:
            break;
    }
    return bytes;
}

// The text each code page byte becomes in the output: the byte itself, or its UTF-8 form.
std::array<QByteArray, 256> makeByteTranslation(bool ansi) {
    std::array<QByteArray, 256> translation;
    for (int code = 0; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        translation[static_cast<std::size_t>(code)] =
            ansi ? QByteArray(1, byte) : decodeCodePage(QByteArrayView(&byte, 1)).toUtf8();
    }
    return translation;
}

// The art as it is written: its bytes, then a number of empty lines. A grid without cells
// gives empty lines only, any number of them: they are counted instead of held.
struct Art {
    QByteArray bytes;
    std::int64_t emptyLines = 0;
    QByteArray lineEnd;
    Message note;       // the source's and the grid's sizes, for --verbose
    Message frameNote;  // the frame converted and the picture's frames, for --verbose
};

// The width both automatic sides fit: the terminal's when standard output is one, else
// $COLUMNS, else 80.
std::int32_t terminalWidth() {
    winsize size{};
    if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0) {
        return size.ws_col;
    }
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

// The rows both automatic sides fit when the art goes to a terminal: its rows (else $LINES),
// less the one the prompt takes after the art, so that the art's first row stays in sight;
// no bound when standard output is not a terminal.
std::int32_t terminalRows() {
    if (::isatty(STDOUT_FILENO) != 1) {
        return 0;
    }
    winsize size{};
    int rows = 0;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
        rows = size.ws_row;
    } else {
        bool ok = false;
        const int lines = qEnvironmentVariableIntValue("LINES", &ok);
        rows = ok && lines > 0 ? lines : 0;
    }
    return rows > 1 ? rows - 1 : rows;
}

// Makes the application object the first time a source needs fonts: a picture needs none
// unless it draws text (an SVG) or its art is drawn as a PNG, and making it is a good part of
// a short run. Text is drawn without a display, always on the offscreen platform, so that the
// art never depends on a display's fonts.
class TGuiOnDemand {
public:
    explicit TGuiOnDemand(char* programName) : mArgv{programName, nullptr} {}

    void make() {
        if (!mApplication) {
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
            mApplication = std::make_unique<QGuiApplication>(mArgc, mArgv.data());
        }
    }

private:
    // Qt sees none of the user's arguments (a text word such as "-reverse" is no Qt option).
    int mArgc = 1;
    std::array<char*, 2> mArgv;
    std::unique_ptr<QGuiApplication> mApplication;
};

// What the runs of one source know of its picture's frames: the reader kept from one frame to
// the next (--frame all), standard input's copy, and the count once it is read.
struct FrameContext {
    PictureFrames frames;
    std::optional<StreamedPicture> standardInput;
    std::int64_t count = 0;  // 0: not counted
};

// Converts a picture file (its frame, with --frame), with the application object when it may
// draw text. The frames are counted for --frame and --verbose.
void convertPictureFile(const QString& path, const CliOptions& options,
                        const ConversionSettings& settings, PickGenerator& generator,
                        const LineSink& sink, const GridFitter& fitter, TGuiOnDemand& gui,
                        FrameContext& context) {
    if ((options.frame > 0 || options.verbose) && context.count == 0) {
        context.count = countPictureFrames(path);
    }
    if (options.frame > context.count && options.frame > 0) {
        throw ERefused(Message(Text::FramePastLast)
                           .arg(inputName(options.sourcePath))
                           .arg(options.frame)
                           .arg(context.count));
    }
    if (pictureMayDrawText(path)) {
        gui.make();
    }
    context.frames.frameToArt(path, std::max<std::int64_t>(options.frame, 1), options.whiteFrom,
                              settings, generator, sink, fitter);
}

// Draws the text's lines as --wrap breaks them, then as the window's text box of --box-width
// wraps them (it wraps centred and right-aligned lines only).
void convertTextLines(TextLineSource& lines, const CliOptions& options,
                      const ConversionSettings& settings, PickGenerator& generator,
                      const LineSink& sink, const GridFitter& fitter) {
    TextLineSource* source = &lines;
    std::optional<WrappedTextLines> wrapped;
    if (options.wrapLength > 0) {
        source = &wrapped.emplace(*source, options.wrapLength);
    }
    std::optional<TextBoxWrappedLines> boxed;
    if (options.boxWidth > 0 && options.alignment != TextAlignment::Left) {
        source = &boxed.emplace(*source, textBoxFont(options.font),
                                textBoxViewportWidth(options.boxWidth));
    }
    TextToArt(*source, options.font, options.alignment, settings, generator, sink, fitter);
}

// Converts the source the options name, giving its lines to the sink.
void convertSource(const CliOptions& options, const ConversionSettings& settings,
                   const LineSink& sink, const GridFitter& fitter, TGuiOnDemand& gui,
                   FrameContext& context) {
    PickGenerator& generator = processPickGenerator();
    generator.setPickSeed(options.seed);
    if (options.source == SourceKind::Mask) {
        // Standard input is read once, whatever number of its frames are converted.
        if (options.sourcePath == u"-" && !context.standardInput) {
            context.standardInput.emplace(readStandardInputPicture());
        }
        const QString path =
            options.sourcePath == u"-" ? context.standardInput->filePath() : options.sourcePath;
        convertPictureFile(path, options, settings, generator, sink, fitter, gui, context);
        return;
    }
    gui.make();
    if (options.source == SourceKind::Words) {
        // The words are one line, whatever they hold.
        const std::vector<QByteArray> line{encodeStrictly(options.words, Text::TextRefused)};
        HeldTextLines source(line);
        convertTextLines(source, options, settings, generator, sink, fitter);
    } else {
        // The text is held once, as read; its lines are read in place.
        const QByteArray text =
            codePageText(readSourceText(options.sourcePath), options.ansi, options.sourcePath);
        CrLfTextLines source(text);
        convertTextLines(source, options, settings, generator, sink, fitter);
    }
}

ConversionSettings conversionSettings(const CliOptions& options) {
    ConversionSettings settings;
    settings.usableChars = encodeStrictly(options.chars, Text::UsableCharactersRefused);
    settings.pickMode = options.pickMode;
    settings.inverse = options.inverse;
    settings.width = options.width;
    settings.height = options.height;
    settings.dither = options.dither;
    settings.outline = options.outline;
    return settings;
}

// The art as the conversion makes it: the text's bytes as its lines come, or the lines
// themselves for a format that exports them whole.
struct ArtInTheMaking {
    Art art;
    std::vector<QByteArray> lines;
    bool hasCells = false;
};

// Once the source's size is known: the sides left to its aspect, then room for the art.
GridFitter fitterOf(const CliOptions& options, ArtInTheMaking& made) {
    // The terminal's rows bound the art only when it is written there.
    const GridFit fit{options.widthAuto,
                      options.heightAuto || (options.widthAuto && !options.heightGiven),
                      options.cellRatio, terminalWidth(), options.outputPath ? 0 : terminalRows()};
    return [fit, &made](std::int64_t sourceWidth, std::int64_t sourceHeight,
                        ConversionSettings& fitted) {
        fitGrid(fit, sourceWidth, sourceHeight, fitted);
        made.hasCells = fitted.width > 0 && fitted.height > 0;
        if (made.hasCells && std::int64_t{fitted.height} * fitted.width <= kMaxGridCells) {
            made.art.bytes.reserve(static_cast<qsizetype>(fitted.height) *
                                   (fitted.width + made.art.lineEnd.size()));
        }
        made.art.note = Message(Text::VerboseSizes)
                            .arg(sourceWidth)
                            .arg(sourceHeight)
                            .arg(fitted.width)
                            .arg(fitted.height);
    };
}

// Text takes each line's bytes as they come; the other formats take the lines whole.
LineSink sinkOf(const ArtFormatRow& format, const std::array<QByteArray, 256>& translation,
                ArtInTheMaking& made) {
    if (format.exportArt != nullptr) {
        return [&made](const QByteArray& line) {
            if (made.lines.size() >= kMaxExportedLines) {
                throw ERefused(
                    Message(Text::GridTooTall).arg(static_cast<std::int64_t>(kMaxExportedLines)));
            }
            made.lines.push_back(line);
        };
    }
    return [&translation, &made](const QByteArray& line) {
        if (!made.hasCells) {
            ++made.art.emptyLines;
            return;
        }
        for (const char byte : line) {
            made.art.bytes.append(translation[static_cast<unsigned char>(byte)]);
        }
        made.art.bytes.append(made.art.lineEnd);
    };
}

Art convert(const CliOptions& options, TGuiOnDemand& gui, FrameContext& context) {
    const ConversionSettings settings = conversionSettings(options);
    const std::array<QByteArray, 256> translation = makeByteTranslation(options.ansi);
    const ArtFormatRow& format = artFormatRow(chosenFormat(options));
    ArtInTheMaking made;
    made.art.lineEnd = options.crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    if (format.drawsWithFonts) {
        gui.make();
    }
    convertSource(options, settings, sinkOf(format, translation, made), fitterOf(options, made),
                  gui, context);
    // A picture of several frames, or one whose frame is chosen, says which was converted.
    if (context.count > 1 || (options.frame > 0 && context.count > 0)) {
        made.art.frameNote = Message(Text::VerboseFrame)
                                 .arg(std::max<std::int64_t>(options.frame, 1))
                                 .arg(context.count);
    }
    if (format.exportArt != nullptr) {
        made.art.bytes = format.exportArt(made.lines, options.pngStyle);
    }
    return made.art;
}

// Hands bytes to write to an output; false when it refused them.
using PieceWriter = std::function<bool(QByteArrayView)>;

// Hands the art to write in pieces of a bounded size; false as soon as one write fails.
bool writeArt(const Art& art, const PieceWriter& write) {
    if (!art.bytes.isEmpty() && !write(art.bytes)) {
        return false;
    }
    constexpr std::int64_t kLinesAPiece = 64 * 1024;
    const QByteArray piece =
        art.lineEnd.repeated(static_cast<qsizetype>(std::min(art.emptyLines, kLinesAPiece)));
    for (std::int64_t left = art.emptyLines; left > 0; left -= kLinesAPiece) {
        const qsizetype lines = static_cast<qsizetype>(std::min(left, kLinesAPiece));
        if (!write(QByteArrayView(piece).first(lines * art.lineEnd.size()))) {
            return false;
        }
    }
    return true;
}

// Writes to standard output what writePieces hands it, then flushes it. The system's error
// number when standard output refused the bytes (EIO when it gave none), else 0.
int writeStandardOutput(const std::function<bool(const PieceWriter&)>& writePieces) {
    errno = 0;
    const bool written = writePieces([](QByteArrayView bytes) {
        const auto size = static_cast<std::size_t>(bytes.size());
        return std::fwrite(bytes.data(), 1, size, stdout) == size;
    });
    const int writeError = errno;
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (written && flushed) {
        return 0;
    }
    const int refusal = !written ? writeError : errno;
    return refusal != 0 ? refusal : EIO;
}

void printStandardOutputFailure(int systemError, Language language) {
    printError(Message(Text::CannotWriteStandardOutput).arg(systemErrorMessage(systemError)),
               language);
}

// A regular file (or a new one) is replaced only once every byte is on disk; an existing
// device or pipe is written in place.
// A descriptor named by the output (held since before the capture of standard error) is
// written as it stands.
SaveResult writeOutputFile(const QString& path, std::optional<int> descriptor, const Art& art) {
    const TextWriter writeText = [&art](QIODevice& file) {
        return writeArt(art, [&file](QByteArrayView bytes) {
            return file.write(bytes.data(), bytes.size()) == bytes.size();
        });
    };
    return descriptor ? saveToDescriptor(*descriptor, writeText) : saveTextFile(path, writeText);
}

// An output naming one of the program's own descriptors (/dev/stdout, /dev/stderr, /dev/fd/N,
// a link to one): 1 is standard output, written as with "-o -"; another is held from before
// standard error is captured, so that 2 is the user's standard error, and a number the shell
// gave no file stays closed (-1) rather than reach one the program opened itself.
struct DescriptorOutput {
    bool standardOutput = false;
    bool otherDescriptor = false;
    int held = -1;

    explicit DescriptorOutput(const std::optional<QString>& outputPath) {
        const int named = outputPath ? processDescriptorNamed(*outputPath) : -1;
        standardOutput = named == STDOUT_FILENO;
        otherDescriptor = named >= 0 && !standardOutput;
        if (otherDescriptor) {
            held = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
        }
    }
    ~DescriptorOutput() {
        if (held >= 0) {
            ::close(held);
        }
    }
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    std::optional<int> descriptor() const {
        return otherDescriptor ? std::optional(held) : std::nullopt;
    }
};

// Qt's own notes about the environment (in English, such as a missing runtime folder) would
// mix with the art's error messages: only its critical messages reach standard error.
// QT_FATAL_WARNINGS makes a warning fatal: it is told before the program ends.
void printQtCriticalMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    static const bool warningsAreFatal = qEnvironmentVariableIsSet("QT_FATAL_WARNINGS");
    if (type == QtCriticalMsg || type == QtFatalMsg || (type == QtWarningMsg && warningsAreFatal)) {
        printError(Message::verbatim(message), userLanguage());
    }
}

// A standard stream the program was started without is held by the root folder, opened for
// reading only: no file opened later takes its number (the art would go into it), reading or
// writing it fails as on a closed stream, and so does opening it again by a name such as
// /dev/stdout (a folder is neither read as text nor written).
void holdClosedStandardStreams() {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            const int held = ::open("/", O_RDONLY | O_DIRECTORY);
            if (held >= 0 && held != descriptor) {
                ::dup2(held, descriptor);
                ::close(held);
            }
        }
    }
}

enum class RunOutcome {
    Written,
    SourceFailed,  // the source could not be converted: its message is given
    OutputFailed,  // the output refused the art: its message is given
};

// Converts the source, or says why it gave no art.
std::optional<Message> convertOrSayWhy(const CliOptions& options, TGuiOnDemand& gui,
                                       FrameContext& context, Art& output) {
    try {
        output = convert(options, gui, context);
    } catch (const ERefused& error) {
        return error.message();
    } catch (const EPictureLoadError& error) {
        return Message(Text::CannotReadBecause)
            .arg(inputName(options.sourcePath))
            .arg(pictureCauseMessage(error));
    } catch (const ETextFileError& error) {
        return Message(Text::CannotReadBecause)
            .arg(inputName(options.sourcePath))
            .arg(describeTextFileFailure(error.failure()));
    } catch (const EPngTooLarge& error) {
        return Message(Text::PngAdvice).arg(pngTooLargeMessage(error));
    } catch (const EGridTooLarge&) {
        return Message(Text::GridTooLarge).arg(QString::number(kMaxGridCells));
    } catch (const EOutOfResources&) {
        return Message(Text::OutOfResources);
    } catch (const std::bad_alloc&) {
        return Message(Text::OutOfResources);
    }
    return std::nullopt;
}

// Converts one source and writes its art; on standard output, separator comes first.
RunOutcome run(const CliOptions& options, Language language, TGuiOnDemand& gui,
               TStandardErrorCapture& capture, FrameContext& context,
               const QByteArray& separator = {},
               std::optional<int> outputDescriptor = std::nullopt) {
    Art output;
    const std::optional<Message> failure = convertOrSayWhy(options, gui, context, output);
    // The libraries' own lines about this source come before the program's.
    capture.forwardCaptured();
    if (failure) {
        printError(*failure, language);
        return RunOutcome::SourceFailed;
    }
    if (options.verbose && !output.note.isEmpty()) {
        printError(output.note, language);
    }
    if (options.verbose && !output.frameNote.isEmpty()) {
        printError(output.frameNote, language);
    }

    if (!options.outputPath) {
        const int refusal = writeStandardOutput([&](const auto& write) {
            return (separator.isEmpty() || write(separator)) && writeArt(output, write);
        });
        if (refusal != 0) {
            printStandardOutputFailure(refusal, language);
            return RunOutcome::OutputFailed;
        }
        return RunOutcome::Written;
    }
    const SaveResult saved = writeOutputFile(*options.outputPath, outputDescriptor, output);
    if (!saved) {
        // The system's reason says why: "c'est un dossier", "plus de place sur le disque"...
        printError(Message(Text::CannotWrite)
                       .arg(quotedPath(*options.outputPath))
                       .arg(systemErrorMessage(saved.systemError)),
                   language);
        return RunOutcome::OutputFailed;
    }
    return RunOutcome::Written;
}

// Where each source's art goes: its file in the output folder, or none for standard output;
// with --frame all and --output-dir, a file for each frame (DIR/NAME-1.EXT, DIR/NAME-2.EXT...).
struct PlannedRun {
    QString source;
    std::optional<QString> target;
    QStringList frameTargets;
};

// The files of a picture's frames in the folder, one for each frame it has; the first only
// when they cannot be counted (its run then says why).
QStringList frameTargetsOf(const QString& source, const QString& folder, const QString& extension) {
    std::int64_t count = 1;
    try {
        count = countPictureFrames(source);
    } catch (const EPictureLoadError&) {
    }
    // Inside the folder even when the name has no stem (".gif").
    const QString stem = QFileInfo(source).completeBaseName();
    QStringList targets;
    for (std::int64_t frame = 1; frame <= count; ++frame) {
        targets.append(QDir(folder).filePath(stem + u'-' + QString::number(frame) + extension));
    }
    return targets;
}

// The runs of a batch, each target planned before anything is written: a target that is one
// of the sources (under any spelling, link or hard link) refuses the whole run, as nothing
// must be written over a file still to be read; a source whose target another source already
// takes is not converted. Returns false when the run is refused.
bool planRuns(const CliOptions& options, Language language, std::vector<PlannedRun>& runs,
              bool& failed) {
    QSet<QString> sourceIdentities;
    QHash<QString, QString> sourceNamed;  // identity -> the source's name as given
    for (const QString& path : options.sourcePaths) {
        // A source that does not exist is refused when it is read; it is no file to keep.
        // Standard input redirected from a file is that file.
        const QString identity = path == u"-"              ? regularFileIdentity(STDIN_FILENO)
                                 : QFileInfo::exists(path) ? fileIdentity(path)
                                                           : QString();
        if (!identity.isEmpty()) {
            sourceIdentities.insert(identity);
            sourceNamed.insert(identity, path);
        }
    }
    const QString extension = artFormatExtension(chosenFormat(options));
    QSet<QString> targets;
    // Words have no file: one run.
    const QStringList sources =
        options.sourcePaths.isEmpty() ? QStringList{options.sourcePath} : options.sourcePaths;
    // Standard output appended to a source would change it as it is read.
    const bool toStandardOutput = !options.outputDirectory && !options.outputPath;
    const QString outputIdentity = regularFileIdentity(STDOUT_FILENO);
    if (toStandardOutput && sourceIdentities.contains(outputIdentity)) {
        printError(
            Message(Text::StandardOutputIsSource).arg(inputName(sourceNamed.value(outputIdentity))),
            language);
        return false;
    }
    for (const QString& path : sources) {
        PlannedRun planned{path, options.outputPath, {}};
        if (options.outputDirectory) {
            planned.target = QDir(*options.outputDirectory)
                                 .filePath(QFileInfo(path).completeBaseName() + extension);
            if (options.allFrames) {
                planned.frameTargets = frameTargetsOf(path, *options.outputDirectory, extension);
            }
        }
        QStringList written = planned.frameTargets;
        if (written.isEmpty() && planned.target) {
            written.append(*planned.target);
        }
        bool taken = false;
        for (const QString& target : written) {
            const QString identity = fileIdentity(target);
            if (sourceIdentities.contains(identity) && isReplacedWhenWritten(target)) {
                printError(Message(Text::TargetIsSource)
                               .arg(quotedPath(target))
                               .arg(inputName(sourceNamed.value(identity))),
                           language);
                return false;
            }
            if (targets.contains(identity)) {
                printError(
                    Message(Text::WrittenTwice).arg(quotedPath(path)).arg(quotedPath(target)),
                    language);
                failed = true;
                taken = true;
                break;
            }
        }
        if (taken) {
            continue;
        }
        for (const QString& target : written) {
            targets.insert(fileIdentity(target));
        }
        runs.push_back(planned);
    }
    return true;
}

// The runs of one planned source: its art, or with --frame all the art of each of its frames,
// one after the other. False when standard output refused the art, which ends the batch.
bool runFrames(const PlannedRun& planned, const CliOptions& options, Language language,
               TGuiOnDemand& gui, TStandardErrorCapture& capture, bool& wroteAny, bool& failed,
               std::optional<int> outputDescriptor = std::nullopt) {
    const QByteArray separator = options.crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    CliOptions one = options;
    one.sourcePath = planned.source;
    one.sourcePaths = QStringList{planned.source};
    one.outputPath = planned.target;
    FrameContext context;
    for (std::int64_t frame = 1;; ++frame) {
        if (options.allFrames) {
            one.frame = frame;
            if (!planned.frameTargets.isEmpty()) {
                one.outputPath = planned.frameTargets[static_cast<qsizetype>(frame - 1)];
            }
        }
        const bool toStandardOutput = !one.outputPath;
        const RunOutcome outcome =
            run(one, language, gui, capture, context,
                toStandardOutput && wroteAny ? separator : QByteArray(), outputDescriptor);
        if (outcome == RunOutcome::OutputFailed && toStandardOutput) {
            return false;
        }
        wroteAny = wroteAny || outcome == RunOutcome::Written;
        failed = failed || outcome != RunOutcome::Written;
        // The frames planned in the folder, or all there are on standard output.
        const bool plannedMore =
            planned.frameTargets.isEmpty() || frame < planned.frameTargets.size();
        if (!options.allFrames || outcome == RunOutcome::SourceFailed || frame >= context.count ||
            !plannedMore) {
            return true;
        }
    }
}

// Every source of a batch, as if each were converted alone: into DIR/NAME.EXT with
// --output-dir, else one after the other on standard output with an empty line between two.
// A source that fails gives its message and the others are still written; the status is 1
// when one failed. Standard output that refuses the art ends the run at once.
int runBatch(const CliOptions& given, Language language, TGuiOnDemand& gui) {
    const DescriptorOutput descriptorOutput(given.outputPath);
    CliOptions options = given;
    if (descriptorOutput.standardOutput) {
        options.format = chosenFormat(given);
        options.outputPath.reset();
    }
    bool failed = false;
    std::vector<PlannedRun> runs;
    if (!planRuns(options, language, runs, failed)) {
        return kExitConversionFailed;
    }
    errno = 0;
    if (options.outputDirectory && !QDir().mkpath(*options.outputDirectory)) {
        printError(Message(Text::CannotCreateFolder)
                       .arg(quotedPath(*options.outputDirectory))
                       .arg(systemErrorMessage(errno)),
                   language);
        return kExitConversionFailed;
    }
    bool wroteAny = false;
    TStandardErrorCapture capture;
    for (const PlannedRun& planned : runs) {
        if (!runFrames(planned, options, language, gui, capture, wroteAny, failed,
                       descriptorOutput.descriptor())) {
            return kExitConversionFailed;
        }
    }
    return failed ? kExitConversionFailed : 0;
}

}  // namespace

}  // namespace scrivolt::cli

int main(int argc, char** argv) {
    using namespace scrivolt::cli;

    holdClosedStandardStreams();
    const Language language = userLanguage();
    const std::vector<QByteArray> arguments(argv + std::min(argc, 1), argv + argc);
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (parsed.outcome == ParsedCommandLine::Outcome::ShowHelp ||
        parsed.outcome == ParsedCommandLine::Outcome::ShowVersion) {
        const QByteArray text =
            (parsed.outcome == ParsedCommandLine::Outcome::ShowHelp ? helpText(language)
                                                                    : versionText(language))
                .toUtf8();
        const int failure = writeStandardOutput([&text](const auto& write) { return write(text); });
        if (failure != 0) {
            printStandardOutputFailure(failure, language);
            return kExitConversionFailed;
        }
        return 0;
    }
    // No source named and nothing piped in: a usage error, rather than waiting on the keyboard.
    const bool noInput = parsed.outcome == ParsedCommandLine::Outcome::Run &&
                         parsed.options.sourceImplied && ::isatty(STDIN_FILENO) == 1;
    if (parsed.outcome == ParsedCommandLine::Outcome::UsageError || noInput) {
        printError(noInput ? Message(Text::NoSource) : parsed.error, language);
        writeToUserStandardError((Message(Text::TryHelp).in(language) + u'\n').toUtf8());
        return kExitUsageError;
    }

    qInstallMessageHandler(printQtCriticalMessages);
    TGuiOnDemand gui(argv[0]);
    return runBatch(parsed.options, language, gui);
}
