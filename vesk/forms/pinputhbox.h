// PInputHBox: the row that carries one form line (label and input widget side by side).
#pragma once

#include <QFrame>

class QHBoxLayout;

// A frame with a horizontal box layout (no margin, no spacing) that reports presses on itself
// with its line index. Children are not added to the layout by themselves: use addWidget().
class PInputHBox : public QFrame
{
    Q_OBJECT
public:
    PInputHBox(QWidget *parent, const QString &name, int line);

    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }
    QHBoxLayout *boxLayout() const { return m_layout; }
    void addWidget(QWidget *widget, int stretch = 0);
    void setSpacing(int spacing);

signals:
    void sendLine(int line);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_line;
    QHBoxLayout *m_layout;
};
