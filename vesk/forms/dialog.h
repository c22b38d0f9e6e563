// dialog: the bare modal dialog that callers fill with their own widgets.
#pragma once

#include <QDialog>
#include <QPointer>

// On every show the mouse pointer is put on the cursor widget, if one is set (the quit question
// puts it on its "Ja" button). Escape closes; Return and Enter press no default button.
class dialog : public QDialog
{
    Q_OBJECT
public:
    explicit dialog(QWidget *parent = nullptr, const char *name = nullptr, bool modal = false);

    void setCursorWidget(QWidget *widget) { cursorWidget = widget; }

    QPointer<QWidget> cursorWidget;

signals:
    void lostFocus();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
