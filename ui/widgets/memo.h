// SPDX-License-Identifier: MIT
// The multi-line text box, for the text to convert and for the result.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QPlainTextEdit>
#include <QString>
#include <functional>
#include <vector>

#include "engine/text_raster.h"
#include "ui/widgets/file_drop.h"

// A QPlainTextEdit with both scroll bars always shown, whose text crosses as 8-bit code page
// bytes with CR LF line breaks. Left alignment keeps each line whole (scrolling sideways);
// centred and right alignment wrap lines at the box's width. The change event is the
// QPlainTextEdit::textChanged signal.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // The whole text as typed, '\n' between lines (non-breaking spaces kept, unlike
    // toPlainText).
    QString text() const;

    // The whole text as code page bytes, each line break as CR LF (none added at the end).
    QByteArray textBytes() const;

    // Replaces the whole text by bytes whose line breaks are CR LF (a lone CR or LF also breaks
    // a line), without redrawing meanwhile. When the text differs, textChanged is emitted
    // exactly once; when it is the same nothing happens. Returns whether the text changed.
    bool setTextBytes(QByteArrayView bytes);

    // Called between two pieces of a long text with the characters taken so far and in all;
    // returns false to stop the load.
    using LoadProgress = std::function<bool(qsizetype taken, qsizetype total)>;

    // The same, taking a long text in pieces of kLoadPieceLength characters and reporting
    // between them. A stopped load puts the previous text back and emits no change event;
    // returns whether the text changed.
    bool setTextBytes(QByteArrayView bytes, const LoadProgress& reportProgress);
    static constexpr qsizetype kLoadPieceLength = qsizetype{1} << 20;

    // Replaces the whole text with one update and no change event (the result box's fill).
    void replaceText(const QString& text);

    // The alignment of every line. Setting it keeps the text, font, caret and selection and
    // emits no change event; centred and right alignment wrap at the box's width.
    scrivolt::TextAlignment alignment() const { return mAlignment; }
    void setAlignment(scrivolt::TextAlignment alignment);

    // The box's font (QWidget::font) as the engine takes it: family, pixel size, styles.
    scrivolt::TextFont textFont() const;

    // The lines as the box presents them: one per laid-out line of each paragraph (a wrapped
    // paragraph gives one per piece), each cut to scrivolt::kMaxDrawnLineLength characters, as
    // code page bytes; the last line is left out when it is empty. The layout is brought up to
    // date first, also when the box is hidden or has never been shown.
    std::vector<QByteArray> presentedLines();

    // When set, a single local file dropped on the box is handed to it instead of being
    // inserted as text, unless its content is a picture the mask loader reads (that drag is
    // refused); dropped text is inserted as typing would; anything else is refused.
    FileDropHandler OnFileDropped;

    // The sound of input refused because the code page lacks its characters (see
    // ui/widgets/code_page_input.h); QApplication::beep unless replaced.
    std::function<void()> OnBeep;

protected:
    // Shift+Enter starts a new line too, like Enter. A typed character that the code page
    // lacks is refused with OnBeep.
    void keyPressEvent(QKeyEvent* event) override;
    // An input method's commit loses the characters the code page lacks, with OnBeep.
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Every paste (the shortcuts, the context menu, the middle button) and every dropped text
    // come through these two. Only text is taken, less the characters the code page lacks
    // and NULs (OnBeep when some were left out); a clipboard without an owner gives data of no
    // format, and with nothing to take nothing happens. A paste that would make the text longer
    // than a text file may be (kMaxTextFileSize characters) is refused whole, with OnBeep.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void bringLayoutUpToDate();
    // Accepts a file drag or refuses what the box cannot take; false for text, which the box
    // takes as QPlainTextEdit does.
    bool answerDragWithoutText(QDragMoveEvent* event);
    // What a drag over the box gives; a dragged file's content is looked at once per drag.
    enum class DropKind { File, Text, Refused };
    DropKind dropKindOf(const QMimeData* dragged);
    void beep();
    // Sets the text, in pieces when there is a progress report; false when it stopped.
    bool takeTextInPieces(const QString& wanted, const LoadProgress& reportProgress);

    scrivolt::TextAlignment mAlignment = scrivolt::TextAlignment::Left;
    // The file of the last drag looked at, and whether it holds a picture.
    QString mLookedAtFile;
    bool mLookedAtFileIsPicture = false;
};
