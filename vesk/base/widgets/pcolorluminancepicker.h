// PColorLuminancePicker: the value (brightness) bar beside a PColorPicker.
#pragma once

#include <QWidget>

// A narrow bar of all values (255 at the top, 0 at the bottom) of the current hue and saturation,
// with a mark at the current value. Hue, saturation and value start at 100.
class PColorLuminancePicker : public QWidget
{
    Q_OBJECT
public:
    explicit PColorLuminancePicker(QWidget *parent = nullptr, const char *name = nullptr);

    // Sets all three and repaints; emits nothing.
    void setColor(int hue, int saturation, int value);
    int hue() const { return m_hue; }
    int saturation() const { return m_sat; }
    int value() const { return m_val; }
    int yOf(int value) const;

    QSize sizeHint() const override { return QSize(24, 128); }

public slots:
    // New hue and saturation, value kept; emits newHsv.
    void setCol(int hue, int saturation);

signals:
    void signalHsv(int hue, int saturation, int value);
    void newHsv(int hue, int saturation, int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QRect barRect() const;
    void pick(int y);

    int m_hue = 100;
    int m_sat = 100;
    int m_val = 100;
};
