// scrivolt-cli: converts text words, a text file or a picture into character art, through the
// same engine as the window. The whole result is made in memory before a single byte is
// written, so a failed conversion writes nothing.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "cli/options.h"
#include "engine/bitmap_to_text.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "engine/mask_picture.h"
#include "engine/picker.h"
#include "engine/text_files.h"
#include "engine/text_raster.h"

namespace scrivolt::cli {

namespace {

constexpr int kExitConversionFailed = 1;
constexpr int kExitUsageError = 2;

// The output file cannot be written: the cause, in French.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const char* cause) : std::runtime_error(cause) {}
};

void printError(const QString& message) {
    const QByteArray bytes = (QStringLiteral("scrivolt-cli : ") + message + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString quotedPath(const QString& path) {
    return QStringLiteral("« ") + path + QStringLiteral(" »");
}

QString inputName(const QString& path) {
    return path == u"-" ? QStringLiteral("l'entrée standard") : quotedPath(path);
}

// The text of a file, or of standard input for "-"; a pipe is read too ("<(command)").
QByteArray readSourceText(const QString& path) {
    return path == u"-" ? loadStandardInputText() : loadTextFile(path, TextFileKinds::AlsoPipes);
}

QString describeTextFileFailure(TextFileFailure failure) {
    switch (failure) {
        case TextFileFailure::Missing:
            return QStringLiteral("fichier introuvable");
        case TextFileFailure::Folder:
            return QStringLiteral("c'est un dossier, pas un fichier texte");
        case TextFileFailure::NotAFile:
            return QStringLiteral("ce n'est pas un fichier ordinaire");
        case TextFileFailure::CannotOpen:
            return QStringLiteral("impossible d'ouvrir le fichier (accès refusé ?)");
        case TextFileFailure::TooLarge:
            return QStringLiteral("fichier trop grand (plus de %1 Mio)")
                .arg(kMaxTextFileSize / (1024 * 1024));
        case TextFileFailure::Unreadable:
            break;
    }
    return QStringLiteral("erreur de lecture");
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
};

Art convert(const CliOptions& options) {
    ConversionSettings settings;
    settings.usableChars = encodeCodePage(options.chars);
    settings.pickMode = options.pickMode;
    settings.inverse = options.inverse;
    settings.width = options.width;
    settings.height = options.height;

    const std::array<QByteArray, 256> translation = makeByteTranslation(options.ansi);
    Art art;
    art.lineEnd = options.crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    const bool hasCells = settings.width > 0 && settings.height > 0;
    if (hasCells && std::int64_t{settings.height} * settings.width <= kMaxGridCells) {
        art.bytes.reserve(static_cast<qsizetype>(settings.height) *
                          (settings.width + art.lineEnd.size()));
    }
    const LineSink sink = [&](const QByteArray& line) {
        if (!hasCells) {
            ++art.emptyLines;
            return;
        }
        for (const char byte : line) {
            art.bytes.append(translation[static_cast<unsigned char>(byte)]);
        }
        art.bytes.append(art.lineEnd);
    };

    PickGenerator& generator = processPickGenerator();
    generator.setPickSeed(options.seed);
    if (options.source == SourceKind::Mask) {
        PictureFileToArt(options.sourcePath, settings, generator, sink);
    } else {
        if (options.source == SourceKind::Words) {
            // The words are one line, whatever they hold.
            TextToArt({encodeCodePage(options.words)}, options.font, options.alignment, settings,
                      generator, sink);
        } else {
            // The text is held once, as read; its lines are read in place.
            const QByteArray text = readSourceText(options.sourcePath);
            CrLfTextLines lines(text);
            TextToArt(lines, options.font, options.alignment, settings, generator, sink);
        }
    }
    return art;
}

// Hands the art to write in pieces of a bounded size; false as soon as one write fails.
bool writeArt(const Art& art, const std::function<bool(QByteArrayView)>& write) {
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

bool writeStandardOutput(const Art& art) {
    const bool written = writeArt(art, [](QByteArrayView bytes) {
        const auto size = static_cast<std::size_t>(bytes.size());
        return std::fwrite(bytes.data(), 1, size, stdout) == size;
    });
    return std::fflush(stdout) == 0 && written;
}

// A regular file (or a new one) is replaced only once every byte is on disk; an existing
// device or pipe is written in place.
void writeOutputFile(const QString& path, const Art& art) {
    if (QFileInfo(path).isDir()) {
        throw EFileError("c'est un dossier");
    }
    const auto writeToFile = [&art](QIODevice& file) {
        return writeArt(art, [&file](QByteArrayView bytes) {
            return file.write(bytes.data(), bytes.size()) == bytes.size();
        });
    };
    if (!saveTextFile(path, writeToFile)) {
        throw EFileError("écriture impossible (dossier absent, accès refusé ou plus de place ?)");
    }
}

// Qt's own notes about the environment (in English, such as a missing runtime folder) would
// mix with the art's error messages: only its critical messages reach standard error.
void printQtCriticalMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        printError(message);
    }
}

int run(const CliOptions& options) {
    Art output;
    try {
        output = convert(options);
    } catch (const EPictureLoadError& error) {
        printError(QStringLiteral("impossible de lire %1 : %2")
                       .arg(quotedPath(options.sourcePath), QString::fromUtf8(error.what())));
        return kExitConversionFailed;
    } catch (const ETextFileError& error) {
        printError(
            QStringLiteral("impossible de lire %1 : %2")
                .arg(inputName(options.sourcePath), describeTextFileFailure(error.failure())));
        return kExitConversionFailed;
    } catch (const EOutOfResources& error) {
        printError(QString::fromUtf8(error.what()));
        return kExitConversionFailed;
    } catch (const std::bad_alloc&) {
        printError(QString::fromUtf8(EOutOfResources().what()));
        return kExitConversionFailed;
    }

    if (!options.outputPath) {
        if (!writeStandardOutput(output)) {
            printError(QStringLiteral("impossible d'écrire la sortie standard"));
            return kExitConversionFailed;
        }
        return 0;
    }
    try {
        writeOutputFile(*options.outputPath, output);
    } catch (const EFileError& error) {
        printError(QStringLiteral("impossible d'écrire %1 : %2")
                       .arg(quotedPath(*options.outputPath), QString::fromUtf8(error.what())));
        return kExitConversionFailed;
    }
    return 0;
}

}  // namespace

}  // namespace scrivolt::cli

int main(int argc, char** argv) {
    using namespace scrivolt::cli;

    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (parsed.outcome == ParsedCommandLine::Outcome::ShowHelp) {
        const QByteArray help = helpText().toUtf8();
        std::fwrite(help.constData(), 1, static_cast<std::size_t>(help.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : kExitConversionFailed;
    }
    if (parsed.outcome == ParsedCommandLine::Outcome::UsageError) {
        printError(parsed.error + QStringLiteral("\nEssayez « scrivolt-cli --help » pour plus "
                                                 "d'informations."));
        return kExitUsageError;
    }

    qInstallMessageHandler(printQtCriticalMessages);
    // Qt sees none of the user's arguments (a text word such as "-reverse" is no Qt option).
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    // A picture needs no application object (and no fonts): none is made, which saves a
    // good part of a short run. Text is drawn without a display, always on the offscreen
    // platform, so that the art never depends on a display's font settings.
    std::unique_ptr<QGuiApplication> application;
    if (parsed.options.source != SourceKind::Mask) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        application = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
    }
    return run(parsed.options);
}
