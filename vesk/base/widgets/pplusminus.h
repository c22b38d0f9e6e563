// PPlusMinus: a plus and a minus button that step one of two values.
#pragma once

#include <QFrame>

class QToolButton;

// A frame of at most 16 x 32 with a plus button above a minus button. Each click steps the value
// of the selected range by one and emits clicked(new value, true for plus).
class PPlusMinus : public QFrame
{
    Q_OBJECT
public:
    explicit PPlusMinus(QWidget *parent = nullptr);

    // Which of the two values the buttons step; no repaint, no signal.
    void selectFirstRange();
    void selectSecondRange();
    bool firstRangeSelected() const { return m_first; }

    int value() const;
    void setValues(int first, int second);

    QToolButton *plusButton() const { return m_plus; }
    QToolButton *minusButton() const { return m_minus; }

signals:
    void clicked(int value, bool plus);

private:
    void step(bool plus);

    QToolButton *m_plus;
    QToolButton *m_minus;
    bool m_first = true;
    int m_values[2] = {1, 1};
};
