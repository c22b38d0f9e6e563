// The options dialog of the XML 4.0 batch.
#include "xmlbatchdialog.h"

#include "ownerfiles.h"
#include "xmlbatchoptions.h"
#include "xmlbatchwindows.h"
#include "xmlinvoicebatch.h"

#include "cantons.h"
#include "comobject.h"
#include "dialoginput.h"
#include "dialoglist.h"
#include "invoicesettings.h"
#include "listboxes.h"
#include "messagesink.h"
#include "numberlist.h"
#include "pbutton.h"
#include "pinputlines.h"
#include "pdatalistmodel.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "trustx.h"
#include "unsavedwork.h"
#include "waitcursor.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTextBrowser>

namespace {

// Asks for invoice numbers and settings, stores the settings, selects the invoices and hands them
// to XmlInvoiceBatch. XmlBatchDialog::run() takes its defaults from the practice database and the
// stored options, repeats the dialog until the input passes the checks, shows notices about
// invoices left out and then starts the batch. Faulty patient copies pass through
// PatientCorrectionDialog in between; leaving it without its OK ends the run before a file is
// made. The two globals replace the execution of the options dialog and the windows of the batch,
// and hold for later runs until they are set again.
XmlBatchDialog::DialogHook g_hook = nullptr;
// Borrowed: nothing here deletes it, so whoever sets it keeps the object alive while run() works.
// Null makes run() use its own XmlBatchWindows.
XmlBatchUi *g_ui = nullptr;

const QString kNotSet = QStringLiteral("Nicht eingestellt");

// Runs the options dialog, or lets the hook stand in for the user. The hook must end the dialog
// itself, for instance with accept() or reject(), because run() compares the result with 1. exec()
// resets the result when it starts and the hook branch does not: in a second round after a fault
// the earlier 1 still stands, so a hook has to set the result on each call.
int execDialog(dialogInput *dialog)
{
    if (g_hook) {
        g_hook(dialog);
        return dialog->result();
    }
    return dialog->exec();
}

// Builds the rich text of the help pane. Section texts are inserted as HTML, so a folder must be
// escaped before it is passed on: a path with & or < in it would otherwise be read as markup.
// MediData gets no section on the target folder, since its dialog has no line for one.
QString helpText(const QString &destination, const QString &folder)
{
    const bool medidata = destination == QLatin1String("MediData");
    QString h = QStringLiteral("<hr><b>Hilfe:</b><br><br>");
    h += QStringLiteral("<p>Die Rechnungen mit den eingegebenen Nummern werden für das Trustcenter oder einen "
                        "Intermediär wie MediData vorbereitet, in XML umgewandelt und als Dateien im gewählten Ordner "
                        "gespeichert. Dateien für das Trustcenter werden danach mit TrustX versandt; dazu müssen "
                        "TrustX und der ASAS-Client von HIN installiert sein. Fehlerhafte Eingaben werden in der "
                        "Titelzeile angezeigt.</p>");
    if (medidata)
        h += QStringLiteral("<p>Der Ordner, in den die XML-Dateien erstellt werden, ist:<br><font color=darkgreen>")
             + folder.toHtmlEscaped() + QStringLiteral("</font></p>");
    auto section = [&h](const char *title, const QString &text) {
        h += QStringLiteral("<hr><b>") + QString::fromUtf8(title) + QStringLiteral("</b><br>") + text;
    };
    section("Rechnungsnummern", QStringLiteral("Einzelne Nummern und Bereiche, durch Kommas getrennt: 1-5,7,23,34-36 "
                                               "steht für 1, 2, 3, 4, 5, 7, 23, 34, 35, 36."));
    section("Rolle der Rechnung", QStringLiteral("<font color=red>Senden Sie zuerst Test-Rechnungen, bevor Sie auf "
                                                 "Produktion umstellen.</font>"));
    section("EAN Sender", QStringLiteral("Leer: die EAN des Rechnungsstellers wird verwendet."));
    section("EAN Intermediär", QStringLiteral("MediData braucht eine EAN des Intermediärs."));
    section("Rechnungskorrektur", QStringLiteral("Empfohlen: \"Nicht erlaubt\"."));
    section("Bilddatei(PDF)", QStringLiteral("Empfohlen: \"Nicht erstellen\"."));
    section("Senden als", QStringLiteral("Original, Kopie, Mahnung oder Annulation; die Mahntexte werden im Hauptmenü "
                                         "unter Einstellungen gesetzt."));
    if (!medidata) {
        QString text = QStringLiteral("Empfohlen: der Eingangsordner von TrustX-Praxis.");
        // The hint depends on the path alone, in upper or lower case: for C:/TrustX/in it names
        // C:/TrustX/in/Rechnungen.
        if (folder.toLower().contains(QLatin1String("trustx")))
            text += QStringLiteral(" Der Standardordner wäre: ") + folder.toHtmlEscaped() + QStringLiteral("/Rechnungen");
        section("Zielordner", text);
    }
    section("Kanton der Leistungserbringung", QStringLiteral("Der Kanton, in dem die Leistungen erbracht wurden."));
    section("Trustcenter", QStringLiteral("\"mit Bilddatei\" und \"Erstellen\" müssen übereinstimmen."));
    section("NIF", QStringLiteral("Für IV-Rechnungen."));
    section("ESR-Teilnehmer-Nr", QStringLiteral("Neun Ziffern: die Bindestriche entfernen und nach dem ersten Teil mit "
                                                "Nullen auffüllen, z.B. wird 01-59923-4 zu 010599234. Ohne sie weisen die "
                                                "Empfänger die XML-Dateien zurück."));
    section("Präfix Text", QStringLiteral("Wird den Dateinamen vorangestellt (höchstens 6 Zeichen)."));
    section("Präfix setzen", QStringLiteral("Nur beim Dateinamen oder auch vor der Rechnungsnummer in der XML-Datei."));
    return h;
}

// The correction list of faulty patient copies. "Ok, speichern" checks the lines and stores the
// corrections; the dialog is accepted only once they are stored. Closing it (Escape, "Abbrechen",
// the close button) with corrections typed asks first: "Ja" stores them, "Nein" gives them up,
// "Abbrechen" keeps the list open with them.
class PatientCorrectionDialog : public UnsavedWorkWindow<dialogList>
{
public:
    PatientCorrectionDialog(PSQLiteDatabase *db, const QList<QStringList> &faulty,
                            const QList<QList<int>> &faultyInvoices)
        : UnsavedWorkWindow<dialogList>(nullptr)
        , m_db(db)
        , m_faulty(faulty)
        , m_faultyInvoices(faultyInvoices)
    {
        // The column order is also the field order of the rows in m_faulty and of those store()
        // passes on. Column 5 shows the gender as a word, while the rows carry it as a code, the
        // index into m_genders.
        list->setColumnTitles({QStringLiteral("Nr"), QStringLiteral("Fall"), QStringLiteral("Name    "),
                               QStringLiteral("Vorname"), QStringLiteral("Geboren"), QStringLiteral("Geschlecht"),
                               QStringLiteral("PLZ  "), QStringLiteral("Ort      ")});
        list->setColSortBirthday(4);
        list->setColComboItems(5, m_genders);
        // Only the listed copies can be corrected: a line of the user's own would belong to no copy.
        list->setNewLinesAllowed(false);
        for (int c = 0; c < 8; ++c)
            list->setColNotEditable(c, c >= 2);
        // Each line of a copy is known by its row key, which stays with it when the list is sorted
        // or a line is removed: its correction goes to the invoices of that copy, never to a
        // position.
        for (int i = 0; i < faulty.size(); ++i) {
            const QStringList &r = faulty.at(i);
            // Text that is no number reads as 0 and shows the empty entry, 2 shows "männlich", and
            // a code outside 0 to 2, such as 9, leaves the cell empty. An empty gender does not
            // pass store(), so the user has to choose one.
            const int code = r.value(5).toInt();
            list->addLine({r.value(0), r.value(1), r.value(2), r.value(3), r.value(4),
                           code >= 0 && code <= 2 ? m_genders.at(code) : QString(), r.value(6), r.value(7)});
            m_copyOfKey.insert(list->dataModel()->key(list->numRows() - 1), i);
        }
        buttonOk->setText(QStringLiteral("Ok, speichern"));
        setWindowTitle(QStringLiteral("Fehlerhafte Pat.-Daten korrigieren"));
        list->setButtonAdjustCols(topBox);
        adjustToList();
    }

    void accept() override
    {
        if (store())
            QDialog::accept();
    }
    void reject() override
    {
        if (settleUnsavedWork())
            QDialog::reject();
    }

    void commitPendingEdit() override { list->commitOpenEditor(); }
    // store() does not clear the changed lines of the list, so m_stored has to be asked as well:
    // without it, closing after a successful save could ask about the same corrections again.
    bool hasUnsavedWork() const override { return !m_stored && !list->changedLines().isEmpty(); }
    // Serves the closing of the dialog, not its OK button. The corrections are stored, but the
    // dialog still ends through reject(), so correctPatients() returns false and run() stops; the
    // message tells the user that no files follow.
    bool saveUnsavedWork() override
    {
        if (!store())
            return false;
        Messages::show(QStringLiteral(" Die Korrekturen der Patientendaten sind gespeichert. \n\n"
                                      " Die XML-Dateien werden nicht erstellt. "),
                       5000);
        return true;
    }
    void dropUnsavedWork() override { list->clearChangedLines(); }
    int askUnsavedWork() override
    {
        const int answer = ListBoxes::ask(ListBoxes::question(
            this, windowTitle(),
            QStringLiteral("Die Korrekturen der Patientendaten sind noch nicht gespeichert!\n\n"
                           "Sollen diese jetzt gespeichert werden?"),
            {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}));
        // Answers other than the first two buttons count as Cancel, also a value that stands for
        // no button, so typed corrections are given up only on an explicit "Nein".
        return answer == 0 ? Save : answer == 1 ? Drop : Cancel;
    }

private:
    // Checks the lines and stores them; false, with a message naming the fault, otherwise.
    bool store()
    {
        // A repeated call reports success without writing a second time.
        if (m_stored)
            return true;
        // The cells are read below, so text still in an open editor has to reach the list first.
        commitPendingEdit();
        // Row i of what is saved stands for copy i (empty when its line was removed).
        QList<QStringList> rows;
        for (int i = 0; i < m_faulty.size(); ++i)
            rows << QStringList();
        int incompleteLine = 0;
        QString birthdayFault;
        for (int r = 0; r < list->numRows(); ++r) {
            QStringList v;
            for (int c = 0; c < 8; ++c)
                v << list->cellValue(r, c).trimmed();
            // The gender is tested by length: "weiblich" and "männlich" both have 8 letters, so
            // the empty entry or a shorter text counts as missing. Dots are not counted, so an
            // abbreviation cannot reach 8 with them. The name in column 2 is not required here.
            if (v.at(3).isEmpty() || v.at(4).isEmpty() || QString(v.at(5)).remove(QLatin1Char('.')).size() < 8
                || v.at(6).isEmpty() || v.at(7).isEmpty()) {
                if (incompleteLine == 0)
                    incompleteLine = r + 1;
            } else if (birthdayFault.isEmpty()) {
                // The birthday is checked only on complete lines, and the first fault found is
                // kept. The line number passed on is the one the user sees, counted from 1.
                birthdayFault = XmlBatchOptions::birthdayFault(v, r + 1, QDate::currentDate());
            }
            // Turns the word back into its code: "männlich" becomes 2. A text not in m_genders
            // gives -1, which qMax raises to 0.
            v[5] = QString::number(qMax(0, m_genders.indexOf(v.at(5))));
            // The key leads back to the copy even after sorting: if copy 0 now stands in the third
            // line, its values still go to rows[0]. A line with an unknown key gives -1 and is
            // left out.
            const int copy = m_copyOfKey.value(list->dataModel()->key(r), -1);
            if (copy >= 0)
                rows[copy] = v;
        }
        if (incompleteLine > 0) {
            Messages::show(QStringLiteral(" Zeile ") + QString::number(incompleteLine)
                               + QStringLiteral(": Vorname, Geburtsdatum, Geschlecht, PLZ und Ort müssen "
                                                "eingetragen sein. Nichts wurde gespeichert. "),
                           8000);
            return false;
        }
        if (!birthdayFault.isEmpty()) {
            Messages::show(birthdayFault, 8000);
            return false;
        }
        // The copies as listed, with the gender code the list shows for them.
        QList<QStringList> shown = m_faulty;
        // Brings the listed values into the same form as the edited rows, trimmed and with a
        // gender code from 0 to 2, so that a difference between the two is one of content and not
        // of spaces or an odd code. r[5] is written in place, so a faulty row needs at least six
        // fields.
        for (QStringList &r : shown) {
            const int code = r.value(5).toInt();
            r[5] = QString::number(code >= 0 && code <= 2 ? code : 0);
            for (QString &v : r)
                v = v.trimmed();
        }
        QStringList refused;
        QString error;
        if (!XmlBatchOptions::savePatientCorrections(m_db, rows, shown, m_faultyInvoices, &refused, &error)) {
            Messages::show(QStringLiteral(" Die Korrekturen der Patientendaten konnten nicht gespeichert "
                                          "werden; nichts wurde geändert. ")
                               + error + QLatin1Char(' '),
                           8000);
            return false;
        }
        // The others are stored; a copy corrected elsewhere meanwhile keeps that correction, and
        // an invoice whose copy is still incomplete is put aside by the batch, named.
        if (!refused.isEmpty())
            Messages::show(QLatin1Char(' ') + refused.join(QLatin1Char(' '))
                               + QStringLiteral(" Die übrigen Korrekturen wurden gespeichert. "),
                           15000);
        // Set even when some copies were refused: the call as a whole succeeded, and the refusals
        // have just been named.
        m_stored = true;
        return true;
    }

    const QStringList m_genders{QString(), QStringLiteral("weiblich"), QStringLiteral("männlich")};
    PSQLiteDatabase *m_db;
    QList<QStringList> m_faulty;
    // Parallel to m_faulty: entry i holds the invoices of copy i, so the two lists must keep the
    // same length and order.
    QList<QList<int>> m_faultyInvoices;
    QHash<QString, int> m_copyOfKey;
    bool m_stored = false;
};

// The correction list of faulty patient copies; true when the corrections were saved and the
// batch goes on.
bool correctPatients(PSQLiteDatabase *db, const QList<QStringList> &faulty,
                     const QList<QList<int>> &faultyInvoices, WaitCursor &cursor)
{
    // Runs directly with exec(), so a dialog hook does not see this window. The wait cursor is
    // lifted before it opens because the user has to type here; it is not set again afterwards.
    PatientCorrectionDialog dialog(db, faulty, faultyInvoices);
    cursor.set(false);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// Null brings back the normal execution of the dialog.
void XmlBatchDialog::setDialogHook(DialogHook hook)
{
    g_hook = hook;
}

// The object set here goes to the batch itself; the notices and messages that run() shows before
// the batch do not pass through it.
void XmlBatchDialog::setBatchUi(XmlBatchUi *ui)
{
    g_ui = ui;
}

// Leads from the options to the finished batch and returns early wherever the user gives up or a
// step fails. Nothing is returned to the caller: the messages on the way are what reports a stop.
// xmlCancel is passed on to the progress windows and the batch and is not read here.
void XmlBatchDialog::run(QWidget *mainWindow, const QString &destination, bool *xmlCancel)
{
    WaitCursor cursor;
    {
        // A trial connection, so that the user does not fill in the dialog for a database that
        // cannot be opened. It is closed at once and opened anew after the dialog, so this
        // connection is not held while the user types.
        PSQLiteDatabase test;
        if (!connectDatabase(&test))
            return;
        test.close();
    }
    const bool medidata = destination.toLower() == QLatin1String("medidata");
    const bool trustCenter = destination.toLower() == QLatin1String("trustcenter");

    // Practice data: the biller's and the provider's EAN, NIF and canton.
    QString canton, nif, billerEan, providerEan;
    {
        PSQLiteDatabase db;
        if (connectDatabase(&db)) {
            // The biller (chefNr) and the provider (chefNrLe) may be two different therapists,
            // hence two queries. A missing row gives empty strings through value(), and the
            // fallbacks below take over.
            db.exec(QStringLiteral("SELECT ean FROM therapeuten_1_vesk WHERE nr = ?;"),
                    {therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1"))});
            billerEan = db.rows().value(0).value(0);
            db.exec(QStringLiteral("SELECT nif,kanton,plz,ean FROM therapeuten_1_vesk WHERE nr = ?;"),
                    {therapistSetting(QStringLiteral("chefNrLe"), QStringLiteral("1"))});
            const QStringList row = db.rows().value(0);
            nif = row.value(0).simplified();
            canton = cantonCode(row.value(1).simplified());
            // A canton that is not stored or not recognised is derived from the postal code,
            // provided that has exactly four characters. If this finds nothing too, the list
            // starts at "Nicht eingestellt".
            if (canton.isEmpty() && row.value(2).trimmed().size() == 4)
                canton = cantonForPostalCode(row.value(2).trimmed());
            providerEan = row.value(3);
            db.close();
        }
    }
    if (canton.isEmpty())
        canton = kNotSet;
    // The provider's EAN goes first; the biller's takes its place when it is empty or blank.
    const XmlBatchOptions::Stored stored = XmlBatchOptions::readStored(
        destination, providerEan.trimmed().isEmpty() ? billerEan : providerEan);

    // The target folder.
    QString target = stored.path;
    // The defaults follow in order: the stored folder, for the trust center the input directory
    // TrustX reports, then the xml folder under the program folder. If the control cannot be
    // loaded, the target is empty and the next step applies.
    if ((target.isEmpty() || !QFileInfo(target).isDir()) && trustCenter) {
        Platform::ComObject trustx;
        target = trustx.setControl(Platform::TrustX::classId()) ? trustx.property("inputDirectory").toString() : QString();
    }
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        target = programFolder() + QStringLiteral("xml");
        Platform::makeOwnerOnlyPath(target);
        // Tested again because creating the folder may have failed. An empty target is allowed at
        // this point: the trust center road asks for a folder after OK, and the last check before
        // the batch stops an empty one.
        if (!QFileInfo(target).isDir())
            target.clear();
    }
    const QString helpFolder = target;
    // MediData files go to a fixed folder whatever was stored, and the dialog offers no line to
    // change it.
    if (medidata) {
        target = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
        Platform::makeOwnerOnlyPath(target);
    }

    const XmlFillContext context = XmlFillContext::fromProgram();
    dialogInput dialog(mainWindow);
    dialog.setWindowTitle(QStringLiteral("Rechnungen für elektronischen Versand vorbereiten"));
    dialog.buttonOk->setText(QStringLiteral("OK, weiter"));
    PInputLines *in = dialog.inputLines;
    // Names the line added just before, so it must directly follow its add call. The answers are
    // read back by these keys and not by position, which keeps the reading right although some
    // lines exist for MediData alone.
    auto key = [in](const char *k) { in->setLineKey(QLatin1String(k)); };
    // When this is true the lists shrink: no PDF image, and for MediData only the original and its
    // copy, without reminders and cancellation.
    const bool standard = getVESK_Type(QStringLiteral("VESK_DEFAULT")) == QLatin1String("VESK_DEFAULT");
    in->addTitle(QStringLiteral("Nummerneingabe (z.B. 2-5,7,9)"));
    in->addLine(QStringLiteral("Rechnungsnummern"), QString());
    key("Nummern");
    const int numbersLine = 0;
    in->addTitle(QStringLiteral("Einstellungen"));
    in->addComboLine(QStringLiteral("Rolle der Rechnung"), {QStringLiteral("TEST"), QStringLiteral("Produktion")},
                     stored.role.toLower() == QLatin1String("produktion") ? 1 : 0);
    key("Rolle");
    in->addNumberLine(QStringLiteral("EAN Sender"), stored.senderEan);
    key("EAN_Sender");
    in->addNumberLine(QStringLiteral("EAN Intermediär"), stored.intermediateEan);
    key("EAN_Intermediate");
    if (medidata) {
        // The stored text is matched loosely: "Ja, per B-Post" contains "Ja" and a b and gives 2,
        // a plain "Ja" gives 1, and a text without "Ja" stays at 0.
        int print = 0;
        if (stored.medidataPrint.contains(QLatin1String("Ja")))
            print = stored.medidataPrint.toLower().contains(QLatin1Char('b')) ? 2 : 1;
        in->addComboLine(QStringLiteral("MediData Druck an Patient"),
                         {QStringLiteral("Nein"), QStringLiteral("Ja"), QStringLiteral("Ja, per B-Post")}, print);
        key("MedidataPrintToPatient");
        in->addComboLine(QStringLiteral("MediData Versand an Trustcenter"), {QStringLiteral("Nein"), QStringLiteral("Ja")},
                         stored.medidataTrust == QLatin1String("Ja") ? 1 : 0);
        key("MedidataXMLToTrustcenter");
    }
    // Starts at "Nicht erlaubt" each time the dialog is built, and the image and document kind
    // lines start at their first entry likewise. These choices are not preset from the stored
    // options, so a special choice of one run does not slip into the next.
    in->addComboLine(QStringLiteral("Rechnungskorrektur"),
                     {QStringLiteral("Nicht erlaubt (Standard)"), QStringLiteral("Empfänger darf Rechnung korrigieren")}, 0);
    key("Invoice_Modification");
    QStringList images{QStringLiteral("Nicht erstellen")};
    if (!standard)
        images << QStringLiteral("Erstellen");
    in->addComboLine(QStringLiteral("Bilddatei (PDF)"), images, 0);
    key("Bilddatei");
    if (medidata) {
        QStringList kinds{QStringLiteral("Original"), QStringLiteral("Kopie vom Original")};
        if (!standard)
            kinds << QStringLiteral("1. Mahnung") << QStringLiteral("2. Mahnung") << QStringLiteral("3. Mahnung")
                  << QStringLiteral("Kopie der 1. Mahnung") << QStringLiteral("Kopie der 2. Mahnung")
                  << QStringLiteral("Kopie der 3. Mahnung") << QStringLiteral("Annulation");
        in->addComboLine(QStringLiteral("Erstellen als"), kinds, 0);
        key("buildAs");
    } else {
        in->addDirLine(QStringLiteral("Zielordner"), target);
        key("Zielordner");
    }
    in->addTitle(QStringLiteral("Einzutragende Daten bei allen xml-Dateien"));
    in->addComboLine(QStringLiteral("Kanton der Leistungserbringung"), QStringList{kNotSet} + cantonCodeList(), canton);
    key("Leistungserbringungskanton");
    in->addComboLine(QStringLiteral("Trustcenter"), QStringList{kNotSet} + trustCenterList(),
                     context.trustCenterSetting.isEmpty() ? kNotSet : context.trustCenterSetting);
    key("Trustcenter");
    in->addNumberLine(QStringLiteral("NIF (bei IV-Rechnungen)"), nif);
    key("NIF");
    in->addNumberLine(QStringLiteral("ESR-Teilnehmer-Nr"), 9, context.esrParticipant);
    key("ESR9");
    in->addTitle(QStringLiteral("Dateinamen ein Präfix voransetzen"));
    in->addLine(QStringLiteral("Präfix Text"), 6, stored.prefix);
    key("Prefix");
    // Only a stored "Nein" selects the first entry; with nothing stored, the prefix is also set
    // inside the XML file.
    in->addComboLine(QStringLiteral("Präfix setzen"),
                     {QStringLiteral("Präfix nur beim Dateinamen setzen"),
                      QStringLiteral("Präfix bei Dateinamen u. in XML-Datei setzen")},
                     stored.prefixXml == QLatin1String("Nein") ? 0 : 1);
    key("PrefixXML");

    auto *help = new QTextBrowser;
    QPalette palette = help->palette();
    palette.setColor(QPalette::Base, QColor(245, 240, 255));
    help->setPalette(palette);
    help->setHtml(helpText(destination, helpFolder));
    dialog.addExtension(help);
    if (dialog.buttonMore)
        dialog.buttonMore->setText(QStringLiteral("Hilfe >>>"));
    // The validator restrains the typing and belongs to the edit, which deletes it. finalFault()
    // still checks the numbers after OK.
    if (QLineEdit *edit = in->lineEdit(numbersLine)) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(NumberList::pattern()), edit));
    }
    // Leaves room for the whole target path beside the labels: a path 300 pixels wide gives 610, a
    // short one the minimum of 500.
    dialog.resize(qMax(500, dialog.fontMetrics().horizontalAdvance(target) + 310), medidata ? 590 : 530);

    // OK handling.
    XmlBatchOptions::Result result;
    QString numbersText;
    // The same dialog object is shown again after a fault, so the entries are kept and the title
    // bar names what is wrong. A setting that cannot be saved ends the run instead of starting
    // another round.
    for (;;) {
        cursor.set(false);
        if (execDialog(&dialog) != 1)
            return;
        cursor.set(true);
        XmlBatchOptions::Lines lines;
        lines.numbers = in->text(QStringLiteral("Nummern"));
        // Whatever is not exactly "Produktion" becomes a test, so an unexpected text cannot
        // produce real invoices.
        lines.role = in->text(QStringLiteral("Rolle")) == QLatin1String("Produktion") ? QStringLiteral("production")
                                                                                      : QStringLiteral("test");
        lines.senderEan = in->text(QStringLiteral("EAN_Sender"));
        lines.intermediateEan = in->text(QStringLiteral("EAN_Intermediate"));
        // Tells the checks whether the two MediData answers come from lines that were on display,
        // since those lines are added for that destination alone.
        lines.hasMediDataLines = in->hasKey(QStringLiteral("MedidataPrintToPatient"));
        lines.printToPatient = in->text(QStringLiteral("MedidataPrintToPatient"));
        lines.toTrustcenter = in->text(QStringLiteral("MedidataXMLToTrustcenter"));
        lines.modification = in->text(QStringLiteral("Invoice_Modification"));
        lines.image = in->text(QStringLiteral("Bilddatei"));
        lines.buildAs = in->text(QStringLiteral("buildAs"));
        lines.folder = in->text(QStringLiteral("Zielordner"));
        lines.canton = in->text(QStringLiteral("Leistungserbringungskanton"));
        lines.trustcenter = in->text(QStringLiteral("Trustcenter"));
        lines.nif = in->text(QStringLiteral("NIF"));
        lines.esr = in->text(QStringLiteral("ESR9"));
        lines.prefix = in->text(QStringLiteral("Prefix"));
        lines.prefixXml = in->text(QStringLiteral("PrefixXML"));
        // The run reads the settings back from vesk.ini: one not saved stops it, said.
        const QString notSaved = XmlBatchOptions::writeFirst(lines);
        if (!notSaved.isEmpty()) {
            Messages::show(QLatin1Char(' ') + notSaved + QLatin1Char(' '), 0, QStringLiteral("Fehler"));
            return;
        }
        // Runs after the first write, so settings may already be stored although the input is then
        // refused. The second write takes the checked result and is reached only without a fault.
        result = XmlBatchOptions::check(destination, lines, context.trustCenterSetting);
        if (!result.fault.isEmpty()) {
            dialog.setWindowTitle(result.fault);
            continue;
        }
        const QString secondNotSaved = XmlBatchOptions::writeSecond(destination, result);
        if (!secondNotSaved.isEmpty()) {
            Messages::show(QLatin1Char(' ') + secondNotSaved + QLatin1Char(' '), 0, QStringLiteral("Fehler"));
            return;
        }
        if (trustCenter) {
            target = lines.folder;
            if (target.isEmpty() || !QFileInfo(target).isDir()) {
                QString start = target;
                // Climbs to the nearest existing parent as the starting point of the folder
                // choice: if /data exists, /data/out/new becomes /data/out and then /data.
                // Requiring a slash beyond position 0 ends the climb at a top folder such as /data
                // even when that does not exist.
                while (!start.isEmpty() && !QFileInfo(start).isDir() && start.lastIndexOf(QLatin1Char('/')) > 0)
                    start = start.left(start.lastIndexOf(QLatin1Char('/')));
                cursor.set(false);
                const QString chosen = QFileDialog::getExistingDirectory(
                    nullptr, QStringLiteral("Wählen Sie das Zielverzeichnis für die elektronischen Daten aus:"), start);
                cursor.set(true);
                // Giving up the folder choice leads back to the options dialog, not out of the
                // run.
                if (chosen.isEmpty())
                    continue;
                target = QFileInfo(chosen).absoluteFilePath();
                if (!QFileInfo(target).isDir()) {
                    in->setText(QStringLiteral("Zielordner"), target);
                    dialog.setWindowTitle(QStringLiteral("Fehler! Zielordner existiert nicht."));
                    continue;
                }
            }
        }
        // Comes last because it also fills numbersText, from which the invoices are selected
        // below.
        const QString fault = XmlBatchOptions::finalFault(lines, &numbersText);
        if (!fault.isEmpty()) {
            dialog.setWindowTitle(fault);
            continue;
        }
        break;
    }
    // Stored only now, after the loop, so a folder from a refused round does not become the next
    // default.
    if (trustCenter) {
        const QString notSaved = XmlBatchOptions::writePath(QFileInfo(target).absoluteFilePath());
        if (!notSaved.isEmpty()) {
            Messages::show(QLatin1Char(' ') + notSaved + QLatin1Char(' '), 0, QStringLiteral("Fehler"));
            return;
        }
    }

    // Invoice selection.
    PSQLiteDatabase db;
    // This connection stays open during the notices because the correction dialog writes through
    // it; the returns below close it first.
    if (!connectDatabase(&db))
        return;
    XmlBatchOptions::Selection selection = XmlBatchOptions::select(&db, numbersText);
    if (!selection.cancelled.isEmpty()) {
        if (selection.numbers.isEmpty()) {
            db.close();
            Messages::show(QStringLiteral(" Nur stornierte Rechnungen ausgewählt, die nicht als XML-Dateien erstellt "
                                          "werden. "),
                           4000);
            return;
        }
        Messages::Notice notice;
        notice.text = XmlBatchOptions::cancelledNotice(selection.cancelled);
        notice.ms = 3000;
        notice.dy = -80;
        Messages::show(notice);
    }
    if (!selection.refused.isEmpty()) {
        // Named and left out; the other invoices go on.
        Messages::Notice notice;
        notice.text = XmlBatchOptions::refusedNotice(selection.refused, selection.refusedRows);
        notice.caption = QStringLiteral("Positionen ohne Skalierungsfaktor");
        notice.ms = 30000;
        Messages::show(notice);
        if (selection.numbers.isEmpty()) {
            db.close();
            return;
        }
    }
    // The corrections are asked for only when there are invoices left to make. They are stored
    // before the batch starts, so it can read the corrected copies.
    if (!selection.numbers.isEmpty() && !selection.faulty.isEmpty()
        && !correctPatients(&db, selection.faulty, selection.faultyInvoices, cursor)) {
        db.close();
        return;
    }
    db.close();
    if (selection.numbers.isEmpty()) {
        Messages::show(QStringLiteral(" Keine Rechnungen ausgewählt, die in der Datenbank existieren oder deren "
                                      "Betrag grösser Null ist. "),
                       4000);
        return;
    }
    // The folder may be empty from the defaults above or may have vanished while the dialogs were
    // open, so it is tested once more right before use.
    if (!QFileInfo(target).isDir()) {
        Messages::show(QStringLiteral(" Das Verzeichnis '") + target + QStringLiteral("' existiert nicht. "), 4000);
        return;
    }

    XmlBatchRequest request;
    request.invoiceNumbers = selection.numbers;
    request.targetFolder = target;
    request.withImage = result.withImage;
    request.documentKind = result.documentKind;
    request.settings = result.settings;
    request.markerWords = result.markerWords;
    // Declared before the batch, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the windows outlive the batch.
    XmlBatchWindows windows(mainWindow, xmlCancel);
    cursor.set(false);
    XmlInvoiceBatch batch(g_ui ? g_ui : &windows, context, xmlCancel);
    cursor.set(false);
    // The returned End is not used, so a cancelled or failed batch leaves this method like a
    // finished one.
    batch.run(request);
}
