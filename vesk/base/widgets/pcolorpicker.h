// PColorPicker: the hue/saturation field of the colour dialogs.
#pragma once

#include <QFrame>

// Hues from left to right, saturations from top (255) to bottom (0), at value 200, with a
// cross-hair at the current colour. Starts at hue 150, saturation 255.
class PColorPicker : public QFrame
{
    Q_OBJECT
public:
    explicit PColorPicker(QWidget *parent = nullptr, const char *name = nullptr);

    // Moves the cross-hair and repaints; emits nothing.
    void setColor(int hue, int saturation);
    int hue() const { return m_hue; }
    int saturation() const { return m_sat; }
    // Where (hue, saturation) lies in the widget.
    QPoint pointOf(int hue, int saturation) const;

    QSize sizeHint() const override;

signals:
    void newCol(int hue, int saturation);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pick(const QPoint &pos);

    int m_hue = 150;
    int m_sat = 255;
    QPixmap m_field;
};
