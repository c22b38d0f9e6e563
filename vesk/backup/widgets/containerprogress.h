// The progress window of a container operation: a progressBar over the parent whose
// "Abbrechen" cancels the operation's AES object, with the busy cursor while it runs.
#pragma once

#include "containerio.h"

#include <QElapsedTimer>
#include <QPointer>

class AES;
class progressBar;
class QWidget;

class ContainerProgressWindow : public Container::Progress
{
public:
    ContainerProgressWindow(AES &aes, QWidget *parent);
    ~ContainerProgressWindow() override;

    void begin(const QString &text, qint64 totalBytes) override;
    void setText(const QString &text) override;
    void advance(qint64 bytes) override;
    void end() override;

    // The window while the operation runs (tests click its button); null otherwise.
    progressBar *window() const { return m_window; }
    // The steps of the bar for a total: three significant digits, at least 1.
    static int stepsFor(qint64 totalBytes);

private:
    AES &m_aes;
    QWidget *m_parent;
    QPointer<progressBar> m_window;
    qint64 m_bytesPerStep = 1;
    qint64 m_done = 0;
    int m_steps = 1;
    int m_shown = 0;
    bool m_ownText = false;
    QString m_pendingText;
    QElapsedTimer m_textClock;
    bool m_cursor = false;
};
