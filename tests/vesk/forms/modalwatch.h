// Acting on modal dialogs from a test: they open inside exec(), so a timer polls for them.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

// Runs action on the next modal widget of type Dialog that opens (polling every 20 ms). Deleting
// the returned timer withdraws the action.
template <typename Dialog = QDialog, typename Action>
QTimer *onNextModal(Action action)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action]() {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
    return timer;
}
