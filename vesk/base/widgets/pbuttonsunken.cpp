// PButtonSunken: the silent state change.
#include "pbuttonsunken.h"

#include <QSignalBlocker>

PButtonSunken::PButtonSunken(QWidget *parent)
    : QToolButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

void PButtonSunken::setSunken(bool sunken)
{
    if (sunken == isChecked())
        return;
    // setChecked would emit toggled(); callers that change the state here must do any follow-up
    // work themselves.
    const QSignalBlocker blocker(this);
    setChecked(sunken);
}

#include "moc_pbuttonsunken.cpp"
