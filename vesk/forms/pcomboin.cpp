// PComboIn: wheel hand-over, the return to a plain choice list and the selection colour.
#include "pcomboin.h"

#include "inputcolors.h"

#include <QTimer>

PComboIn::PComboIn(QWidget *parent, const QString &name)
    : QComboBox(parent)
{
    setObjectName(name);
}

void PComboIn::setSelected(bool selected)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, selected ? inputColors().colorInputBG_Sel : QColor(Qt::white));
    setPalette(pal);
    m_selected = selected;
}

void PComboIn::notEdit()
{
    setEditable(false);
}

bool PComboIn::event(QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        emit scrollEvent(event);
        return true;
    }
    // The text field of an editable box takes its focus through the box (it is the field's
    // focus proxy), so entering the field shows up here.
    if (event->type() == QEvent::FocusIn && isEditable())
        QTimer::singleShot(30, this, &PComboIn::notEdit);
    return QComboBox::event(event);
}

#include "moc_pcomboin.cpp"
