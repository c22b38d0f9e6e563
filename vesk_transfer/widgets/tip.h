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

    // The text's characters are taken as bytes (Latin-1) and decoded as UTF-8 up to the first
    // zero byte, so UTF-8 text that was read as Latin-1 shows correctly.
    void setText(const QString &text);
    // Shows the text as it is: for callers that hold proper text (a table's cell tips).
    void setPlainText(const QString &text) { QLabel::setText(text); }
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
