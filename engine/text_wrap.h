// SPDX-License-Identifier: MIT
// Long lines of a text broken into shorter ones before they are drawn: at a number of
// characters (the command line's --wrap), or as the window's text box lays them out at its
// width (--box-width).
#pragma once

#include <QByteArrayView>
#include <QFont>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>

#include "engine/text_raster.h"

namespace scrivolt {

// The lines of a source, each longer than maxLength characters broken into pieces of at most
// maxLength (maxLength >= 1):
// - a line breaks at the last space (0x20) among its first maxLength + 1 characters that
//   follows some other character, so a space just after maxLength characters leaves a piece of
//   exactly maxLength; the whole run of spaces there is dropped;
// - a piece with no such space (one word, or spaces leading a line) is cut at maxLength;
// - other spaces stay as they are (a line's leading spaces, the spaces between words), a tab
//   or any other character is one character and never a break; a line of at most maxLength
//   characters and an empty line stay as they are.
// The pieces are views into the source's lines, valid as long as those are.
class WrappedTextLines final : public TextLineSource {
public:
    WrappedTextLines(TextLineSource& lines, qsizetype maxLength);
    void rewind() override;
    bool nextLine(QByteArrayView& line) override;

private:
    TextLineSource& mLines;
    const qsizetype mMaxLength;
    QByteArrayView mRest;  // what is left of the line being broken
    bool mInLine = false;  // mRest is a line's rest, to be given even when empty
};

// The window's text box (QPlainTextEdit, with both scroll bars always shown) under Qt's
// default style: its frame and vertical scroll bar take this many pixels of its width, and its
// document lays text out this far inside what is left on each side.
inline constexpr int kTextBoxChromeWidth = 16;
inline constexpr int kTextBoxDocumentMargin = 4;

// The width the text box lays its text out at when it is boxWidth pixels wide (its viewport's
// width, which the box gives its document).
int textBoxViewportWidth(int boxWidth);

// The font the text box lays out in for the command line's font: the family, pixel size and
// styles, hinted as the screen's fonts are.
QFont textBoxFont(const TextFont& font);

// Breaks paragraphs as the text box does when it wraps them (centred and right alignment):
// QTextLayout in the box's font, wrapping at word boundaries or anywhere, each line
// viewportWidth - 2 x kTextBoxDocumentMargin wide (no wrap at all for a viewport of no width),
// as Qt's plain text layout lays out a block. Long paragraphs are laid out in parts that end
// past a whole line: a line of the box is taken once a line follows it, so a line of more than
// kMaxLaidOutPart characters (only ever characters of no width) is cut there.
class TextBoxLineBreaker {
public:
    TextBoxLineBreaker(const QFont& font, int viewportWidth);
    ~TextBoxLineBreaker();
    TextBoxLineBreaker(const TextBoxLineBreaker&) = delete;
    TextBoxLineBreaker& operator=(const TextBoxLineBreaker&) = delete;

    // Starts breaking a paragraph, code page text without its break; held by the caller until
    // the last piece is taken.
    void start(QByteArrayView paragraph);
    // The length of the paragraph's next piece, trailing spaces included as the box keeps
    // them; false after the last. An empty paragraph is one empty piece.
    bool nextPiece(qsizetype& length);

    static constexpr qsizetype kMaxLaidOutPart = qsizetype{1} << 16;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The lines of a source broken as TextBoxLineBreaker breaks them, views into the source's
// lines (each is laid out once a pass).
class TextBoxWrappedLines final : public TextLineSource {
public:
    TextBoxWrappedLines(TextLineSource& lines, const QFont& font, int viewportWidth);
    void rewind() override;
    bool nextLine(QByteArrayView& line) override;

private:
    TextLineSource& mLines;
    TextBoxLineBreaker mBreaker;
    QByteArrayView mLine;  // the line being broken
    qsizetype mTaken = 0;  // how much of it the pieces so far hold
    bool mInLine = false;
};

}  // namespace scrivolt
