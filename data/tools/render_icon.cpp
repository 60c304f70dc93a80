// SPDX-License-Identifier: MIT
// Renders the program's SVG icon to PNG files of the sizes the icon theme wants, at build time.
// Usage: scrivolt-render-icon INPUT.svg OUTPUT_DIR NAME SIZE...
// Writes OUTPUT_DIR/SIZExSIZE/apps/NAME.png for each SIZE; exits 1 with a message on any failure.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

namespace {

// Loads one SVG and draws it once for each requested size, stopping at the first failure. main
// checks each size, makes its directory and passes the one shared renderer to renderIcon, which
// draws on a transparent square, refuses a blank result and commits the file. Failures are told on
// standard error, and icons finished before one stay on disk.
void reportFailure(const QString& message) {
    std::fprintf(stderr, "scrivolt-render-icon: %s\n", message.toLocal8Bit().constData());
}

// Stops at the first pixel that is not fully transparent, so only a blank image is scanned whole.
bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return true;
            }
        }
    }
    return false;
}

bool renderIcon(QSvgRenderer& renderer, int size, const QString& path) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // The painter must let go of the image before its pixels are read and saved.
    painter.end();
    if (!hasInk(image)) {
        reportFailure(QStringLiteral("%1 : image vide").arg(path));
        return false;
    }
    // QSaveFile leaves no half-written PNG behind when writing fails.
    QSaveFile file(path);
    // The order matters: commit() puts the file at its final path, so it runs only once the whole
    // PNG has been encoded.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        reportFailure(QStringLiteral("%1 : écriture impossible").arg(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        reportFailure(
            QStringLiteral("usage : scrivolt-render-icon ENTREE.svg DOSSIER NOM TAILLE..."));
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QDir outputDir(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    QSvgRenderer renderer(input);
    if (!renderer.isValid()) {
        reportFailure(QStringLiteral("%1 : SVG illisible").arg(input));
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        bool isNumber = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&isNumber);
        // Sizes are checked as the loop reaches them: with "16 2000", the 16 pixel icon is already
        // written when 2000 is refused.
        if (!isNumber || size < 1 || size > 1024) {
            reportFailure(
                QStringLiteral("taille invalide : %1").arg(QString::fromLocal8Bit(argv[i])));
            return 2;
        }
        // Both markers take the same number: 48 gives "48x48/apps".
        const QString subdir = QStringLiteral("%1x%1/apps").arg(size);
        if (!outputDir.mkpath(subdir)) {
            reportFailure(
                QStringLiteral("%1 : création impossible").arg(outputDir.filePath(subdir)));
            return 1;
        }
        if (!renderIcon(
                renderer, size,
                outputDir.filePath(subdir + QLatin1Char('/') + name + QStringLiteral(".png")))) {
            return 1;
        }
    }
    return 0;
}
