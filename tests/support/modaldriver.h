// Answers the next modal dialog of a test: the action runs once the dialog is the active modal
// widget, while the code under test waits in its exec().
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace SettingsTest {

// Waits (polling on the event loop) for a modal widget of type T and hands it to action.
template <typename T> void onNextModal(std::function<void(T *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto *modal = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

} // namespace SettingsTest
