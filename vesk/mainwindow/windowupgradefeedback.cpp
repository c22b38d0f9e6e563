// What the main window shows while the start-up upgrades of the practice database work.
#include "windowupgradefeedback.h"

#include "messagewindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

// Keeps the wait cursor, the status text and the optional waiting box together as one state:
// m_active records that they are up, and end() takes them down once, however often it is called.
WindowUpgradeFeedback::WindowUpgradeFeedback(QMainWindow *window)
    : m_window(window)
{
}

WindowUpgradeFeedback::~WindowUpgradeFeedback()
{
    if (m_active)
        end();
}

void WindowUpgradeFeedback::begin(const QString &statusText, const QString &waitingText)
{
    // Override cursors stack, so a second begin() without end() would leave one behind.
    if (m_active)
        end();
    m_active = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_window)
        m_window->statusBar()->showMessage(statusText);
    if (!waitingText.isEmpty()) {
        m_message = new MessageWindow(waitingText);
        m_message->setCaption(QStringLiteral("Bitte warten"));
        m_message->showCentered(0);
    }
    // Draws the texts now, before work keeps the event loop waiting.
    QCoreApplication::processEvents();
}

void WindowUpgradeFeedback::end()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_message)
        m_message->close();
    if (m_window)
        m_window->statusBar()->clearMessage();
    QApplication::restoreOverrideCursor();
}
