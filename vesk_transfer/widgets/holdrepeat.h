// P5::HoldRepeat: the repeat timer of ButtonRep and ToolButtonRep.
#pragma once

#include <QObject>

class QTimer;

namespace P5 {

// begin() emits repeat() at once and then once per interval until stop().
class HoldRepeat : public QObject
{
    Q_OBJECT
public:
    explicit HoldRepeat(QObject *parent);
    // Used from the next begin() on.
    void setInterval(int ms) { m_interval = ms; }
    void begin();
    void stop();

signals:
    void repeat();

private:
    QTimer *m_timer;
    int m_interval = 200;
};

} // namespace P5
