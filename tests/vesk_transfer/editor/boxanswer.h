// Answers the next modal message box of the editor (close questions, warnings) by its button.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>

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

// Answers the next message boxes in turn, one button text each; every box seen lands in seen.
inline void answerBoxes(const QStringList &buttons, QList<BoxSeen> *seen = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto left = std::make_shared<QStringList>(buttons);
    auto last = std::make_shared<QPointer<QMessageBox>>();
    QObject::connect(timer, &QTimer::timeout, [timer, left, last, seen]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last->data())
            return;
        *last = box;
        if (seen)
            seen->append(BoxSeen{box->windowTitle(), box->text()});
        const QString button = left->takeFirst();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == button) {
                b->click();
                break;
            }
        if (left->isEmpty()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace EditorTest
