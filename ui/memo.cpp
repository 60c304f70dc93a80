#include "ui/memo.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "engine/codepage.h"

namespace {

// The box's text has '\n' between paragraphs; the bytes have CR LF.
QString textFromBytes(QByteArrayView bytes) {
    QString text = scrivolt::decodeCodePage(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAlignment(scrivolt::TextAlignment::Left);
}

QString TMemo::text() const {
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    raw.replace(QChar::LineSeparator, u'\n');
    return raw;
}

QByteArray TMemo::textBytes() const {
    QString crlf = text();
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    return scrivolt::encodeCodePage(crlf);
}

bool TMemo::setTextBytes(QByteArrayView bytes) {
    const QString wanted = textFromBytes(bytes);
    if (wanted == text()) {
        return false;
    }
    setUpdatesEnabled(false);
    const bool wereBlocked = blockSignals(true);
    setPlainText(wanted);
    blockSignals(wereBlocked);
    setUpdatesEnabled(true);
    emit textChanged();
    return true;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::InsertLineSeparator) && !isReadOnly()) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QPlainTextEdit::keyPressEvent(&enter);
        event->setAccepted(enter.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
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
    const QFont& boxFont = font();
    scrivolt::TextFont result;
    result.family = boxFont.family();
    result.pixelSize = QFontInfo(boxFont).pixelSize();
    result.bold = boxFont.bold();
    result.italic = boxFont.italic();
    result.underline = boxFont.underline();
    result.strikeout = boxFont.strikeOut();
    return result;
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
