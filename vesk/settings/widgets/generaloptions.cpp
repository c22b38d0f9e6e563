// The general options.
#include "generaloptions.h"

#include "dialoginput.h"
#include "listfont.h"
#include "mainsettings.h"
#include "messagewindow.h"
#include "officelauncher.h"
#include "ownerfiles.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "platformnames.h"
#include "savefile.h"
#include "settingsfiles.h"
#include "settingshelp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>

namespace {

// Only editPdfViewer uses this path, to see whether vesk.ini exists yet. Entries are read and
// written through SettingsFiles, which takes a group name and no path.
QString generalIni()
{
    return SettingsFiles::inFolder(QStringLiteral("vesk.ini"));
}

void prepareGeneralDialog(dialogInput &dialog, const QString &caption)
{
    dialog.setWindowTitle(caption);
    dialog.inputLines->setForbidCopyPaste(true);
    dialog.inputLines->setFocusLine(0);
}

// Reads the Auto entry regardless of case, so the default "On" and the "ON" that editPdfViewer
// writes both count as automatic. A word outside this list means manual. The text is not trimmed,
// so " on" with a leading blank is manual too.
bool pdfAutoWord(const QString &value)
{
    const QString v = value.toLower();
    return v == QLatin1String("on") || v == QLatin1String("ein") || v == QLatin1String("yes")
           || v == QLatin1String("1");
}

// HTML, turned into a QString with fromUtf8 in editEsrFiles. The sample record agrees with the
// defaults there: 3 + 9 characters stand before the green reference number, so it starts at 13 and
// is 27 long; the blue amount follows at 40 with 10 digits, and the orange date starts at 72 after
// 22 more characters. Change the sample and the defaults together.
const char kEsrHelp[]
    = "<hr><b>Hilfe:</b><br><br>"
      "Mit diesem Dialog können Sie die Einstellungen zum Einlesen der ESR-Dateien"
      " von Post/Bank einstellen. Zunächst geben Sie den Pfad u. Namen des Ordners an,"
      " in dem sich die ESR-Dateien befinden. Das Programm wird alle in diesem Ordner befindlichen "
      "Dateien einlesen."
      "<p>Damit das Programm die Daten korrekt einlesen kann, muss die"
      " Position der ersten Ziffer und die Anzahl der folgenden Ziffern von Transaktionsart,"
      " Ref.nummer, Betrag und Datum der Gutschrift eingegeben werden. Die Position und Anzahl "
      "geben "
      "Sie z.B. für die"
      " Ref.nummer mit folgender Syntax ein: 13(27) ,"
      " d.h. die erste Ziffer der Ref.nr befindet sich an der 13. Stelle und sie ist 27 Stellen "
      "lang. Die Länge muss"
      " in Klammern hinter der Position stehen."
      "<p>Desweiteren müssen Sie für die letzte Ziffer der Transaktionsart noch eingeben, welcher "
      "Wert eine Gutschrift,"
      " Storno oder eine Korrektur bedeutet."
      "</p><p>Wenn Sie eine ESR-Datei mit einem Editor öffnen, so können Sie beim Recordtyp-3 z.B. "
      "folgende Zeile vorfinden:</p>"
      "</p><p><font color=#ff0000>012</font>010599234<font "
      "color=#00ff00>200402240000040000034000019</font>"
      "<font color=#0000ff>0000005000</font>8487000200040224040225<font "
      "color=#ff8800>040226</font>00001004100000000000060<br>"
      "Rot ist die Transaktionsart, Grün die Ref.nr, blau der Betrag(SFr 50,00), orange das "
      "Datum(26.02.04). Die Nummerierung beginnt mit 1, 2, 3,...</p>"
      "Die Einstellungen sind gemäss ESR-Recordtyp-3 bereits voreingestellt. Bei den "
      "Internetadressen:<p>"
      "https://www.postfinance.ch/de/support/dokumente.html<br>"
      "https://www.six-group.com/de/products-services/banking-services/"
      "payment-standardization.html<br>"
      "https://www.paymentstandards.ch/de/home.html</p>"
      "können die Dokumentationen über die Recordstrukturen heruntergeladen werden.<br>";

// The ESR dialog keeps itself open on a field the ESR import could not read: it would silently
// read the record files by its own default instead (and book amounts from wrong positions).
class EsrFilesDialog : public dialogInput
{
public:
    using dialogInput::dialogInput;

    // QDialog::accept() and reject() both end in done(), so this one override sees every regular
    // way out. Only an accepted result is checked; cancelling goes straight to the base class,
    // even with unreadable fields.
    void done(int result) override
    {
        if (result == QDialog::Accepted) {
            // Blanks are allowed around both numbers, and the anchors refuse any text before or
            // after them. "13(27)" and " 13 ( 27 ) " both give 13 and 27, while "13" alone does
            // not match. Being static, the pattern is built only once.
            static const QRegularExpression position(
                QStringLiteral("^\\s*(\\d+)\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"));
            // The order must follow the lines editEsrFiles adds after the folder and the display
            // choice: four positions first, then three code digits. The labels serve only to name
            // the bad field in the message.
            const char *const labels[]
                = {"Referenznummer", "Betrag",    "Gutschriftdatum", "Transaktionsart",
                   "Gutschrift(+)",  "Storno(-)", "Korrektur(+)"};
            for (int i = 0; i < 7; ++i) {
                const QString text = inputLines->text(i + 2);
                bool ok = false;
                if (i < 4) {
                    const QRegularExpressionMatch m = position.match(text);
                    // Without a match the captured text is empty and toInt() gives 0. A number too
                    // large for an int gives 0 as well, so the lower limits below also refuse an
                    // overflow.
                    const int column = m.captured(1).toInt();
                    const int length = m.captured(2).toInt();
                    // Columns count from 1, as the help text tells the user, so 0 is refused.
                    // "40(10)" passes, "0(10)" and "40(101)" do not.
                    ok = m.hasMatch() && column >= 1 && column <= 1000 && length >= 1
                         && length <= 100;
                } else {
                    // The three codes are compared as the last digit of the transaction type, so
                    // exactly one digit must remain once surrounding blanks are dropped.
                    ok = text.trimmed().size() == 1 && text.trimmed().at(0).isDigit();
                }
                if (ok)
                    continue;
                // The loop ends at the first bad field, so the user sees one message at a time and
                // the fields are checked in the order they appear.
                MessageWindow::notice(
                    QStringLiteral(" Ungültiger Wert bei '") + QString::fromUtf8(labels[i])
                        + (i < 4 ? QStringLiteral("': bitte Position(Länge) eingeben, z.B. "
                                                  "13(27). ")
                                 : QStringLiteral("': bitte eine Ziffer eingeben. "))
                        + QStringLiteral("\n\n Die Einstellungen wurden nicht gespeichert. "),
                    4000, QStringLiteral("Fehler"));
                // Leaving without calling dialogInput::done() is what keeps the dialog open with
                // the typed values still in it; exec() in editEsrFiles does not return, so nothing
                // is written.
                return;
            }
        }
        dialogInput::done(result);
    }
};

} // namespace

namespace GeneralOptions {

// The list position and the stored text differ by one: "Ausschalten" is item 0 and n days is item
// n + 1. Returns false on "Abbrechen", else the result of the write.
bool editServerMessages(QWidget *parent)
{
    const QString current = SettingsFiles::iniEntry(
        QStringLiteral("vesk_webserver"), QStringLiteral("Nachrichten"), QStringLiteral("5"));
    QStringList items = {QStringLiteral("Ausschalten")};
    for (int i = 0; i <= 10; ++i)
        items << QString::number(i);
    // Item 1 is "0" days, the choice shown for a stored text that is neither "Ausschalten" nor a
    // number from 0 to 10. "12" and "abc" both end here, while the default "5" selects item 6.
    int index = 1;
    if (current == QLatin1String("Ausschalten")) {
        index = 0;
    } else {
        // toInt() gives 0 for text that is no number, so the flag is needed to tell that from a
        // real "0".
        bool ok = false;
        const int days = current.toInt(&ok);
        if (ok && days >= 0 && days <= 10)
            index = days + 1;
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        parent, QStringLiteral("VESK Internetserver"),
        QStringLiteral("Nachrichten abfragen, Intervall (in Tagen):"), items, index, false, &ok);
    if (!ok)
        return false;
    // The old value handed over is the item the dialog opened on, so the write can tell whether
    // the user picked something else.
    return SettingsFiles::writeChangedIniEntries(QStringLiteral("vesk_webserver"),
                                                 {QStringLiteral("Nachrichten")}, {items.at(index)},
                                                 {chosen});
}

// Returns true only when a different language was chosen and stored. "Abbrechen", the same choice
// again and a failed write all return false.
bool editMenuLanguage(QWidget *parent)
{
    const QStringList items
        = {QStringLiteral("deutsch"), QStringLiteral("français"), QStringLiteral("italiano")};
    const QString current = SettingsFiles::iniEntry(QStringLiteral("Menus"),
                                                    QStringLiteral("Sprache"), items.first());
    // indexOf() gives -1 for a stored language that is not in the list; qMax turns that into item
    // 0, "deutsch". The comparison below still uses the stored text, so confirming "deutsch" then
    // counts as a change and is written.
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, QStringLiteral("Sprache der Menus"),
                                                 QStringLiteral("Wählen Sie eine Sprache:"), items,
                                                 qMax(0, items.indexOf(current)), false, &ok);
    if (!ok || chosen == current)
        return false;
    if (!SettingsFiles::writeChangedIniEntries(QStringLiteral("Menus"), {QStringLiteral("Sprache")},
                                               {current}, {chosen}))
        return false;
    // The choice is compared with the language of the program start, not with the previous choice.
    // Started in "deutsch", a change to "français" brings the notice; changing back to "deutsch"
    // in the same session brings none.
    if (chosen
        != SettingsFiles::iniEntry(QStringLiteral("Menus"), QStringLiteral("Sprache beim Start"),
                                   QString()))
        MessageWindow::notice(QStringLiteral(" VESK muss neu gestartet werden, damit der "
                                             "Sprachwechsel wirksam wird! "),
                              4000);
    return true;
}

bool editPdfViewer(QWidget *parent)
{
    // The values and the keys below share one order, and entries are picked by position further
    // down: 0 is Auto, 1 to 4 the geometry, 5 the view. A new entry must go into both lists at the
    // same place.
    QStringList v = {QStringLiteral("On"),  QStringLiteral("5"),   QStringLiteral("30"),
                     QStringLiteral("580"), QStringLiteral("842"), QStringLiteral("FitH")};
    const QStringList keys
        = {QStringLiteral("Auto"),  QStringLiteral("x-pos"),  QStringLiteral("y-pos"),
           QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("view")};
    // What OK compares with: the file's values, so that a geometry the dialog corrected (off the
    // screen, too small) is stored corrected.
    QStringList stored = v;
    if (QFile::exists(generalIni())) {
        v = SettingsFiles::iniEntries(QStringLiteral("PDF-Viewer"), keys, v);
        stored = v;
        // An entry that is no number becomes 0 here and is then raised by the lower limits: x to
        // 5, y to 30, width and height to 400.
        int x = v.at(1).toInt(), y = v.at(2).toInt(), w = v.at(3).toInt(), h = v.at(4).toInt();
        x = x < 5 ? 5 : x;
        y = y < 30 ? 30 : y;
        // A size below 300 is replaced by 400, not by the limit itself: 299 becomes 400, while 300
        // stays.
        w = w < 300 ? 400 : w;
        h = h < 300 ? 400 : h;
        const QSize screen = QApplication::primaryScreen()->size();
        // This must follow the correction of x and y, which it subtracts. On a screen 1920 wide
        // with x = 100, a stored width of 2000 is cut to 1920 - 100 - 20 = 1800.
        w = qMin(w, screen.width() - x - 20);
        h = qMin(h, screen.height() - y - 30);
        v[1] = QString::number(x);
        v[2] = QString::number(y);
        v[3] = QString::number(w);
        v[4] = QString::number(h);
    } else {
        // Without vesk.ini the dialog opens with x = 30, while the list OK compares with still
        // holds 5, so this x counts as changed when the user confirms it.
        v[1] = QStringLiteral("30");
    }
    dialogInput d(parent);
    d.buttonOk->setText(QStringLiteral("OK, speichern"));
    PInputLines *l = d.inputLines;
    l->addTitle(QStringLiteral("PDF-Anzeige"));
    // The position in this list is the choice: item 0 is automatic, item 1 manual. The code after
    // OK recognises the item by its text, so renaming it here means changing the test there.
    l->addComboLine(QStringLiteral("Einstellen"),
                    {QStringLiteral("Automatisch"), QStringLiteral("Manuell")},
                    pdfAutoWord(v.at(0)) ? 0 : 1);
    // The key belongs to the line added just before it. The values are read back by key after OK,
    // so titles and the order of the lines do not matter for this dialog.
    l->setLineKey(QStringLiteral("auto"));
    l->addTitle(QStringLiteral("Dokument"));
    l->addComboLine(QStringLiteral("Einpassen gemäss"),
                    {QStringLiteral("Breite"), QStringLiteral("Breite u. Höhe")},
                    v.at(5) == QLatin1String("FitH") ? 0 : 1);
    l->setLineKey(QStringLiteral("view"));
    l->addTitle(QStringLiteral("Geometrie, wenn manuell"));
    const char *const labels[] = {"X-Position", "Y-Position", "Breite", "Höhe"};
    for (int i = 0; i < 4; ++i) {
        // Entry 0 of the values and keys is Auto, so label i goes with entry i + 1: "Breite" is i
        // = 2 and takes the value and key at 3, "width".
        l->addNumberLine(QString::fromUtf8(labels[i]), 4, v.at(i + 1));
        l->setLineKey(keys.at(i + 1));
    }
    prepareGeneralDialog(d, QStringLiteral("Einstellungen der PDF-Fenstergeometrie"));
    d.resize(360, 340);
    if (d.exec() != QDialog::Accepted)
        return false;
    // The file's values are put into the same spelling the new values get below. Otherwise a
    // stored "On" or "1" would differ from "ON" and count as a change although the user touched
    // nothing. The geometry is taken as it stands in the file.
    const QStringList shown = {pdfAutoWord(stored.at(0)) ? QStringLiteral("ON") : QString(),
                               stored.at(1), stored.at(2), stored.at(3), stored.at(4),
                               stored.at(5) == QLatin1String("FitH") ? QStringLiteral("FitH")
                                                                     : QStringLiteral("FitHV")};
    // The list must keep the order of the keys. The view is compared in full, because "Breite u.
    // Höhe" also contains "breite" and a search for part of the text would store both choices as
    // FitH.
    return SettingsFiles::writeChangedIniEntries(
        QStringLiteral("PDF-Viewer"), keys, shown,
        {l->text(QStringLiteral("auto")).toLower().contains(QLatin1String("auto"))
             ? QStringLiteral("ON")
             : QString(),
         l->text(QStringLiteral("x-pos")), l->text(QStringLiteral("y-pos")),
         l->text(QStringLiteral("width")), l->text(QStringLiteral("height")),
         l->text(QStringLiteral("view")).toLower() == QLatin1String("breite")
             ? QStringLiteral("FitH")
             : QStringLiteral("FitHV")});
}

// The order of the candidates decides when several exist. With an empty result, editOfficePaths
// shows an empty line for the user to fill in.
QString existingOfficePath(const QString &stored, const QStringList &candidates)
{
    Platform::OfficeLauncher &launcher = Platform::OfficeLauncher::instance();
    if (!stored.isEmpty() && launcher.exists(stored))
        return stored;
    for (const QString &candidate : candidates) {
        if (launcher.exists(candidate))
            return candidate;
    }
    return QString();
}

bool editOfficePaths(QWidget *parent)
{
    QString word, excel;
    bool opened = false;
    // The file holds the Word path on its first line and the Excel path on its second. If it has
    // only one line, value(1) gives an empty string instead of failing, and the Excel candidates
    // are tried.
    const QStringList parts
        = SettingsFiles::readText(QStringLiteral("wordexcel"), &opened).split(QLatin1Char('\n'));
    // If the file cannot be opened, both paths stay empty and the candidates decide, so a first
    // start needs no special case.
    if (opened) {
        word = parts.value(0);
        excel = parts.value(1);
    }
    // Resolved for the dialog only; the paths in use change on OK.
    word = existingOfficePath(word, Platform::OfficeLauncher::wordCandidates());
    excel = existingOfficePath(excel, Platform::OfficeLauncher::excelCandidates());
    dialogInput d(parent);
    d.inputLines->addFileLine(QStringLiteral("Pfad für Word"), word);
    d.inputLines->addFileLine(QStringLiteral("Pfad für Excel"), excel);
    prepareGeneralDialog(d, QStringLiteral("Pfade+Namen für Word/Excel"));
    const QFontMetrics fm(d.inputLines->font());
    // The width has room for the path with more characters plus its label, or for the window title
    // if that is wider; the 140 pixels are added in either case.
    const int wide = qMax(fm.horizontalAdvance(word.size() > excel.size() ? word : excel)
                              + fm.horizontalAdvance(QStringLiteral("Pfad für Excel")),
                          fm.horizontalAdvance(d.windowTitle()))
                     + 140;
    d.resize(wide, 120);
    if (d.exec() != QDialog::Accepted)
        return false;
    const QString newWord = d.inputLines->text(0);
    const QString newExcel = d.inputLines->text(1);
    // The file is 8-bit: a path with a character the code page lacks would name no file after
    // the next start.
    const QString problem = Platform::nonAnsiMessage(newWord + QLatin1Char('\n') + newExcel);
    if (!problem.isEmpty()) {
        MessageWindow::notice(QLatin1Char(' ') + problem
                                  + QStringLiteral(" \n\n Die Pfade wurden nicht geändert. "),
                              6000, QStringLiteral("Fehler"));
        return false;
    }
    // Writing comes before the paths in use are changed, so after a failure the program keeps
    // working with the old paths, as the message says.
    if (!writeWholeFile(SettingsFiles::inFolder(QStringLiteral("wordexcel")),
                        Platform::toAnsi(newWord + QLatin1Char('\n') + newExcel))) {
        MessageWindow::notice(
            QStringLiteral(" Die Datei 'wordexcel' kann nicht geschrieben werden. "
                           "\n\n Die Pfade wurden nicht geändert. "),
            4000, QStringLiteral("Fehler"));
        return false;
    }
    // The paths are held in three places: these variables, PDataList and PInputLines. All must be
    // set together, or lists and forms would go on using the old programs.
    wordPath = newWord;
    excelPath = newExcel;
    PDataList::setOfficePaths(wordPath, excelPath);
    PInputLines::wordPath() = wordPath;
    PInputLines::excelPath() = excelPath;
    return true;
}

bool editEsrFiles(QWidget *parent)
{
    const QString folder = SettingsFiles::inFolder(QStringLiteral("esr"));
    // The folder must exist before the dialog opens, because it is the default for "Pfad".
    Platform::makeOwnerOnlyPath(folder);
    const QStringList keys = {QStringLiteral("Pfad"),
                              QStringLiteral("Dialoganzeige"),
                              QStringLiteral("Referenznummer"),
                              QStringLiteral("Betrag"),
                              QStringLiteral("Gutschriftdatum"),
                              QStringLiteral("Transaktionsart"),
                              QStringLiteral("Code-Gutschrift"),
                              QStringLiteral("Code-Storno"),
                              QStringLiteral("Code-Korrektur")};
    QStringList v = {folder,
                     QStringLiteral("Ja"),
                     QStringLiteral("13(27)"),
                     QStringLiteral("40(10)"),
                     QStringLiteral("72(6)"),
                     QStringLiteral("3(1)"),
                     QStringLiteral("2"),
                     QStringLiteral("5"),
                     QStringLiteral("8")};
    // The defaults are passed in and replaced by the result, so v holds what the dialog shows and
    // also serves as the old values on OK.
    v = SettingsFiles::iniEntries(QStringLiteral("ESR-Dateien"), keys, v);
    EsrFilesDialog d(parent);
    d.buttonOk->setText(QStringLiteral("OK, speichern"));
    d.moreText = QStringLiteral("Hilfe >>>");
    d.buttonMore->setText(d.moreText);
    PInputLines *l = d.inputLines;
    l->addTitle(QStringLiteral("Ordner"));
    l->addDirLine(QStringLiteral("Pfad"), v.at(0));
    // Only the exact text "Nein" selects the second item; any other stored text shows "Ja".
    l->addComboLine(QStringLiteral("Dialog anzeigen"),
                    {QStringLiteral("Ja"), QStringLiteral("Nein")},
                    v.at(1) == QLatin1String("Nein") ? 1 : 0);
    l->addTitle(QStringLiteral("Position(Länge)"));
    l->addLine(QStringLiteral("Referenznummer"), v.at(2));
    l->addLine(QStringLiteral("Betrag"), v.at(3));
    l->addLine(QStringLiteral("Gutschriftdatum"), v.at(4));
    l->addLine(QStringLiteral("Transaktionsart"), v.at(5));
    l->addTitle(QStringLiteral("Letzte Ziffer Transaktionsart"));
    l->addNumberLine(QStringLiteral("Gutschrift(+)"), 1, v.at(6));
    l->addNumberLine(QStringLiteral("Storno(-)"), 1, v.at(7));
    l->addNumberLine(QStringLiteral("Korrektur(+)"), 1, v.at(8));
    QTextBrowser *help = settingsHelpBrowser(QString::fromUtf8(kEsrHelp), listFont());
    d.addExtension(help);
    prepareGeneralDialog(d, QStringLiteral("Einstellungen ESR-Recorddateien"));
    d.resize(QFontMetrics(d.font()).horizontalAdvance(v.at(0) + QStringLiteral("Gutschriftdatum"))
                 + 170,
             400);
    if (d.exec() != QDialog::Accepted)
        return false;
    QStringList values;
    for (int i = 0; i < keys.size(); ++i)
        values << l->text(i);
    return SettingsFiles::writeChangedIniEntries(QStringLiteral("ESR-Dateien"), keys, v, values);
}

bool applyListFont(const QFont &font, QWidget *root)
{
    // Qt reports a point size of -1 for a font whose size was set in pixels, so such a font is
    // refused here as well.
    if (font.pointSize() < 4 || font.pointSize() > 29)
        return false;
    // Set before the widgets are visited and also without a root, so code that asks for listFont()
    // later gets the new font even when no window was passed.
    listFont() = font;
    if (root) {
        for (PDataList *list : root->findChildren<PDataList *>()) {
            list->setFont(font);
            // Lists and trees paint on their viewport, so that is what must be redrawn;
            // PInputLines is updated directly.
            list->viewport()->update();
        }
        for (PInputLines *lines : root->findChildren<PInputLines *>()) {
            lines->setFont(font);
            lines->update();
        }
        for (PDataTree *tree : root->findChildren<PDataTree *>()) {
            tree->setFont(font);
            tree->viewport()->update();
        }
    }
    // In use now either way; not stored, the next start would bring back the old font unsaid.
    if (!writeWholeFile(SettingsFiles::inFolder(QStringLiteral("font")),
                        Platform::toAnsi(font.toString()))) {
        MessageWindow::notice(QStringLiteral(" Die Datei 'font' kann nicht geschrieben werden. "
                                             "\n\n Die Schrift gilt nur bis zum Programmende. "),
                              4000, QStringLiteral("Fehler"));
    }
    // A failed write still returns true, because the font has been applied; false means only that
    // the size was refused.
    return true;
}

// The form file gives the table, the default statement and the path of the column file. The column
// file gives the choices, and the statement in force decides which are preset to "Ja". After OK a
// new statement is built from the lines set to "Ja". Each early return leaves everything stored as
// it was.
bool editPatientColumns(QWidget *parent)
{
    const QString formName = QStringLiteral("patienten_notw_1_vesk001.ini");
    QString path, select, table;
    const QString formFile = SettingsFiles::inFolder(QStringLiteral("config_1/") + formName);
    if (!QFile::exists(formFile))
        return false;
    {
        // The block keeps the form file object alive only while its three entries are read, not
        // for as long as the dialog is open.
        PIniFile form(formFile);
        form.setGroup(QStringLiteral("table"));
        path = form.readEntry(QStringLiteral("path")).trimmed();
        select = form.readEntry(QStringLiteral("select_command"));
        table = form.readEntry(QStringLiteral("db_tablename"));
    }
    if (path.isEmpty())
        return false;
    // A statement stored by an earlier use of this dialog takes precedence over the one in the
    // form file, so the dialog opens on the last choice.
    const QString stored
        = SettingsFiles::iniEntry(formName, QStringLiteral("select_command"), QString());
    if (!stored.isEmpty())
        select = stored;
    if (select.isEmpty() || table.isEmpty())
        return false;
    const QStringList lines
        = SettingsFiles::readText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line is the heading and is skipped below, so at least one more line is needed for
    // a column.
    if (lines.size() < 2)
        return false;
    QList<QStringList> columns;
    for (int i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // The text is split at the line feed only, so a file with Windows line ends leaves a
        // carriage return that would stick to the last field.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Fields are separated by tabs: 0 is the column name in the database, 4 the group and 5
        // the label shown. A name starting with '#' takes the column out of the dialog. value()
        // gives an empty string for a field the line lacks.
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (!fields.value(0).trimmed().startsWith(QLatin1Char('#')))
            columns << fields;
    }
    if (columns.isEmpty())
        return false;

    dialogInput d(parent);
    PInputLines *l = d.inputLines;
    QString previousGroup;
    for (int i = 0; i < columns.size(); ++i) {
        const QStringList &c = columns.at(i);
        const QString group = c.value(4);
        // A title appears only where the group changes, so columns of one group must stand
        // together in the file; a group that returns later gets a second title.
        if (!group.isEmpty() && group != previousGroup)
            l->addTitle(group);
        previousGroup = group;
        const QString name = c.value(0);
        // The first two columns and the last one get a plain "Ja" instead of a choice, so the form
        // is not offered without them.
        if (i < 2 || i == columns.size() - 1) {
            l->addLine(c.value(5), QStringLiteral("Ja"));
        } else {
            // The name is searched with its separators, because a bare search for "name" would
            // also find "vorname". In "SELECT nr,name,ort FROM", "nr" is found by the blank before
            // it, "name" between two commas and "ort" by the blank after it.
            const bool shown = select.contains(QLatin1Char(',') + name + QLatin1Char(','))
                               || select.contains(QLatin1Char(' ') + name + QLatin1Char(','))
                               || select.contains(QLatin1Char(',') + name + QLatin1Char(' '));
            l->addComboLine(c.value(5), {QStringLiteral("Ja"), QStringLiteral("Nein")},
                            shown ? 0 : 1);
        }
    }
    prepareGeneralDialog(d, QStringLiteral("Anzeige der Patientenstammdaten"));
    d.resize(QFontMetrics(d.font()).horizontalAdvance(d.windowTitle()) + 180, 500);
    if (d.exec() != QDialog::Accepted)
        return false;
    QStringList chosen;
    // Line i belongs to column i only because titles are not counted and each column added exactly
    // one line above, fixed or not.
    for (int i = 0; i < columns.size(); ++i) {
        if (l->text(i) == QLatin1String("Ja"))
            chosen << columns.at(i).value(0);
    }
    // With nr, name and ort set to "Ja" and a table patient, this gives "SELECT nr,name,ort FROM
    // patient;". There are no blanks after the commas, which is a form the search for shown
    // columns recognises when the dialog is opened again.
    const QString statement = QString(QStringLiteral("SELECT ") + chosen.join(QLatin1Char(','))
                                      + QStringLiteral(" FROM ") + table + QLatin1Char(';'))
                                  .trimmed();
    // The three forms show the same columns: all three groups or none. The statement the dialog
    // was opened on, made again unchanged, leaves a statement another workstation stored since.
    return SettingsFiles::writeChangedIniEntriesInGroups(
        {QStringLiteral("patienten_notw_1_vesk001.ini"), QStringLiteral("patienten_notw_1_vesk002.ini"),
         QStringLiteral("patienten_notw_1_vesk003.ini")},
        {QStringLiteral("select_command")}, {select}, {statement});
}

bool editBirthdayNotice(QWidget *parent)
{
    const QString current
        = SettingsFiles::iniEntry(QStringLiteral("Geburtstagsanzeige"),
                                  QStringLiteral("Vorwarnzeit(Tage)"), QStringLiteral("0"));
    // The character in parentheses is the value stored, cut out with mid(1, 1) below. A new item
    // therefore needs exactly one character there, and its place must fit the index calculation.
    const QStringList items = {QStringLiteral("(-) Keine automatische Anzeige"),
                               QStringLiteral("(0) Nur am Geburtstag selbst"),
                               QStringLiteral("(1) Ein Tag vorher"),
                               QStringLiteral("(2) Zwei Tage vorher"),
                               QStringLiteral("(3) Drei Tage vorher"),
                               QStringLiteral("(4) Vier Tage vorher"),
                               QStringLiteral("(5) Fünf Tage vorher"),
                               QStringLiteral("(6) Sechs Tage vorher"),
                               QStringLiteral("(7) Eine Woche vorher")};
    // "-" is item 0 and n days is item n + 1, so "3" selects item 4. A number above 7 is held at
    // item 8, and text that is no number counts as 0 and selects item 1.
    const int index = current == QLatin1String("-") ? 0 : qBound(0, current.toInt() + 1, 8);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        parent, QStringLiteral("Automatische Vorausanzeige der Geburtstage"),
        QStringLiteral("Wählen Sie ein Interval (Tage bis zum Geburtstag):"), items, index, false,
        &ok);
    // Stays in force after "Abbrechen" and after a failed write, so the menu mark then follows the
    // value read at the start.
    QString stored = current;
    if (ok
        && SettingsFiles::writeChangedIniEntries(QStringLiteral("Geburtstagsanzeige"),
                                                 {QStringLiteral("Vorwarnzeit(Tage)")},
                                                 {items.at(index).mid(1, 1)}, {chosen.mid(1, 1)}))
        stored = chosen.mid(1, 1) == items.at(index).mid(1, 1)
                     ? SettingsFiles::iniEntry(QStringLiteral("Geburtstagsanzeige"),
                                               QStringLiteral("Vorwarnzeit(Tage)"), QStringLiteral("0"))
                     : chosen.mid(1, 1);
    return stored != QLatin1String("-");
}

} // namespace GeneralOptions
