// PButtonDblClick: a push button that tells a single click from a double click.
#pragma once

#include <QPushButton>

class QTimer;

// Toggle-mode button (off at the start). A press that follows a release within the desktop's
// double-click interval is a double click (dblClick()); otherwise click() comes when that
// interval has passed without a second press.
class PButtonDblClick : public QPushButton
{
    Q_OBJECT
public:
    PButtonDblClick(const QString &text, QWidget *parent = nullptr);

signals:
    void click();
    void dblClick();
    void contextMenuRequested(const QPoint &pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QTimer *m_single;
    bool m_second = false;
};
