// P5::ProgressBar and P5::ProgressBars: progress windows for long work on the GUI thread.
#pragma once

#include "hbox.h"

class QLabel;
class QLCDNumber;
class QProgressBar;
class QPushButton;

namespace P5 {

// A message of one or more lines, an optional picture or short text, a thin busy indicator above
// a progress bar, and a cancel button that only signals (the receiver decides whether to stop and
// close). Without a parent, or with a parent whose object name lacks "box", it is a separate,
// always-on-top window; inside a box it is a panel. Deleted when closed. setText, setIcon and
// setIconText process pending events, so a cancel click is handled inside them.
class ProgressBar : public VBox
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setIcon(const QPixmap &pixmap);
    void setIconText(const QString &text);
    void hideIcon();
    void setWidth(int width);
    void setValue(int value);
    void setRange(int minimum, int maximum);
    void setMaximum(int maximum);
    void reset();
    int value() const;
    int maximum() const;
    QProgressBar *busyBar() const { return m_busyBar; }
    QProgressBar *mainBar() const { return m_mainBar; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QLabel *textLabel() const { return m_textLabel; }
    QLabel *iconLabel() const { return m_iconLabel; }
    HBox *textRow() const { return m_textRow; }
    void hideBusyBar();
    void hideCancelButton();
    void resetCancelButton();
    void showCloseButton();
    void setProcessID(int number) { m_processNumber = number; }

signals:
    void clickedCancel();
    void clickedCancel(int processNumber);

public slots:
    void emitProcessID();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_processNumber = -1;
    QWidget *m_ownerWidget;
    VBox *m_barColumn = nullptr;
    HBox *m_textRow = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QProgressBar *m_busyBar = nullptr;
    QProgressBar *m_mainBar = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

// One row: a bar for the whole job, a counter, a bar for the current file and a cancel button.
// The owner drives the public members directly. A cancel click closes (and so deletes) the row
// 10 seconds later, unless the owner replaced that reaction with disconnectCancel(). Without a
// parent the row is a window of its own, always on top; given a parent it is a row inside it (a
// window flag there would make it a hidden window of its own that nobody shows).
class ProgressBars : public HBox
{
    Q_OBJECT
public:
    explicit ProgressBars(QWidget *parent = nullptr);

    void setTexts(const QString &totalText, const QString &fileText);
    void disconnectCancel();
    void hideCancelButton();
    void showCancelButton();

    QProgressBar *totalBar;
    QProgressBar *fileBar;
    QLCDNumber *counter;
    QPushButton *cancelButton;
    QLabel *totalLabel;
    QLabel *fileLabel;

public slots:
    void startClose();
};

} // namespace P5
