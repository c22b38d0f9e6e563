// PDirIn: the folder field of a form line.
#pragma once

#include "plinebuttonin.h"

// The chooser button (or Ctrl+Space) opens a folder dialog on the current text.
class PDirIn : public PLineButtonIn
{
    Q_OBJECT
public:
    explicit PDirIn(QWidget *parent = nullptr, const QString &name = QString());

protected slots:
    void setInput() override;
};
