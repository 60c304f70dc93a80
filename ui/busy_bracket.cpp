#include "ui/busy_bracket.h"

#include <QApplication>
#include <QCursor>

#include "engine/bitmap_to_text.h"
#include "engine/codepage.h"
#include "ui/memo.h"

TBusyBracket::TBusyBracket(TMemo& output) : mOutput(output) {
    QByteArray codes(256, '\0');
    for (int code = 0; code < 256; ++code) {
        codes[code] = static_cast<char>(code);
    }
    mCharacters = scrivolt::decodeCodePage(codes);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mOutput.replaceText(QString());
    mOutput.setUpdatesEnabled(false);
}

TBusyBracket::~TBusyBracket() {
    if (!mText.isEmpty()) {
        mOutput.replaceText(mText);
    }
    mOutput.setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TBusyBracket::reserve(std::int32_t width, std::int32_t height) {
    const std::int64_t rows = std::max(height, 0);
    const std::int64_t columns = std::max(width, 0);
    if (rows > 0 && rows * std::max<std::int64_t>(columns, 1) <= scrivolt::kMaxGridCells) {
        mText.reserve(static_cast<qsizetype>(rows * (columns + 1)));
    }
}

void TBusyBracket::appendLine(const QByteArray& line) {
    // Decoded through the code page's table, straight into the text.
    const qsizetype start = mText.size();
    mText.resize(start + line.size() + 1);
    QChar* out = mText.data() + start;
    for (const char code : line) {
        *out++ = mCharacters.at(static_cast<unsigned char>(code));
    }
    *out = u'\n';
}
