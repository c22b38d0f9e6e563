// dialogList: the modal chooser around an editable list, with up to three extra result buttons.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

class PButton;
class PListEdit;
class QFrame;
class QMenu;
class QPushButton;

// Callers fill list (columns, rows), topBox (search row), buttonBox and extraBox (own buttons),
// give button2..button4 a text and show them, call adjustToList() and exec(). exec() gives 1
// through "OK" (or whatever the caller connects to accept()), 2, 3 or 4 through button2..4, and 0
// through "Abbrechen", Escape (in the dialog or the list) or the window's close button. After
// exec() the list's current row is the choice. exec() may run again on the same dialog.
class dialogList : public QDialog
{
    Q_OBJECT
public:
    // flat: no margins or spacing, buttons 32 pixels high.
    explicit dialogList(QWidget *parent = nullptr, const char *name = nullptr, bool flat = false);

    void setStartLine(int row) { startLine = row; }
    // true: a new empty menu shown on the list's context-menu request; false: no menu (null).
    QMenu *setPopupMenu(bool on);
    void hideAllEmptyCols();
    // Puts w below the buttons, folded; returns the toggle button that unfolds it.
    PButton *addExtension(QWidget *w);
    // Sizes and centres the dialog for the list's shown columns (at most 70 % of the screen wide).
    void adjustToList();
    // The screen size adjustToList() fits to; the default screen unless set (for tests).
    void setScreenSize(const QSize &size) { m_screenSize = size; }
    // The geometry adjustToList() gives the dialog for the summed width of the shown columns
    // (filler included), the pixel width of the caption and the screen size.
    static QRect listGeometry(int columnsWidth, int captionWidth, const QSize &screen);

    QFrame *mainBox;
    QFrame *topBox;
    PListEdit *list;
    QFrame *buttonBox;
    PButton *buttonOk;
    PButton *button2;
    PButton *button3;
    PButton *button4;
    PButton *buttonCancel;
    PButton *buttonMore;
    QFrame *extraBox;
    QWidget *extension = nullptr;
    QMenu *popupMenu = nullptr;
    int startLine = -1;
    bool extensionShown = false;
    QString moreText;

public slots:
    void popup(int row, int column, const QPoint &globalPos);
    void showExtens(bool show);
    void clickedOkayButton_2();
    void clickedOkayButton_3();
    void clickedOkayButton_4();

signals:
    void lostFocus();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_hiddenDefault;
    QSize m_screenSize;
};
