// PNumberIn: the number field of a form line (digits only).
#pragma once

#include "plinein.h"

// Accepts digits only; "+" and "-" step the number by one (never below 0). The typing limit takes
// the place of the line edit's own maximum length for typing; text set by the program is not cut.
class PNumberIn : public PLineIn
{
    Q_OBJECT
public:
    explicit PNumberIn(QWidget *parent = nullptr, const QString &name = QString());

    // Number of characters that typing may reach; 0 means no limit. Hides QLineEdit::setMaxLength:
    // call it through a PNumberIn pointer.
    void setMaxLength(int n) { m_maxTyped = n < 0 ? 0 : n; }
    int maxLength() const { return m_maxTyped; }
    // A count line: a typed decimal comma or point stays in the text (as a point), so that "1,5"
    // is refused by the reader of a whole count instead of becoming 15.
    void setDecimalMarkKept(bool kept) { m_keepDecimalMark = kept; }
    bool decimalMarkKept() const { return m_keepDecimalMark; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_maxTyped = 0;
    bool m_keepDecimalMark = false;
};
