// PNoteEdit: the length limit for typing and pasting.
#include "pnoteedit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

// Typing and pasting both ask room() how much still fits: a key without room is swallowed, a paste
// is shortened.
PNoteEdit::PNoteEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

void PNoteEdit::setMaxLength(int n)
{
    m_max = qMax(0, n);
}

int PNoteEdit::room() const
{
    if (m_max <= 0)
        return -1;
    const QTextCursor c = textCursor();
    const int selected = c.selectionEnd() - c.selectionStart();
    // Selected characters count as room because the insertion replaces them: limit 10, 10 present,
    // 3 selected leaves 3. Text already over the limit gives 0, since a negative result would read
    // as no limit.
    return qMax(0, m_max - (toPlainText().size() - selected));
}

void PNoteEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Return, Enter and Tab are named because their text is a control character, which isPrint()
    // rejects, although each adds a character.
    const bool adds = (!typed.isEmpty() && (typed.at(0).isPrint() || event->key() == Qt::Key_Return
                                            || event->key() == Qt::Key_Enter
                                            || event->key() == Qt::Key_Tab))
                      && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (adds) {
        const int free = room();
        if (free >= 0 && free < typed.size()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PNoteEdit::insertFromMimeData(const QMimeData *source)
{
    const int free = room();
    if (free < 0 || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    textCursor().insertText(source->text().left(free));
}

#include "moc_pnoteedit.cpp"
