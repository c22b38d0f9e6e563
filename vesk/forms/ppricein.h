// PPriceIn: the price field of a form line (digits and at most one ".").
#pragma once

#include "plinein.h"

// Accepts digits and one "."; no more decimals than set, and with a typing limit the integer part
// keeps room for the point and two decimals. "," is refused.
class PPriceIn : public PLineIn
{
    Q_OBJECT
public:
    explicit PPriceIn(QWidget *parent = nullptr, const QString &name = QString());

    // Number of characters that typing may reach; 0 means no limit. Hides QLineEdit::setMaxLength:
    // call it through a PPriceIn pointer.
    void setMaxLength(int n) { m_maxTyped = n < 0 ? 0 : n; }
    int maxLength() const { return m_maxTyped; }
    // Negative values are stored as -1 (no check of decimals), values 0 and 1 are raised to 2.
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }

public slots:
    // A non-empty text is rewritten as its value with exactly decimals() decimals.
    void controlPrice();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_maxTyped = 0;
    int m_decimals = 2;
};
