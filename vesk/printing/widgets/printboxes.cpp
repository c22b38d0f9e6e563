#include "printboxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace PrintBoxes {

namespace {

Asker &asker()
{
    static Asker a;
    return a;
}

} // namespace

Asker setAsker(Asker a)
{
    Asker previous = asker();
    asker() = std::move(a);
    return previous;
}

int ask(const Box &box)
{
    if (asker())
        return asker()(box);
    QMessageBox mb(QMessageBox::Information, box.caption, box.text);
    QList<QAbstractButton *> buttons;
    for (const QString &text : box.buttons)
        buttons << mb.addButton(text, QMessageBox::ActionRole);
    if (box.defaultButton >= 0 && box.defaultButton < buttons.size())
        mb.setDefaultButton(qobject_cast<QPushButton *>(buttons.at(box.defaultButton)));
    mb.exec();
    return buttons.indexOf(mb.clickedButton());
}

int askInsertSlip(const QString &number, int copies)
{
    const QString what = copies > 1 ? QString::number(copies) + QStringLiteral(" Einzahlungsscheine")
                                    : QStringLiteral("einen Einzahlungsschein");
    Box box;
    box.caption = QStringLiteral("EZ der Rechnung Nr.") + number;
    box.text = QStringLiteral("Legen Sie bitte ") + what + QStringLiteral(" für die Rechnung Nr. ")
               + number + QStringLiteral(" in den Drucker.")
               + QStringLiteral("\n\nBitte warten Sie mit dem Einlegen bis der Drucker alle "
                                "vorherigen Seiten gedruckt hat!");
    box.buttons = QStringList{QStringLiteral("OK, EZ drucken"), QStringLiteral("Überspringen"),
                              QStringLiteral("Abbrechen")};
    return ask(box);
}

} // namespace PrintBoxes
