// PLineEdit: key signals and the typing limit.
#include "plineedit.h"

#include "celleditorkeys.h"

#include <QKeyEvent>

// A key press goes first to handleLeavingKey, which turns the keys that leave a cell into signals;
// what remains must pass acceptsCharacter and the typing limit before QLineEdit inserts it. Tab
// and Shift+Tab take the same route from event(). A refused key is still marked accepted, so it
// does not travel on to the parent widget.
PLineEdit::PLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void PLineEdit::setMaxLength(int n)
{
    m_maxTyped = qMax(0, n);
}

bool PLineEdit::acceptsCharacter(QChar) const
{
    return true;
}

bool PLineEdit::handleLeavingKey(QKeyEvent *event)
{
    const CellEditorKeys::Key key = CellEditorKeys::classify(event);
    if (!CellEditorKeys::emitLeavingSignal(this, key))
        return false;
    if (key == CellEditorKeys::OnlyReturn)
        return false; // returnPressed()/editingFinished() of the line edit still come
    event->accept();
    return true;
}

bool PLineEdit::event(QEvent *e)
{
    // Tab and Shift+Tab never reach keyPressEvent: the focus chain takes them first.
    if (QKeyEvent *tab = CellEditorKeys::tabPress(e); tab && handleLeavingKey(tab))
        return true;
    return QLineEdit::event(e);
}

void PLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (handleLeavingKey(event))
        return;
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (printable) {
        for (const QChar c : typed) {
            if (!acceptsCharacter(c)) {
                event->accept();
                return;
            }
        }
        if (m_maxTyped > 0) {
            // The selection is subtracted because typing replaces it: with a limit of 5 and
            // "abcde" with two characters selected, one more key gives 5 - 2 + 1 = 4 and passes.
            const int after = text().size() - selectedText().size() + typed.size();
            if (after > m_maxTyped) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void PLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit lostFocus();
}

#include "moc_plineedit.cpp"
