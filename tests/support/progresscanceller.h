// Cancels every progress window that shows while it runs, keeping the label of the last one:
// for tests of work that a window waits for behind a progress window.
#pragma once

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

namespace TestSupport {

class ProgressCanceller
{
public:
    ProgressCanceller()
    {
        m_watch.setInterval(20);
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QProgressDialog *>(w);
                if (dialog && dialog->isVisible() && !dialog->wasCanceled()) {
                    label = dialog->labelText();
                    dialog->cancel();
                }
            }
        });
    }
    void start() { m_watch.start(); }
    void stop() { m_watch.stop(); }

    QString label; // of the last window cancelled

private:
    QTimer m_watch;
};

} // namespace TestSupport
