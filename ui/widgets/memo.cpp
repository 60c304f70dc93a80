// SPDX-License-Identifier: MIT
#include "ui/widgets/memo.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>

#include "engine/codepage.h"
#include "engine/text_files.h"
#include "ui/widgets/code_page_input.h"

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    OnBeep = [] { QApplication::beep(); };
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAlignment(scrivolt::TextAlignment::Left);
}

QString TMemo::text() const {
    QString raw = document()->toRawText();
    std::replace_if(
        raw.begin(), raw.end(),
        [](QChar c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; }, u'\n');
    return raw;
}

QByteArray TMemo::textBytes() const {
    // The document's own separators are line breaks to the encoder: no copy of the text.
    return scrivolt::encodeCodePageLines(document()->toRawText());
}

bool TMemo::setTextBytes(QByteArrayView bytes) {
    return setTextBytes(bytes, {});
}

bool TMemo::setTextBytes(QByteArrayView bytes, const LoadProgress& reportProgress) {
    const QString wanted = scrivolt::decodeCodePageLines(bytes);
    const QString previous = text();
    if (wanted == previous) {
        return false;
    }
    setUpdatesEnabled(false);
    const bool wereBlocked = blockSignals(true);
    const bool taken = takeTextInPieces(wanted, reportProgress);
    if (!taken) {
        setPlainText(previous);
    }
    blockSignals(wereBlocked);
    setUpdatesEnabled(true);
    if (taken) {
        emit textChanged();
    }
    return taken;
}

bool TMemo::takeTextInPieces(const QString& wanted, const LoadProgress& reportProgress) {
    qsizetype taken = reportProgress ? std::min(kLoadPieceLength, wanted.size()) : wanted.size();
    // The first piece as setPlainText sets any text (format, caret, no undo); the others are
    // appended with the same format, still without undo. Code page text has no surrogate pair
    // for a piece to split.
    setPlainText(wanted.left(taken));
    if (taken == wanted.size()) {
        return true;
    }
    document()->setUndoRedoEnabled(false);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    bool completed = true;
    while (taken < wanted.size()) {
        if (!reportProgress(taken, wanted.size())) {
            completed = false;
            break;
        }
        const qsizetype length = std::min(kLoadPieceLength, wanted.size() - taken);
        end.insertText(wanted.sliced(taken, length));
        taken += length;
    }
    document()->setUndoRedoEnabled(true);
    return completed;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::InsertLineSeparator) && !isReadOnly()) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QPlainTextEdit::keyPressEvent(&enter);
        event->setAccepted(enter.isAccepted());
        return;
    }
    const QString typed = event->text();
    if (isReadOnly() || scrivolt::findCharacterWithoutCode(typed) < 0) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    beep();
    const QString kept = keepCodePageCharacters(typed, Separators::LineBreaks);
    if (!kept.isEmpty()) {
        QKeyEvent keptKey(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                          event->nativeVirtualKey(), event->nativeModifiers(), kept,
                          event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QPlainTextEdit::keyPressEvent(&keptKey);
    }
    event->accept();
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    if (isReadOnly() || scrivolt::findCharacterWithoutCode(committed) < 0) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    beep();
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    kept.setCommitString(keepCodePageCharacters(committed, Separators::LineBreaks),
                         event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&kept);
    event->setAccepted(kept.isAccepted());
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    return source != nullptr && source->hasText() && !source->text().isEmpty();
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    // Qt 6.4 reads the first format of the data without looking whether there is one, which
    // ends the program on a paste from a clipboard that no program owns.
    if (isReadOnly() || !canInsertFromMimeData(source)) {
        return;
    }
    const QString text = source->text();
    // A NUL ends the text when it is loaded again, so the box holds none.
    QString kept = keepCodePageCharacters(text, Separators::LineBreaks);
    kept.remove(QChar(u'\0'));
    if (kept.size() != text.size()) {
        beep();
        if (kept.isEmpty()) {
            return;
        }
    }
    // The box holds no more than a text file may load: a larger paste is refused whole.
    const qsizetype replaced = textCursor().selectionEnd() - textCursor().selectionStart();
    if (document()->characterCount() - 1 - replaced + kept.size() > scrivolt::kMaxTextFileSize) {
        beep();
        return;
    }
    // Plain text alone, whatever else the data carries: the box takes nothing else.
    QMimeData plain;
    plain.setText(kept);
    QPlainTextEdit::insertFromMimeData(&plain);
}

TMemo::DropKind TMemo::dropKindOf(const QMimeData* dragged) {
    if (isReadOnly() || dragged == nullptr) {
        return DropKind::Refused;
    }
    if (dragged->hasUrls()) {
        const QString file = OnFileDropped ? droppedLocalFile(dragged) : QString();
        if (file.isEmpty()) {
            return DropKind::Refused;
        }
        // A picture is the mask's; its bytes are no text to convert.
        if (file != mLookedAtFile) {
            mLookedAtFile = file;
            mLookedAtFileIsPicture = isMaskPictureFile(file);
        }
        return mLookedAtFileIsPicture ? DropKind::Refused : DropKind::File;
    }
    return dragged->hasText() ? DropKind::Text : DropKind::Refused;
}

bool TMemo::answerDragWithoutText(QDragMoveEvent* event) {
    switch (dropKindOf(event->mimeData())) {
        case DropKind::File:
            event->acceptProposedAction();
            return true;
        case DropKind::Refused:
            event->ignore();
            return true;
        case DropKind::Text:
            break;
    }
    return false;
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
    // Each drag looks at its file afresh: the file may have changed since the last one.
    mLookedAtFile.clear();
    if (!answerDragWithoutText(event)) {
        QPlainTextEdit::dragEnterEvent(event);
    }
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!answerDragWithoutText(event)) {
        QPlainTextEdit::dragMoveEvent(event);
    }
}

void TMemo::dropEvent(QDropEvent* event) {
    switch (dropKindOf(event->mimeData())) {
        case DropKind::File:
            event->acceptProposedAction();
            OnFileDropped(droppedLocalFile(event->mimeData()));
            return;
        case DropKind::Text:
            QPlainTextEdit::dropEvent(event);
            return;
        case DropKind::Refused:
            event->ignore();
            return;
    }
}

void TMemo::beep() {
    if (OnBeep) {
        OnBeep();
    }
}

void TMemo::replaceText(const QString& text) {
    const bool updating = updatesEnabled();
    setUpdatesEnabled(false);
    const bool wereBlocked = blockSignals(true);
    setPlainText(text);
    blockSignals(wereBlocked);
    setUpdatesEnabled(updating);
}

void TMemo::setAlignment(scrivolt::TextAlignment alignment) {
    mAlignment = alignment;
    QTextOption option = document()->defaultTextOption();
    switch (alignment) {
        case scrivolt::TextAlignment::Left:
            option.setAlignment(Qt::AlignLeft);
            break;
        case scrivolt::TextAlignment::Center:
            option.setAlignment(Qt::AlignHCenter);
            break;
        case scrivolt::TextAlignment::Right:
            option.setAlignment(Qt::AlignRight);
            break;
    }
    const bool wereBlocked = blockSignals(true);
    document()->setDefaultTextOption(option);
    setLineWrapMode(alignment == scrivolt::TextAlignment::Left ? QPlainTextEdit::NoWrap
                                                               : QPlainTextEdit::WidgetWidth);
    blockSignals(wereBlocked);
}

scrivolt::TextFont TMemo::textFont() const {
    return scrivolt::textFontOf(font());
}

std::vector<QByteArray> TMemo::presentedLines() {
    bringLayoutUpToDate();
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document()->documentLayout());
    std::vector<QByteArray> lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (layout != nullptr) {
            layout->ensureBlockLayout(block);
        }
        const QTextLayout* blockLayout = block.layout();
        const int pieces = blockLayout != nullptr ? blockLayout->lineCount() : 0;
        if (pieces <= 0) {
            lines.push_back(
                scrivolt::encodeCodePage(QStringView(text).left(scrivolt::kMaxDrawnLineLength)));
            continue;
        }
        for (int i = 0; i < pieces; ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            const QStringView piece = QStringView(text).mid(line.textStart(), line.textLength());
            lines.push_back(scrivolt::encodeCodePage(piece.left(scrivolt::kMaxDrawnLineLength)));
        }
    }
    if (!lines.empty() && lines.back().isEmpty()) {
        lines.pop_back();
    }
    return lines;
}

void TMemo::bringLayoutUpToDate() {
    QWidget* window = this->window();
    if (!window->isVisible()) {
        // A window that is not shown lays nothing out: show it without putting it on the
        // screen, which lays out its shown pages, then hide it again.
        const bool offScreen = window->testAttribute(Qt::WA_DontShowOnScreen);
        window->setAttribute(Qt::WA_DontShowOnScreen, true);
        window->show();
        window->hide();
        window->setAttribute(Qt::WA_DontShowOnScreen, offScreen);
    }
    // A hidden control whose size changed gets its resize event only when shown: deliver the
    // pending ones from the window down, so that the box lays its text out at its width.
    std::vector<QWidget*> chain;
    for (QWidget* w = this; w != window; w = w->parentWidget()) {
        chain.push_back(w);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        QWidget* w = *it;
        if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
            w->setAttribute(Qt::WA_PendingResizeEvent, false);
            QResizeEvent resize(w->size(), QSize());
            QCoreApplication::sendEvent(w, &resize);
        }
    }
}
