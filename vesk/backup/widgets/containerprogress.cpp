// Progress window and cancel of the container operations.
#include "containerprogress.h"

#include "aes.h"
#include "progressbar.h"

#include <QApplication>
#include <QObject>

ContainerProgressWindow::ContainerProgressWindow(AES &aes, QWidget *parent)
    : m_aes(aes), m_parent(parent)
{
}

ContainerProgressWindow::~ContainerProgressWindow()
{
    end();
}

int ContainerProgressWindow::stepsFor(qint64 totalBytes)
{
    qint64 steps = totalBytes;
    // Counting decimal digits and dividing by ten until three are left keeps the leading digits:
    // 1234567 has seven, so four divisions give 123. A zero or negative total skips the loop and
    // is raised to 1 below.
    int digits = QString::number(qMax<qint64>(0, totalBytes)).size();
    while (digits > 3) {
        steps /= 10;
        --digits;
    }
    return int(qMax<qint64>(1, steps));
}

void ContainerProgressWindow::begin(const QString &text, qint64 totalBytes)
{
    // Closes a run still open, so that a repeated begin() neither leaves the old window behind nor
    // stacks a second busy cursor.
    end();
    m_window = new progressBar(m_parent);
    m_window->setText(text);
    QObject::connect(m_window.data(), &progressBar::clickedCancel, &m_aes, &AES::cancel);
    m_steps = stepsFor(totalBytes);
    // At least 1, because advance() divides by it. For 1234567 bytes in 123 steps it is 10037.
    m_bytesPerStep = qMax<qint64>(1, totalBytes / m_steps);
    m_done = 0;
    m_shown = 1;
    m_window->setTotalSteps(m_steps);
    m_window->setProgress(1);
    m_window->show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_cursor = true;
    m_textClock.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void ContainerProgressWindow::setText(const QString &text)
{
    // Many small files would spend their time repainting the label: at most ten texts a second.
    m_pendingText = text;
    if (m_window && m_textClock.elapsed() >= 100) {
        m_window->setText(text);
        m_textClock.restart();
    }
}

void ContainerProgressWindow::advance(qint64 bytes)
{
    m_done += bytes;
    const int step = int(qMin<qint64>(m_steps, m_done / m_bytesPerStep));
    // The bar moves and events run only when a new step is reached; the bytes are counted before
    // this, even without a window.
    if (!m_window || step <= m_shown)
        return;
    m_shown = step;
    m_window->setProgress(step);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void ContainerProgressWindow::end()
{
    if (m_cursor) {
        // Override cursors form a stack, so each one set must be restored exactly once; m_cursor
        // keeps a second end() from removing someone else's.
        QApplication::restoreOverrideCursor();
        m_cursor = false;
    }
    if (m_window) {
        m_window->reset();
        m_window->hide();
        m_window->close();
        delete m_window.data();
    }
}
