// PButtonRep: a push button that repeats downHolded() while it is held.
#pragma once

#include <QPushButton>

class QTimer;

// A left press emits downHolded() at once and then every 200 ms until the button is released,
// disabled or stopRepeat() is called.
class PButtonRep : public QPushButton
{
    Q_OBJECT
public:
    explicit PButtonRep(QWidget *parent = nullptr);

    static constexpr int kRepeatMs = 200;

public slots:
    // Ends the repetition at once and shows the button released.
    void stopRepeat();

signals:
    void downHolded();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void newTimer();

    QTimer *m_timer = nullptr;
};
