// The questions of the invoice printing windows, with a hook so tests answer them.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace PrintBoxes {

struct Box {
    QString caption;
    QString text;
    QStringList buttons; // the answer is the index of the button chosen
    int defaultButton = 0;
};

using Asker = std::function<int(const Box &)>;

// Installs an asker and returns the one it replaces; an empty asker restores the modal boxes.
Asker setAsker(Asker asker);
// Shows the box modally (no parent, information icon) or hands it to the asker; -1 when closed
// without a button.
int ask(const Box &box);

// The question before a payment slip on the main printer: "OK, EZ drucken" (0), "Überspringen"
// (1), "Abbrechen" (2). copies above 1 asks for that many slips.
int askInsertSlip(const QString &number, int copies);

} // namespace PrintBoxes
