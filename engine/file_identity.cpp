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

// The path the system would open once the folders it lacks are made: the longest part that
// exists, resolved as the system resolves it (links, "..", "."), then the rest, whose folders
// will be plain folders, cleaned by its spelling ("new/.." is where "new" is made).
QString resolvedPath(const QString& path) {
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString existing = QStringLiteral("/");
    qsizetype resolvedParts = 0;
    for (qsizetype i = 1; i <= parts.size(); ++i) {
        const QString prefix = u'/' + parts.first(i).join(u'/');
        struct stat status {};
        if (::stat(QFile::encodeName(prefix).constData(), &status) != 0) {
            break;
        }
        existing = prefix;
        resolvedParts = i;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    const QString rest = parts.sliced(resolvedParts).join(u'/');
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + u'/' + rest);
}

QString fileIdentity(const QString& path) {
    if (path.isEmpty()) {
        return QStringLiteral("path:");
    }
    const QString resolved = resolvedPath(path);
    struct stat status {};
    if (::stat(QFile::encodeName(resolved).constData(), &status) == 0) {
        return inodeIdentity(status);
    }
    return QStringLiteral("path:") + resolved;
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
