// Answers the next modal message box of the editor (close questions, warnings) by its button.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace EditorTest {

struct BoxSeen {
    QString title;
    QString text;
};

// Clicks the button with the text on the next message box that opens; the box's title and text
// land in seen. Polls the event loop, so it works for boxes opened with exec().
inline void answerNextBox(const QString &button, BoxSeen *seen = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, button, seen]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (seen) {
            seen->title = box->windowTitle();
            seen->text = box->text();
        }
        for (QAbstractButton *b : box->buttons())
            if (b->text() == button) {
                b->click();
                break;
            }
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

} // namespace EditorTest
