// SPDX-License-Identifier: MIT
#include "ui/busy_bracket.h"

#include <QApplication>
#include <QCursor>

#include "engine/bitmap_to_text.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "ui/widgets/memo.h"

TBusyBracket::TBusyBracket(TMemo& output) : mOutput(output) {
    QByteArray codes(256, '\0');
    for (int code = 0; code < 256; ++code) {
        codes[code] = static_cast<char>(code);
    }
    const QString characters = scrivolt::decodeCodePage(codes);
    for (int code = 0; code < 256; ++code) {
        mCharacters[code] = characters.at(code).unicode();
        if (code < 0x80 && mCharacters[code] != code) {
            mAsciiIsItself = false;
        }
    }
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
    // The box keeps a block for each line and lays a line out whole: past a million lines, or
    // lines of more than 65536 characters, it would take seconds to gigabytes and stop answering
    // (a grid without cells gives any number of empty lines). Such grids are refused as grids
    // too large to make.
    if (rows > kMaxResultLines || (rows > 0 && columns > kMaxResultLineLength)) {
        throw scrivolt::EOutOfResources();
    }
    if (rows > 0 && rows * std::max<std::int64_t>(columns, 1) <= scrivolt::kMaxGridCells) {
        mText.reserve(static_cast<qsizetype>(rows * (columns + 1)));
    }
}

void TBusyBracket::appendLine(const QByteArray& line) {
    // Decoded straight into the text: the codes below 0x80, which the art is mostly made of,
    // stand for themselves, and a line of them only is widened without a table.
    const qsizetype start = mText.size();
    const qsizetype length = line.size();
    mText.resize(start + length + 1);
    char16_t* out = reinterpret_cast<char16_t*>(mText.data()) + start;
    const auto* codes = reinterpret_cast<const unsigned char*>(line.constData());
    unsigned seen = 0;
    for (qsizetype i = 0; i < length; ++i) {
        seen |= codes[i];
    }
    if (mAsciiIsItself && seen < 0x80) {
        for (qsizetype i = 0; i < length; ++i) {
            out[i] = codes[i];
        }
    } else {
        for (qsizetype i = 0; i < length; ++i) {
            out[i] = mCharacters[codes[i]];
        }
    }
    out[length] = u'\n';
}
