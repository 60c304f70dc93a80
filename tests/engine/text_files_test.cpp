// SPDX-License-Identifier: MIT
// Loading and saving text files: bytes in, bytes out, and failures that lose nothing.
#include "engine/text_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>

#include "engine/codepage.h"
#include "tests/support/full_disk.h"
#include "tests/support/unwritable.h"

namespace scrivolt {
namespace {

// Checks what loading a text file makes of its bytes, and what saving leaves on disk, both when it
// works and when it fails. Tests prepare files with the plain helpers here, call the load or save
// function, then read the bytes back without passing through the code under test. Many also list
// the folder afterwards, since a save must leave no stray file beside its target. Tests that need
// a device, a mount or an immutable file skip themselves where the system has none.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A marker instead of empty bytes, so a file that is missing cannot pass for an empty one.
        return QByteArrayLiteral("<unreadable>");
    }
    return file.readAll();
}

// Replaces what the file held. The file is closed on return, which flushes it, so the code under
// test sees all the bytes. A failed ASSERT leaves only this helper, not the test that called it.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Hidden and System are needed: without them a temporary file with a leading dot, or a link whose
// target is gone, would be missing from the list.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

class TextFilesTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    QString pathOf(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
};

struct LoadCase {
    // Ends the test's name, so only letters, digits and underscores will do.
    const char* name;
    QByteArray stored;
    QByteArray loaded;
};

// TextFilesTest already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in Test a second time.
class LoadTextFileTest : public TextFilesTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTextFileTest, LoadsBytesWithLineBreaksNormalised) {
    const QString path = pathOf(QStringLiteral("texte.txt"));
    writeBytes(path, GetParam().stored);
    EXPECT_EQ(loadTextFile(path), GetParam().loaded);
}

// Each CR, LF or CRLF counts as one break and becomes CRLF. So LF CR is two breaks, and CR CR LF
// is also two: a lone CR, then a CRLF. The text ends at the first NUL, while a byte order mark and
// bytes above 127 come through unchanged.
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

// The cause of a failed load.
std::optional<TextFileFailure> loadFailure(const QString& path,
                                           TextFileKinds kinds = TextFileKinds::FilesAndDevices) {
    // Gives nullopt when the load succeeds, so a comparison with a cause then fails. Exceptions of
    // other types pass through and fail the test.
    try {
        loadTextFile(path, kinds);
        return std::nullopt;
    } catch (const ETextFileError& error) {
        return error.failure();
    }
}

TEST_F(TextFilesTest, LoadFailsForMissingFileAndFolder) {
    EXPECT_EQ(loadFailure(pathOf(QStringLiteral("absent.txt"))), TextFileFailure::Missing);
    EXPECT_EQ(loadFailure(folder_.path()), TextFileFailure::Folder);
    // An empty path is reported like a file that does not exist.
    EXPECT_EQ(loadFailure(QString()), TextFileFailure::Missing);
}

TEST_F(TextFilesTest, PipesAreReadOnlyWhenAllowed) {
    const QString pipe = pathOf(QStringLiteral("tube"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(loadFailure(pipe), TextFileFailure::NotAFile);  // no wait for a writer
    QProcess writer;
    // With sh -c the argument after the script is $0, so the path reaches the shell without being
    // quoted into the script. The shell waits in its redirection until the load opens the pipe to
    // read; the load ends once the shell closes its side.
    writer.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("printf 'un\\ndeux' > \"$0\""), pipe});
    ASSERT_TRUE(writer.waitForStarted());
    EXPECT_EQ(loadTextFile(pipe, TextFileKinds::AlsoPipes), QByteArrayLiteral("un\r\ndeux"));
    EXPECT_TRUE(writer.waitForFinished());
}

TEST_F(TextFilesTest, LoadTakesAFileOfExactlyTheLimit) {
    const QString path = pathOf(QStringLiteral("limite.txt"));
    writeBytes(path, QByteArrayLiteral("abc"));
    // The limit itself is allowed. The load stops at the first NUL, so only the three written
    // bytes come back.
    ASSERT_TRUE(QFile::resize(path, kMaxTextFileSize));  // sparse: the rest reads as NUL
    EXPECT_EQ(loadTextFile(path), QByteArrayLiteral("abc"));
}

TEST_F(TextFilesTest, LoadRefusesAFileOverTheLimit) {
    const QString path = pathOf(QStringLiteral("trop.txt"));
    writeBytes(path, QByteArrayLiteral("abc"));
    ASSERT_TRUE(QFile::resize(path, kMaxTextFileSize + 1));
    // The size of the file counts, not that of its text: one byte over is refused although the
    // text before the first NUL is three bytes long.
    EXPECT_EQ(loadFailure(path), TextFileFailure::TooLarge);
}

TEST_F(TextFilesTest, LoadRefusesAnEndlessDeviceWithoutReadingItWhole) {
    if (!QFile::exists(QStringLiteral("/dev/zero"))) {
        GTEST_SKIP() << "no /dev/zero on this system";
    }
    // The device reports no size and never ends, so the limit has to be applied while reading, not
    // from the size alone.
    EXPECT_EQ(loadFailure(QStringLiteral("/dev/zero")), TextFileFailure::TooLarge);
}

TEST_F(TextFilesTest, SaveWritesExactlyTheBytes) {
    const QString path = pathOf(QStringLiteral("sortie.txt"));
    // The length of 15 takes in the literal's closing NUL: a save writes a NUL like any other
    // byte, though a load would stop there.
    const QByteArray bytes("ligne\r\n\x80\xE9\r\nfin", 15);
    ASSERT_TRUE(saveTextFile(path, bytes));
    EXPECT_EQ(readBytes(path), bytes);
}

// The text is encoded in pieces of a mebi-unit: breaks and a surrogate pair across a piece's
// end give the bytes of the text encoded at once.
TEST_F(TextFilesTest, SaveOfATextGivesItsCodePageBytes) {
    const QString path = pathOf(QStringLiteral("texte.txt"));
    // The repeated part has 6 units, and 1048575 / 6 gives 174762 repeats, or 1048572 units. The
    // resize adds three x to reach 1048575, one unit short of a piece. The emoji's first surrogate
    // then ends the first piece and its second one starts the next.
    QString text = QStringLiteral("ligné\u2029").repeated(((qsizetype{1} << 20) - 1) / 6);
    text.resize((qsizetype{1} << 20) - 1, u'x');
    text += QStringLiteral("\U0001F600\n\u20AC fin");
    ASSERT_TRUE(saveCodePageText(path, text));
    EXPECT_EQ(readBytes(path), encodeCodePageLines(text));
    // A single ? after the x shows that the split pair was encoded as one character.
    EXPECT_TRUE(readBytes(path).endsWith("x?\r\n\x80 fin"));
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
    // 5 bytes over 5000: a file written over without being cut would still show the old x bytes at
    // its end.
    EXPECT_EQ(readBytes(path), QByteArrayLiteral("court"));
    EXPECT_EQ(entriesOf(folder_.path()), QStringList{QStringLiteral("ancien.txt")});
}

TEST_F(TextFilesTest, SaveKeepsTheReplacedFilesOwnerAndPermissions) {
    const QString path = pathOf(QStringLiteral("partage.txt"));
    writeBytes(path, QByteArrayLiteral("ancien"));
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    // Only root may give a file to another user.
    const bool otherOwner = ::geteuid() == 0 && ::chown(name.constData(), 1234, 1234) == 0;
    ASSERT_TRUE(saveTextFile(path, QByteArrayLiteral("nouveau")));
    struct stat status {};
    ASSERT_EQ(::stat(name.constData(), &status), 0);
    // The mask drops the file type bits that st_mode also holds and keeps the permission bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (otherOwner) {
        EXPECT_EQ(status.st_uid, 1234u);
        EXPECT_EQ(status.st_gid, 1234u);
    }
    EXPECT_EQ(readBytes(path), QByteArrayLiteral("nouveau"));
}

TEST_F(TextFilesTest, SaveThroughASymbolicLinkWritesTheLinkedFile) {
    const QString target = pathOf(QStringLiteral("cible.txt"));
    const QString link = pathOf(QStringLiteral("lien.txt"));
    writeBytes(target, QByteArrayLiteral("avant"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(saveTextFile(link, QByteArrayLiteral("apres")));
    EXPECT_EQ(readBytes(target), QByteArrayLiteral("apres"));
    // A save that replaced the path it was given would leave a plain file here in place of the
    // link.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Links are followed as the system follows them: a dangling link makes its target (relative
// to the link's folder), a loop or a target in a missing folder fails; the links stay links.
TEST_F(TextFilesTest, SaveFollowsSymbolicLinksAsTheSystemDoes) {
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("sous")));
    // Stores the target text as given. A relative one is resolved from the folder of the link, not
    // from the current folder.
    const auto link = [this](const char* target, const char* name) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(pathOf(QString::fromUtf8(name))).constData()),
                  0);
    };
    link("cible.txt", "pendant");
    link("cible.txt", "sous/pendant");          // sous/cible.txt
    link("../sous/./cible2.txt", "sous/haut");  // through "..", from the link's folder
    link("pendant", "chaine");
    link("boucle2", "boucle1");
    link("boucle1", "boucle2");
    link("absent/cible.txt", "lointain");
    link("fin.txt", "l0");
    // l0 points at fin.txt and each later link at the one before, so l39 is reached through 40
    // links and l40 through 41, one more than the system follows.
    for (int i = 1; i <= 40; ++i) {
        link(qPrintable(QStringLiteral("l%1").arg(i - 1)),
             qPrintable(QStringLiteral("l%1").arg(i)));
    }
    const struct {
        const char* name;
        int systemError;     // 0: saved
        const char* target;  // where the bytes land
    } cases[] = {
        {"pendant", 0, "cible.txt"},
        {"sous/pendant", 0, "sous/cible.txt"},
        {"sous/haut", 0, "sous/cible2.txt"},
        {"chaine", 0, "cible.txt"},
        {"l39", 0, "fin.txt"},  // 40 links, as many as the system follows
        {"boucle1", ELOOP, nullptr},
        {"l40", ELOOP, nullptr},
        {"lointain", ENOENT, nullptr},
    };
    for (const auto& row : cases) {
        const QString name = pathOf(QString::fromUtf8(row.name));
        const SaveResult result = saveTextFile(name, QByteArrayLiteral("art"));
        EXPECT_EQ(result.systemError, row.systemError) << row.name;
        // Checked for failed rows too: neither outcome may turn the link into a file.
        EXPECT_TRUE(QFileInfo(name).isSymLink()) << row.name;
        if (row.target != nullptr) {
            EXPECT_TRUE(result) << row.name;
            EXPECT_EQ(readBytes(pathOf(QString::fromUtf8(row.target))), "art") << row.name;
            // Several rows land in cible.txt; removing it makes the links dangle again for the
            // next row and keeps the count at the end exact.
            ASSERT_TRUE(QFile::remove(pathOf(QString::fromUtf8(row.target))));
        } else {
            EXPECT_EQ(result.failure, TextSaveFailure::CannotCreate) << row.name;
        }
    }
    // The links alone are left, and the folder.
    EXPECT_EQ(entriesOf(folder_.path()).size(), 47);
    EXPECT_EQ(entriesOf(pathOf(QStringLiteral("sous"))).size(), 2);
}

// The name of one of the process's descriptors writes to it as it stands: a pipe gets the
// bytes, a file opened to append is appended to (not replaced), a read-only one is refused.
TEST_F(TextFilesTest, SaveToADescriptorsNameWritesThroughIt) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const QString log = pathOf(QStringLiteral("journal.txt"));
    writeBytes(log, "avant\n");
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &before), 0);
    const int appended = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_APPEND);
    const int readOnly = ::open(QFile::encodeName(log).constData(), O_RDONLY);
    ASSERT_GE(appended, 0);
    ASSERT_GE(readOnly, 0);
    const QString link = pathOf(QStringLiteral("vers-tube"));
    // A link to a descriptor's name must lead to the descriptor as well.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/fd/%1").arg(ends[1]), link));

    EXPECT_TRUE(saveTextFile(QStringLiteral("/proc/self/fd/%1").arg(ends[1]), "un "));
    // Works only if the save before it left the descriptor open: three saves share this one.
    EXPECT_TRUE(saveTextFile(QStringLiteral("/dev/fd/%1").arg(ends[1]), "deux "));
    EXPECT_TRUE(saveTextFile(link, "trois"));
    EXPECT_EQ(processDescriptorNamed(link), ends[1]);
    ::close(ends[1]);
    char got[64] = {};
    // 3 + 5 + 5 bytes, which the pipe holds until they are read. The write end is closed first, so
    // the read returns even if nothing was written.
    EXPECT_EQ(::read(ends[0], got, sizeof got), 13);
    EXPECT_EQ(QByteArray(got), "un deux trois");
    ::close(ends[0]);

    EXPECT_TRUE(saveTextFile(QStringLiteral("/dev/fd/%1").arg(appended), "apres\n"));
    const SaveResult refused = saveTextFile(QStringLiteral("/dev/fd/%1").arg(readOnly), "x");
    // Writing through a descriptor opened to read fails with EBADF, and the log checked below must
    // not hold the x.
    EXPECT_EQ(refused.systemError, EBADF);
    ::close(appended);
    ::close(readOnly);
    EXPECT_EQ(readBytes(log), "avant\napres\n");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &after), 0);
    // A save that put a new file in place of the old one would change the inode.
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, written in place
}

// A failed save says why, as the system told it.
TEST_F(TextFilesTest, SaveFailsIntoAMissingFolderOrOverAFolder) {
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("dossier")));
    writeBytes(pathOf(QStringLiteral("fichier")), "x");
    const struct {
        QString path;
        TextSaveFailure failure;
        int systemError;
    } cases[] = {
        {pathOf(QStringLiteral("absent/sortie.txt")), TextSaveFailure::CannotCreate, ENOENT},
        {pathOf(QStringLiteral("dossier")), TextSaveFailure::Folder, EISDIR},
        {pathOf(QStringLiteral("dossier/")), TextSaveFailure::Folder, EISDIR},
        {pathOf(QStringLiteral("fichier/sortie.txt")), TextSaveFailure::CannotCreate, ENOTDIR},
        {QString(), TextSaveFailure::CannotCreate, ENOENT},
    };
    for (const auto& row : cases) {
        const SaveResult result = saveTextFile(row.path, "abc");
        EXPECT_FALSE(result) << row.path.toStdString();
        EXPECT_EQ(result.failure, row.failure) << row.path.toStdString();
        EXPECT_EQ(result.systemError, row.systemError) << row.path.toStdString();
    }
    // The same call into the folder that exists succeeds, so the failures above come from the
    // paths.
    EXPECT_EQ(saveTextFile(pathOf(QStringLiteral("sortie.txt")), "abc").failure,
              TextSaveFailure::None);
    EXPECT_EQ(describeSystemError(ENOSPC), QStringLiteral("plus de place sur le disque"));
    EXPECT_EQ(describeSystemError(EISDIR), QStringLiteral("c'est un dossier"));
    // An error without a text of its own falls back to a general wording.
    EXPECT_TRUE(describeSystemError(EHWPOISON).startsWith(QStringLiteral("erreur système ")));
}

TEST_F(TextFilesTest, FailedSaveOverAReadOnlyFileKeepsItWhole) {
    const QString path = pathOf(QStringLiteral("protege.txt"));
    // Written before the guard, since an immutable file takes no more writes.
    writeBytes(path, QByteArrayLiteral("le texte d'avant"));
    testing::UnwritableGuard guard(path);
    if (!guard.active()) {
        GTEST_SKIP() << "this file system cannot make a file immutable (chattr +i)";
    }
    const SaveResult result = saveTextFile(path, QByteArrayLiteral("nouveau"));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failure, TextSaveFailure::CannotCreate);
    // The immutable flag holds for root too, where permission bits would not, and it reports
    // EPERM.
    EXPECT_EQ(result.systemError, EPERM);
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
    const SaveResult result = saveTextFile(folder + QStringLiteral("/sortie.txt"), "abc");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failure, TextSaveFailure::CannotCreate);
    // Neither the file nor a temporary one may remain.
    EXPECT_TRUE(entriesOf(folder).isEmpty());
}

TEST_F(TextFilesTest, SaveToAFullDeviceFails) {
    if (!QFile::exists(QStringLiteral("/dev/full"))) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    const SaveResult result = saveTextFile(QStringLiteral("/dev/full"), QByteArray(100, 'x'));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failure, TextSaveFailure::NoRoom);
    EXPECT_EQ(result.systemError, ENOSPC);
    // The save has to write into the device and not put a plain file in its place, which root
    // could do.
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());  // still the device
}

// A disk that takes the bytes but fails the sync (a device lost on the way, EIO): the save
// fails and the file keeps its bytes. The sync fails in a run of this test alone, with a
// library preloaded that fails every sync; that run saves over the file its variable names.
TEST_F(TextFilesTest, SaveFailsWhenTheSyncFails) {
    const QString target = qEnvironmentVariable("SCRIVOLT_SAVE_WITH_FAILING_SYNC");
    // The test plays two parts. Started by itself with the variable set, it makes the failing
    // saves over the named file and returns, so it starts no further process. Otherwise it
    // prepares that file and starts the second run.
    if (!target.isEmpty()) {
        const SaveResult result = saveTextFile(target, QByteArrayLiteral("nouveau"));
        EXPECT_FALSE(result);
        EXPECT_EQ(result.failure, TextSaveFailure::WriteFailed);
        EXPECT_EQ(result.systemError, EIO);
        // The save of encoded text must report the failed sync as well.
        EXPECT_FALSE(saveCodePageText(target, u"nouveau"));
        return;
    }
    const QString path = pathOf(QStringLiteral("ancien.txt"));
    writeBytes(path, QByteArrayLiteral("le texte d'avant"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SCRIVOLT_FAILING_SYNC));
    // AddressSanitizer wants its runtime first among the libraries; the preloaded one is.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    environment.insert(QStringLiteral("SCRIVOLT_SAVE_WITH_FAILING_SYNC"), path);
    QProcess run;
    run.setProcessEnvironment(environment);
    // Sends the output of the second run to this one's, so its failed checks can be read.
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
              {QStringLiteral("--gtest_filter=TextFilesTest.SaveFailsWhenTheSyncFails")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    // A test program exits with 0 only when no test failed, which carries the checks of the second
    // run over to this one.
    EXPECT_EQ(run.exitCode(), 0);
    // Looked at from here, after the other process has ended: the old bytes are whole and no
    // temporary file is left.
    EXPECT_EQ(readBytes(path), QByteArrayLiteral("le texte d'avant"));
    EXPECT_EQ(entriesOf(folder_.path()), QStringList{QStringLiteral("ancien.txt")});
}

struct FullDiskCase {
    const char* name;
    qsizetype bytes;  // the size of the save: a small one sits in a buffer until flushed
    bool overExistingFile;
};

class SaveOnAFullDiskTest : public TextFilesTest,
                            public ::testing::WithParamInterface<FullDiskCase> {};

// The disk is filled before the save, so each save must fail for want of room, whether the system
// says so at a write or only at the flush.
TEST_P(SaveOnAFullDiskTest, FailsAndLeavesTheDiskAsItWas) {
    const QString disk = pathOf(QStringLiteral("disque"));
    testing::TinyFileSystem fileSystem(disk);
    if (!fileSystem.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs the right to mount)";
    }
    const QString path = disk + QStringLiteral("/resultat.txt");
    const QByteArray old(10000, 'a');
    // Must come before the fill, while there is still room for 10000 bytes.
    if (GetParam().overExistingFile) {
        writeBytes(path, old);
    }
    ASSERT_TRUE(fileSystem.fill());
    // Listed after the fill, so anything the fill added counts as there before.
    const QStringList before = entriesOf(disk);

    const SaveResult result = saveTextFile(path, QByteArray(GetParam().bytes, 'x'));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failure, TextSaveFailure::NoRoom);
    EXPECT_EQ(result.systemError, ENOSPC);
    EXPECT_EQ(entriesOf(disk), before);
    // The text box's save, encoded piece by piece as it is written.
    EXPECT_FALSE(saveCodePageText(path, QString(GetParam().bytes, u'x')));
    EXPECT_EQ(entriesOf(disk), before);
    if (GetParam().overExistingFile) {
        // The old bytes survive both failed saves, so neither may cut the file before the new text
        // is safely stored.
        EXPECT_EQ(readBytes(path), old);
    }
}

// Sizes from 1 byte to 204800, each over an existing file and as a new one.
INSTANTIATE_TEST_SUITE_P(Sizes, SaveOnAFullDiskTest,
                         ::testing::Values(FullDiskCase{"one_byte_over_a_file", 1, true},
                                           FullDiskCase{"small_over_a_file", 12, true},
                                           FullDiskCase{"large_over_a_file", 200 * 1024, true},
                                           FullDiskCase{"one_byte_new_file", 1, false},
                                           FullDiskCase{"small_new_file", 12, false},
                                           FullDiskCase{"large_new_file", 200 * 1024, false}),
                         [](const ::testing::TestParamInfo<FullDiskCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace scrivolt
