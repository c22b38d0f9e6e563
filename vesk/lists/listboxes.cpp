// The message and question boxes of the lists.
#include "listboxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace ListBoxes {

namespace {
// Puts a box to the user, or to an installed function that answers in its place. ask() chooses
// between the two at each call and brings both answers to one form, a button index or -1. The
// asker is a single static shared by all callers, so whoever installs one for a while has to pass
// the returned one back to setAsker().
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

namespace {
int shown(const Box &box)
{
    QMessageBox::Icon icon = QMessageBox::Question;
    switch (box.icon) {
    case Critical: icon = QMessageBox::Critical; break;
    case Warning: icon = QMessageBox::Warning; break;
    case Question: icon = QMessageBox::Question; break;
    case Information: icon = QMessageBox::Information; break;
    }
    QMessageBox message(icon, box.title, box.text, QMessageBox::NoButton, box.parent);
    QList<QAbstractButton *> buttons;
    // All buttons share one role, so only their position tells them apart; this list keeps the
    // order of box.buttons.
    for (const QString &text : box.buttons)
        buttons.append(message.addButton(text, QMessageBox::AcceptRole));
    if (box.defaultButton >= 0 && box.defaultButton < buttons.size())
        message.setDefaultButton(qobject_cast<QPushButton *>(buttons.at(box.defaultButton)));
    if (box.escapeButton >= 0 && box.escapeButton < buttons.size())
        message.setEscapeButton(buttons.at(box.escapeButton));
    message.exec();
    // A clicked button that is not in the list gives -1, which ask() then maps to the escape
    // answer.
    return buttons.indexOf(message.clickedButton());
}
} // namespace

int ask(const Box &box)
{
    // An asker answers as the box would: closed without a button (-1) is the escape answer.
    const int chosen = installed() ? installed()(box) : shown(box);
    return chosen < 0 && box.escapeButton >= 0 && box.escapeButton < box.buttons.size()
               ? box.escapeButton
               : chosen;
}

Box question(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons)
{
    Box box;
    box.parent = parent;
    box.icon = Warning;
    box.title = title;
    box.text = text;
    box.buttons = buttons;
    box.defaultButton = 0;
    // An empty button list gives -1 here, which means no escape button.
    box.escapeButton = int(buttons.size()) - 1;
    return box;
}

} // namespace ListBoxes
