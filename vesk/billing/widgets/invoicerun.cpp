// The invoice runs of the service window.
#include "invoicerun.h"

#include "rowcalculation.h"

#include "dialoginput.h"
#include "invoicedraft.h"
#include "invoicegrid.h"
#include "invoicemaking.h"
#include "invoicenumbering.h"
#include "invoiceoptionsdialog.h"
#include "invoiceoptionstore.h"
#include "invoicesettings.h"
#include "listboxes.h"
#include "messagesink.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "positioncheck.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "servicegroups.h"
#include "casestore.h"
#include "mainsettings.h"
#include "validationreport.h"
#include "validationreportwindow.h"
#include "waitcursor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace InvoiceRun {

namespace {

// Carries one invoice run from the service grid to the finished invoice or its preview. Both go
// through run(): it reads the host's rows, fixes the number, shows the options dialog, marks the
// chosen rows in the grid, checks them and prepares the document. Then the preview draws its PDF
// and stops, while the real run stores the invoice and hands the new state back to the host. Grid
// marks are set before the checks, so a real run that stops after that point has to put the old
// ones back. Two replaceable handlers, held for the whole program, run the dialog and receive the
// number of a stored invoice.
DialogRunner &dialogRunner()
{
    static DialogRunner runner;
    return runner;
}

// Empty until a handler is set, so run() tests it before calling.
InvoiceShown &invoiceShown()
{
    static InvoiceShown handler;
    return handler;
}

// The fallback serves both a file that cannot be loaded and a missing key. The file is opened anew
// at each call, so a changed setting counts from the next call on.
QString iniValue(const QString &group, const QString &key, const QString &fallback)
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return fallback;
    ini.setGroup(group);
    return ini.readEntry(key, fallback);
}

// On unless the entry is "aus" or "off", in upper or lower case, or "0". Any other text leaves it
// on, an empty one included.
bool validatorOn()
{
    const QString v = iniValue(QStringLiteral("Validatoren"), QStringLiteral("VESK"), QStringLiteral("EIN"));
    return v.toLower() != QLatin1String("aus") && v.toLower() != QLatin1String("off") && v != QLatin1String("0");
}

int ask(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons)
{
    ListBoxes::Box box;
    box.parent = parent;
    box.icon = ListBoxes::Warning;
    box.title = title;
    box.text = text;
    box.buttons = buttons;
    return ListBoxes::ask(box);
}

// True for the first button alone, so "Ja, weiter" must stay in front.
bool goOn(const QString &title, const QString &text)
{
    return ask(nullptr, title, text, {QStringLiteral("Ja, weiter"), QStringLiteral("Nein, abbrechen")}) == 0;
}

void noRowsWarning(QWidget *parent)
{
    ask(parent, QStringLiteral("Meldung"), QStringLiteral("Sie haben noch keine korrekten\nLeistungen erfasst!"),
        {QStringLiteral("Abbrechen")});
}

// A runner that has been set replaces exec() completely; its result counts as the user's OK or
// Cancel.
bool runDialog(dialogInput *dlg)
{
    if (dialogRunner())
        return dialogRunner()(dlg);
    return dlg->exec() == QDialog::Accepted;
}

// The year check and the rule check of the billed rows; false when the user stops the invoice.
bool checksPass(InvoiceRunHost *host, PSQLiteDatabase *db, const QList<int> &billed)
{
    // Switching the validator off also drops the year check below.
    if (!validatorOn())
        return true;
    const QList<QStringList> rows = host->rows();
    if (!billed.isEmpty() && !InvoiceGrid::sameYear(rows, billed)
        && !goOn(QStringLiteral("Jahresprüfung in der Rechnung"),
                 QStringLiteral("Nicht alle Positionen sind vom selben Jahr!\nSoll die Rechnung dennoch erstellt werden?")))
        return false;
    QList<ServicePosition> positions = InvoiceGrid::checkPositions(rows, billed, host->patientNr(), host->caseNr());
    db->exec(QStringLiteral("SELECT geb,geschlecht FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
             {host->patientNr(), host->caseNr()});
    // A patient who is not found gives empty texts for birth date and sex, because value() returns
    // a default instead of failing; the rule check still runs.
    const QString birth = db->rows().value(0).value(0);
    const QString sex = db->rows().value(0).value(1);
    const QStringList report = validatePositions(positions, host->languageLetter(), sex, birth, nullptr, nullptr, false);
    if (report.isEmpty())
        return true;
    // Just lines with "FEHLER" in capitals lead to a question. A report made up of other remarks
    // lets the invoice pass without being shown.
    const bool error = std::any_of(report.begin(), report.end(),
                                   [](const QString &l) { return l.contains(QLatin1String("FEHLER")); });
    if (!error)
        return true;
    // The answer is taken first and returned last: the report window opens in either case, so the
    // user also gets the list after stopping the invoice.
    const bool accepted = goOn(QStringLiteral("Fehler in der Rechnung"),
                               QStringLiteral("Der Validator von VESK hat Fehler bei den Positionen gefunden.\n"
                                              "Soll die Rechnung dennoch erstellt werden?"));
    QStringList paragraphs{QStringLiteral("<b>") + reportCountWords(report.size())
                           + QStringLiteral(" zeigt der VESK-Validatior zur Nachbearbeitung an:</b><br>")};
    paragraphs += report;
    const int screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().height() : 800;
    // Allows 50 pixels a line plus two lines extra, limited to the screen height less 100. Three
    // lines give 250; thirty would give 1600 and are cut to 980 on a screen 1080 high.
    ValidationReportWindow::showReport(host->caption(), paragraphs, qMin((report.size() + 2) * 50, screen - 100));
    return accepted;
}

// Goes by row position, so the grid must still hold the rows, in the same order, that the marks
// were taken from.
void restoreMarks(InvoiceRunHost *host, const QStringList &marks)
{
    for (int r = 0; r < marks.size(); ++r)
        host->setInvoiceCell(r, marks.at(r));
}

// The database is open before and after the options dialog but closed while the user fills it in.
// A return before the marks are written can simply leave; a later one in a real run must call
// restoreMarks first.
void run(InvoiceRunHost *host, bool preview)
{
    QWidget *parent = host->hostWidget();
    // Removed before every question and at every way out.
    WaitCursor cursor(false);
    if (preview)
        cursor.set(true);
    std::unique_ptr<PSQLiteDatabase> db(new PSQLiteDatabase(QString()));
    if (!connectDatabase(db.get()))
        return;
    cursor.set(true);
    const bool postBoxOn = iniValue(QStringLiteral("Rechnung"), QStringLiteral("Postfach"), QStringLiteral("1")).toInt() != 0;
    // The preview creates these two tables when they are missing, before the steps below read or
    // store invoice data.
    if (preview) {
        for (const QString &table : {QStringLiteral("r_opt_vesk"), QStringLiteral("r_vesk")}) {
            if (!db->tableExists(table))
                db->exec(createTableSql(table));
        }
    }
    // A working copy: the selection changes it first, and the grid follows once the selection has
    // been accepted.
    QList<QStringList> rows = host->rows();
    if (!preview && InvoiceGrid::anyV(rows))
        host->showInvoiceColumn();

    const bool changeMode = host->changeMode();
    QString number;
    if (changeMode) {
        number = host->changedInvoiceNumber().trimmed();
        // Text that is not a number converts to 0, so an empty number, "V" and "0" all end the run
        // here without a message.
        if (number.toLongLong() < 1)
            return;
    } else {
        // A new invoice has its number before the dialog opens. The same number later marks the
        // rows and goes to the draft and to makeInvoice, so the three agree. An error here stops a
        // preview as well.
        const InvoiceNumbering::Result n = InvoiceNumbering::next(
            db.get(), iniValue(QStringLiteral("Rechnung"), QStringLiteral("Nummer"), QStringLiteral("1")));
        if (!n.error.isEmpty()) {
            cursor.set(false);
            ask(parent, QStringLiteral("Rechnungsnummer"), n.error, {QStringLiteral("OK")});
            return;
        }
        number = n.number;
    }
    if (!preview && !InvoiceGrid::anyComplete(rows)) {
        cursor.set(false);
        noRowsWarning(parent);
        return;
    }
    if (!preview) {
        // A service without an amount or a list is never archived unbilled: the run names it and
        // stops, as the generator does (rowBills is the one rule). An empty new row is no service.
        const QString refusal = unbilledRowsText(InvoiceGrid::openServices(rows, changeMode));
        if (!refusal.isEmpty()) {
            cursor.set(false);
            ask(parent, QStringLiteral("Rechnung"), refusal, {QStringLiteral("OK")});
            return;
        }
    }
    // Holds positions in rows, not the rows themselves. Nothing may add, remove or reorder rows
    // before the draft has been built from them.
    QList<int> marked = InvoiceGrid::markedList(rows, host->selectedRows(), changeMode);
    // V marks do not influence a remake, so the dialog is told there are none.
    const bool anyV = !changeMode && InvoiceGrid::anyV(rows);
    // The test for a position billed twice on one day applies to the day clinic type alone, and
    // the user may override it.
    if (!preview && getVESK_Type(QStringLiteral("TAGESKLINIK")) == QLatin1String("TAGESKLINIK")) {
        const QString twice = InvoiceGrid::firstDuplicateDate(rows, marked);
        if (!twice.isEmpty()) {
            cursor.set(false);
            if (!goOn(QStringLiteral("Datumsprüfung in der Rechnung"),
                      QStringLiteral("Position ist mehrfach verrechnet am: ") + twice
                          + QStringLiteral("\nSoll die Rechnung dennoch erstellt werden?")))
                return;
            cursor.set(true);
        }
    }
    const bool watermarkOn = billWatermarkCopyOn();
    const QString patientNr = host->patientNr();
    const QString caseNr = host->caseNr();

    InvoiceDialogInput in;
    // Stays empty for a new invoice and for a preview; its validity is tested again before it goes
    // into the request.
    InvoiceCopies copies;
    // A remake starts from the invoice's own copy of the case (corrected there perhaps since the
    // invoice was made); what the case holds now has nothing to say about it.
    in.insurance = changeMode ? CaseInsurance::readCopy(db.get(), number, patientNr, caseNr)
                              : CaseInsurance::read(db.get(), patientNr, caseNr);
    // A notice, not a refusal: the run goes on after it.
    if (!in.insurance.nifNotice.isEmpty())
        ask(parent, QStringLiteral("NIF der Rechnung"), in.insurance.nifNotice, {QStringLiteral("OK")});
    in.markedCount = marked.size();
    in.anyV = anyV;
    in.changeMode = changeMode;
    in.preview = preview;
    in.period = InvoiceGrid::period(rows, changeMode);
    if (!preview && changeMode) {
        // The changed invoice starts from its own options and deposit, so that an unedited remake
        // keeps everything; another invoice of the case has nothing to say about it.
        in.storedOptions = InvoiceOptionStore::forInvoice(db.get(), number, patientNr, caseNr);
        // Second source for a remake whose own options were not found: its invoice row.
        if (in.storedOptions.isEmpty())
            in.storedOptions = InvoiceOptionStore::fromInvoiceRow(db.get(), number);
        // What the remake keeps of the invoice: its copies and its row's Tiers mode and copy flag.
        copies = InvoiceCopyStore::read(*db, number);
        in.invoiceTiers = copies.tiers();
        // Known needs a readable copy with at least one row. Otherwise the dialog leaves the copy
        // flag as the options set it.
        in.invoiceCopyKnown = copies.invoice.isValid() && !copies.invoice.rows().isEmpty();
        in.invoiceFirstIsCopy = copies.firstIsCopy();
        db->exec(QStringLiteral("SELECT anz_betrag,anz_datum FROM r_vesk WHERE nr = ?;"), {number});
        const QList<QStringList> stored = db->rows();
        // Keeps "no deposit stored" apart from "not read". An empty amount in a row that was found
        // shows as 0.00, while a failed query or a missing row leaves the amount from the options
        // standing.
        if (db->lastError().isEmpty() && !stored.isEmpty()) {
            in.depositKnown = true;
            in.deposit = stored.first().value(0);
            in.depositDate = stored.first().value(1);
        }
    } else if (!preview) {
        in.storedOptions = InvoiceOptionStore::latestForCase(db.get(), patientNr, caseNr);
    }
    std::unique_ptr<dialogInput> dlg(buildInvoiceOptionsDialog(parent, in));
    // Nothing is asked of the connection while the dialog is open, so it is closed and opened
    // again after OK. If the user cancels, no mark in the grid has changed.
    db->close();
    cursor.set(false);
    if (!runDialog(dlg.get()))
        return;
    PInputLines *lines = dlg->inputLines;
    // Reads from the dialog's lines at each call, so dlg must outlive its last use in
    // InvoiceChoices::fromLines.
    const auto text = [lines](const QString &key) { return lines->text(key); };
    // A deposit is money received: never changed without a word.
    const QString depositProblem = InvoiceChoices::depositProblem(text(QStringLiteral("betrag chf")));
    if (!depositProblem.isEmpty()) {
        ask(parent, QStringLiteral("Rechnung"),
            depositProblem + QStringLiteral(" Es wurde keine Rechnung erstellt."), {QStringLiteral("OK")});
        return;
    }
    if (!connectDatabase(db.get()))
        return;

    // One mark for each row, taken before the selection changes rows. This is what restoreMarks
    // writes back.
    QStringList savedMarks;
    for (const QStringList &row : rows)
        savedMarks << row.value(ServiceColumn::Invoice);
    if (preview) {
        // Stored before the selection is applied, so the choices are kept even if the method is
        // then refused.
        InvoiceOptionStore::storeForPreview(db.get(), patientNr, caseNr, lines->linesAsText());
        cursor.set(true);
    }
    // The selection writes its marks into rows, but the check for split groups needs to see them
    // as they were.
    const QList<QStringList> beforeSelection = rows;
    const QString method = text(QStringLiteral("auswahl"));
    // Chosen rows are marked with the invoice number, or with "V" in a preview. On a refusal the
    // grid has not been touched yet, so there is nothing to restore.
    if (!InvoiceGrid::applySelection(rows, marked, method, text(QStringLiteral("von")), text(QStringLiteral("bis")),
                                     preview ? QStringLiteral("V") : number, changeMode, preview)) {
        db->close();
        cursor.set(false);
        ask(parent, QStringLiteral("Rechnung"),
            QStringLiteral("Die Auswahlmethode \"") + method
                + QStringLiteral("\" ist hier nicht möglich; die Rechnung wurde nicht erstellt. Bitte eine der "
                                 "angebotenen Auswahlmethoden wählen."),
            {QStringLiteral("OK")});
        return;
    }
    // Writes just the cells that differ. From here on the grid shows the new marks; a real run
    // that fails takes them back, while a preview leaves them.
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).value(ServiceColumn::Invoice) != savedMarks.at(r))
            host->setInvoiceCell(r, rows.at(r).value(ServiceColumn::Invoice));
    }
    if (!preview) {
        // A selection never bills part of a group of rows that bill together (a supplement and
        // its main services, a laboratory surcharge and its analyses), nor leaves part of one
        // open: refused by name before anything is stored.
        const QString law = readCaseHeader(*db, patientNr, caseNr).law;
        // Judges the grid rows first; the case's other invoices are read if this finds nothing to
        // refuse.
        QString refusal = InvoiceGrid::selectionRefusal(beforeSelection, marked, changeMode, law);
        if (refusal.isEmpty()) {
            // What the selection bills, judged with the case's other invoices: a group split
            // there before is refused by name; a supplement whose main is billed there is not.
            // An invoice made anew is judged also with the open services it leaves beside it.
            QList<QStringList> billed;
            for (int r : marked)
                billed << rows.value(r);
            QString error;
            // A remake must not be compared with itself, so its own number is passed to be left
            // out and the rows taken off it are given along. A new invoice is compared with the
            // rows on all invoices of the case.
            const QList<QStringList> elsewhere
                = changeMode ? ServiceGroups::rowsBesideInvoice(*db, patientNr, caseNr, number, host->takenOffRows(), &error)
                             : ServiceGroups::rowsOnInvoices(*db, patientNr, caseNr, QString(), &error);
            // If the other invoices cannot be read, the run is refused with that error rather than
            // going on without the comparison.
            refusal = error.isEmpty() ? ServiceGroups::runCheck(billed, elsewhere, law, labSupplementOn,
                                                                   ServiceGroups::closedReasonsOf(*db))
                                              .text
                                      : QStringLiteral("Die Rechnungen des Falls konnten nicht gelesen werden (")
                                            + error + QStringLiteral("); die Rechnung wurde nicht erstellt.");
        }
        if (!refusal.isEmpty()) {
            restoreMarks(host, savedMarks);
            db->close();
            cursor.set(false);
            ask(parent, QStringLiteral("Rechnung"), refusal, {QStringLiteral("OK")});
            return;
        }
    }
    // A preview has the host validate its rows and goes on whatever the outcome; a real run can be
    // stopped by the user in checksPass.
    if (preview) {
        if (validatorOn())
            host->validateAll();
    } else if (!checksPass(host, db.get(), marked)) {
        restoreMarks(host, savedMarks);
        return;
    }
    const QString optionText = lines->linesAsText();
    cursor.set(true);

    InvoiceDraft draft;
    draft.patientNr = patientNr;
    draft.caseNr = caseNr;
    draft.number = number;
    // Read again from the host, not taken from rows, so that the draft sees the marks just
    // written.
    draft.gridRows = host->rows();
    draft.billed = marked;
    draft.insurance = in.insurance;
    draft.choices = InvoiceChoices::fromLines(text, in.insurance);
    draft.postBoxOn = postBoxOn;
    draft.watermarkOn = watermarkOn;
    draft.language = host->languageLetter();
    draft.makingInvoice = !preview;
    // Both ways share this result: the preview draws from it, the real run passes it on inside the
    // request.
    InvoiceWriteRequest write = prepareInvoice(db.get(), draft);

    if (preview) {
        // The preview of a remake shows what the remake prints: the invoice's copies.
        if (changeMode) {
            InvoiceMakeRequest remake;
            remake.db = db.get();
            remake.patientNr = patientNr;
            remake.caseNr = caseNr;
            remake.number = number;
            remake.addressee1 = draft.choices.adressat1;
            remake.addressee2 = draft.choices.adressat2;
            remake.payer = draft.choices.zahlender;
            remake.postBoxOn = postBoxOn;
            drawRemakeFromCopies(remake, &write);
        }
        // The preview ends in this block, before makeInvoice, so it stores no invoice. A drawing
        // error is shown after the connection is closed.
        InvoiceWriteResult shown;
        writeInvoicePdf(true, false, true, write.invoiceDate, db.get(), write.language, write.positions,
                        write.invoiceData, write.addresseeLines1, write.addresseeLines2, write.lawCode,
                        write.invoiceTime, write.watermarkOn, write.payerLines, write.watermarkOriginal,
                        write.watermarkCopy, &shown);
        db->close();
        cursor.set(false);
        if (!shown.ok)
            ask(parent, QStringLiteral("Rechnung"), shown.error, {QStringLiteral("OK")});
        return;
    }

    InvoiceMakeRequest req;
    req.db = db.get();
    req.patientNr = patientNr;
    req.caseNr = caseNr;
    req.number = number;
    req.changeMode = changeMode;
    req.optionText = optionText;
    req.write = write;
    req.settings = InvoiceWriterSettings::fromProgram();
    req.gridRows = host->rows();
    req.dayClinic = getVESK_Type(QStringLiteral("TAGESKLINIK")) == QLatin1String("TAGESKLINIK");
    // The rows as they were loaded go along with the rows as they are now; the result can report
    // that the case was changed elsewhere.
    req.loadedRows = host->loadedRows();
    req.alsoWrite = host->alsoWrite();
    if (changeMode) {
        req.loadedInvoiceRows = host->loadedInvoiceRows();
        req.takenOffRows = host->takenOffRows();
        // Without valid copies the field keeps its default, so the request does not carry an
        // unread set as if it had been loaded.
        if (copies.isValid())
            req.loadedCopies = copies;
        req.addressee1 = draft.choices.adressat1;
        req.addressee2 = draft.choices.adressat2;
        req.payer = draft.choices.zahlender;
        req.postBoxOn = postBoxOn;
    }
    const InvoiceMakeResult made = makeInvoice(req);
    db->close();
    cursor.set(false);
    // Tested before ok, because this case needs more than a message: the marks are put back and
    // the host reloads the case, with the error as its reason.
    if (made.changedElsewhere) {
        restoreMarks(host, savedMarks);
        host->reloadCase(made.error);
        return;
    }
    if (!made.ok) {
        restoreMarks(host, savedMarks);
        ask(parent, QStringLiteral("Rechnung"),
            made.error + (made.detail.isEmpty() ? QString() : QStringLiteral("\n\n") + made.detail),
            {QStringLiteral("OK")});
        return;
    }
    // Kept differences do not make the run fail; the invoice is stored and the user is told what
    // it kept.
    if (!made.keptDifferences.isEmpty())
        Messages::show(QStringLiteral(" Die Rechnung ") + number
                           + QStringLiteral(" behält ihre gespeicherten Angaben, die von den Stammdaten abweichen: ")
                           + made.keptDifferences.join(QStringLiteral("; ")) + QLatin1Char(' '),
                       8000);
    // The rows that remain go into the grid first, then the stored rows become the new loaded
    // state. Without the second step the next run would hand over an outdated state for
    // comparison.
    host->keepRows(made.remainingRows);
    host->setLoadedRows(made.storedRows);
    if (changeMode)
        host->leaveChangeMode();
    // Called last, when the connection is closed and the host has its new rows and has left change
    // mode.
    if (invoiceShown())
        invoiceShown()(number);
}

} // namespace

void make(InvoiceRunHost *host, bool preview)
{
    // A preview through the invoice run would leave the number in the grid and, in change mode,
    // drop the invoice being changed: it runs as the preview run instead.
    if (preview) {
        previewOK(host);
        return;
    }
    run(host, false);
}

// The test for a complete row stands here because run() skips it for a preview; previewOK called
// directly goes without it.
void preview(InvoiceRunHost *host)
{
    if (!InvoiceGrid::anyComplete(host->rows())) {
        noRowsWarning(host->hostWidget());
        return;
    }
    previewOK(host);
}

void previewOK(InvoiceRunHost *host)
{
    run(host, true);
}

// Returns the previous runner so that a caller can put it back. Setting an empty one brings back
// the ordinary exec().
DialogRunner setDialogRunner(DialogRunner runner)
{
    DialogRunner old = dialogRunner();
    dialogRunner() = std::move(runner);
    return old;
}

// Works like setDialogRunner; with an empty handler a stored invoice is not announced.
InvoiceShown setInvoiceShownHandler(InvoiceShown handler)
{
    InvoiceShown old = invoiceShown();
    invoiceShown() = std::move(handler);
    return old;
}

} // namespace InvoiceRun
