// SPDX-License-Identifier: MIT
// The busy bracket around one conversion.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class TMemo;

// Opening: shows the hourglass (an override cursor, so the cursor before is remembered),
// empties the result box and suspends its updates. appendLine collects the art's lines.
// Closing, on every way out (the destructor): the collected lines go into the box at once,
// each followed by a line break, its updates resume (one repaint), then the cursor is restored.
class TBusyBracket {
public:
    explicit TBusyBracket(TMemo& output);
    ~TBusyBracket();
    TBusyBracket(const TBusyBracket&) = delete;
    TBusyBracket& operator=(const TBusyBracket&) = delete;

    // Makes room for the lines of a width x height grid, when such a grid may be made. Throws
    // EOutOfResources for a grid of more lines, or longer lines, than the box can hold.
    void reserve(std::int32_t width, std::int32_t height);

    static constexpr std::int64_t kMaxResultLines = std::int64_t{1} << 20;
    static constexpr std::int64_t kMaxResultLineLength = std::int64_t{1} << 16;

    // One line of art, as code page bytes without a line break.
    void appendLine(const QByteArray& line);

private:
    TMemo& mOutput;
    char16_t mCharacters[256];   // the character of each code
    bool mAsciiIsItself = true;  // whether each code below 0x80 is its own character
    QString mText;
};
