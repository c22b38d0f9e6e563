// LabelHR: the rule of an empty line, and the vertical separator between form columns.
#pragma once

#include <QLabel>

// Draws a 2-pixel dark shaded line at its bottom edge, or down its left edge when vertical.
class LabelHR : public QLabel
{
    Q_OBJECT
public:
    LabelHR(QWidget *parent, const QString &name, int line);

    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }
    // A vertical rule has a fixed width of 3 pixels.
    void setVertical(bool vertical);
    bool isVertical() const { return m_vertical; }

signals:
    void sendLine(int line);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_line;
    bool m_vertical = false;
};
