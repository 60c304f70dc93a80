// SPDX-License-Identifier: MIT
#include "ui/widgets/file_drop.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>
#include <QXmlStreamReader>

#include "engine/mask_picture.h"

QString droppedLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return {};
    }
    const QString path = urls.front().toLocalFile();
    return QFileInfo(path).isDir() ? QString() : path;
}

namespace {

// Enough for the signature and header of every kind Qt's readers tell by content, and for the
// prolog of an SVG document (declarations and comments before its root element).
constexpr qint64 kHeadBytes = 64 * 1024;

// Whether the head of a file that the loader reads as SVG holds one: compressed (the loader
// inflates it), or markup whose root element is svg. The loader also takes other markup and
// UTF-16 text for SVG, and fails on them: those are texts.
bool headIsSvg(const QByteArray& head) {
    if (head.startsWith("\x1f\x8b")) {
        return true;
    }
    QXmlStreamReader markup(head);
    while (!markup.atEnd()) {
        if (markup.readNext() == QXmlStreamReader::StartElement) {
            return markup.name() == u"svg";
        }
    }
    return false;
}

}  // namespace

bool isMaskPictureFile(const QString& path) {
    // The loader takes regular files only, and opening a pipe could block.
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray head = file.read(kHeadBytes);
    if (scrivolt::pictureMayDrawText(path)) {
        return headIsSvg(head);
    }
    // The loader asks Qt's readers to tell the kind by content; they are asked the same of the
    // file's head, so that none reads further.
    QBuffer headDevice(&head);
    headDevice.open(QIODevice::ReadOnly);
    QImageReader reader(&headDevice);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        return false;
    }
    // "BM" and "P1" to "P6" also start texts: those kinds count only when a header follows.
    const QByteArray kind = reader.format();
    const bool shortSignature = kind == "bmp" || kind == "pbm" || kind == "pgm" || kind == "ppm";
    return !shortSignature || reader.size().isValid();
}
