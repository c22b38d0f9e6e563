// dialogInput: the modal dialog around a PInputLines form with "OK" and "Abbrechen".
#pragma once

#include <QDialog>
#include <QPointer>

class MessageWindow;
class PButton;
class PInputLines;
class QFrame;

// Callers construct it, set the caption, add lines to inputLines, optionally add a fold-out
// extension and a start line, call exec() and read the values from inputLines when it gave 1.
// exec() gives 1 through "OK" and 0 through "Abbrechen", Escape (in the dialog or the form) or
// the window's close button. Return in the last line moves to "OK" without accepting.
// The first show sizes the dialog (300 wide, rows + 4 lines high, unless the caller resized it);
// later shows keep the size the user gave it.
class dialogInput : public QDialog
{
    Q_OBJECT
public:
    // A name containing "NoTitle" gives a form without frame and title strip.
    explicit dialogInput(QWidget *parent = nullptr, const char *name = nullptr);

    // Puts w below the buttons, folded; returns the toggle button that unfolds it.
    PButton *addExtension(QWidget *w);
    void setStartLine(int line) { startLine = line; }
    // For a caller that reads every date and time line itself and asks again with its own word
    // on a slip: "OK" then closes whatever the lines hold.
    void setCallerChecksValues(bool checks) { callerChecksValues = checks; }

    // Public parts for callers.
    QFrame *mainBox;
    QFrame *topBox;
    PInputLines *inputLines;
    QFrame *buttonBox;
    PButton *buttonOk;
    PButton *buttonCancel;
    PButton *buttonMore;
    QWidget *extension = nullptr;
    bool extensionShown = false;
    QString moreText;
    int dialogWidth = 0;
    int dialogHeight = 0;
    bool sizedOnce = false;
    bool callerChecksValues = false;
    int startLine = 0;
    // Shown above the dialog when it opens; errorTime in ms, below 1 keeps it open.
    QString errorText;
    int errorTime = 0;
    QPointer<MessageWindow> errorWindow;

public slots:
    void adjust();
    // Accepts unless a date or time line holds a value that cannot be read (it is named).
    void acceptIfStorable();
    void setFocusFirstLine();
    void showExtens(bool show);
    void showMe();

signals:
    void lostFocus();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
