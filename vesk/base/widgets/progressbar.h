// progressBar: the progress window of long operations, with its "Abbrechen" button.
#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

// A framed window with a text line, a picture, a thin busy bar, a progress bar and the button
// "Abbrechen". Its user shows, closes and deletes it; a click on the button emits clickedCancel()
// and marks the window as cancelled, which long loops can poll through isCancelled().
class progressBar : public QFrame
{
    Q_OBJECT
public:
    // Centred over the parent when shown, over the screen without one.
    explicit progressBar(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    // Label " " + text, repainted at once; pending events run for up to 50 ms.
    void setText(const QString &text);
    void setIcon(const QPixmap &pixmap);
    void hideIcon();
    void hideBusyBar();
    void hideCancelButton();

    void setTotalSteps(int steps);
    // Also steps the busy bar while that is visible and has no total.
    void setProgress(int step);
    int progress() const;
    // The current step, not the total: callers rely on this.
    int totalSteps() const;
    void reset();

    QProgressBar *busyBar() const { return m_busy; }
    QProgressBar *bar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString text() const;

    bool isCancelled() const { return m_cancelled; }

signals:
    void clickedCancel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QLabel *m_text;
    QLabel *m_icon;
    QProgressBar *m_busy;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QWidget *m_owner;
    bool m_cancelled = false;
    bool m_placed = false;
};
