// P5::ButtonMove and its subclasses P5::ButtonPopup and P5::ButtonRep.
#pragma once

#include "holdrepeat.h"

#include <QPushButton>

namespace P5 {

// A push button in the P5 colours that a movable one can be dragged sideways along its parent
// with the right mouse button; it stays at the top of the parent. Every release emits
// clicked(QPushButton*) with the button itself.
class ButtonMove : public QPushButton
{
    Q_OBJECT
public:
    explicit ButtonMove(QWidget *parent = nullptr);
    ButtonMove(const QString &text, QWidget *parent = nullptr);
    ButtonMove(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    void setMovable(bool movable) { m_movable = movable; }
    void setMoveLeftLimit(int limit) { m_leftLimit = limit; }
    void setMoveRightMargin(int margin) { m_rightMargin = margin; }

signals:
    void lostFocus();
    void clicked(QPushButton *button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void init(bool inactiveGroupToo);

    bool m_movable = false;
    bool m_dragging = false;
    int m_grabOffset = 0;
    int m_leftLimit = 0;
    int m_rightMargin = 0;
};

// Reports a left click inside the button with its identifier, its text and the point just below
// its left edge (where an owner opens a pop-up list).
class ButtonPopup : public ButtonMove
{
    Q_OBJECT
public:
    ButtonPopup(QWidget *parent, int identifier);
    int identifier() const { return m_identifier; }

signals:
    void clicked(int identifier);
    void clicked(const QString &text);
    void clicked(const QPoint &below);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_identifier;
};

// Emits downHolded() at a left press and then once per repeat interval until released or
// disabled.
class ButtonRep : public ButtonMove
{
    Q_OBJECT
public:
    explicit ButtonRep(QWidget *parent = nullptr);
    // Used from the next press on.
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
