// P5::Tip: a framed label window that shows a text for a while after a short delay.
#pragma once

#include <QLabel>

class QTimer;

namespace P5 {

// Independent of Qt's own tool tips. The owner sets the text, resizes and moves the tip (screen
// coordinates) and calls showDelayed() again for each use; the tip disappears delay + duration
// milliseconds after the last call.
class Tip : public QLabel
{
public:
    explicit Tip(QWidget *parent = nullptr, const QString &text = QString());

    // Shows the text as given, up to a zero character.
    void setText(const QString &text);
    void setDelay(int ms);    // negative: 0
    void setDuration(int ms); // below 500: 500
    int delay() const { return m_delay; }
    int duration() const { return m_duration; }
    void showDelayed();

private:
    QTimer *m_hideTimer;
    int m_delay = 100;
    int m_duration = 2000;
};

} // namespace P5
