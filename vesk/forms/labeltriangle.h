// LabelTriangle: the small triangle that points at the current line of a form.
#pragma once

#include <QColor>
#include <QLabel>

// A frameless 20 x 20 label masked to a right-pointing triangle, filled in its colour (red until
// the form gives it the shared triangle colour).
class LabelTriangle : public QLabel
{
    Q_OBJECT
public:
    explicit LabelTriangle(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPolygon triangle() const;
    QColor m_color{255, 0, 0};
};
