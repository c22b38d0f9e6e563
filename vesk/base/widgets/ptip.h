// PTip: the small tip window that reports wrong input next to a field.
#pragma once

#include <QLabel>

class QTimer;

// A frameless stay-on-top label in tool-tip colours. showTip() shows it 100 ms later and hides it
// after the display time plus the extra time. The caller sets text, position and size first.
// Hiding the tip (hide(), close()) before it has come up cancels the pending show.
class PTip : public QLabel
{
    Q_OBJECT
public:
    explicit PTip(QWidget *parent = nullptr, const QString &text = QString());

    // Extra display time; negative values count as 0.
    void setDelay(int ms);
    // Display time; at least 500 ms.
    void setDuration(int ms);
    int delay() const { return m_delay; }
    int duration() const { return m_duration; }

    static constexpr int kShowAfterMs = 100;

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    void showTip();

private:
    int m_duration = 2000;
    int m_delay = 100;
    QTimer *m_hideTimer = nullptr;
    QTimer *m_showTimer;
};
