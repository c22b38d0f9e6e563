// PColorEdit: the key filter.
#include "pcoloredit.h"

#include <QKeyEvent>

PColorEdit::PColorEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setMaxLength(3);
}

void PColorEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const QString typed = event->text();
    // isDigit() also accepts digits of other scripts; the limit of 128 leaves only 0 to 9.
    if (typed.size() == 1 && typed.at(0).isDigit() && typed.at(0).unicode() < 128) {
        QString candidate = text();
        int pos = cursorPosition();
        if (hasSelectedText()) {
            pos = selectionStart();
            candidate.remove(pos, selectedText().size());
        }
        candidate.insert(pos, typed);
        // Tests the text as it would be after the key, with any selection replaced: "25" plus 5
        // gives 255 and passes, plus 6 gives 256 and is swallowed.
        if (candidate.toInt() >= 256) {
            event->accept();
            return;
        }
        if (hasSelectedText())
            del();
        // The maximum length still applies: "012" plus 3 passes the test as 123, but the full
        // field takes no fourth character.
        insert(typed);
        event->accept();
        return;
    }
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (hasSelectedText()) {
            del();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        // Keys of the window (Tab, Return, Escape) still reach it.
        event->ignore();
    }
}

#include "moc_pcoloredit.cpp"
