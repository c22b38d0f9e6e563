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
    // Index of the answer that Escape and the window's close button give (the cancel or "No"
    // button); -1: they close the box without an answer.
    int escapeButton = -1;
};

// A warning with the buttons in order: Return presses the first, Escape and the close button
// choose the last (the cancel or "No" answer, as the buttons of a question are written).
Box question(QWidget *parent, const QString &title, const QString &text,
             const QStringList &buttons);

// Receives every box instead of showing it and returns the index of the chosen button.
using Asker = std::function<int(const Box &)>;

// Installs an asker and returns the one it replaces; an empty asker restores the modal boxes.
Asker setAsker(Asker asker);

// Shows the box modally (or hands it to the installed asker); the index of the chosen button.
// Closed without one (an asker's -1): the escape button's index, or -1 when the box has none.
int ask(const Box &box);

} // namespace ListBoxes
