// PButtonSunken: the toggle tool button of lists and trees (column-width switch).
#pragma once

#include <QToolButton>

class PButtonSunken : public QToolButton
{
    Q_OBJECT
public:
    explicit PButtonSunken(QWidget *parent = nullptr);

    // Puts the button into the pressed state or out of it, without emitting its signals.
    void setSunken(bool sunken);
    bool isSunken() const { return isChecked(); }
};
