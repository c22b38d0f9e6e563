// The billing values dialog and the validator switch.
#include "billingvaluesdialog.h"

#include "billingvalues.h"
#include "mainsettings.h"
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
    // The values stored now, not those of the program's start: another workstation may have
    // changed them since, and the program's own values follow them from here on.
    MainSettings::readBillingValues();
    // What the file holds, lines that cannot be read as written: a save compares with these. The
    // lines show the program's values, such a line empty for the user to fill.
    m_loaded = MainSettings::billingValuesUnread() ? billingValues : MainSettings::storedBillingValues();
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
    for (int i = 0; i < 10; ++i)
        m_shown << inputLines->text(i);
}

void BillingValuesDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        dialogInput::done(result);
        return;
    }
    // rwerte could not be read when the dialog opened: its lines are unknown and are not written
    // over; the dialog stays open.
    if (MainSettings::billingValuesUnread()) {
        MessageWindow::notice(QLatin1Char(' ') + BillingValues::unreadableFileRefusal()
                                  + QStringLiteral(" \n\n Die Werte wurden nicht gespeichert. "),
                              0, QStringLiteral("Fehler"));
        return;
    }
    QStringList typed;
    for (int i = 0; i < 10; ++i)
        typed << inputLines->text(i);
    // Only the lines the user changed are read: a line rwerte holds no value for (shown empty,
    // perhaps hidden) stays as the file holds it while the user leaves it alone.
    QStringList normalised;
    for (int i = 0; i < 10; ++i) {
        QStringList one;
        if (typed.at(i) == m_shown.value(i) || BillingValues::normalise({typed.at(i)}, &one)) {
            normalised << one.value(0);
            continue;
        }
        MessageWindow::notice(QStringLiteral(" Ungültiger Wert bei '")
                                  + QString::fromUtf8(kBillingValueLabels[i])
                                  + QStringLiteral("': bitte eine Zahl eingeben. \n\n"
                                                   " Die Werte wurden nicht gespeichert. "),
                              4000, QStringLiteral("Fehler"));
        return;
    }
    // Bounds are checked on the text as typed, so the message shows it ("080", not 80.000); the
    // save checks them again for any other caller.
    const auto refuse = [&](int line, const QString &why) {
        MessageWindow::notice(QStringLiteral(" Ungültiger Wert bei '")
                                  + QString::fromUtf8(kBillingValueLabels[line]) + QStringLiteral("': ")
                                  + why + QStringLiteral(" \n\n Die Werte wurden nicht gespeichert. "),
                              0, QStringLiteral("Fehler"));
    };
    // Only the lines the user changed are written; every other line keeps what rwerte holds at
    // the save, also when it differs from what this dialog showed.
    QMap<int, QString> changed;
    for (int i = 0; i < 10; ++i) {
        QStringList shown;
        if (typed.at(i) == m_shown.value(i)
            || (BillingValues::normalise({m_shown.value(i)}, &shown) && normalised.at(i) == shown.value(0)))
            continue;
        const QString why = BillingValues::valueRefusal(BillingValues::kDialogToFile[i], typed.at(i));
        if (!why.isEmpty()) {
            refuse(i, why);
            return;
        }
        changed.insert(BillingValues::kDialogToFile[i], normalised.at(i));
    }
    const BillingValues::Save save = BillingValues::saveChanges(m_loaded, changed);
    if (save.refusedLine >= 0) {
        int line = 0;
        while (line < 9 && BillingValues::kDialogToFile[line] != save.refusedLine)
            ++line;
        refuse(line, save.refusal);
        return;
    }
    if (save.changedElsewhere >= 0) {
        int line = 0;
        while (line < 9 && BillingValues::kDialogToFile[line] != save.changedElsewhere)
            ++line;
        const QString now = save.storedNow.at(save.changedElsewhere);
        MessageWindow::notice(
            QStringLiteral(" Der Wert '") + QString::fromUtf8(kBillingValueLabels[line])
                + QStringLiteral("' wurde inzwischen an einem anderen Arbeitsplatz geändert "
                                 "(jetzt ")
                + now
                + QStringLiteral("). \n\n Die Werte wurden nicht gespeichert. Ihre Eingaben "
                                 "bleiben stehen; die übrigen Zeilen zeigen jetzt die "
                                 "gespeicherten Werte. Mit OK speichern Sie Ihre Eingaben über "
                                 "die neuen Werte. "),
            10000, QStringLiteral("Nicht gespeichert"));
        // The stored values become what this dialog loaded: lines the user did not touch show
        // them, typed lines keep the typing, and a second OK is a decision over the new values.
        m_loaded = save.storedNow;
        for (int i = 0; i < 10; ++i) {
            const int fileLine = BillingValues::kDialogToFile[i];
            // A line the file holds no value for shows empty, as when the dialog opened.
            const QString stored = MainSettings::pricedBillingValues(m_loaded).at(fileLine);
            if (!changed.contains(fileLine))
                inputLines->setText(i, stored);
            m_shown[i] = stored;
        }
        return;
    }
    if (!save.written) {
        MessageWindow::notice(QLatin1Char(' ')
                                  + (save.error.isEmpty()
                                         ? QStringLiteral("Die Datei 'rwerte' kann nicht geschrieben werden.")
                                         : save.error)
                                  + QStringLiteral(" \n\n Die Werte wurden nicht gespeichert. "),
                              0, QStringLiteral("Fehler"));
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
    if (!ValidatorSwitch::write(newOn, on))
        return on;
    return newOn;
}

#include "moc_billingvaluesdialog.cpp"
