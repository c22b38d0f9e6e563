// PBoldButton: push button with bold dark-red text that never takes the keyboard focus.
#pragma once

#include <QPushButton>

class PBoldButton : public QPushButton
{
    Q_OBJECT
public:
    PBoldButton(const QString &text, QWidget *parent = nullptr);
};
