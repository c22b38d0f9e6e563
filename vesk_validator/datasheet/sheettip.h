// DATA::Tip: the timed tool-tip window of the data sheets; DATA::ToolWidget: an empty frame.
#pragma once

#include <QFrame>
#include <QLabel>

class QTimer;

namespace DATA {

// A frameless tip that shows itself 100 ms after showDelayed() and hides again showDelay +
// duration ms after that call (2100 ms with the defaults). Each call restarts both times.
class Tip : public QLabel
{
public:
    explicit Tip(QWidget *parent = nullptr, const QString &text = QString());

    // The text is shown as given (umlauts included).
    void setTipText(const QString &text);
    void setShowDelay(int ms) { m_showDelay = qMax(0, ms); }
    int showDelay() const { return m_showDelay; }
    void setDuration(int ms) { m_duration = qMax(500, ms); }
    int duration() const { return m_duration; }
    void showDelayed();

private:
    QTimer *m_hideTimer = nullptr;
    QTimer *m_showTimer = nullptr;
    int m_showDelay = 100;
    int m_duration = 2000;
};

// An empty frame of the data-sheet library for hosts that want a tool area beside a sheet.
class ToolWidget : public QFrame
{
    Q_OBJECT

public:
    explicit ToolWidget(QWidget *parent = nullptr) : QFrame(parent) {}
};

} // namespace DATA
