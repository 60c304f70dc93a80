// SPDX-License-Identifier: MIT
#include "ui/file_drop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

QString droppedLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    const QList<QUrl> urls = data->urls();
    // Two dropped files are refused outright, not cut to the first; a lone web link is refused
    // too.
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return {};
    }
    const QString path = urls.front().toLocalFile();
    // Only folders are refused here: isDir() is false for a missing path, which is returned.
    return QFileInfo(path).isDir() ? QString() : path;
}
