// SPDX-License-Identifier: MIT
// Runs the built scrivolt-cli on argument lists drawn from a seeded generator, each in a fresh
// scratch folder that holds a sample of every kind of file the program reads, and checks what
// must hold whatever the arguments:
//  - no source changes (every file of the folder is hashed before and after);
//  - the program ends by exiting, with 0, 1 or 2, and says why on standard error when not 0;
//  - every output file is whole: a text art is the bytes the same run gives on standard output,
//    a page or a picture ends as its format ends; a failed run leaves its output file as it was;
//  - nothing else appears in the folder: no stray file, no temporary file left behind;
//  - an automatic side that follows a side of at least one cell is at least one cell.
// SCRIVOLT_PROPERTY_SEED, SCRIVOLT_PROPERTY_FIRST and SCRIVOLT_PROPERTY_RUNS choose the runs:
// run N draws its arguments from the seed and N alone, so a failure replays on its own.
// SCRIVOLT_PROPERTY_PROGRAM runs another scrivolt-cli than the built one (an installed one);
// SCRIVOLT_PROPERTY_VERBOSE=1 prints every run and its outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace scrivolt {
namespace {

// Each round draws a command line, runs the program with it in a freshly filled folder, and judges
// the outcome by comparing snapshots of the folder taken just before and just after. The sample
// files are made once and shared by reference. For each run index a plan carries both the
// arguments to pass and the facts the checks later need, so the two sides must be kept in step.
// Files holding text are checked by running the program a second time on an edited copy of the
// plan that sends the art to standard output. Broken rules are gathered by kind and reported
// together once the last run is over.
constexpr std::uint64_t kDefaultSeed = 20250101;
// About 40 s in a plain build; a sanitized program is several times slower.
#ifdef SCRIVOLT_SANITIZED
constexpr int kDefaultRuns = 250;
#else
constexpr int kDefaultRuns = 1200;
#endif
// Used three times over: as the limit for starting, for the run itself and for the wait after a
// kill. Messages print it divided by 1000, so keep it a whole number of seconds.
constexpr int kRunTimeoutMs = 20000;
// Failing runs shown in full for each kind of failure; the others are counted.
constexpr int kShownRunsPerKind = 3;

// --- The sample files --------------------------------------------------------------------------

struct SampleFile {
    QString path;  // relative to the scratch folder
    // Empty bytes stand for a sample that could not be made or read. "vide.txt" is the one sample
    // allowed to be empty, and makeSampleFiles() gives up on any other.
    QByteArray bytes;
};

// An empty result means Qt could not write the format, for instance when its image plugin is
// absent. makeSampleFiles() then returns no samples at all and the test stops before its first
// run.
QByteArray encodePicture(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, format) ? bytes : QByteArray();
}

// A 48 x 20 checker with a grey ramp along its lower rows, so that --threshold matters.
QImage drawCheckerPicture() {
    QImage picture(48, 20, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Rows 15 to 19 hold the ramp, from 0 at x = 0 to 47 * 5 = 235 at the right edge, so
            // the value never passes 255. Above it lie cells 6 wide and 5 high: (6, 0) gives 1 +
            // 0, odd, so white, and (6, 5) gives 1 + 1, even, so black.
            const int grey = y >= 15 ? x * 5 : ((x / 6 + y / 5) % 2 == 0 ? 0 : 255);
            picture.setPixel(x, y, qRgb(grey, grey, grey));
        }
    }
    return picture;
}

QImage drawStripesPicture() {
    QImage picture(30, 12, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Diagonal stripes two pixels wide. Row 0 reads black, black, white, white and
            // repeats; row 1 is the same pattern moved one pixel to the left, since (1, 1) sums to
            // 2 and is already white.
            picture.setPixel(x, y, (x + y) % 4 < 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    return picture;
}

// The path is relative to the tests' source folder, which the build passes in as a macro. A file
// that cannot be opened gives empty bytes, which makeSampleFiles() treats as a failure.
QByteArray readFixture(const QString& path) {
    QFile file(QStringLiteral(SCRIVOLT_TESTS_DIR "/") + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every sample but the two links, which fillScratchFolder makes: "lien.txt", a symbolic link
// to "texte.txt", and "dur.png", a hard link to "motif.png". An empty list when one could not
// be made.
std::vector<SampleFile> makeSampleFiles() {
    const QImage checker = drawCheckerPicture();
    // These bytes serve three samples: "motif.png", its first half as "coupe.png", and
    // "ancien.png". The last has the same content as "motif.png" but is a separate file, which is
    // one reason checkFolder() recognises sources by inode and not by digest.
    const QByteArray png = encodePicture(checker, "png");
    std::vector<SampleFile> samples = {
        {QStringLiteral("motif.png"), png},
        {QStringLiteral("photo.jpg"), encodePicture(checker, "jpg")},
        {QStringLiteral("motif.bmp"), encodePicture(checker, "bmp")},
        {QStringLiteral("un_bit.bmp"),
         encodePicture(checker.convertToFormat(QImage::Format_Mono), "bmp")},
        {QStringLiteral("motif.xbm"),
         encodePicture(checker.convertToFormat(QImage::Format_Mono), "xbm")},
        {QStringLiteral("motif.xpm"), encodePicture(checker, "xpm")},
        {QStringLiteral("motif.ppm"), encodePicture(checker, "ppm")},
        {QStringLiteral("icone.ico"), encodePicture(checker, "ico")},
        {QStringLiteral("coupe.png"), png.left(png.size() / 2)},
        {QStringLiteral("dessin.svg"),
         QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                           "<rect width=\"40\" height=\"20\" fill=\"white\"/>"
                           "<circle cx=\"20\" cy=\"10\" r=\"8\" fill=\"black\"/></svg>\n")},
        {QStringLiteral("texte.svg"),
         QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                           "<rect width=\"40\" height=\"20\" fill=\"white\"/>"
                           "<text x=\"2\" y=\"16\" font-size=\"14\">Oh</text></svg>\n")},
        {QStringLiteral("avec espace.png"), encodePicture(drawStripesPicture(), "png")},
        {QStringLiteral("-tiret.png"), encodePicture(drawStripesPicture(), "png")},
        {QStringLiteral("sub/motif.png"), encodePicture(drawStripesPicture(), "png")},
        {QStringLiteral("mask_1bit.bmp"), readFixture(QStringLiteral("window/data/mask_1bit.bmp"))},
        {QStringLiteral("mask_24bit.bmp"),
         readFixture(QStringLiteral("window/data/mask_24bit.bmp"))},
        {QStringLiteral("MASK_CAPITALS.BMP"),
         readFixture(QStringLiteral("window/data/MASK_CAPITALS.BMP"))},
        {QStringLiteral("entete_coupe.bmp"),
         readFixture(QStringLiteral("window/data/bad_header_cut_short.bmp"))},
        {QStringLiteral("texte_nomme.bmp"),
         readFixture(QStringLiteral("window/data/bad_text_named_bmp.bmp"))},
        {QStringLiteral("checker.gif"), readFixture(QStringLiteral("engine/data/checker.gif"))},
        {QStringLiteral("texte.txt"),
         QByteArrayLiteral(
             "Bonjour \xC3\xA0 tous\n\xC3\x89t\xC3\xA9, for\xC3\xAAt, c\xC5\x93ur\n")},
        {QStringLiteral("ansi.txt"),
         QByteArrayLiteral("\xC9t\xE9 \xE0 la for\xEAt\r\n\x80 100\r\n")},
        {QStringLiteral("bom.txt"), QByteArrayLiteral("\xEF\xBB\xBFSalut\n")},
        {QStringLiteral("omega.txt"), QByteArrayLiteral("\xCE\xA9 et \xE2\x82\xAC\n")},
        {QStringLiteral("crlf.txt"), QByteArrayLiteral("Un\r\n\r\nlong texte\rfin\n")},
        {QStringLiteral("vide.txt"), QByteArray()},
        {QStringLiteral("avec espace.txt"), QByteArrayLiteral("deux mots\n")},
        {QStringLiteral("-tiret.txt"), QByteArrayLiteral("tiret\n")},
        {QStringLiteral("sub/note.txt"), QByteArrayLiteral("Une note\nen deux lignes\n")},
        // Files that are no source: an output may replace them.
        {QStringLiteral("ancien.txt"), QByteArrayLiteral("ancien dessin\n")},
        {QStringLiteral("ancien.png"), png},
    };
    // A missing fixture or format must stop the test here. Otherwise an empty file would stand in
    // for the sample and its runs would exercise something else unnoticed. A new sample that is
    // empty on purpose has to be excepted like "vide.txt".
    for (const SampleFile& sample : samples) {
        if (sample.bytes.isEmpty() && sample.path != u"vide.txt") {
            return {};
        }
    }
    return samples;
}

// The root must already exist. The subfolder comes first because opening a file does not create
// its parent, and the links come last because a hard link needs its file to be there. On failure
// the folder is left half filled, and the callers then give up on it.
bool fillScratchFolder(const QString& root, const std::vector<SampleFile>& samples) {
    if (!QDir(root).mkpath(QStringLiteral("sub"))) {
        return false;
    }
    for (const SampleFile& sample : samples) {
        QFile file(root + u'/' + sample.path);
        if (!file.open(QIODevice::WriteOnly) || file.write(sample.bytes) != sample.bytes.size()) {
            return false;
        }
    }
    // The system calls below take bytes, not a QString, so the path goes through Qt's own file
    // name encoding, the same one QFile used for the samples.
    const QByteArray folder = QFile::encodeName(root);
    // The symbolic link holds a bare name, which the system resolves from the link's own folder,
    // so it works wherever the scratch folder happens to be. The hard link takes two full paths,
    // as it would otherwise be looked up in the test's working folder.
    return ::symlink("texte.txt", (folder + "/lien.txt").constData()) == 0 &&
           ::link((folder + "/motif.png").constData(), (folder + "/dur.png").constData()) == 0;
}

// --- The folder's state ------------------------------------------------------------------------

// A path relative to the scratch folder, without "." or "..": "" is the folder itself.
QString cleanRelativePath(const QString& path) {
    // A purely textual clean-up: "./motif.png" and "sub/../motif.png" both become "motif.png", and
    // "./" becomes "" by way of ".". The disk is not consulted and no link is followed;
    // resolvePath() does that.
    const QString clean = QDir::cleanPath(path);
    return clean == u"." ? QString() : clean;
}

QString joinPath(const QString& folder, const QString& name) {
    // An empty folder stands for the scratch folder itself. Joining it like the others would give
    // "/name", an absolute path that matches no key of a FolderState.
    return cleanRelativePath(folder.isEmpty() ? name : folder + u'/' + name);
}

// What is remembered of one entry between the two snapshots. An entry whose status cannot be read
// stays in the map with these defaults, so it still counts as existing.
struct EntryState {
    enum class Kind { File, Folder, Link, Other };
    Kind kind = Kind::Other;
    // Identifies a file whatever name it goes by: "motif.png" and "dur.png" share one. It is left
    // out of sameContent(), so a file replaced by another with identical bytes counts as
    // unchanged.
    quint64 inode = 0;
    QByteArray digest;   // a file's SHA-1
    QString linkTarget;  // a link's target, as written in it
    bool sameContent(const EntryState& other) const {
        return kind == other.kind && digest == other.digest && linkTarget == other.linkTarget;
    }
};

using FolderState = std::map<QString, EntryState>;

// Gives the raw 20-byte SHA-1. The text returned on failure has another length, so it can never
// equal a real digest, but two unreadable files do compare equal. The digest is also compared with
// ProgramRun::outDigest, so both must keep the same algorithm and form.
QByteArray hashFile(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return QByteArrayLiteral("<unreadable>");
    }
    return hash.result();
}

// Every entry under root, links not followed.
FolderState readFolderState(const QString& root) {
    FolderState state;
    // Hidden entries are asked for so that a temporary file whose name begins with a dot is seen
    // too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EntryState entry;
        struct stat status {};
        // lstat() describes the link itself. With stat(), "lien.txt" would show up as a regular
        // file with the inode of "texte.txt", and a link replaced by a file could not be told from
        // an untouched one.
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
            entry.inode = status.st_ino;
            if (S_ISREG(status.st_mode)) {
                entry.kind = EntryState::Kind::File;
                entry.digest = hashFile(path);
            } else if (S_ISDIR(status.st_mode)) {
                entry.kind = EntryState::Kind::Folder;
            } else if (S_ISLNK(status.st_mode)) {
                entry.kind = EntryState::Kind::Link;
                // symLinkTarget() gives an absolute path. Made relative to root, the target of
                // "lien.txt" becomes "texte.txt", the same form as the map's keys, which
                // resolvePath() relies on to look it up.
                entry.linkTarget = QDir(root).relativeFilePath(QFileInfo(path).symLinkTarget());
            }
        }
        state[QDir(root).relativeFilePath(path)] = entry;
    }
    return state;
}

// The path a relative path names once its link, if it is one, is followed.
QString resolvePath(const FolderState& state, const QString& path) {
    const QString clean = cleanRelativePath(path);
    const auto entry = state.find(clean);
    // Follows one link, and only when the whole path is itself that link: a linked parent folder
    // or a link to a link is not chased, and the samples hold neither. A path the snapshot does
    // not know, such as "absent/sortie.txt", comes back merely cleaned.
    if (entry != state.end() && entry->second.kind == EntryState::Kind::Link) {
        return cleanRelativePath(entry->second.linkTarget);
    }
    return clean;
}

// --- Running the program -----------------------------------------------------------------------

constexpr qsizetype kKeptOutput = 64;

// The outcome of one run. When the program did not start, the other fields keep their defaults, so
// started has to be tested before any of them is given a meaning.
struct ProgramRun {
    bool started = false;
    bool timedOut = false;
    bool signalled = false;
    int exitCode = -1;  // the signal's number when signalled
    // Covers the whole of standard output, though only its two ends are kept. Together with
    // outSize it is enough to compare an art with a file.
    QByteArray outDigest;
    qint64 outSize = 0;
    QByteArray outHead;  // the first kKeptOutput bytes of standard output
    QByteArray outTail;  // its last kKeptOutput bytes
    QByteArray err;
};

// The program's environment: the scratch folder is its home, its temporary folder and its
// working folder. Qt makes its runtime folder in the temporary folder when none is set; that
// one is given, outside the scratch folder, so that only the program's own files appear there.
QProcessEnvironment makeScratchEnvironment(const QString& folder, const QString& runtimeFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Takes away what the surrounding terminal or desktop session may have set, so that a run does
    // not depend on where the test was launched from.
    for (const char* name : {"COLUMNS", "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("TMPDIR"), folder);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    return environment;
}

// Standard output is hashed as it comes, so that a large art costs no memory here; past
// kRunTimeoutMs the program is killed.
ProgramRun runProgram(const QStringList& arguments, const QByteArray& input, const QString& folder,
                      const QString& runtimeFolder) {
    ProgramRun run;
    QProcess process;
    process.setProcessEnvironment(makeScratchEnvironment(folder, runtimeFolder));
    process.setWorkingDirectory(folder);
    // An unset variable and an empty one look alike here, and both select the program that was
    // just built.
    const QString program = qEnvironmentVariable("SCRIVOLT_PROPERTY_PROGRAM");
    process.start(program.isEmpty() ? QStringLiteral(SCRIVOLT_CLI) : program, arguments);
    if (!process.waitForStarted(kRunTimeoutMs)) {
        return run;
    }
    run.started = true;
    process.write(input);
    // Tells the program that its input ends here once the bytes above are sent. Without it, a run
    // that reads standard input would wait for more until the time limit. With an empty input the
    // program reads an empty stream.
    process.closeWriteChannel();
    QCryptographicHash digest(QCryptographicHash::Sha1);
    // Called after each wait and once more at the end. Hashing piece by piece gives the digest of
    // the whole, however the output was cut up on its way.
    const auto takeOutput = [&] {
        const QByteArray piece = process.readAllStandardOutput();
        digest.addData(piece);
        run.outSize += piece.size();
        if (run.outHead.size() < kKeptOutput) {
            run.outHead.append(piece.left(kKeptOutput - run.outHead.size()));
        }
        // Keeps a sliding window over the end. For 100 bytes in all, outHead ends as bytes 0 to 63
        // and outTail as bytes 36 to 99; for an output of 64 bytes or fewer both hold all of it.
        run.outTail = (run.outTail + piece).right(kKeptOutput);
    };
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        if (clock.elapsed() > kRunTimeoutMs) {
            run.timedOut = true;
            process.kill();
            process.waitForFinished(kRunTimeoutMs);
            break;
        }
        // Returns as soon as output arrives, and after 100 ms at the latest, so the clock is
        // looked at even when the program is silent. The wait is also where QProcess moves data
        // and notices the end of the program, since no event loop runs here.
        process.waitForReadyRead(100);
        takeOutput();
    }
    // Picks up what came in after the loop's last read, including output left over when the loop
    // was left by a kill.
    takeOutput();
    run.outDigest = digest.result();
    run.err = process.readAllStandardError();
    // A program killed above for taking too long counts as crashed too, so timedOut and signalled
    // are then both true. Code that tells the two apart has to test timedOut first.
    run.signalled = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    return run;
}

// --- Drawing a run -----------------------------------------------------------------------------

// A run's random choices, from the seed and the run's index alone. Every draw goes through
// below(), whose results the standard fixes, so a seed gives the same runs everywhere.
class RunDraw {
public:
    RunDraw(std::uint64_t seed, std::uint64_t index) {
        // A seed sequence keeps 32 bits of each value, so both numbers are passed as two halves.
        // Otherwise seeds or indexes that differ in their upper half alone would draw the same
        // run.
        std::seed_seq sequence{
            static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
            static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(index >> 32)};
        mEngine.seed(sequence);
    }

    // Gives 0 to bound - 1; the bound must not be 0. The plain remainder is deliberate: the
    // standard library's distributions may give different results from one library to another,
    // while the engine's output is fixed. The slight bias of a remainder does not matter against
    // 64 random bits.
    std::uint64_t below(std::uint64_t bound) { return mEngine() % bound; }
    // below(100) gives 0 to 99, so 0 percent never succeeds and 100 always does. One number is
    // drawn in either case. A negative percentage would turn into a huge unsigned one and always
    // succeed.
    bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
    int between(int low, int high) {
        // Both ends are included: between(2, 3) adds below(2), which is 0 or 1, to 2. High must
        // not be less than low.
        return low + static_cast<int>(below(static_cast<std::uint64_t>(high - low + 1)));
    }
    template <class T>
    T pick(const std::vector<T>& choices) {
        // The list must not be empty, as its size is the bound of the draw. An item listed twice
        // is drawn twice as often, which several lists below use as a weight.
        return choices[below(choices.size())];
    }
    // The overload a braced list selects, since a template parameter cannot be deduced from
    // braces. The texts are read as UTF-8, so the escaped bytes in the lists below have to form
    // valid UTF-8.
    QString pick(std::initializer_list<const char*> choices) {
        return QString::fromUtf8(*(choices.begin() + below(choices.size())));
    }
    template <class T>
    void shuffle(std::vector<T>& items) {
        // Walks down from the end and swaps each place with one at or before it, which makes all
        // orders equally likely. The first place is skipped, as it could only be swapped with
        // itself.
        for (std::size_t i = items.size(); i > 1; --i) {
            std::swap(items[i - 1], items[below(i)]);
        }
    }

private:
    std::mt19937_64 mEngine;
};

// StandardInput means that no source is named at all. A "-" among the files or the words belongs
// to the other kinds.
enum class SourceKind { Words, TextFiles, Masks, StandardInput };
enum class OutputKind { StandardOutput, Dash, File, Folder };
enum class Format { Text, Html, Svg, Png };

// Two views of one run: groups and afterDashes are what the program is given, the other fields are
// what the checks expect of it. Anything drawn that changes where the output goes or its format
// must be noted in both, or the checks judge the wrong thing.
struct RunPlan {
    SourceKind sourceKind = SourceKind::Words;
    QStringList sourcePaths;  // the files named, as spelled (file kinds)
    // The arguments in groups, in order: the source's group (its option and first file, or
    // the words), the options, the output's group; last, the names that follow "--".
    std::vector<QStringList> groups;
    // Where the source's group ended up after the shuffle. checkOutputs() overwrites the group at
    // this index to make a run for a single source.
    std::size_t sourceGroup = 0;
    // Empty when no output option was drawn. The checks dereference it for a file or a folder
    // output, two kinds for which drawOutput() always returns a group.
    std::optional<std::size_t> outputGroup;
    QStringList afterDashes;  // files or words that begin with '-'
    OutputKind output = OutputKind::StandardOutput;
    QString outputTarget;  // -o FILE or --output-dir FOLDER
    // Kept for the failure report, which adds it as a redirection to the command line shown.
    QString inputName;     // the sample fed to standard input, if any
    QByteArray input;

    // What the options ask for, as the checks need it.
    std::optional<QString> formatName;
    bool widthAuto = false;
    bool heightAuto = false;
    // Tells a height left out from a fixed one. It matters with an automatic width:
    // checkAutomaticSides() then treats a missing height like an automatic one.
    bool heightGiven = false;
    bool verbose = false;
    // Help and version runs may exit with 0 without producing any art, so checkOutputs() expects
    // no output from them.
    bool asksHelp = false;

    QStringList listArguments() const {
        QStringList list;
        for (const QStringList& group : groups) {
            list += group;
        }
        // These names close the list because "--" ends the options: a group placed after it would
        // be read as names.
        if (!afterDashes.isEmpty()) {
            list << QStringLiteral("--");
            list += afterDashes;
        }
        return list;
    }
};

// Not all of these can be converted: a folder, an absent file, a picture and standard input are
// among them. The checks allow for a refusal, so an entry added here needs no expected result.
const std::vector<const char*> kTextSources = {
    "texte.txt", "ansi.txt",   "bom.txt",      "omega.txt",  "crlf.txt",
    "vide.txt",  "lien.txt",   "sub/note.txt", "-tiret.txt", "avec espace.txt",
    "sub",       "absent.txt", "motif.png",    "-"};
const std::vector<const char*> kMaskSources = {"motif.png",
                                               "dur.png",
                                               "photo.jpg",
                                               "motif.bmp",
                                               "un_bit.bmp",
                                               "motif.xbm",
                                               "motif.xpm",
                                               "motif.ppm",
                                               "icone.ico",
                                               "dessin.svg",
                                               "texte.svg",
                                               "coupe.png",
                                               "mask_1bit.bmp",
                                               "mask_24bit.bmp",
                                               "MASK_CAPITALS.BMP",
                                               "entete_coupe.bmp",
                                               "texte_nomme.bmp",
                                               "checker.gif",
                                               "avec espace.png",
                                               "-tiret.png",
                                               "sub/motif.png",
                                               "texte.txt",
                                               "absent.png",
                                               "sub",
                                               "-"};
// Each name must be the exact path of a sample. findSampleBytes() returns nothing for an unknown
// name, so a misspelt one would quietly feed an empty input; the two links are no samples and
// cannot be listed here.
const std::vector<const char*> kTextInputs = {"texte.txt", "ansi.txt", "crlf.txt",
                                              "vide.txt",  "bom.txt",  "motif.png"};
const std::vector<const char*> kPictureInputs = {
    "motif.png", "un_bit.bmp", "photo.jpg", "texte.svg", "coupe.png", "checker.gif", "texte.txt"};

// The other name of a linked sample: its link, or what the link names.
QString findOtherName(const QString& path) {
    const QString clean = cleanRelativePath(path);
    // Holds each pair in both directions and must match the links fillScratchFolder() makes. A
    // path with no partner gives an empty string, which drawOutput() tests for.
    static const std::map<QString, QString> partners = {
        {QStringLiteral("texte.txt"), QStringLiteral("lien.txt")},
        {QStringLiteral("lien.txt"), QStringLiteral("texte.txt")},
        {QStringLiteral("motif.png"), QStringLiteral("dur.png")},
        {QStringLiteral("dur.png"), QStringLiteral("motif.png")}};
    const auto partner = partners.find(clean);
    return partner == partners.end() ? QString() : partner->second;
}

// Draws argument lists over the sample files. One object per run.
class PlanDrawer {
public:
    // Keeps a reference to the samples, so they must outlive this object.
    PlanDrawer(std::uint64_t seed, std::uint64_t index, const std::vector<SampleFile>& samples)
        : mDraw(seed, index), mSamples(samples) {}

    // The order of the calls matters: drawOptions() looks at the kind of source, and drawOutput()
    // picks among the source paths. Results pile up in mPlan and mSourceGroup, so a second call on
    // the same object would add to the first plan. Adding, removing or moving a draw changes what
    // follows it, and old seed and run numbers then name other runs.
    RunPlan draw() {
        drawSource();
        std::vector<QStringList> options = drawOptions();
        QStringList output = drawOutput();
        std::vector<QStringList> groups = std::move(options);
        // Pushed even when it is empty, as it is for standard input. It then adds no argument, but
        // sourceGroup still has a place to point at.
        groups.push_back(mSourceGroup);
        if (!output.isEmpty()) {
            groups.push_back(output);
        }
        // The groups in a random order; where the source's and the output's groups went.
        std::vector<std::size_t> order(groups.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        mDraw.shuffle(order);
        // Before the shuffle the source is last, or last but one when an output follows. With
        // three options and an output there are five groups, the source at 3 and the output at 4;
        // without the output there are four, the source again at 3.
        const std::size_t sourceAt = groups.size() - (output.isEmpty() ? 1 : 2);
        for (std::size_t i = 0; i < order.size(); ++i) {
            mPlan.groups.push_back(groups[order[i]]);
            // order[i] is the old index of the group now at place i, so comparing it with the old
            // positions gives the new ones.
            if (order[i] == sourceAt) {
                mPlan.sourceGroup = i;
            } else if (!output.isEmpty() && order[i] == sourceAt + 1) {
                mPlan.outputGroup = i;
            }
        }
        return mPlan;
    }

private:
    QByteArray findSampleBytes(const QString& path) const {
        for (const SampleFile& sample : mSamples) {
            if (sample.path == path) {
                return sample.bytes;
            }
        }
        return {};
    }

    void feedInput(const std::vector<const char*>& choices) {
        mPlan.inputName = QString::fromUtf8(mDraw.pick(choices));
        mPlan.input = findSampleBytes(mPlan.inputName);
    }

    // A file as the user might spell it.
    QString respell(const QString& path) {
        // "-" keeps its spelling because "./-" would name a file. Other paths stay as they are in
        // 70 draws out of 100 and take each of the two prefixes in 15. Since "sub" exists, the
        // longer form still reaches the file, and cleanRelativePath() undoes both.
        if (path == u"-" || mDraw.chance(70)) {
            return path;
        }
        if (mDraw.chance(50)) {
            return QStringLiteral("./") + path;
        }
        return QStringLiteral("sub/../") + path;
    }

    void drawSource() {
        const int kind = mDraw.between(0, 99);
        // One draw settles the kind: 0 to 24 are words, 25 to 34 standard input alone, 35 to 64
        // text files and 65 to 99 masks.
        if (kind < 25) {
            mPlan.sourceKind = SourceKind::Words;
            const int count = mDraw.between(1, 3);
            for (int i = 0; i < count; ++i) {
                const QString word = mDraw.pick({"Bonjour", "\xC3\xA0", "tous", "\xC3\x89t\xC3\xA9",
                                                 "\xE2\x82\xAC", "x", "", "  ", "<&>", "\xCE\xA9",
                                                 "\xF0\x9F\x98\x80", "-tiret", "--width", "-"});
                // Words such as "-tiret" or "--width" would be read as options, so they are moved
                // behind "--". A lone "-" stays among the others. Words may therefore reach the
                // program in another order than they were drawn.
                if (word.startsWith(u'-') && word != u"-") {
                    mPlan.afterDashes << word;
                } else {
                    mSourceGroup << word;
                }
            }
            return;
        }
        if (kind < 35) {
            mPlan.sourceKind = SourceKind::StandardInput;
            feedInput(kTextInputs);
            return;
        }
        const bool masks = kind >= 65;
        mPlan.sourceKind = masks ? SourceKind::Masks : SourceKind::TextFiles;
        mSourceGroup << (masks ? QStringLiteral("--mask") : QStringLiteral("--text-file"));
        const int count = mDraw.chance(65) ? 1 : mDraw.between(2, 3);
        for (int i = 0; i < count; ++i) {
            const QString path =
                respell(QString::fromUtf8(mDraw.pick(masks ? kMaskSources : kTextSources)));
            // Noted as spelled, whether it exists or not and wherever it lands on the command
            // line. The checks resolve it later through resolvePath(), so a source is watched even
            // when the program refuses the run.
            mPlan.sourcePaths << path;
            // The program has a single standard input, so a second "-" normally finds it already
            // filled and keeps it. Only when the first draw gave an empty sample is another one
            // drawn, and inputName follows it.
            if (path == u"-" && mPlan.input.isEmpty()) {
                feedInput(masks ? kPictureInputs : kTextInputs);
            }
            // The first file is the option's value, whatever it begins with; a later one
            // that begins with '-' reads as an option unless it follows "--".
            if (i > 0 && path.startsWith(u'-') && path != u"-" && mDraw.chance(75)) {
                mPlan.afterDashes << path;
            } else {
                mSourceGroup << path;
            }
        }
    }

    // "--name value", or now and then "--name=value".
    QStringList makeValueOption(const char* name, const QString& value) {
        const QString option = QString::fromUtf8(name);
        if (mDraw.chance(20)) {
            return {option + u'=' + value};
        }
        return {option, value};
    }

    // In 2 draws out of 100 a flag is given a value, as in "--bold=1". The plan keeps no note of
    // it, since the checks judge a refusal by its exit code and message alone.
    QStringList makeFlag(const char* name) {
        const QString option = QString::fromUtf8(name);
        return {mDraw.chance(2) ? option + QStringLiteral("=1") : option};
    }

    // A grid side: mostly up to 200 cells, sometimes 0, negative, automatic, large or not a
    // number. The value, if it is a number.
    QString drawSide(std::optional<std::int64_t>& number, bool& isAuto) {
        // Out of 100: 35 give 3 to 60, 10 give 1 or 2, 12 give 61 to 200, 6 give 0, 4 give -1, 17
        // give auto, 4 and 2 give the two ends of a 32-bit integer, 6 give 500 to 2000 and the
        // last 4 are malformed.
        const int roll = mDraw.between(0, 99);
        isAuto = false;
        number.reset();
        QString text;
        if (roll < 35) {
            text = QString::number(mDraw.between(3, 60));
        } else if (roll < 45) {
            text = QString::number(mDraw.between(1, 2));
        } else if (roll < 57) {
            text = QString::number(mDraw.between(61, 200));
        } else if (roll < 63) {
            text = QStringLiteral("0");
        } else if (roll < 67) {
            text = QStringLiteral("-1");
        } else if (roll < 84) {
            // The number stays empty here, so tests on its size pass over this side, and isAuto
            // alone tells what was asked.
            isAuto = true;
            return QStringLiteral("auto");
        } else if (roll < 88) {
            text = QStringLiteral("2147483647");
        } else if (roll < 90) {
            text = QStringLiteral("-2147483648");
        } else if (roll < 96) {
            text = mDraw.pick({"500", "1000", "2000"});
        } else {
            // Returned without a number, so tameSide() leaves these texts as drawn. One of them is
            // 2147483648, just past the largest 32-bit integer.
            return mDraw.pick({"", "abc", "2147483648", "1e3", " 5", "+7", "auto2"});
        }
        number = text.toLongLong();
        return text;
    }

    std::vector<QStringList> drawOptions() {
        std::vector<QStringList> options;
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        bool widthGiven = false;
        QString widthText;
        QString heightText;
        if (mDraw.chance(60)) {
            widthGiven = true;
            widthText = drawSide(width, mPlan.widthAuto);
        }
        if (mDraw.chance(60)) {
            mPlan.heightGiven = true;
            heightText = drawSide(height, mPlan.heightAuto);
        }
        // The art stays small enough to write and check quickly: a side that follows the
        // source's aspect comes from a side of 200 cells at most, and a very tall grid has
        // cells on each line (so it is refused) instead of a line break for each of its rows.
        const bool anyAuto = mPlan.widthAuto || mPlan.heightAuto;
        // The number and its text have to change together, as the text is what the program gets.
        // With "--height auto" a width of 1000 is redrawn between 1 and 200, while 2147483647 is
        // left alone, as are 0 and negative sides.
        const auto tameSide = [&](std::optional<std::int64_t>& side, QString& text) {
            if (anyAuto && side && *side > 200 && *side < 2147483647) {
                side = mDraw.between(1, 200);
                text = QString::number(*side);
            }
        };
        tameSide(width, widthText);
        tameSide(height, heightText);
        // Of the values drawn, only 2147483647 passes this bound. With a width of 0, -1 or auto it
        // becomes 25; beside a width of 80 it stays as it is.
        if (height && *height > 100000 && (mPlan.widthAuto || (width && *width <= 0))) {
            height = 25;
            heightText = QStringLiteral("25");
        }
        if (widthGiven) {
            options.push_back(makeValueOption("--width", widthText));
        }
        if (mPlan.heightGiven) {
            options.push_back(makeValueOption("--height", heightText));
        }
        // Each option: mostly a valid value, now and then one the parser must refuse.
        const auto addOption = [&](int percent, const char* name,
                                   std::initializer_list<const char*> valid,
                                   std::initializer_list<const char*> invalid) {
            // Returns the value it added, or nothing when the option is left out. The draws are
            // made in the order of the calls below, so moving a call changes the runs that a seed
            // gives.
            if (!mDraw.chance(percent)) {
                return std::optional<QString>();
            }
            // Nine values in ten come from the valid list. For --format, asked for in 35 runs out
            // of 100, that leaves about 3.5 in 100 with a bad name.
            const QString value = mDraw.chance(90) ? mDraw.pick(valid) : mDraw.pick(invalid);
            options.push_back(makeValueOption(name, value));
            return std::optional<QString>(value);
        };
        // "2" is listed twice, so it comes up twice as often as the other ratios.
        addOption(25, "--cell-ratio", {"0.1", "0,5", "1", "2", "2", "3.5", "100"},
                  {"0", "0.09", "101", "abc", "nan", "inf", "-2", ""});
        addOption(20, "--threshold", {"0", "1", "60", "128", "200", "255"},
                  {"256", "-1", "abc", ""});
        addOption(30, "--chars",
                  {"AB", "#", "<&>", "", "\xE2\x82\xAC\xC3\xA9", "NADROK", " ", "\"'<>&", "a\tb"},
                  {"\xCE\xA9", "\xF0\x9F\x98\x80", "a\xCE\xA9"});
        // The one option whose value the plan keeps, since it decides how the output is checked. A
        // bad name is kept as well, and chooseFileFormat() copes with it.
        mPlan.formatName = addOption(35, "--format", {"text", "html", "svg", "png"}, {"bad", ""});
        addOption(12, "--png-size", {"1", "8", "16", "40"}, {"0", "1001", "abc"});
        addOption(8, "--png-font", {"DejaVu Sans Mono", "Liberation Mono", "Police inconnue"},
                  {""});
        // 4294967295 is the largest 32-bit unsigned number, and the first invalid value is one
        // more.
        addOption(20, "--seed", {"0", "1", "12345", "4294967295"}, {"4294967296", "-1", "x"});
        addOption(15, "--align", {"left", "center", "right"}, {"middle", ""});
        addOption(15, "--font",
                  {"DejaVu Sans", "DejaVu Serif", "Liberation Mono", "Police inconnue"}, {""});
        // The inner draw that makes 4000 rare takes place on every run, even when --size is then
        // left out, because arguments are evaluated before the call.
        addOption(15, "--size",
                  {"1", "5", "11", "20", "40", "100", mDraw.chance(10) ? "4000" : "30"},
                  {"0", "4001", "-3", "abc"});
        for (const char* name : {"--crlf", "--ansi", "--in-order", "--no-invert", "--bold",
                                 "--italic", "--underline", "--strikeout"}) {
            if (mDraw.chance(15)) {
                options.push_back(makeFlag(name));
            }
        }
        if (mDraw.chance(50)) {
            mPlan.verbose = true;
            options.push_back(
                {mDraw.chance(50) ? QStringLiteral("-v") : QStringLiteral("--verbose")});
        }
        if (mDraw.chance(3)) {
            mPlan.asksHelp = true;
            options.push_back({mDraw.pick({"--help", "-h", "--version"})});
        }
        if (mDraw.chance(3)) {
            // An unknown option, a value missing, or a second source option (always refused
            // beside a first one; beside words, the words could read as its files).
            const bool namesFiles =
                mPlan.sourceKind == SourceKind::TextFiles || mPlan.sourceKind == SourceKind::Masks;
            // A bare "--seed" lacks its value when it comes last. The shuffle may put another
            // group behind it, and the argument that follows then stands where the value would be.
            options.push_back({namesFiles && mDraw.chance(25)
                                   ? QStringLiteral("--mask=motif.png")
                                   : mDraw.pick({"--shout", "-x", "--seed"})});
        }
        return options;
    }

    QStringList makeOutputOption(const char* name, const QString& target) {
        if (mDraw.chance(20)) {
            return {QString::fromUtf8(name) + u'=' + target};
        }
        return {QString::fromUtf8(name), target};
    }

    QStringList drawOutput() {
        // Out of 100: 30 give no output option, 5 give "-o -", 45 a file and 20 a folder.
        const int roll = mDraw.between(0, 99);
        if (roll < 30) {
            return {};
        }
        if (roll < 35) {
            mPlan.output = OutputKind::Dash;
            return {QStringLiteral("-o"), QStringLiteral("-")};
        }
        if (roll < 80) {
            mPlan.output = OutputKind::File;
            const int which = mDraw.between(0, 99);
            QStringList namedSources;
            // "-" is left out because it names no file that an output could overwrite.
            for (const QString& path : mPlan.sourcePaths) {
                if (path != u"-") {
                    namedSources << path;
                }
            }
            if (which < 35 && !namedSources.isEmpty()) {
                // One of the sources, under another spelling.
                const QString source = cleanRelativePath(
                    mDraw.pick(std::vector<QString>(namedSources.begin(), namedSources.end())));
                QStringList spellings = {source, QStringLiteral("./") + source,
                                         QStringLiteral("sub/../") + source};
                // Adding the other name twice gives it weight against the three spellings. For
                // "texte.txt" the list has five entries, two of them "lien.txt", so the link comes
                // up two times in five.
                if (!findOtherName(source).isEmpty()) {
                    spellings << findOtherName(source) << findOtherName(source);
                }
                mPlan.outputTarget =
                    mDraw.pick(std::vector<QString>(spellings.begin(), spellings.end()));
            } else if (which < 50) {
                // Existing files that an output may replace, and the link, through which the
                // output reaches "texte.txt". With no named source this branch takes all 50 values
                // below the bound instead of 15.
                mPlan.outputTarget = mDraw.pick({"ancien.txt", "ancien.png", "lien.txt"});
            } else {
                // Apart from plain new files, these include a capital suffix, an unknown one, a
                // file in an absent folder and a name that is already a folder.
                mPlan.outputTarget =
                    mDraw.pick({"sortie.txt", "sortie.html", "sortie.HTM", "sortie.svg",
                                "sortie.png", "sortie.dat", "sub/sortie.txt", "absent/sortie.txt",
                                "sub", "sortie avec espace.txt"});
            }
            return mDraw.chance(50) ? QStringList{QStringLiteral("-o"), mPlan.outputTarget}
                                    : makeOutputOption("--output", mPlan.outputTarget);
        }
        mPlan.output = OutputKind::Folder;
        // "arts" and "sub/arts" do not exist beforehand, "texte.txt" is a file where a folder is
        // wanted, and the last name is empty. The two usual folders are listed twice to come up
        // more often.
        mPlan.outputTarget =
            mDraw.pick({".", ".", "./", "sub", "sub", "arts", "sub/arts", "texte.txt", ""});
        return makeOutputOption("--output-dir", mPlan.outputTarget);
    }

    RunDraw mDraw;
    const std::vector<SampleFile>& mSamples;
    RunPlan mPlan;
    QStringList mSourceGroup;
};

// --- Checking a run ----------------------------------------------------------------------------

std::optional<Format> parseFormatName(const QString& name) {
    // The match is exact, capitals included. Anything else gives no format, and the caller then
    // falls back to text.
    if (name == u"text") {
        return Format::Text;
    }
    if (name == u"html") {
        return Format::Html;
    }
    if (name == u"svg") {
        return Format::Svg;
    }
    if (name == u"png") {
        return Format::Png;
    }
    return std::nullopt;
}

Format chooseFileFormat(const RunPlan& plan, const QString& path) {
    // States the rule the outputs are judged by: a named format wins, then the file's suffix, then
    // text. "sortie.HTM" gives HTML and "sortie.dat" text. Callers pass an empty path for standard
    // output and for folders, where no suffix can decide. A bad name gives text.
    if (plan.formatName) {
        return parseFormatName(*plan.formatName).value_or(Format::Text);
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"html" || suffix == u"htm") {
        return Format::Html;
    }
    if (suffix == u"svg") {
        return Format::Svg;
    }
    return suffix == u"png" ? Format::Png : Format::Text;
}

QString pickExtension(Format format) {
    // Names the files of an output folder, which nameFolderTarget() builds with it. HTML has the
    // one extension here, although ".htm" is also recognised in a file's name.
    switch (format) {
        case Format::Html:
            return QStringLiteral(".html");
        case Format::Svg:
            return QStringLiteral(".svg");
        case Format::Png:
            return QStringLiteral(".png");
        case Format::Text:
            break;
    }
    return QStringLiteral(".txt");
}

// Whether bytes begin and end as a whole file of the format does (not text).
bool isWholeFile(Format format, const QByteArray& head, const QByteArray& tail) {
    // The two ends must each be longer than the marks looked for, which the 64 bytes kept are.
    // Trimming the tail allows a line break after the closing tag. Text has no marks of its own,
    // so it passes here and a file of it is compared byte for byte elsewhere.
    switch (format) {
        case Format::Png:
            return head.startsWith("\x89PNG\r\n\x1A\n") &&
                   tail.endsWith(QByteArray::fromHex("0000000049454E44AE426082"));
        case Format::Svg:
            return head.startsWith("<?xml") && tail.trimmed().endsWith("</svg>");
        case Format::Html:
            return head.startsWith("<!DOCTYPE html>") && tail.trimmed().endsWith("</html>");
        case Format::Text:
            break;
    }
    return true;
}

QString quoteForShell(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments) {
        QString copy = argument;
        // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote
        // and opens them again: it's becomes 'it'\''s'. An empty argument becomes '', which keeps
        // it visible and in its place when the line is pasted into a shell.
        quoted << QStringLiteral("'") + copy.replace(u'\'', QStringLiteral("'\\''")) +
                      QStringLiteral("'");
    }
    return quoted.join(u' ');
}

QString describe(const ProgramRun& run) {
    if (!run.started) {
        return QStringLiteral("did not start");
    }
    // The time limit is tested first, since a killed run also counts as ended by a signal.
    QString text = run.timedOut    ? QStringLiteral("killed after %1 s").arg(kRunTimeoutMs / 1000)
                   : run.signalled ? QStringLiteral("ended by signal %1").arg(run.exitCode)
                                   : QStringLiteral("exit %1").arg(run.exitCode);
    text += QStringLiteral(", %1 bytes on standard output").arg(run.outSize);
    if (!run.err.isEmpty()) {
        text +=
            QStringLiteral(", standard error: ") + QString::fromUtf8(run.err.left(400)).trimmed();
    }
    return text;
}

struct Violation {
    std::string kind;  // the invariant broken, to group failures by
    std::string detail;
};

// One run drawn, made and checked in its own scratch folder.
class PropertyRun {
public:
    PropertyRun(const std::vector<SampleFile>& samples, const QString& runtimeFolder)
        : mSamples(samples), mRuntimeFolder(runtimeFolder) {}

    // One object serves all the runs, so the violations of the previous one are dropped first. The
    // scratch folder is deleted when this method returns; whatever looks at the files has to
    // happen before that.
    std::vector<Violation> check(const RunPlan& plan) {
        mViolations.clear();
        QTemporaryDir scratch;
        if (!scratch.isValid() || !fillScratchFolder(scratch.path(), mSamples)) {
            fail("setup", QStringLiteral("cannot fill a scratch folder"));
            return mViolations;
        }
        // Taken after the folder is filled and before the program starts, so that the samples
        // count as already there and any difference from the second snapshot is the program's
        // doing.
        const FolderState before = readFolderState(scratch.path());
        mRun = runProgram(plan.listArguments(), plan.input, scratch.path(), mRuntimeFolder);
        const FolderState after = readFolderState(scratch.path());
        checkEnding();
        checkFolder(plan, before, after);
        // The folder is checked even after a crash or a kill, since sources have to survive those
        // too. The outputs are not, because their rules depend on an exit code the program chose
        // itself.
        if (mRun.started && !mRun.signalled && !mRun.timedOut) {
            checkOutputs(plan, scratch.path(), before, after);
            checkAutomaticSides(plan);
        }
        return mViolations;
    }

    // The run that was checked, not the extra one made to compare a text. It is overwritten by the
    // next check().
    const ProgramRun& lastRun() const { return mRun; }

private:
    // The kind groups failures and limits how many are shown, so it has to stay a fixed wording.
    // Anything that belongs to one run, such as a path or a number, goes into the detail.
    void fail(const char* kind, const QString& detail) {
        mViolations.push_back({kind, detail.toStdString()});
    }

    void checkEnding() {
        if (!mRun.started) {
            fail("does not start", QStringLiteral("the program did not start"));
        } else if (mRun.timedOut) {
            fail("timeout", QStringLiteral("still running after %1 s").arg(kRunTimeoutMs / 1000));
        } else if (mRun.signalled) {
            fail("signal", QStringLiteral("ended by signal %1").arg(mRun.exitCode));
        } else if (mRun.exitCode < 0 || mRun.exitCode > 2) {
            fail("exit code", QStringLiteral("exit code %1").arg(mRun.exitCode));
        }
        // Judged apart from the exit code's range, so an exit with 3 and an empty standard error
        // is reported twice, under two kinds.
        if (mRun.started && !mRun.timedOut && !mRun.signalled && mRun.exitCode != 0 &&
            mRun.err.isEmpty()) {
            fail("silent failure", QStringLiteral("failed with nothing on standard error"));
        }
    }

    // The paths the run may add or change: the output file (and what it links to), or each
    // source's file in the output folder and the folders made for them.
    static std::set<QString> listExpectedTargets(const RunPlan& plan, const FolderState& before) {
        std::set<QString> targets;
        if (plan.output == OutputKind::File) {
            targets.insert(cleanRelativePath(plan.outputTarget));
            // Both the link and what it names are allowed here, so that this check accepts a write
            // through the link as well as a link replaced by a file. Whether a source was harmed
            // is judged separately.
            targets.insert(resolvePath(before, plan.outputTarget));
        } else if (plan.output == OutputKind::Folder) {
            // Climbs from the folder to the scratch root: "sub/arts" adds "sub/arts", then "sub",
            // whose parent "." cleans to "" and ends the loop. "." is empty from the start and
            // adds nothing. The path must be relative, or the climb would never reach "".
            for (QString folder = cleanRelativePath(plan.outputTarget); !folder.isEmpty();
                 folder = cleanRelativePath(QFileInfo(folder).path())) {
                targets.insert(folder);
            }
            for (const QString& source : plan.sourcePaths) {
                targets.insert(nameFolderTarget(plan, source));
                targets.insert(resolvePath(before, nameFolderTarget(plan, source)));
            }
        }
        return targets;
    }

    static QString nameFolderTarget(const RunPlan& plan, const QString& source) {
        // Drops the source's folder and last suffix: "sub/motif.png" sent to "arts" gives
        // "arts/motif.txt". Two sources can share a target, as "motif.png" and "motif.bmp" do, and
        // a target can be a source itself, as when "sub/note.txt" goes to "sub".
        return joinPath(cleanRelativePath(plan.outputTarget),
                        QFileInfo(source).completeBaseName() +
                            pickExtension(chooseFileFormat(plan, QString())));
    }

    void checkFolder(const RunPlan& plan, const FolderState& before, const FolderState& after) {
        // Sources are known by inode, so naming "motif.png" protects "dur.png" as well. Absent
        // files, folders and "-" add nothing.
        std::set<quint64> sourceFiles;
        for (const QString& source : plan.sourcePaths) {
            const auto entry = before.find(resolvePath(before, source));
            if (entry != before.end() && entry->second.kind == EntryState::Kind::File) {
                sourceFiles.insert(entry->second.inode);
            }
        }
        const std::set<QString> targets = listExpectedTargets(plan, before);
        // The paths of both snapshots together, since a file that disappeared is missing from the
        // second and one that appeared is missing from the first.
        std::set<QString> paths;
        for (const auto& [path, entry] : before) {
            paths.insert(path);
        }
        for (const auto& [path, entry] : after) {
            paths.insert(path);
        }
        for (const QString& path : paths) {
            const auto old = before.find(path);
            const auto now = after.find(path);
            const bool existed = old != before.end();
            const bool exists = now != after.end();
            if (existed && exists && old->second.sameContent(now->second)) {
                continue;
            }
            const QString change = !existed  ? QStringLiteral("appeared")
                                   : !exists ? QStringLiteral("disappeared")
                                             : QStringLiteral("changed");
            // Tested before the targets, so naming a source as the output does not excuse changing
            // it. The old inode is the one to look at: a file replaced by renaming another over it
            // has a new one afterwards.
            if (existed && sourceFiles.count(old->second.inode) != 0) {
                fail("source changed", QStringLiteral("source « %1 » %2").arg(path, change));
            } else if (targets.count(path) == 0) {
                fail("unexpected file",
                     QStringLiteral("« %1 » %2, which no output names").arg(path, change));
            }
        }
    }

    // A text art written to a file is the bytes of the same run with -o -; plan is that run.
    void checkTextMatchesStandardOutput(const QString& file, const RunPlan& plan) {
        // The first run may have changed its folder, so the second starts from a fresh one with
        // the same samples. Comparing the two relies on the program giving the same art for the
        // same arguments and input.
        QTemporaryDir scratch;
        if (!scratch.isValid() || !fillScratchFolder(scratch.path(), mSamples)) {
            fail("setup", QStringLiteral("cannot fill a scratch folder"));
            return;
        }
        const ProgramRun reference =
            runProgram(plan.listArguments(), plan.input, scratch.path(), mRuntimeFolder);
        // The art reached a file, so the same conversion has to work towards standard output too.
        // A failure here is therefore reported as a difference and not as an ending of its own.
        if (!reference.started || reference.signalled || reference.timedOut ||
            reference.exitCode != 0) {
            fail("output differs from standard output",
                 QStringLiteral("« %1 » was written, but %2 gives: %3")
                     .arg(file, quoteForShell(plan.listArguments()), describe(reference)));
            return;
        }
        if (hashFile(file) != reference.outDigest || QFileInfo(file).size() != reference.outSize) {
            fail("output differs from standard output",
                 QStringLiteral("« %1 » (%2 bytes) is not what %3 writes (%4 bytes)")
                     .arg(QFileInfo(file).fileName())
                     .arg(QFileInfo(file).size())
                     .arg(quoteForShell(plan.listArguments()))
                     .arg(reference.outSize));
        }
    }

    void checkWhole(const QString& root, const QString& path, Format format,
                    const RunPlan& reference) {
        // The path is relative to the scratch folder. The reference plan is used for text alone;
        // the other formats are judged by their two ends.
        const QString file = root + u'/' + path;
        if (format == Format::Text) {
            checkTextMatchesStandardOutput(file, reference);
            return;
        }
        QFile bytes(file);
        if (!bytes.open(QIODevice::ReadOnly)) {
            fail("output not whole", QStringLiteral("« %1 » cannot be read").arg(path));
            return;
        }
        const QByteArray head = bytes.read(kKeptOutput);
        // A file of 100 bytes is read again from byte 36. One shorter than 64 bytes would give a
        // negative position, so it is read from the start and its tail repeats its head.
        bytes.seek(std::max<qint64>(0, bytes.size() - kKeptOutput));
        const QByteArray tail = bytes.read(kKeptOutput);
        if (!isWholeFile(format, head, tail)) {
            fail("output not whole",
                 QStringLiteral("« %1 » (%2 bytes) does not begin and end as its format does")
                     .arg(path)
                     .arg(bytes.size()));
        }
    }

    void checkOutputs(const RunPlan& plan, const QString& root, const FolderState& before,
                      const FolderState& after) {
        // Kept apart from the exit code because a help run ends with 0 and still writes no art.
        const bool succeeded = mRun.exitCode == 0 && !plan.asksHelp;
        if (plan.output == OutputKind::StandardOutput || plan.output == OutputKind::Dash) {
            const Format format = chooseFileFormat(plan, QString());
            if (succeeded && !isWholeFile(format, mRun.outHead, mRun.outTail)) {
                fail("output not whole",
                     QStringLiteral("standard output (%1 bytes) does not begin and end as its "
                                    "format does")
                         .arg(mRun.outSize));
            }
            return;
        }
        if (plan.output == OutputKind::File) {
            // An output named through "lien.txt" is looked for in "texte.txt", as the link stood
            // before the run.
            const QString target = resolvePath(before, plan.outputTarget);
            const auto old = before.find(target);
            const auto now = after.find(target);
            // The first half is true when the file exists in just one of the snapshots. The second
            // is reached when it is in both or in neither, so old can be dereferenced once now is
            // known to exist.
            const bool changed = (old == before.end()) != (now == after.end()) ||
                                 (now != after.end() && !old->second.sameContent(now->second));
            if (mRun.exitCode != 0) {
                if (changed) {
                    fail("failed run wrote", QStringLiteral("« %1 » changed though the run "
                                                            "failed")
                                                 .arg(target));
                }
                return;
            }
            if (!succeeded) {
                return;
            }
            if (now == after.end() || now->second.kind != EntryState::Kind::File) {
                fail("output missing", QStringLiteral("« %1 » is not written").arg(target));
                return;
            }
            RunPlan reference = plan;
            // The group is replaced where it stands, which keeps the order of the other arguments.
            // A name like "sortie.html" no longer chooses the format once "-" takes its place, but
            // the reference is run for text alone, so that does not matter.
            reference.groups[*plan.outputGroup] = {QStringLiteral("-o"), QStringLiteral("-")};
            checkWhole(root, target, chooseFileFormat(plan, plan.outputTarget), reference);
            return;
        }
        // An output folder: each source's file is whole; all of them are there on success.
        std::set<QString> checked;
        for (const QString& source : plan.sourcePaths) {
            const QString target = resolvePath(before, nameFolderTarget(plan, source));
            // Sources that share a target are checked once, and a text is then compared with the
            // art of the first of them.
            if (checked.count(target) != 0) {
                continue;
            }
            checked.insert(target);
            const auto old = before.find(target);
            const auto now = after.find(target);
            // Written means new or with other content than before. A failed run may have written
            // some of its files before it stopped: those are still checked, while the absent ones
            // are reported on success alone.
            const bool written = now != after.end() &&
                                 (old == before.end() || !old->second.sameContent(now->second));
            if (!written) {
                if (succeeded) {
                    fail("output missing", QStringLiteral("« %1 » is not written").arg(target));
                }
                continue;
            }
            if (now->second.kind != EntryState::Kind::File) {
                fail("output not whole", QStringLiteral("« %1 » is not a file").arg(target));
                continue;
            }
            RunPlan reference = plan;
            // The run covered all the sources at once, so the reference names just this one and
            // sheds those that followed "--". The input is kept in the copy, so a source "-" reads
            // the same bytes again.
            reference.groups[plan.sourceGroup] = {plan.sourceKind == SourceKind::Masks
                                                      ? QStringLiteral("--mask")
                                                      : QStringLiteral("--text-file"),
                                                  source};
            reference.afterDashes.clear();
            reference.groups[*plan.outputGroup] = {QStringLiteral("-o"), QStringLiteral("-")};
            checkWhole(root, target, chooseFileFormat(plan, QString()), reference);
        }
    }

    // With -v, each art's note: "source de W x H pixels, grille de C x R caractères". A side
    // left to the source's aspect follows the other side; from a side of one cell or more and
    // a source with pixels, it is one cell or more.
    void checkAutomaticSides(const RunPlan& plan) {
        if (!plan.verbose || mRun.exitCode != 0) {
            return;
        }
        // With both sides automatic, or an automatic width and no height, the height is the side
        // expected to follow. "--width auto --height 25" makes the width follow, and an automatic
        // height follows whatever the width is.
        const bool bothAuto = plan.widthAuto && (plan.heightAuto || !plan.heightGiven);
        const bool widthFollows = plan.widthAuto && !bothAuto;
        const bool heightFollows = plan.heightAuto || bothAuto;
        for (const QByteArray& line : mRun.err.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            // Split at spaces, "scrivolt-cli : source de 48 x 20 pixels, grille de 80 x 25" has 13
            // words: the source's sides are words 4 and 6, the grid's are 10 and 12. Any change in
            // the wording of the note moves them, and lines that no longer match are passed over
            // in silence.
            if (!line.startsWith("scrivolt-cli : source de ") || words.size() < 13) {
                continue;
            }
            const qint64 sourceWidth = words[4].toLongLong();
            const qint64 sourceHeight = words[6].toLongLong();
            const qint64 columns = words[10].toLongLong();
            const qint64 rows = words[12].toLongLong();
            // A word that is no number reads as 0, so a line whose source size cannot be read is
            // passed over here as well.
            if (sourceWidth <= 0 || sourceHeight <= 0) {
                continue;
            }
            // Blames a zero only on the side that follows, and only when the other has cells: with
            // an automatic height, 80 x 0 is reported and 0 x 0 is not.
            if ((widthFollows && rows > 0 && columns == 0) ||
                (heightFollows && columns > 0 && rows == 0)) {
                fail("automatic side 0",
                     QStringLiteral("an automatic side is 0: ") + QString::fromUtf8(line));
            }
        }
    }

    const std::vector<SampleFile>& mSamples;
    QString mRuntimeFolder;
    ProgramRun mRun;
    std::vector<Violation> mViolations;
};

std::uint64_t readEnvironmentNumber(const char* name, std::uint64_t fallback) {
    bool ok = false;
    const qulonglong value = qEnvironmentVariable(name).toULongLong(&ok);
    // An unset variable, an empty one and one that is not a number all give the fallback, without
    // a message.
    return ok ? value : fallback;
}

class CliPropertyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps references to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "cli_property_test";
        static char* argv[] = {name, nullptr};
        sApplication = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Destroyed here and not with the static variables at exit, when other statics it might use
    // could already be gone.
    static void TearDownTestSuite() { sApplication.reset(); }

    static std::unique_ptr<QCoreApplication> sApplication;
};

std::unique_ptr<QCoreApplication> CliPropertyTest::sApplication;

TEST_F(CliPropertyTest, EveryRunKeepsTheSourcesAndWritesWholeFiles) {
    const std::uint64_t seed = readEnvironmentNumber("SCRIVOLT_PROPERTY_SEED", kDefaultSeed);
    const std::uint64_t first = readEnvironmentNumber("SCRIVOLT_PROPERTY_FIRST", 0);
    const std::uint64_t runs = readEnvironmentNumber("SCRIVOLT_PROPERTY_RUNS", kDefaultRuns);
    // Made once and lent by reference to the drawers and to the PropertyRun below, so it has to
    // stay alive and unchanged through the loop.
    const std::vector<SampleFile> samples = makeSampleFiles();
    ASSERT_FALSE(samples.empty()) << "a sample file could not be made or read";
    // Shared by all the runs and outside their scratch folders, so what Qt puts there is never
    // taken for a stray file.
    QTemporaryDir runtimeFolder;
    ASSERT_TRUE(runtimeFolder.isValid());
    PropertyRun property(samples, runtimeFolder.path());
    const bool printEveryRun = qEnvironmentVariableIntValue("SCRIVOLT_PROPERTY_VERBOSE") != 0;

    std::map<std::string, int> failingRuns;  // by kind of failure
    std::string report;
    int failures = 0;
    // The index, not the number of rounds done, feeds the generator: a first run of 40 with a
    // count of 1 repeats exactly run 40 of a longer session with the same seed.
    for (std::uint64_t index = first; index < first + runs; ++index) {
        const RunPlan plan = PlanDrawer(seed, index, samples).draw();
        const std::vector<Violation> violations = property.check(plan);
        if (printEveryRun) {
            std::printf("run %llu: %s\n  %s, %zu broken\n", static_cast<unsigned long long>(index),
                        qPrintable(quoteForShell(plan.listArguments())),
                        qPrintable(describe(property.lastRun())), violations.size());
        }
        if (violations.empty()) {
            continue;
        }
        ++failures;
        // A set, so that a run breaking one rule for several files counts once under that kind.
        std::set<std::string> kinds;
        for (const Violation& violation : violations) {
            kinds.insert(violation.kind);
        }
        bool shown = false;
        for (const std::string& kind : kinds) {
            // The count has to stand to the left of ||: with shown first, the kinds after the
            // first shown one would not be counted. A run is shown in full when at least one of
            // its kinds has come up three times or fewer, itself included.
            shown = ++failingRuns[kind] <= kShownRunsPerKind || shown;
        }
        if (!shown) {
            continue;
        }
        QString text = QStringLiteral(
                           "seed %1, run %2 (SCRIVOLT_PROPERTY_SEED=%1 "
                           "SCRIVOLT_PROPERTY_FIRST=%2 SCRIVOLT_PROPERTY_RUNS=1)\n")
                           .arg(seed)
                           .arg(index);
        text += QStringLiteral("  scrivolt-cli ") + quoteForShell(plan.listArguments());
        if (!plan.inputName.isEmpty()) {
            text += QStringLiteral(" < ") + quoteForShell({plan.inputName});
        }
        text += QStringLiteral("\n  ") + describe(property.lastRun()) + u'\n';
        report += text.toStdString();
        for (const Violation& violation : violations) {
            report += "  [" + violation.kind + "] " + violation.detail + "\n";
        }
    }
    if (failures != 0) {
        std::string summary;
        for (const auto& [kind, count] : failingRuns) {
            summary += "  " + kind + ": " + std::to_string(count) + " runs\n";
        }
        // Reported once after the loop, so a failing run does not hide the later ones, and the
        // counts by kind come before the details.
        ADD_FAILURE() << failures << " of " << runs << " runs break an invariant (seed " << seed
                      << ")\n"
                      << summary << report;
    }
}

}  // namespace
}  // namespace scrivolt
