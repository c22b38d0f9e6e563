// The message and question boxes of the lists, with a hook so tests answer them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ListBoxes {

enum Icon { Critical, Warning, Question, Information };

struct Box {
    QWidget *parent = nullptr;
    Icon icon = Critical;
    QString title;
    QString text;
    QStringList buttons; // in order; the answer is the index of the button chosen
    int defaultButton = -1; // index of the button that Return presses; -1: the box's own choice
};

// Receives every box instead of showing it and returns the index of the chosen button.
using Asker = std::function<int(const Box &)>;

// Installs an asker and returns the one it replaces; an empty asker restores the modal boxes.
Asker setAsker(Asker asker);

// Shows the box modally (or hands it to the installed asker); the index of the chosen button,
// -1 when the box was closed without one.
int ask(const Box &box);

} // namespace ListBoxes
