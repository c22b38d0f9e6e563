// The billing values dialog and the validator switch.
#include "billingvaluesdialog.h"

#include "billingvalues.h"
#include "messagewindow.h"
#include "pinputlines.h"
#include "practiceglobals.h"

#include <QInputDialog>

namespace {

const char *const kBillingValueLabels[10] = {
    "TPW für 'Eigene Tarife'", "TPW für Tarmed KVG", "TPW für Tarmed UVG",   "TPW für Tarmed IVG",
    "TPW für Tarmed MVG",      "MwSt für AL/TL",     "MwSt für Medikamente", "MwSt für MiGeL",
    "MwSt für Labor",          "MwSt für Physio"};

} // namespace

BillingValuesDialog::BillingValuesDialog(QWidget *parent) : dialogInput(parent)
{
    setWindowTitle(QStringLiteral("Einstellen der Werte für die Abrechnung"));
    resize(300, 320);
    for (int i = 0; i < 10; ++i) {
        if (i == 0)
            inputLines->addTitle(QStringLiteral("Taxpunktwerte"));
        if (i == 5)
            inputLines->addTitle(QStringLiteral("Mehrwertsteuer"));
        const QString value = billingValues.value(BillingValues::kDialogToFile[i]);
        if (i < 5)
            inputLines->addPriceLine(QString::fromUtf8(kBillingValueLabels[i]), 6, value, 3);
        else
            inputLines->addPriceLine(QString::fromUtf8(kBillingValueLabels[i]), 5, value, 2);
    }
    for (int i = 1; i <= 4; ++i) {
        inputLines->setLineReadOnly(i, true);
        inputLines->hideLine(i);
    }
    inputLines->setForbidCopyPaste(true);
}

void BillingValuesDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        dialogInput::done(result);
        return;
    }
    QStringList typed;
    for (int i = 0; i < 10; ++i)
        typed << inputLines->text(i);
    QStringList normalised;
    int bad = -1;
    if (!BillingValues::normalise(typed, &normalised, &bad)) {
        MessageWindow::notice(QStringLiteral(" Ungültiger Wert bei '")
                                  + QString::fromUtf8(kBillingValueLabels[bad])
                                  + QStringLiteral("': bitte eine Zahl eingeben. \n\n"
                                                   " Die Werte wurden nicht gespeichert. "),
                              4000, QStringLiteral("Fehler"));
        return;
    }
    QStringList fileOrder = normalised;
    for (int i = 0; i < 10; ++i)
        fileOrder[BillingValues::kDialogToFile[i]] = normalised.at(i);
    if (!BillingValues::write(fileOrder)) {
        MessageWindow::notice(QStringLiteral(" Die Datei 'rwerte' kann nicht geschrieben werden. "
                                             "\n\n Die Werte wurden nicht gespeichert. "),
                              4000, QStringLiteral("Fehler"));
        return;
    }
    dialogInput::done(result);
}

bool runValidatorSwitch(QWidget *parent)
{
    Q_UNUSED(parent) // the item dialog has no parent, as it always had
    const bool on = ValidatorSwitch::isOn(ValidatorSwitch::read());
    const QStringList items = {QStringLiteral("Einschalten"), QStringLiteral("Ausschalten")};
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        nullptr, QStringLiteral("VESK Validator"),
        on ? QStringLiteral("Der Validator sollte eingeschaltet sein! Sie können ihn hier auch "
                            "ausschalten:")
           : QStringLiteral("Der Validator ist zur Zeit ausgeschaltet! Wir empfehlen ihn wieder "
                            "einzuschalten:"),
        items, on ? 1 : 0, false, &ok);
    if (!ok)
        return on;
    const bool newOn = chosen.left(3).toUpper() != QLatin1String("AUS");
    if (!ValidatorSwitch::write(newOn))
        return on;
    return newOn;
}

#include "moc_billingvaluesdialog.cpp"
