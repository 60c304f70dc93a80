// SPDX-License-Identifier: MIT
#include "ui/widgets/code_page_input.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include "engine/codepage.h"

QString keepCodePageCharacters(QStringView text, Separators separators) {
    QString kept;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype found = scrivolt::findCharacterWithoutCode(text.sliced(from));
        if (found < 0) {
            break;
        }
        const qsizetype at = from + found;
        kept += text.sliced(from, found);
        const QChar lacking = text[at];
        if (separators == Separators::LineBreaks &&
            (lacking == QChar::LineSeparator || lacking == QChar::ParagraphSeparator)) {
            kept += lacking;
        }
        from = at + 1;
    }
    kept += text.sliced(from);
    return kept;
}

namespace {

bool lacksCode(QStringView text) {
    return scrivolt::findCharacterWithoutCode(text) >= 0;
}

QString keptInLine(QStringView text) {
    return keepCodePageCharacters(text, Separators::Characters);
}

}  // namespace

TCodePageLineFilter::TCodePageLineFilter(QLineEdit* edit) : QObject(edit), mEdit(edit) {
    OnBeep = [] { QApplication::beep(); };
    edit->installEventFilter(this);
}

TCodePageLineFilter* restrictToCodePage(QLineEdit* edit) {
    return new TCodePageLineFilter(edit);
}

bool TCodePageLineFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != mEdit) {
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
            return filterKey(static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod:
            return filterInputMethod(static_cast<QInputMethodEvent*>(event));
        case QEvent::MouseButtonRelease:
            return filterMiddleButtonPaste(static_cast<QMouseEvent*>(event));
        case QEvent::ContextMenu:
            if (mEdit->contextMenuPolicy() != Qt::DefaultContextMenu) {
                return false;
            }
            showContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            event->accept();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A file or a link is no text for this box, whatever text the drag also offers.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData() == nullptr || drag->mimeData()->hasUrls()) {
                drag->ignore();
                return true;
            }
            return false;
        }
        case QEvent::Drop:
            return filterDrop(static_cast<QDropEvent*>(event));
        default:
            return false;
    }
}

bool TCodePageLineFilter::filterKey(QKeyEvent* event) {
    if (mEdit->isReadOnly()) {
        return false;
    }
    if (event->matches(QKeySequence::Paste)) {
        // As the edit itself: Ctrl+Shift+Insert pastes the selection where there is one.
        const bool selection = QGuiApplication::clipboard()->supportsSelection() &&
                               event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                               event->key() == Qt::Key_Insert;
        if (pasteKept(selection ? QClipboard::Selection : QClipboard::Clipboard)) {
            event->accept();
            return true;
        }
        return false;
    }
    const QString typed = event->text();
    if (!lacksCode(typed)) {
        return false;
    }
    beep();
    const QString kept = keptInLine(typed);
    if (!kept.isEmpty()) {
        // Comes through this filter again, with nothing left to take out.
        QKeyEvent keptKey(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                          event->nativeVirtualKey(), event->nativeModifiers(), kept,
                          event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QCoreApplication::sendEvent(mEdit, &keptKey);
    }
    event->accept();
    return true;
}

bool TCodePageLineFilter::filterInputMethod(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    if (mEdit->isReadOnly() || !lacksCode(committed)) {
        return false;
    }
    beep();
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    kept.setCommitString(keptInLine(committed), event->replacementStart(),
                         event->replacementLength());
    QCoreApplication::sendEvent(mEdit, &kept);
    event->setAccepted(kept.isAccepted());
    return true;
}

bool TCodePageLineFilter::filterMiddleButtonPaste(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() != Qt::MiddleButton || mEdit->isReadOnly() ||
        !clipboard->supportsSelection()) {
        return false;
    }
    const QString selected = clipboard->text(QClipboard::Selection);
    if (!lacksCode(selected)) {
        return false;
    }
    beep();
    const QString kept = keptInLine(selected);
    if (!kept.isEmpty()) {
        // The press put the caret where the button went down; the selection is put there.
        mEdit->deselect();
        mEdit->insert(kept);
    }
    event->accept();
    return true;
}

bool TCodePageLineFilter::filterDrop(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data == nullptr || data->hasUrls()) {
        event->ignore();
        return true;
    }
    const QString text = data->text();
    if (mEdit->isReadOnly() || !lacksCode(text)) {
        return false;
    }
    beep();
    const QString kept = keptInLine(text);
    if (kept.isEmpty()) {
        event->ignore();
        return true;
    }
    // The edit drops the kept text as it drops any: where the mouse is, selected afterwards.
    QMimeData keptData;
    keptData.setText(kept);
    QDropEvent keptDrop(event->position(), event->possibleActions(), &keptData, event->buttons(),
                        event->modifiers());
    keptDrop.setDropAction(event->dropAction());
    QCoreApplication::sendEvent(mEdit, &keptDrop);
    event->setDropAction(keptDrop.dropAction());
    event->setAccepted(keptDrop.isAccepted());
    return true;
}

void TCodePageLineFilter::showContextMenu(const QPoint& globalPosition) {
    // The edit's own menu, its paste going through the code page.
    QMenu* menu = mEdit->createStandardContextMenu();
    if (menu == nullptr) {
        return;
    }
    for (QAction* action : menu->actions()) {
        // The paste entry is the one connected to the edit's paste (Qt 6.4 connects it by
        // name; the typed form is tried too).
        const bool pastes = disconnect(action, SIGNAL(triggered()), mEdit, SLOT(paste())) ||
                            disconnect(action, &QAction::triggered, mEdit, &QLineEdit::paste);
        if (pastes) {
            connect(action, &QAction::triggered, this, [this] {
                if (!pasteKept(QClipboard::Clipboard)) {
                    mEdit->paste();
                }
            });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

bool TCodePageLineFilter::pasteKept(QClipboard::Mode mode) {
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    if (pasted.isEmpty()) {
        // The edit would paste nothing over its selection, deleting it: nothing to paste does
        // nothing (a clipboard that no program owns gives no text).
        return true;
    }
    if (!lacksCode(pasted)) {
        return false;
    }
    beep();
    const QString kept = keptInLine(pasted);
    if (!kept.isEmpty()) {
        mEdit->insert(kept);
    }
    return true;
}

void TCodePageLineFilter::beep() {
    if (OnBeep) {
        OnBeep();
    }
}
