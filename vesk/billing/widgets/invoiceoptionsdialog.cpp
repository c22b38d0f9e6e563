// The invoice options dialog.
#include "invoiceoptionsdialog.h"

#include "dialoginput.h"
#include "mainsettings.h"
#include "numbers.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "programfolder.h"
#include "ptitlesbar.h"

#include <QLayout>

namespace {

// Builds the form from which one invoice is made, without showing it. The lines are first added
// with defaults from the case, the program settings and the marked rows; each gets a key by which
// it is later preset and read. Outside a preview the stored options are then laid over the
// defaults, and the values that must win over them are set last, so the order of these steps
// decides what the user sees. The two numbers here are positions in the list of people: 0
// insurance, 1 patient, 2 guardian.
struct Addressees
{
    int original = 0;
    int copy = 0;
};

// Takes the two addressees from the settings for the given Tiers mode. A missing entry means the
// insurance (0) for TP and the patient (1) for TG. If the ini file cannot be loaded the texts stay
// empty and both results are 0.
Addressees addressees(const CaseInsurance &c, bool tp)
{
    PIniFile ini(veskIniPath());
    QString orig, copy, guardian;
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("Rechnung"));
        orig = ini.readEntry(tp ? QStringLiteral("TP_Orig") : QStringLiteral("TG_Orig"),
                             tp ? QStringLiteral("0") : QStringLiteral("1"));
        copy = ini.readEntry(tp ? QStringLiteral("TP_Kopie") : QStringLiteral("TG_Beleg"),
                             tp ? QStringLiteral("0") : QStringLiteral("1"));
        guardian = ini.readEntry(QStringLiteral("Vormund_Patient"), QStringLiteral("0"));
    }
    // Turns the patient into the guardian when the case has a guardian place and "Vormund_Patient"
    // is "0". With TG, no entries in the settings and a guardian place, both values go from 1 to
    // 2; with "Vormund_Patient" at "1" they stay 1.
    const auto effective = [&](const QString &v) {
        if (v == QLatin1String("1") && guardian == QLatin1String("0") && !c.guardianPlace.isEmpty())
            return 2;
        return v.toInt();
    };
    return {effective(orig), effective(copy)};
}

// Positions 0 and 1 are the left titles of invoice and receipt for TG, 2 and 3 the same for TP, 4
// and 5 the right titles. The default steps in just where invoiceTitles has no entry i; an entry
// that exists but is empty is kept.
QString title(int i)
{
    static const QStringList defaults = {QStringLiteral("Arztrechnung"), QStringLiteral("Rückforderungsbeleg"),
                                         QStringLiteral("Arztrechnung"), QStringLiteral("Arztrechnung"),
                                         QStringLiteral("M"), QStringLiteral("M")};
    return invoiceTitles.value(i, defaults.value(i));
}

// Names the line added last, so it must directly follow the call that adds it. The conversion from
// UTF-8 is needed for keys with umlauts, such as "vergütungsart".
void key(PInputLines *l, const char *k)
{
    l->setLineKey(QString::fromUtf8(k));
}

} // namespace

dialogInput *buildInvoiceOptionsDialog(QWidget *parent, const InvoiceDialogInput &in)
{
    const CaseInsurance &c = in.insurance;
    // A remake keeps the invoice's Tiers mode; a new invoice takes the case's.
    const bool tp = in.changeMode && !in.invoiceTiers.isEmpty() ? in.invoiceTiers == QLatin1String("TP")
                                                                 : c.paymentType == 1;
    // Depends on tp, not on the case's payment type, so a remake gets the addressees that fit its
    // own Tiers mode.
    const Addressees who = addressees(c, tp);
    const bool guardian = !c.guardianPlace.isEmpty();

    auto *dlg = new dialogInput(parent, "invoiceOptions");
    dlg->setWindowTitle(QStringLiteral("Rechnung Einstellungen"));
    dlg->resize(440, 380);
    PInputLines *l = dlg->inputLines;

    // Kept for the whole function: the same items and initial choice are set a second time after
    // the stored options have been pasted.
    const InvoiceGrid::Methods methods = InvoiceGrid::selectionMethods(in.markedCount, in.changeMode, in.anyV);
    l->addTitle(QStringLiteral("Positionen"));
    l->addComboLine(QStringLiteral("Auswahlmethode"), methods.items, methods.initial);
    key(l, "auswahl");
    l->addDateLine(QStringLiteral("Von ..."), in.period.from);
    key(l, "von");
    l->addDateLine(QStringLiteral("Bis ..."), in.period.to);
    key(l, "bis");
    if (in.changeMode) {
        l->hideLine(1);
        l->hideLine(2);
    }
    l->addTitle(QStringLiteral("Allgemeines"));
    l->addComboLine(QStringLiteral("Rechnungsart"), {QStringLiteral("Zwischenrechnung"), QStringLiteral("Schlussrechnung")}, 0);
    key(l, "rechnungsart");
    l->addComboLine(QStringLiteral("Vergütungsart"), {QStringLiteral("Tiers Garant (TG)"), QStringLiteral("Tiers Payant (TP)")},
                    c.paymentType);
    key(l, "vergütungsart");
    l->addLine(QStringLiteral("Bemerkung"), 110, QString());
    key(l, "bemerkung");
    l->addTitle(QStringLiteral("Anzahlung"));
    l->addPriceLine(QStringLiteral("Betrag CHF"), QStringLiteral("0.00"));
    key(l, "betrag chf");
    l->addDateLine(QStringLiteral("Datum der Anz."), QString());
    key(l, "datum der anz");

    // The order must match the numbers of Addressees. "Vormund" is added under the same condition
    // under which addressees() turns 1 into 2, so that 2 finds its entry.
    QStringList people = {QStringLiteral("Versicherung"), QStringLiteral("Patient")};
    if (guardian)
        people << QStringLiteral("Vormund");
    l->addTitle(QStringLiteral("Rechnung (f. Versicherung)"));
    l->addComboLine(QStringLiteral("Titel links"), {title(tp ? 2 : 0), QString()}, 0);
    key(l, "titel links 1");
    l->addComboLine(QStringLiteral("Titel rechts"), {title(4), QString()}, 0);
    key(l, "titel rechts 1");
    l->addComboLine(QStringLiteral("Kopie"), {QStringLiteral("Nein"), QStringLiteral("Ja")}, 0);
    key(l, "kopie 1");
    l->addComboLine(QStringLiteral("Adressat"), people, who.original);
    key(l, "adressat 1");
    l->addTitle(QStringLiteral("Rechn.kopie/beleg"));
    l->addComboLine(QStringLiteral("Titel links"), {title(tp ? 3 : 1), QString()}, 0);
    key(l, "titel links 2");
    l->addComboLine(QStringLiteral("Titel rechts"), {title(5), QString()}, 0);
    key(l, "titel rechts 2");
    // For TP the second document is preset as a copy, for TG it is not.
    l->addComboLine(QStringLiteral("Kopie"), {QStringLiteral("Nein"), QStringLiteral("Ja")}, tp ? 1 : 0);
    key(l, "kopie 2");
    l->addComboLine(QStringLiteral("Adressat"), people, who.copy);
    key(l, "adressat 2");

    l->addTitle(QStringLiteral("Vers.-daten"));
    // The law code decides which insurance lines exist. Keys are shared between laws: "versnr"
    // holds the insured number for 0, 1 and 4 but the NIF for 2, and is absent for 3. "betrieb"
    // exists for 0, 1 and 4, and any other code gets none of these lines.
    switch (c.lawCode) {
    case 0: case 4: case 1:
        l->addComboLine(QStringLiteral("Versicherten-Nr"), {c.insuredNr, QString()}, 0);
        key(l, "versnr");
        l->addComboLine(QStringLiteral("Unfall/Fall-Nr"), {c.caseNr, QString()}, 0);
        key(l, "fallnr");
        l->addDateLine(c.lawCode == 1 ? QStringLiteral("Unfalldatum") : QStringLiteral("Ereignisdatum"),
                       dateToDisplay(c.eventDate));
        key(l, "falldatum");
        // The employer is offered in each of these laws but preselected for code 1 alone;
        // otherwise the empty entry stands first.
        l->addComboLine(QStringLiteral("ev. Betriebs-Nr/Name"), {QString(), c.employer}, c.lawCode == 1 ? 1 : 0);
        key(l, "betrieb");
        break;
    case 2:
        l->addComboLine(QStringLiteral("NIF-Nr"), {c.nif, QString()}, 0);
        key(l, "versnr");
        l->addComboLine(QStringLiteral("Verfügungs-Nr"), {c.decisionNr, QString()}, 0);
        key(l, "fallnr");
        l->addDateLine(QStringLiteral("ev. Ereignisdatum"), dateToDisplay(c.eventDate));
        key(l, "falldatum");
        break;
    case 3:
        l->addComboLine(QStringLiteral("Unfall/Fall-Nr"), {c.caseNr, QString()}, 0);
        key(l, "fallnr");
        l->addDateLine(QStringLiteral("ev. Ereignisdatum"), dateToDisplay(c.eventDate));
        key(l, "falldatum");
        break;
    default:
        break;
    }
    l->addTitle(QStringLiteral("Einzahlungsschein"));
    // "Kein" comes after the people, so its position moves: 2 without a guardian, 3 with one. The
    // positions of the people stay those of the addressee lines, so who.original fits here too.
    l->addComboLine(QStringLiteral("Zahlender"), people + QStringList{QStringLiteral("Kein")}, who.original);
    key(l, "zahlender");
    l->addTitle(QStringLiteral("Leistung"));
    l->addComboLine(QStringLiteral("Erbringungsort"), {QStringLiteral("Praxis"), QStringLiteral("Spital")},
                    c.place == QLatin1String("Spital") ? 1 : 0);
    key(l, "erbringungsort");

    // A preview keeps the values the lines were created with. Otherwise the stored text comes in
    // one of two forms: with three pound signs in it, it goes to pasteText, any other text that is
    // not empty to setTextsFromTabs.
    if (!in.preview) {
        // The case's last options first; then the presets that always win over them.
        if (in.storedOptions.contains(QStringLiteral("\u00a3\u00a3\u00a3")))
            l->pasteText(in.storedOptions);
        else if (!in.storedOptions.isEmpty())
            l->setTextsFromTabs(in.storedOptions);
        // A remake shows the insurance data its invoice's copy holds (c is read from it), over
        // the values the invoice's options were made with: a correction of the copy since then
        // is what it prints. The choice lines (insured and case number) offer only the copy's
        // value or nothing, so the options keep a choice not to print one; the date and the
        // place are the copy's.
        if (in.changeMode) {
            // The event date line was created for the codes 0 to 4 alone.
            if (c.lawCode >= 0 && c.lawCode <= 4)
                l->setText(QStringLiteral("falldatum"), dateToDisplay(c.eventDate));
            l->setText(QStringLiteral("erbringungsort"), c.place);
        }
        // Set again because the stored options may come from an invoice in the other mode, while
        // the addressees below were worked out for tp.
        l->setText(QStringLiteral("vergütungsart"), tp ? QStringLiteral("Tiers Payant (TP)") : QStringLiteral("Tiers Garant (TG)"));
        l->setText(QStringLiteral("adressat 1"), QString::number(who.original), true);
        l->setText(QStringLiteral("zahlender"), QString::number(who.original), true);
        l->setText(QStringLiteral("adressat 2"), QString::number(who.copy), true);
        // How the rows are chosen belongs to this run (the rows marked now, a change): the method a
        // stored run kept, perhaps one this run does not offer, never stands.
        l->setText(QStringLiteral("auswahl"), methods.items.value(methods.initial));
        if (in.anyV && !in.changeMode)
            l->setText(QStringLiteral("auswahl"), QStringLiteral("Mit V gesetzte Pos."));
        // A deposit belongs to one invoice: a new one starts without, a changed one keeps its own.
        if (!in.changeMode) {
            l->setText(QStringLiteral("betrag chf"), QStringLiteral("0.00"));
            l->setText(QStringLiteral("datum der anz"), QString());
        } else if (in.depositKnown) {
            l->setText(QStringLiteral("betrag chf"),
                       in.deposit.trimmed().isEmpty() ? QStringLiteral("0.00") : in.deposit.trimmed());
            l->setText(QStringLiteral("datum der anz"), in.depositDate.trimmed());
        }
        // A remake keeps the copy flag its invoice row holds (a correction may have set it).
        if (in.changeMode && in.invoiceCopyKnown)
            l->setText(QStringLiteral("kopie 1"), in.invoiceFirstIsCopy ? QStringLiteral("Ja") : QStringLiteral("Nein"));
        // The stored options may carry the dates of an earlier run; the period of the present rows
        // replaces them.
        l->setText(QStringLiteral("von"), in.period.from);
        l->setText(QStringLiteral("bis"), in.period.to);
    }
    // Made after the last title has been added, as the bar is built from the finished form.
    PTitlesBar *bar = l->makeTabBar(dlg->topBox);
    if (dlg->topBox->layout())
        dlg->topBox->layout()->addWidget(bar);
    dlg->topBox->show();
    l->setFocusLine(0);
    return dlg;
}
