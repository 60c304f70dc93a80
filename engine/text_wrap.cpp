// SPDX-License-Identifier: MIT
#include "engine/text_wrap.h"

#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <deque>

#include "engine/codepage.h"
#include "engine/internal/text_line_renderer.h"

namespace scrivolt {

WrappedTextLines::WrappedTextLines(TextLineSource& lines, qsizetype maxLength)
    : mLines(lines), mMaxLength(std::max<qsizetype>(maxLength, 1)) {}

void WrappedTextLines::rewind() {
    mLines.rewind();
    mInLine = false;
}

bool WrappedTextLines::nextLine(QByteArrayView& line) {
    if (!mInLine) {
        if (!mLines.nextLine(mRest)) {
            return false;
        }
        mInLine = true;
    }
    if (mRest.size() <= mMaxLength) {
        line = mRest;
        mInLine = false;
        return true;
    }
    const qsizetype space = mRest.lastIndexOf(' ', mMaxLength);
    qsizetype runStart = space;
    while (runStart > 0 && mRest[runStart - 1] == ' ') {
        --runStart;
    }
    if (runStart <= 0) {
        // One word, or the line's leading spaces: cut at the length.
        line = mRest.first(mMaxLength);
        mRest = mRest.sliced(mMaxLength);
        return true;
    }
    line = mRest.first(runStart);
    qsizetype runEnd = space;
    while (runEnd < mRest.size() && mRest[runEnd] == ' ') {
        ++runEnd;
    }
    mRest = mRest.sliced(runEnd);
    // Spaces that end a line are dropped with the break: they leave no empty piece.
    mInLine = !mRest.isEmpty();
    return true;
}

int textBoxViewportWidth(int boxWidth) {
    return boxWidth - kTextBoxChromeWidth;
}

QFont textBoxFont(const TextFont& font) {
    // The drawing's font, hinted as the box's own font is.
    QFont result = internal::makeRasterFont(font);
    result.setHintingPreference(QFont::PreferDefaultHinting);
    return result;
}

namespace {

// A paragraph is first laid out this many characters at a time, and twice as many each time
// that leaves no whole line.
constexpr qsizetype kFirstLaidOutPart = 4096;

}  // namespace

struct TextBoxLineBreaker::Impl {
    QFont font;
    bool wraps = false;
    qreal lineWidth = 0;
    QByteArrayView paragraph;
    qsizetype laidOut = 0;         // where the pieces not yet laid out start
    bool started = false;          // an empty paragraph still gives its one piece
    std::deque<qsizetype> pieces;  // laid out, not yet taken

    // The lengths of the lines Qt lays the text out in, as the plain text layout lays out a
    // block of the box.
    std::vector<qsizetype> layOut(QByteArrayView text) const {
        QTextLayout layout(decodeCodePage(text), font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        std::vector<qsizetype> lengths;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            lengths.push_back(line.textLength());
        }
        layout.endLayout();
        return lengths;
    }

    // Lays out the next part of the paragraph and keeps its whole lines: all of them when the
    // part reaches the paragraph's end, else all but the last, which the part's end may have
    // cut. A part that holds no whole line grows, up to kMaxLaidOutPart.
    void layOutNextPart() {
        const qsizetype left = paragraph.size() - laidOut;
        qsizetype part = std::min(kFirstLaidOutPart, left);
        std::vector<qsizetype> lengths = layOut(paragraph.sliced(laidOut, part));
        while (part < left && lengths.size() < 2 && part < kMaxLaidOutPart) {
            part = std::min(part * 2, left);
            lengths = layOut(paragraph.sliced(laidOut, part));
        }
        if (part < left && lengths.size() > 1) {
            lengths.pop_back();
        }
        const qsizetype before = laidOut;
        for (const qsizetype length : lengths) {
            pieces.push_back(length);
            laidOut += length;
        }
        if (laidOut == before || (part == left && laidOut < paragraph.size())) {
            // Qt left characters out of its lines (never seen): they are one more piece.
            pieces.push_back(before + part - laidOut);
            laidOut = before + part;
        }
    }
};

TextBoxLineBreaker::TextBoxLineBreaker(const QFont& font, int viewportWidth)
    : d(std::make_unique<Impl>()) {
    d->font = font;
    // Qt's plain text layout wraps nothing while the box has no width.
    d->wraps = viewportWidth > 0;
    d->lineWidth = viewportWidth - 2 * kTextBoxDocumentMargin;
}

TextBoxLineBreaker::~TextBoxLineBreaker() = default;

void TextBoxLineBreaker::start(QByteArrayView paragraph) {
    d->paragraph = paragraph;
    d->laidOut = 0;
    d->started = false;
    d->pieces.clear();
}

bool TextBoxLineBreaker::nextPiece(qsizetype& length) {
    if (!d->started) {
        d->started = true;
        if (!d->wraps || d->paragraph.isEmpty()) {
            length = d->paragraph.size();
            d->laidOut = d->paragraph.size();
            return true;
        }
    }
    if (d->pieces.empty() && d->laidOut < d->paragraph.size()) {
        d->layOutNextPart();
    }
    if (d->pieces.empty()) {
        return false;
    }
    length = d->pieces.front();
    d->pieces.pop_front();
    return true;
}

TextBoxWrappedLines::TextBoxWrappedLines(TextLineSource& lines, const QFont& font,
                                         int viewportWidth)
    : mLines(lines), mBreaker(font, viewportWidth) {}

void TextBoxWrappedLines::rewind() {
    mLines.rewind();
    mInLine = false;
}

bool TextBoxWrappedLines::nextLine(QByteArrayView& line) {
    for (;;) {
        if (!mInLine) {
            if (!mLines.nextLine(mLine)) {
                return false;
            }
            mBreaker.start(mLine);
            mTaken = 0;
            mInLine = true;
        }
        qsizetype length = 0;
        if (mBreaker.nextPiece(length)) {
            line = mLine.sliced(mTaken, length);
            mTaken += length;
            return true;
        }
        mInLine = false;
    }
}

}  // namespace scrivolt
