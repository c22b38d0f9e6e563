// PNumberEdit: the number cell editor.
#pragma once

#include "plineedit.h"

// A PLineEdit that takes digits, one decimal point and a leading minus sign only. A typed decimal
// comma becomes the point.
class PNumberEdit : public PLineEdit
{
    Q_OBJECT
public:
    explicit PNumberEdit(QWidget *parent = nullptr);

protected:
    bool acceptsCharacter(QChar c) const override;
    void keyPressEvent(QKeyEvent *event) override;
};
