// PUpDown: a small up/down control whose halves emit prevLine() and nextLine().
#pragma once

#include <QFrame>

// Frameless, fixed 33 x 32, painted in two halves: a click in the upper half emits prevLine(),
// in the lower half nextLine(); a disabled half is drawn grey and ignores clicks.
class PUpDown : public QFrame
{
    Q_OBJECT
public:
    explicit PUpDown(QWidget *parent = nullptr);

    void setDownEnabled(bool enabled);
    void setUpEnabled(bool enabled);
    bool isDownEnabled() const { return m_down; }
    bool isUpEnabled() const { return m_up; }

signals:
    void nextLine();
    void prevLine();
    void contextMenuRequested(const QPoint &pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool m_up = true;
    bool m_down = true;
    int m_hoverHalf = 0; // -1 upper, 1 lower, 0 none
};
