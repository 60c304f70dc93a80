// Loading and saving text files: bytes in, bytes out, and failures that lose nothing.
#include "engine/text_files.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/commands/unwritable.h"

namespace scrivolt {
namespace {

// Gives back a marker text when the file can't be opened, so that a comparison fails visibly
// instead of mistaking a lost file for an empty one.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArrayLiteral("<unreadable>");
    }
    return file.readAll();
}

// Returns void because the ASSERT macros need it. A failure here ends only this helper: the test
// is marked failed, but its body runs on. The bytes reach the disk when the local QFile is
// destroyed on return.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Hidden and system entries count too, so a leftover temporary file shows up even under a name
// starting with a dot.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

class TextFilesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    QString pathOf(const QString& name) const { return folder_.filePath(name); }

    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, removed
    // with the fixture.
    QTemporaryDir folder_;
};

struct LoadCase {
    // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    QByteArray stored;
    QByteArray loaded;
};

class LoadTextFileTest : public TextFilesTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTextFileTest, LoadsBytesWithLineBreaksNormalised) {
    const QString path = pathOf(QStringLiteral("texte.txt"));
    writeBytes(path, GetParam().stored);
    const std::optional<QByteArray> loaded = loadTextFile(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, GetParam().loaded);
}

// Each lone CR or LF becomes CR LF, and an existing pair stays one break. In "lf_cr" the LF comes
// first, so the two bytes are two breaks; in "cr_cr_lf" the first CR stands alone and the rest is
// a pair. Text ends at the first NUL: the explicit length 11 (5 + 1 + 5) is needed to get that NUL
// into the array. Other bytes pass unchanged, and an empty file loads as an empty value, not as a
// failure.
INSTANTIATE_TEST_SUITE_P(
    Breaks, LoadTextFileTest,
    ::testing::Values(
        LoadCase{"lf", QByteArray("un\ndeux\n"), QByteArray("un\r\ndeux\r\n")},
        LoadCase{"cr", QByteArray("un\rdeux"), QByteArray("un\r\ndeux")},
        LoadCase{"crlf", QByteArray("un\r\ndeux"), QByteArray("un\r\ndeux")},
        LoadCase{"lf_cr", QByteArray("un\n\rdeux"), QByteArray("un\r\n\r\ndeux")},
        LoadCase{"cr_cr_lf", QByteArray("un\r\r\ndeux"), QByteArray("un\r\n\r\ndeux")},
        LoadCase{"nul", QByteArray("avant\0apres", 11), QByteArray("avant")},
        LoadCase{"utf8_bom", QByteArray("\xEF\xBB\xBFJ\xC3\xA9"),
                 QByteArray("\xEF\xBB\xBFJ\xC3\xA9")},
        LoadCase{"high_bytes", QByteArray("\x80\x81\xE9\xFF"), QByteArray("\x80\x81\xE9\xFF")},
        LoadCase{"empty", QByteArray(), QByteArray()}),
    [](const ::testing::TestParamInfo<LoadCase>& row) { return std::string(row.param.name); });

TEST_F(TextFilesTest, LoadFailsForMissingFileAndFolder) {
    EXPECT_FALSE(loadTextFile(pathOf(QStringLiteral("absent.txt"))).has_value());
    EXPECT_FALSE(loadTextFile(folder_.path()).has_value());
    EXPECT_FALSE(loadTextFile(QString()).has_value());
}

TEST_F(TextFilesTest, LoadTakesAFileOfExactlyTheLimit) {
    const QString path = pathOf(QStringLiteral("limite.txt"));
    writeBytes(path, QByteArrayLiteral("abc"));
    ASSERT_TRUE(QFile::resize(path, kMaxTextFileSize));  // sparse: the rest reads as NUL
    const std::optional<QByteArray> loaded = loadTextFile(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, QByteArrayLiteral("abc"));
}

TEST_F(TextFilesTest, LoadRefusesAFileOverTheLimit) {
    const QString path = pathOf(QStringLiteral("trop.txt"));
    writeBytes(path, QByteArrayLiteral("abc"));
    // The limit applies to the file's size, not to the text kept: only three bytes stand before
    // the first NUL, yet the load is refused.
    ASSERT_TRUE(QFile::resize(path, kMaxTextFileSize + 1));
    EXPECT_FALSE(loadTextFile(path).has_value());
}

TEST_F(TextFilesTest, LoadRefusesAnEndlessDeviceWithoutReadingItWhole) {
    if (!QFile::exists(QStringLiteral("/dev/zero"))) {
        GTEST_SKIP() << "no /dev/zero on this system";
    }
    // The device never reaches an end, so a load that read until end of file would not return.
    EXPECT_FALSE(loadTextFile(QStringLiteral("/dev/zero")).has_value());
}

TEST_F(TextFilesTest, SaveWritesExactlyTheBytes) {
    const QString path = pathOf(QStringLiteral("sortie.txt"));
    // The length 15 takes in the literal's 14 characters and its closing NUL, so the saved bytes
    // must include a zero byte.
    const QByteArray bytes("ligne\r\n\x80\xE9\r\nfin", 15);
    ASSERT_TRUE(saveTextFile(path, bytes));
    EXPECT_EQ(readBytes(path), bytes);
}

TEST_F(TextFilesTest, SaveOfNothingGivesAnEmptyFile) {
    const QString path = pathOf(QStringLiteral("vide.txt"));
    ASSERT_TRUE(saveTextFile(path, QByteArrayView()));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST_F(TextFilesTest, SaveReplacesALongerExistingFileWhole) {
    const QString path = pathOf(QStringLiteral("ancien.txt"));
    writeBytes(path, QByteArray(5000, 'x'));
    ASSERT_TRUE(saveTextFile(path, QByteArrayLiteral("court")));
    EXPECT_EQ(readBytes(path), QByteArrayLiteral("court"));
    // No temporary or backup file may stay beside the result.
    EXPECT_EQ(entriesOf(folder_.path()), QStringList{QStringLiteral("ancien.txt")});
}

TEST_F(TextFilesTest, SaveThroughASymbolicLinkWritesTheLinkedFile) {
    const QString target = pathOf(QStringLiteral("cible.txt"));
    const QString link = pathOf(QStringLiteral("lien.txt"));
    writeBytes(target, QByteArrayLiteral("avant"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(saveTextFile(link, QByteArrayLiteral("apres")));
    EXPECT_EQ(readBytes(target), QByteArrayLiteral("apres"));
    // Renaming a new file onto the link's own name would turn the link into a regular file and
    // leave the target with its old text.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(TextFilesTest, SaveFailsIntoAMissingFolderOrOverAFolder) {
    EXPECT_FALSE(saveTextFile(pathOf(QStringLiteral("absent/sortie.txt")), "abc"));
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("dossier")));
    EXPECT_FALSE(saveTextFile(pathOf(QStringLiteral("dossier")), "abc"));
    EXPECT_FALSE(saveTextFile(QString(), "abc"));
}

TEST_F(TextFilesTest, FailedSaveOverAReadOnlyFileKeepsItWhole) {
    const QString path = pathOf(QStringLiteral("protege.txt"));
    writeBytes(path, QByteArrayLiteral("le texte d'avant"));
    // Taken after the write above, which needs the file still writable.
    testing::UnwritableGuard guard(path);
    if (!guard.active()) {
        GTEST_SKIP() << "this file system cannot make a file immutable (chattr +i)";
    }
    EXPECT_FALSE(saveTextFile(path, QByteArrayLiteral("nouveau")));
    EXPECT_EQ(readBytes(path), QByteArrayLiteral("le texte d'avant"));
    EXPECT_EQ(entriesOf(folder_.path()), QStringList{QStringLiteral("protege.txt")});
}

TEST_F(TextFilesTest, FailedSaveIntoAReadOnlyFolderLeavesNoFile) {
    const QString folder = pathOf(QStringLiteral("fige"));
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("fige")));
    testing::UnwritableGuard guard(folder);
    if (!guard.active()) {
        GTEST_SKIP() << "this file system cannot make a folder immutable (chattr +i)";
    }
    EXPECT_FALSE(saveTextFile(folder + QStringLiteral("/sortie.txt"), "abc"));
    // Even a temporary file started before the failure would show here.
    EXPECT_TRUE(entriesOf(folder).isEmpty());
}

TEST_F(TextFilesTest, SaveToAFullDeviceFails) {
    if (!QFile::exists(QStringLiteral("/dev/full"))) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    // This device opens normally but fails each write for lack of space, so the error has to be
    // noticed while writing or flushing, not on opening.
    EXPECT_FALSE(saveTextFile(QStringLiteral("/dev/full"), QByteArray(100, 'x')));
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());  // still the device
}

// A tiny file system of its own, unmounted when the test ends.
class TinyFileSystem {
public:
    // The folder must already exist. A refused mount doesn't throw; callers have to ask mounted().
    explicit TinyFileSystem(const QString& path) : path_(path) {
        mounted_ =
            ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=16k") == 0;
    }
    ~TinyFileSystem() {
        // Unmounts only what this object mounted itself.
        if (mounted_) {
            ::umount(QFile::encodeName(path_).constData());
        }
    }
    // A copy would unmount the same path a second time.
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;
    bool mounted() const { return mounted_; }

private:
    QString path_;
    bool mounted_ = false;
};

TEST_F(TextFilesTest, SaveOnAFullDiskFailsAndKeepsTheOldFile) {
    const QString disk = pathOf(QStringLiteral("disque"));
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("disque")));
    // Being local, it is destroyed before the fixture's folder_, so the disk is unmounted before
    // the temporary folder is removed.
    TinyFileSystem fileSystem(disk);
    if (!fileSystem.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs the right to mount)";
    }
    const QString path = disk + QStringLiteral("/resultat.txt");
    writeBytes(path, QByteArrayLiteral("l'ancien resultat"));
    // 64 KiB can't fit on a 16 KiB disk, while the old 17-byte text does, so the save must run out
    // of space without having given up the old file.
    EXPECT_FALSE(saveTextFile(path, QByteArray(64 * 1024, 'x')));
    EXPECT_EQ(readBytes(path), QByteArrayLiteral("l'ancien resultat"));
    EXPECT_EQ(entriesOf(disk), QStringList{QStringLiteral("resultat.txt")});
}

}  // namespace
}  // namespace scrivolt
