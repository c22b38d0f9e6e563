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
    QMessageBox::Icon icon = QMessageBox::Question;
    switch (box.icon) {
    case Critical: icon = QMessageBox::Critical; break;
    case Warning: icon = QMessageBox::Warning; break;
    case Question: icon = QMessageBox::Question; break;
    case Information: icon = QMessageBox::Information; break;
    }
    QMessageBox message(icon, box.title, box.text, QMessageBox::NoButton, box.parent);
    QList<QAbstractButton *> buttons;
    for (const QString &text : box.buttons)
        buttons.append(message.addButton(text, QMessageBox::AcceptRole));
    if (box.defaultButton >= 0 && box.defaultButton < buttons.size())
        message.setDefaultButton(qobject_cast<QPushButton *>(buttons.at(box.defaultButton)));
    message.exec();
    return buttons.indexOf(message.clickedButton());
}

} // namespace ListBoxes
