// P5::ToolButtonRep: a tool button that repeats a signal while held down.
#pragma once

#include "holdrepeat.h"

#include <QToolButton>

namespace P5 {

// Emits downHolded() at a left press and then once per repeat interval until released or
// disabled. Keeps Qt's tool-button colours; only the cursor is the pointing hand.
class ToolButtonRep : public QToolButton
{
    Q_OBJECT
public:
    explicit ToolButtonRep(QWidget *parent = nullptr);
    void setRepeatInterval(int ms) { m_repeat->setInterval(ms); }

signals:
    void downHolded();

public slots:
    void setEnabled(bool enabled);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    HoldRepeat *m_repeat;
};

} // namespace P5
