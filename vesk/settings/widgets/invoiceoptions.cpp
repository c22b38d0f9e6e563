// The invoice options of the settings menu.
#include "invoiceoptions.h"

#include "cantons.h"
#include "dialoginput.h"
#include "esrreference.h"
#include "mainsettings.h"
#include "messagewindow.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "platformnames.h"
#include "savefile.h"
#include "settingsfiles.h"
#include "settingshelp.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// The path serves only to test whether the file exists; the entries themselves are read and
// written through SettingsFiles by section and key.
QString veskIni()
{
    return SettingsFiles::inFolder(QStringLiteral("vesk.ini"));
}

void prepareInvoiceDialog(dialogInput &dialog, const QString &caption, int width, int height)
{
    dialog.setWindowTitle(caption);
    dialog.resize(width, height);
    dialog.inputLines->setForbidCopyPaste(true);
    dialog.inputLines->setFocusLine(0);
}

// Callers pass only the body of the help as HTML; the rule and the heading are put in front here.
void addInvoiceHelp(dialogInput &dialog, const QString &html)
{
    dialog.moreText = QStringLiteral("Hilfe >>>");
    dialog.buttonMore->setText(dialog.moreText);
    QTextBrowser *help = settingsHelpBrowser(QStringLiteral("<hr><b>Hilfe:</b><br><br>") + html,
                                             QApplication::font());
    dialog.addExtension(help);
}

// The lines of a settings file split at line feeds (empty ones kept), the defaults when the file
// is missing or empty; at least count lines.
QStringList invoiceFileLines(const char *name, int count)
{
    QString text = SettingsFiles::readText(QString::fromLatin1(name));
    if (text.isEmpty())
        text = MainSettings::defaultFileText(QString::fromLatin1(name));
    QStringList lines = SettingsFiles::splitLines(text);
    // Padding lets callers use at() without a check of their own: a pmargins file of seven lines
    // gets an empty eighth. Surplus lines stay in the list, but the callers write back a fixed
    // number, so a save drops them.
    while (lines.size() < count)
        lines << QString();
    return lines;
}

// The counterpart of invoiceFileLines: the position in the list is the line number in the file, so
// an entry must not contain a line feed, which would shift all that follow. Both kinds of failure
// are reported here, and callers just return false.
bool writeInvoiceLinesFile(const char *name, const QStringList &lines)
{
    // The file is 8-bit: a character the code page lacks would be printed as "?" after the next
    // start.
    const QString problem = Platform::nonAnsiMessage(lines.join(QLatin1Char('\n')));
    // Tested before the file is opened for writing, so a refused text leaves the former file as it
    // was.
    if (!problem.isEmpty()) {
        MessageWindow::notice(QLatin1Char(' ') + problem
                                  + QStringLiteral(" \n\n Die Einstellungen wurden nicht "
                                                   "gespeichert. "),
                              6000, QStringLiteral("Fehler"));
        return false;
    }
    if (writeWholeFile(SettingsFiles::inFolder(QString::fromLatin1(name)),
                       Platform::toAnsi(lines.join(QLatin1Char('\n')))))
        return true;
    MessageWindow::notice(QStringLiteral(" Die Datei '") + QString::fromLatin1(name)
                              + QStringLiteral("' kann nicht geschrieben werden. \n\n"
                                               " Die Einstellungen wurden nicht gespeichert. "),
                          4000, QStringLiteral("Fehler"));
    return false;
}

// The order counts: entry i belongs to the key Button_(i+1). editPrintButtons uses the list twice,
// as fallback for entries that are not stored and as replacement when every field has been
// emptied.
const QStringList &printButtonDefaults()
{
    static const QStringList defaults
        = {QStringLiteral("Orig,Kopie,EZ"), QStringLiteral("Orig,Orig,Kopie"),
           QStringLiteral("Orig,EZ"),       QStringLiteral("Orig+,Kopie+,EZ"),
           QStringLiteral("Orig+,Kopie+"),  QStringLiteral("Orig+,Orig,EZ,Kopie")};
    return defaults;
}

// Compares without regard to case but does not trim. It judges the older Monatsweise entry as well
// as Monatsbeginn and Monatsende; digits are not among the words, so "1" and "2" are left to
// calendarChoice.
bool isMonthWord(const QString &value)
{
    const QString v = value.toLower();
    return v == QLatin1String("ein") || v == QLatin1String("ja") || v == QLatin1String("yes")
           || v == QLatin1String("on");
}

// Turns a stored value into the index of the combo box in editCalendar: 0 automatic, 1 by the
// dates of the positions, 2 month boundary. "Auto" gives 0, "Aus" gives 1 and "Ein" gives 2, the
// three words calendarValue produces.
int calendarChoice(const QString &value, bool monthly)
{
    // The monthly flag comes first and overrides the value of the single key, so with Monatsweise
    // switched on both combos open at the month boundary.
    if (monthly || isMonthWord(value))
        return 2;
    const QString v = value.toLower();
    if (v == QLatin1String("auto"))
        return 0;
    // A digit is taken as the index itself; other numbers, such as "3", fall through to 1.
    if (v == QLatin1String("0") || v == QLatin1String("1") || v == QLatin1String("2"))
        return v.toInt();
    // "Aus", an empty entry and any unknown word end here, at the dates of the positions.
    return 1;
}

// Recognises the choice by the wording of the combo entry, not by its index: "Automatisieren"
// contains "automat", "Auf Monatsanfang setzen" and "Auf Monatsende setzen" contain "monat", and
// the "Gemäss ..." entries contain neither. Whoever rewords the entries in editCalendar has to
// keep these parts or adapt the tests.
QString calendarValue(const QString &chosenText)
{
    const QString t = chosenText.toLower();
    if (t.contains(QLatin1String("automat")))
        return QStringLiteral("Auto");
    if (t.contains(QLatin1String("monat")))
        return QStringLiteral("Ein");
    return QStringLiteral("Aus");
}

// The payment-slip dialog keeps itself open on a value that is no number: read as 0, an empty
// font size or position would print the ESR reference line invisibly or off the slip.
class SlipLayoutDialog : public dialogInput
{
public:
    using dialogInput::dialogInput;

    // QDialog ends through done(), for OK and Cancel alike. Returning before the base call
    // therefore leaves exec() running with the input still in the fields, while a result other
    // than Accepted passes without any check.
    void done(int result) override
    {
        if (result == QDialog::Accepted) {
            // Input lines: 0 left, 1 top margin, 3 font size, 4 x, 5 y, 6 character advance.
            const int lines[] = {0, 1, 3, 4, 5, 6};
            const char *const labels[]
                = {"Links (mm)",          "Oben (mm)",       "",         "Schriftgrösse",
                   "x-Wert rechtsbündig", "y-Wert von oben", "Laufweite"};
            for (int line : lines) {
                const QString text = inputLines->text(line).trimmed();
                bool ok = false;
                const double value = text.toDouble(&ok);
                const bool mayBeZero = line <= 1;
                if (!ok || value < 0 || (value == 0 && !mayBeZero)) {
                    MessageWindow::notice(
                        QStringLiteral(" Ungültiger Wert bei '") + QString::fromUtf8(labels[line])
                            + (mayBeZero ? QStringLiteral("': bitte eine Zahl eingeben. ")
                                         : QStringLiteral("': bitte eine Zahl grösser als 0 "
                                                          "eingeben. "))
                            + QStringLiteral("\n\n Die Einstellungen wurden nicht gespeichert. "),
                        4000, QStringLiteral("Fehler"));
                    return;
                }
            }
            // Line 2: the practice's ESR participant number, empty where it has none. A number
            // with a wrong check digit prints slips the bank refuses.
            const QString participant = inputLines->text(2).trimmed();
            // The check works on the digits that participantDigits returns and does not alter the
            // field, so editSlipLayout stores the number as it was typed.
            if (!participant.isEmpty()
                && !Esr::participantCheckDigitOk(Esr::participantDigits(participant))) {
                MessageWindow::notice(
                    QStringLiteral(" Ungültiger Wert bei 'Ihre Nummer' (ESR-Teilnehmer): \"")
                        + participant
                        + QStringLiteral("\" ist keine ESR-Teilnehmernummer (9 Ziffern mit "
                                         "Prüfziffer, z. B. 010062182 für 01-6218-2). "
                                         "\n\n Die Einstellungen wurden nicht gespeichert. "),
                    4000, QStringLiteral("Fehler"));
                return;
            }
        }
        // Reached only by a cancelled dialog or after all checks have passed, so editSlipLayout
        // can write the fields without testing them again.
        dialogInput::done(result);
    }
};

} // namespace

namespace InvoiceOptions {

// One routine for all three questions: the option picks a row of texts, the answer picks the word
// to store and the confirmation to show. Cancelling writes nothing and shows nothing.
void askYesNo(YesNoOption option)
{
    struct YesNoTexts
    {
        // yes and no are the words written to the ini file; the buttons read "Ja" and "Nein" for
        // every option.
        const char *caption, *question, *key, *yes, *no, *confirmYes, *confirmNo, *confirmCaption;
    };
    // The rows stand in the order of YesNoOption, whose value is used as the index. A new option
    // needs its row at the same position, and a change of order in one place needs the same change
    // in the other.
    static const YesNoTexts texts[] = {
        {"Rechnungsvorschau",
         "Soll das Wasserzeichen \"Vorschau\"\ndiagonal auf der Rechnungsvorschau erscheinen?",
         "Vorschauzeichen", "YES", "NO", " Vorschauzeichen ist eingeschaltet. ",
         " Vorschauzeichen ist ausgeschaltet. ", "Rechnungsvorschau"},
        {"Rechnungskopie: Wasserzeichen",
         "Soll das Wasserzeichen \"Rechnungskopie\"\ndiagonal auf einer Rechnungskopie erscheinen?",
         "WasserzeichenKopie", "YES", "NO", " Wasserzeichen ist eingeschaltet. ",
         " Wasserzeichen ist ausgeschaltet. ", "Rechnungskopie"},
        {"Rechnung:",
         "Soll der Text \"Bei dieser Rechnung wurde die technische Leistung um 8,5% gekürzt "
         "...\"\n auf der Rechnung erscheinen?",
         "NachforderungTL", "Ja", "Nein", " Text für Nachforderung TL wird angezeigt. ",
         " Text für Nachforderung TL wird nicht angezeigt. ", "Rechnung"},
    };
    const YesNoTexts &t = texts[int(option)];
    // The table holds UTF-8 literals, some with umlauts, hence fromUtf8 for each text.
    const QString caption = QString::fromUtf8(t.caption);
    const QString question = QString::fromUtf8(t.question);
    const QString key = QString::fromUtf8(t.key);
    const QString yes = QString::fromUtf8(t.yes);
    const QString no = QString::fromUtf8(t.no);
    const QString confirmYes = QString::fromUtf8(t.confirmYes);
    const QString confirmNo = QString::fromUtf8(t.confirmNo);
    const QString confirmCaption = QString::fromUtf8(t.confirmCaption);
    QMessageBox box(QMessageBox::NoIcon, caption, question, QMessageBox::NoButton);
    // The pointers are kept because exec() does not tell self-made buttons apart by a standard
    // code; clickedButton() is compared with them.
    QPushButton *yesButton = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton *noButton = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.exec();
    const bool on = box.clickedButton() == yesButton;
    // "Abbrechen" and closing the box both end here, since the clicked button is then neither of
    // the two answers.
    if (!on && box.clickedButton() != noButton)
        return;
    // The question shows no stored value: the answer is the user's choice and is written.
    if (!SettingsFiles::writeChangedIniEntries(QStringLiteral("Rechnung"), {key}, {QString()},
                                               {on ? yes : no}))
        return;
    MessageWindow::notice(on ? confirmYes : confirmNo, 2500, confirmCaption);
}

bool editAddress(QWidget *parent)
{
    const QStringList keys
        = {QStringLiteral("Xpos"),           QStringLiteral("Ypos"),    QStringLiteral("TP_Orig"),
           QStringLiteral("TP_Kopie"),       QStringLiteral("TG_Orig"), QStringLiteral("TG_Beleg"),
           QStringLiteral("Vormund_Patient")};
    // With nothing stored, tiers payant invoices go to entry 0, "Versicherung", and tiers garant
    // invoices to entry 1, "Patient/Vormund"; a guardian, entry 0 of the last combo, takes
    // precedence over the patient.
    const QStringList v = SettingsFiles::iniEntries(
        QStringLiteral("Rechnung"), keys,
        {QStringLiteral("107.50"), QStringLiteral("40.00"), QStringLiteral("0"),
         QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")});
    const QStringList addressees
        = {QStringLiteral("Versicherung"), QStringLiteral("Patient/Vormund")};
    dialogInput d(parent);
    PInputLines *l = d.inputLines;
    l->addTitle(QStringLiteral("Position des Adressfeldes"));
    l->addPriceLine(QStringLiteral("x-Wert (mm)"), v.at(0));
    l->addPriceLine(QStringLiteral("y-Wert (mm)"), v.at(1));
    l->addTitle(QStringLiteral("Adressat bei Tiers payant"));
    l->addComboLine(QStringLiteral("Originalrechnung"), addressees, v.at(2).toInt());
    l->addComboLine(QStringLiteral("Rechnungskopie"), addressees, v.at(3).toInt());
    l->addTitle(QStringLiteral("Adressat bei Tiers garant"));
    l->addComboLine(QStringLiteral("Originalrechnung"), addressees, v.at(4).toInt());
    l->addComboLine(QStringLiteral("Rückforderungsbeleg"), addressees, v.at(5).toInt());
    l->addTitle(QStringLiteral("Wenn Vormund vorhanden bei Patient/Vormund"));
    l->addComboLine(QStringLiteral("Als Adressat"),
                    {QStringLiteral("Vormund"), QStringLiteral("Patient")}, v.at(6).toInt());
    prepareInvoiceDialog(d, QStringLiteral("Rechnung: Adressat"), 480, 400);
    if (d.exec() != QDialog::Accepted)
        return false;
    // The two positions are compared as text, exactly as they were read.
    QStringList shown = {v.at(0), v.at(1)};
    QStringList values = {l->text(0), l->text(1)};
    for (int i = 2; i <= 6; ++i) {
        // A combo's stored text goes through the same conversion that chose its entry. A stored
        // "01" selects entry 1 and is listed as "1", so an untouched combo gives equal text on
        // both sides.
        shown << QString::number(v.at(i).toInt());
        values << QString::number(l->comboIndex(i));
    }
    return SettingsFiles::writeChangedIniEntries(QStringLiteral("Rechnung"), keys, shown, values);
}

// Without a stored entry the default "1" selects "Automatisch zufügen". As in editAddress, the old
// value passes through toInt() so that it can be compared with the new index.
bool editPostBox(QWidget *parent)
{
    const QString stored
        = SettingsFiles::iniEntries(QStringLiteral("Rechnung"), {QStringLiteral("Postfach")},
                                    {QStringLiteral("1")})
              .value(0);
    dialogInput d(parent);
    d.inputLines->addTitle(QStringLiteral("Postfach-Zeile der Adresse"));
    d.inputLines->addComboLine(
        QStringLiteral("Text 'Postfach'"),
        {QStringLiteral("Nicht setzen"), QStringLiteral("Automatisch zufügen")}, stored.toInt());
    prepareInvoiceDialog(d, QStringLiteral("Postfach"), 380, 140);
    if (d.exec() != QDialog::Accepted)
        return false;
    return SettingsFiles::writeChangedIniEntries(QStringLiteral("Rechnung"), {QStringLiteral("Postfach")},
                                                 {QString::number(stored.toInt())},
                                                 {QString::number(d.inputLines->comboIndex(0))});
}

bool editTitles(QWidget *parent)
{
    const QStringList t = invoiceFileLines("rtitle", 6);
    dialogInput d(parent);
    PInputLines *l = d.inputLines;
    l->addTitle(QStringLiteral("Titel links (Tiers garant)"));
    l->addLine(QStringLiteral("Originalrechnung"), t.at(0));
    l->addLine(QStringLiteral("Rechnungskopie"), t.at(1));
    l->addTitle(QStringLiteral("Titel links (Tiers payant)"));
    l->addLine(QStringLiteral("Originalrechnung"), t.at(2));
    l->addLine(QStringLiteral("Rechnungskopie"), t.at(3));
    l->addTitle(QStringLiteral("Titel rechts (TG u. TP)"));
    l->addLine(QStringLiteral("Originalrechnung"), t.at(4));
    l->addLine(QStringLiteral("Rechnungskopie"), t.at(5));
    prepareInvoiceDialog(d, QStringLiteral("Rechnung: Titel"), 340, 340);
    if (d.exec() != QDialog::Accepted)
        return false;
    QStringList titles;
    for (int i = 0; i < 6; ++i)
        titles << l->text(i);
    if (!writeInvoiceLinesFile("rtitle", titles))
        return false;
    // Replaced only after the file has been written, so a failed save leaves the titles in memory
    // as they were.
    invoiceTitles = titles;
    return true;
}

bool editSlipLayout(QWidget *parent)
{
    QStringList m = invoiceFileLines("pmargins", 8);
    // A file with fewer than eight lines yields an empty advance here, which SlipLayoutDialog
    // would refuse on OK; the default gives the field a valid start.
    if (m.at(7).trimmed().isEmpty())
        m[7] = QStringLiteral("2.54");
    SlipLayoutDialog d(parent);
    PInputLines *l = d.inputLines;
    l->addTitle(QStringLiteral("Seitenränder"));
    l->addPriceLine(QStringLiteral("Links (mm)"), m.at(0));
    l->addPriceLine(QStringLiteral("Oben (mm)"), m.at(1));
    l->addTitle(QStringLiteral("ESR-Teilnehmer"));
    l->addNumberLine(QStringLiteral("Ihre Nummer"), 9, m.at(2));
    l->addPriceLine(QStringLiteral("Schriftgrösse"), m.at(3));
    l->addTitle(QStringLiteral("Plazierung ESR-Nummer (mm)"));
    l->addPriceLine(QStringLiteral("x-Wert rechtsbündig"), m.at(4));
    l->addPriceLine(QStringLiteral("y-Wert von oben"), m.at(5));
    l->addPriceLine(QStringLiteral("Laufweite"), m.at(7));
    l->addTitle(QStringLiteral("Trustcenter"));
    // The entry is selected by its text, not by an index as in the other dialogs, and the text is
    // what gets stored. The empty entry in front allows for having no trust centre.
    l->addComboLine(QStringLiteral("Nummer"), QStringList{QString()} + trustCenterList(), m.at(6));
    prepareInvoiceDialog(d, QStringLiteral("Rechnung: Einstellungen"), 340, 420);
    if (d.exec() != QDialog::Accepted)
        return false;
    QStringList lines;
    for (int i = 0; i <= 5; ++i)
        lines << l->text(i);
    lines << l->text(7) << l->text(6);
    if (!writeInvoiceLinesFile("pmargins", lines))
        return false;
    // Has to follow the write, as the layout in use is refreshed from the stored settings and not
    // from the dialog's fields.
    MainSettings::readSlipLayout();
    return true;
}

// Works in the order decode, encode, write, switch on, and each step runs only if the one before
// succeeded. The Logo entry is therefore not set to "YES" for an image that could not be stored.
bool storeLogo(const QString &imageFile)
{
    QImageReader reader(imageFile);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The picture is first encoded into memory, whatever format it came in. If that fails, the ||
    // skips the write and the former logo file is not touched.
    if (!image.save(&buffer, "JPEG", 100)
        || !writeWholeFile(SettingsFiles::inFolder(QStringLiteral("logo0000.jpg")), jpeg))
        return false;
    // Loading a logo switches it on, whatever was stored.
    if (!SettingsFiles::writeChangedIniEntries(QStringLiteral("Rechnung"), {QStringLiteral("Logo")},
                                               {QString()}, {QStringLiteral("YES")}))
        return false;
    MessageWindow::notice(QStringLiteral(" Logo für Rechnung ist geladen und eingeschaltet. "),
                          3000);
    return true;
}

// No dialog displayed the stored entry, so, as in storeLogo, an empty string is passed as the old
// value.
bool logoOff()
{
    if (!SettingsFiles::writeChangedIniEntries(QStringLiteral("Rechnung"), {QStringLiteral("Logo")},
                                               {QString()}, {QStringLiteral("NO")}))
        return false;
    MessageWindow::notice(QStringLiteral(" Logo für Rechnung ist ausgeschaltet. "), 3000);
    return true;
}

bool editCalendar(QWidget *parent)
{
    // Asked once, before the dialog. Without the file the dialog still opens with the defaults,
    // but even OK then returns false and writes nothing.
    const bool iniExists = QFile::exists(veskIni());
    QStringList v = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1")};
    const QStringList keys = {QStringLiteral("Monatsweise"), QStringLiteral("Monatsbeginn"),
                              QStringLiteral("Monatsende")};
    if (iniExists)
        v = SettingsFiles::iniEntries(QStringLiteral("Kalendarium"), keys, v);
    // A stored "Ja" in Monatsweise makes both combos open at index 2, whatever the two newer keys
    // say.
    const bool monthly = isMonthWord(v.at(0));
    dialogInput d(parent);
    PInputLines *l = d.inputLines;
    l->addTitle(QStringLiteral("Zeitraum der Leistungen"));
    l->addComboLine(QStringLiteral("Beginn Zeitraum"),
                    {QStringLiteral("Automatisieren"),
                     QStringLiteral("Gemäss tiefstem Datum der Positionen setzen"),
                     QStringLiteral("Auf Monatsanfang setzen")},
                    calendarChoice(v.at(1), monthly));
    l->addComboLine(QStringLiteral("Ende Zeitraum"),
                    {QStringLiteral("Automatisieren"),
                     QStringLiteral("Gemäss höchstem Datum der Positionen setzen"),
                     QStringLiteral("Auf Monatsende setzen")},
                    calendarChoice(v.at(2), monthly));
    addInvoiceHelp(
        d, QStringLiteral(
               "Standardmässig wird der Zeitraum der Leistungen auf der Rechnung vom tiefsten bis "
               "zum höchsten Datum der Positionen gesetzt.<p><b>Automatisiert:</b> Bei der ersten "
               "Rechnung beginnt der Zeitraum mit dem tiefsten Datum und endet am Monatsende; bei "
               "einer Zwischenrechnung werden Beginn und Ende auf Monatsanfang und Monatsende "
               "gesetzt. Wird die Rechnungsart \"Schlussrechnung\" gewählt oder enthält die "
               "Bemerkung \"Schlussrechnung\", beginnt der Zeitraum am Monatsanfang und endet mit "
               "dem Datum der letzten Leistung.<p><b>Gemäss Positionen:</b> tiefstes und höchstes "
               "Datum der Positionen.<p><b>Monatsanfang/ende:</b> Beginn und Ende werden auf die "
               "Monatsgrenzen gesetzt."));
    prepareInvoiceDialog(d, QStringLiteral("Rechnung: Kalendarium einstellen"), 440, 150);
    // Has to be taken before exec(), while the combos still show their opening state. Both sides
    // pass through calendarValue, so a stored "1" counts as "Aus" and a stored "2" as "Ein"; only
    // Monatsweise is listed as read.
    const QStringList shown = {v.at(0), calendarValue(l->text(0)), calendarValue(l->text(1))};
    if (d.exec() != QDialog::Accepted || !iniExists)
        return false;
    // "Monatsweise" is the older form of both choices: it is emptied, the two keys say it.
    return SettingsFiles::writeChangedIniEntries(
        QStringLiteral("Kalendarium"), keys, shown,
        {QString(), calendarValue(l->text(0)), calendarValue(l->text(1))});
}

// The default of 30 days applies when the file or the entry is missing or the entry is blank. Only
// the reading depends on the file; the write is attempted in either case.
bool editPaymentPeriod(QWidget *parent)
{
    int days = 30;
    if (QFile::exists(veskIni())) {
        const QString stored
            = SettingsFiles::iniEntries(QStringLiteral("Rechnung"),
                                        {QStringLiteral("Zahlungsfrist")}, {QString()})
                  .value(0);
        // Blank has to be kept apart from 0: toInt() would turn it into 0, which stands for a
        // period that is not shown.
        if (!stored.trimmed().isEmpty())
            days = stored.trimmed().toInt();
    }
    // days is overwritten by the answer, so the old value is kept for the comparison. A stored 120
    // is offered as 90, the upper limit; confirming it passes "120" as old and "90" as new.
    const int shownDays = days;
    bool ok = false;
    days = QInputDialog::getInt(parent, QStringLiteral("Zahlungsfrist"),
                                QStringLiteral("Geben Sie die Tage ein, innert der die Rechnungen "
                                               "bezahlt werden sollen:"),
                                days, 0, 90, 1, &ok);
    if (!ok)
        return false;
    if (!SettingsFiles::writeChangedIniEntries(QStringLiteral("Rechnung"), {QStringLiteral("Zahlungsfrist")},
                                               {QString::number(shownDays)}, {QString::number(days)}))
        return false;
    MessageWindow::notice(days == 0
                              ? QStringLiteral(" Zahlungsfrist wird nicht angezeigt (0 Tage). ")
                              : QStringLiteral(" Zahlungsfrist auf ") + QString::number(days)
                                    + QStringLiteral(" Tage eingestellt. "),
                          2500, QStringLiteral("Rechnung"));
    return true;
}

bool editStandardDiagnosis(QWidget *parent)
{
    const bool iniExists = QFile::exists(veskIni());
    const QStringList keys
        = {QStringLiteral("Katalog"), QStringLiteral("Code"), QStringLiteral("Text")};
    QStringList v = {QStringLiteral("0"), QString(), QString()};
    if (iniExists) {
        const QStringList stored
            = SettingsFiles::iniEntries(QStringLiteral("Standarddiagnose"), keys, v);
        // A stored diagnosis counts only if it has a code or a text. A catalogue number by itself,
        // say "2", is ignored and the dialog opens with ICD10.
        if (!stored.at(1).trimmed().isEmpty() || !stored.at(2).trimmed().isEmpty())
            v = stored;
    }
    dialogInput d(parent);
    PInputLines *l = d.inputLines;
    l->addTitle(QStringLiteral("Diagnose"));
    // The position in this list is the number stored under Katalog, so existing entries must keep
    // their places; the empty choice at the end is number 6.
    l->addComboLine(QStringLiteral("Diagnose Katalog"),
                    {QStringLiteral("ICD10"), QStringLiteral("Kantonale Vereinbarung"),
                     QStringLiteral("Vertrag"), QStringLiteral("Freitext"),
                     QStringLiteral("Geburtsgebrechen"), QStringLiteral("ICPC"), QString()},
                    v.at(0).toInt());
    l->addLine(QStringLiteral("Diagnose Code"), 12, v.at(1));
    l->addLine(QStringLiteral("Diagnose Text"), 250, v.at(2));
    prepareInvoiceDialog(d, QStringLiteral("Rechnung: Standard Diagnose"), 420, 180);
    // Reads the fields as they are at the moment of the call, once before and once after exec(),
    // so both states are trimmed and formed alike. Code "A1 " without text in the first catalogue
    // gives "0", "A1" and an empty string.
    const auto diagnosis = [l]() {
        const QString code = l->text(1).trimmed();
        const QString text = l->text(2).trimmed();
        // Without code and text the catalogue is blanked too; otherwise the combo's number would
        // be stored as a diagnosis of its own.
        if (code.isEmpty() && text.isEmpty())
            return QStringList{QString(), QString(), QString()};
        return QStringList{QString::number(l->comboIndex(0)), code, text};
    };
    const QStringList shown = diagnosis();
    if (d.exec() != QDialog::Accepted || !iniExists)
        return false;
    // Catalogue, code and text are one diagnosis: written together or not at all.
    return SettingsFiles::writeChangedIniUnit(QStringLiteral("Standarddiagnose"), keys, shown,
                                              diagnosis());
}

bool editPrintButtons(QWidget *parent)
{
    QStringList keys;
    // The keys count from 1 and the lists from 0, so entry 0 of the values and defaults belongs to
    // Button_1.
    for (int i = 1; i <= 6; ++i)
        keys << QStringLiteral("Button_%1").arg(i);
    const QStringList v
        = SettingsFiles::iniEntries(QStringLiteral("Rechnungsdruck"), keys, printButtonDefaults());
    dialogInput d(parent);
    PInputLines *l = d.inputLines;
    l->addTitle(QStringLiteral("Druck-Schaltflächen"));
    for (int i = 0; i < 6; ++i)
        l->addLine(QStringLiteral("Schaltfläche %1").arg(i + 1), v.at(i));
    addInvoiceHelp(
        d, QStringLiteral(
               "Für jede Schaltfläche geben Sie die zu druckenden Dokumente als Codes ein, durch "
               "Kommas getrennt:<br><b>Orig</b> Original ohne ESR-Referenznummer<br><b>Orig+</b> "
               "Original mit ESR-Referenznummer<br><b>Kopie</b> Kopie bzw. Rückforderungsbeleg "
               "ohne ESR-Referenznummer<br><b>Kopie+</b> Kopie bzw. Rückforderungsbeleg mit "
               "ESR-Referenznummer<br><b>EZ</b> Einzahlungsschein<p>Codes dürfen wiederholt "
               "werden und werden von links nach rechts gedruckt, z.B. <b>Orig,Orig,EZ</b>: "
               "zweimal das Original ohne ESR und dann der Einzahlungsschein.<p>Ein geleertes "
               "Feld blendet seine Schaltfläche aus; sind alle Felder leer, gelten wieder die "
               "Standardwerte. Falsche Eingaben führen zu fehlenden Ausdrucken."));
    prepareInvoiceDialog(d, QStringLiteral("Rechnung: Druck-Konfiguration"), 360, 240);
    if (d.exec() != QDialog::Accepted)
        return false;
    QStringList values;
    bool allEmpty = true;
    for (int i = 0; i < 6; ++i) {
        // simplified() turns tabs and other white space into single blanks, which are then
        // removed: " Orig , EZ" becomes "Orig,EZ". The codes themselves are not checked.
        values << l->text(i).simplified().remove(QLatin1Char(' '));
        allEmpty = allEmpty && values.last().isEmpty();
    }
    // A single empty field is stored empty and hides its button; only when all six are empty do
    // the defaults take their place, so the configuration never ends up without any button.
    if (allEmpty)
        values = printButtonDefaults();
    return SettingsFiles::writeChangedIniEntries(QStringLiteral("Rechnungsdruck"), keys, v, values);
}

} // namespace InvoiceOptions
