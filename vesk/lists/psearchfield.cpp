// PSearchField: the search entry field of lists and trees.
#include "psearchfield.h"

#include <QKeyEvent>

PSearchField::PSearchField(QWidget *parent, int column, bool caseSensitive, bool contains)
    : QLineEdit(parent)
    , m_column(column)
    , m_caseSensitive(caseSensitive)
    , m_contains(contains)
{
    // Only the user's typing searches; a text set by the program (e.g. emptying the field after
    // a reload) must not move the list.
    connect(this, &QLineEdit::textEdited, this, &PSearchField::searchRequested);
}

bool PSearchField::matches(const QString &cellText, const QString &searchText) const
{
    return matches(cellText, searchText, m_caseSensitive, m_contains);
}

bool PSearchField::matches(const QString &cellText, const QString &searchText, bool caseSensitive,
                           bool contains)
{
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return contains ? cellText.contains(searchText, cs) : cellText.startsWith(searchText, cs);
}

void PSearchField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F3:
        emit searchNextRequested(text());
        event->accept();
        return;
    case Qt::Key_F4:
        emit searchPreviousRequested(text());
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit returnPressedToList();
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

#include "moc_psearchfield.cpp"
