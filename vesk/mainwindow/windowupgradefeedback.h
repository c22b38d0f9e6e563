// What the main window shows while the start-up upgrades of the practice database work.
#pragma once

#include "upgradefeedback.h"

#include <QPointer>

class MessageWindow;
class QMainWindow;

// Wait cursor, a status-bar text and a waiting message that stays until end().
class WindowUpgradeFeedback : public UpgradeFeedback
{
public:
    explicit WindowUpgradeFeedback(QMainWindow *window);
    ~WindowUpgradeFeedback() override;

    void begin(const QString &statusText, const QString &waitingText) override;
    void end() override;

private:
    QMainWindow *m_window;
    QPointer<MessageWindow> m_message;
    bool m_active = false;
};
