// The message and question boxes of the lists.
#include "listboxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace ListBoxes {

namespace {
Asker &installed()
{
    static Asker asker;
    return asker;
}
} // namespace

Asker setAsker(Asker asker)
{
    Asker previous = installed();
    installed() = std::move(asker);
    return previous;
}

int ask(const Box &box)
{
    if (installed())
        return installed()(box);
    QMessageBox message(box.icon == Critical  ? QMessageBox::Critical
                        : box.icon == Warning ? QMessageBox::Warning
                                              : QMessageBox::Question,
                        box.title, box.text, QMessageBox::NoButton, box.parent);
    QList<QAbstractButton *> buttons;
    for (const QString &text : box.buttons)
        buttons.append(message.addButton(text, QMessageBox::AcceptRole));
    message.exec();
    return buttons.indexOf(message.clickedButton());
}

} // namespace ListBoxes
