// PFileIn: the file field of a form line.
#pragma once

#include "plinebuttonin.h"

// The chooser button (or Ctrl+Space) opens a file dialog on the current text.
class PFileIn : public PLineButtonIn
{
    Q_OBJECT
public:
    explicit PFileIn(QWidget *parent = nullptr, const QString &name = QString());

protected slots:
    void setInput() override;
};
