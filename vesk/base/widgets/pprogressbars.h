// PProgressBars: a row with a total bar, a counter, a per-file bar and a cancel button.
#pragma once

#include <QFrame>

class QLabel;
class QLCDNumber;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress row of download and send windows. Callers reach the bars, the counter display
// and the button directly. Out of the box the button closes the row 10 s after a click; callers
// that want their own handling call disconnectCancel() and connect the button themselves.
class PProgressBars : public QFrame
{
    Q_OBJECT
public:
    explicit PProgressBars(QWidget *parent = nullptr, const char *name = nullptr);

    void setLabels(const QString &totalText, const QString &fileText);
    // Removes every receiver of the button's clicked(), including the built-in delayed close.
    void disconnectCancel();

    QLabel *totalLabel;
    QProgressBar *totalBar;
    QLCDNumber *lcd;
    QLabel *fileLabel;
    QProgressBar *fileBar;
    QPushButton *cancelButton;
    // The built-in delayed close, started by a click on the button.
    QTimer *closeTimer;

    static constexpr int kCloseDelayMs = 10000;
};

// The end of a download in its window: a PWorkBox window forgets the receivers of its closed()
// and may be closed again, and the row's button (when there is a row) closes the window and
// reads "Schliessen".
void offerWindowClose(QWidget *window, PProgressBars *bars);
