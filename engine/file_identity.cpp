// SPDX-License-Identifier: MIT
#include "engine/file_identity.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace scrivolt {

namespace {

QString inodeIdentity(const struct stat& status) {
    return QStringLiteral("inode:%1:%2")
        .arg(static_cast<qulonglong>(status.st_dev))
        .arg(static_cast<qulonglong>(status.st_ino));
}

}  // namespace

QString fileIdentity(const QString& path) {
    struct stat status {};
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &status) == 0) {
        return inodeIdentity(status);
    }
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QStringLiteral("path:") + QDir::cleanPath(folder.isEmpty()
                                                         ? info.absoluteFilePath()
                                                         : folder + u'/' + info.fileName());
}

QString regularFileIdentity(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    return inodeIdentity(status);
}

bool isReplacedWhenWritten(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return true;
    }
    return S_ISREG(status.st_mode);
}

}  // namespace scrivolt
