// The invoice generator window: the check before invoicing and the row and patient commands.
#include "pbillgenerator.h"

#include "basetext.h"
#include "dialoginput.h"
#include "generatordatabase.h"
#include "generatorrun.h"
#include "invoicecheck.h"
#include "invoicenumbering.h"
#include "messagesink.h"
#include "opencases.h"
#include "ownerfiles.h"
#include "pbutton.h"
#include "pdatainput.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "positioncheck.h"
#include "positionrow.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "recorddeletions.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>

#include <memory>

namespace {

// Works through the case list row by row: a check that reports findings before invoicing, a remark
// for the whole list, a selection by period, amount and names, and the patient form of one case.
// Apart from the remark, the commands take the case from the row's cells and open a database for
// the length of the call. While a check runs, validateProgress is set and bars a second one;
// validateCanceled ends its loop. The patient form comes back through closedForRefresh to
// updateCurrentRow and updateRow, which read the case again and leave it to showCase to merge that
// with the user's changed cells.
QString countText(int n)
{
    static const QStringList words = {
        QStringLiteral("einer Leistungsposition"),   QStringLiteral("zwei Leistungspositionen"),
        QStringLiteral("drei Leistungspositionen"),  QStringLiteral("vier Leistungspositionen"),
        QStringLiteral("fünf Leistungspositionen"),  QStringLiteral("sechs Leistungspositionen"),
        QStringLiteral("sieben Leistungspositionen"), QStringLiteral("acht Leistungspositionen"),
        QStringLiteral("neun Leistungspositionen")};
    // The list starts at one, so n = 1 takes index 0 and n = 9 index 8; from 10 on the digits are
    // written. For 0 the result would be an empty string, but the caller asks only when there are
    // lines.
    return n <= 9 ? words.value(n - 1) : QString::number(n) + QStringLiteral(" Leistungspositionen");
}

} // namespace

// ---- check before invoicing ----------------------------------------------------------------------

void PBillGenerator::checkBeforeInvoicing(int row)
{
    // The loop below processes events, so the command can be called again while it runs; a set
    // validateProgress turns that call away.
    if (caseList->numRows() == 0 || validateProgress)
        return;
    std::unique_ptr<PSQLiteDatabase> db = openGeneratorDatabase();
    if (!db)
        return;
    infoBox->show();
    infoText->clear();
    QList<int> rows;
    // A negative row stands for the whole list. A row past the end leaves rows empty, and the
    // check ends without a report on any case.
    if (row < 0) {
        for (int r = 0; r < caseList->numRows(); ++r)
            rows << r;
    } else if (row < caseList->numRows()) {
        rows << row;
    }
    mainBox->show();
    caseList->adjustAllColumnWidths();
    validateCanceled = false;
    validateProgress = new progressBar(nullptr);
    // The steps are those of the whole list even when one row is checked, because the progress is
    // set to the row's place in the list: row 4 of 10 shows as 4 of 10.
    validateProgress->setTotalSteps(caseList->numRows());
    validateProgress->setCaption(QStringLiteral("Validieren der Daten für die Rechnungen"));
    validateProgress->hideIcon();
    validateProgress->hideBusyBar();
    connect(validateProgress, SIGNAL(clickedCancel()), this, SLOT(validateCancel()));
    validateProgress->show();

    const QString errorPrefix = QStringLiteral("<b><font color=#FF0000>&gt;&gt;&gt;</font> FEHLER</b>: ");
    // Without the tariff database the services cannot be checked; that is said once.
    const bool tariffs = QFileInfo::exists(programFolder() + QStringLiteral("tariffs/tariffs.db"));
    if (!tariffs)
        infoText->append(errorPrefix + QStringLiteral("die Datenbankdatei tariffs/tariffs.db ist nicht vorhanden."));
    // The date and number each checked case's invoice would get: they start from the settings
    // and the stored invoices and advance row by row (the creation run fixes its own).
    QDate invoiceDate = QDate::currentDate();
    QString numberSetting = QStringLiteral("1");
    if (QFileInfo::exists(veskIniPath())) {
        PIniFile ini(veskIniPath());
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("Rechnung"));
            const QString date = ini.readEntry(QStringLiteral("Datum"), QStringLiteral("auto"));
            const QDate fixed = QDate::fromString(date, Qt::ISODate);
            // Only a valid ISO date such as 2024-03-15 replaces today's date; "auto", an empty
            // entry or an unreadable one leaves today.
            if (!date.isEmpty() && date != QLatin1String("auto") && fixed.isValid())
                invoiceDate = fixed;
            numberSetting = ini.readEntry(QStringLiteral("Nummer"), QStringLiteral("1"));
        }
    }
    // Asked for once; the following numbers are counted up in memory. Without a first number the
    // error is reported and the check goes on, with no number line in the reports.
    const InvoiceNumbering::Result firstNumber = InvoiceNumbering::next(db.get(), numberSetting);
    if (firstNumber.number.isEmpty())
        infoText->append(
            errorPrefix
            + firstNumber.error.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral(" ")));
    qulonglong invoiceNumber = firstNumber.number.toULongLong();

    bool first = true;
    for (int r : rows) {
        // Looked at between rows, so a cancelled check still finishes the case it is working on.
        if (validateCanceled)
            break;
        validateProgress->setText(QStringLiteral("Die Daten der ") + QString::number(r + 1)
                                  + QStringLiteral(". Zeile werden überprüft."));
        validateProgress->setProgress(r + 1);
        const QString nr = caseList->cellValue(r, CaseColumn::Nr).trimmed();
        const QString caseNr = caseList->cellValue(r, CaseColumn::CaseNr).trimmed();
        // A case that is not found once among the patients still treated is not checked; it
        // takes neither a number nor a date.
        db->exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE nr = ? AND f_nr = ? "
                                "AND (austritt = '' OR austritt IS NULL);"),
                 {nr, caseNr});
        if (db->rowCount() != 1)
            continue;
        const QDate lastService
            = QDate::fromString(caseList->cellValue(r, CaseColumn::To), QStringLiteral("yyyyMMdd"));
        // The date only moves forward and stays moved for the rows after: starting at 10.03.2024,
        // a case with its last service on 15.03.2024 gets the 15th, and so does the next case even
        // if it ended earlier. An unreadable end date changes nothing.
        if (lastService.isValid() && invoiceDate < lastService)
            invoiceDate = lastService;
        QString numberLine;
        // The number is used first and then raised, so a first number of 1041 gives 1041 to the
        // first case checked and 1042 to the second; skipped rows leave no gap.
        if (!firstNumber.number.isEmpty())
            numberLine = QStringLiteral("Rechnung Nummer: ") + QString::number(invoiceNumber++)
                         + QStringLiteral("<br>");
        QString report = QStringLiteral("<hr><b> Validation der ") + QString::number(r + 1)
                         + QStringLiteral(". Zeile, Pat.-Nr ") + nr + QStringLiteral(", Fall-Nr ")
                         + caseNr + QStringLiteral(" </b><br>")
                         + QStringLiteral("Rechnung Datum:  ")
                         + invoiceDate.toString(QStringLiteral("dd.MM.yyyy"))
                         + QStringLiteral("<br>") + numberLine + QStringLiteral("Kalendarium: vom ")
                         + caseList->cellText(r, CaseColumn::From) + QStringLiteral(" bis ")
                         + caseList->cellText(r, CaseColumn::To) + QStringLiteral(".<br>");
        // The settings, therapists and layout files are reported with the first row; every row
        // gets its case's findings.
        validateInvoiceData({nr, caseNr, caseList->cellValue(r, CaseColumn::Tiers),
                             caseList->cellValue(r, CaseColumn::Law), caseList->cellValue(r, CaseColumn::Reason),
                             caseList->cellValue(r, CaseColumn::Guardian)},
                            report, QString(), !first);
        // Set only after a case was really checked. If the top rows are skipped, the general
        // findings still come with the first row that is not.
        first = false;
        // The services against the tariff rules.
        GeneratorCase c;
        c.patientNr = nr;
        c.caseNr = caseNr;
        // Period and law come from the cells as they stand, so what the user changed in the list
        // is what gets checked, not what was loaded.
        c.from = caseList->cellValue(r, CaseColumn::From);
        c.to = caseList->cellValue(r, CaseColumn::To);
        c.law = caseList->cellValue(r, CaseColumn::Law);
        QList<ServicePosition> positions;
        GeneratorInvoice::readServices(db.get(), c, GeneratorInvoice::caseLanguage(db.get(), c), &positions);
        for (ServicePosition &p : positions) {
            p.k_nr = nr;
            p.k_f_nr = caseNr;
        }
        db->exec(QStringLiteral("SELECT geb,geschlecht FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                 {nr, caseNr});
        // Value 0 is the birth date and value 1 the sex; the call below passes them in the
        // opposite order.
        const QStringList person = db->rows().value(0);
        const QStringList lines = tariffs ? validatePositions(positions, QStringLiteral("D"), person.value(1),
                                                              person.value(0), nullptr, nullptr, false)
                                          : QStringList();
        if (!lines.isEmpty()) {
            // Each line that comes back counts as one position, so two lines read "FEHLER bei zwei
            // Leistungspositionen:".
            report += QStringLiteral("<br><b><font color=#FF0000>&gt;&gt;&gt;</font> FEHLER</b> bei ")
                      + countText(lines.size()) + QStringLiteral(":");
            // A copy of the line, because it is rewritten below. Its own tags go first, since each
            // line is put into a paragraph of this report.
            for (QString line : lines) {
                for (const char *tag : {"<b>", "</b>", "<hr>", "<br>"})
                    line.remove(QLatin1String(tag));
                line.replace(QStringLiteral("FEHLER"), QStringLiteral("   FEHLER"));
                // Tells a line among the services from a row of the case list, which the heading
                // of the report also calls "Zeile".
                line.replace(QStringLiteral("Zeile"), QStringLiteral("Positionszeile"));
                line.replace(QStringLiteral("Datum:"), QStringLiteral(" Datum:"));
                report += QStringLiteral("<p>") + line + QStringLiteral("</p>");
            }
        }
        infoText->append(report + QStringLiteral("<p> </p>"));
        // Shows the report of this row and lets a click on cancel arrive before the next one
        // starts.
        QApplication::processEvents();
    }
    validateProgress->close();
    delete validateProgress;
    // Must go back to null after the delete: the test at the top of the method would otherwise
    // refuse every later check.
    validateProgress = nullptr;
    validateCanceled = false;
    db->close();
}

// ---- row commands --------------------------------------------------------------------------------

void PBillGenerator::bemerk()
{
    if (caseList->numRows() == 0)
        return;
    dialogInput dlg(nullptr, "bemerk");
    dlg.setWindowTitle(QStringLiteral("Rechnungen suchen nach:"));
    dlg.resize(400, 120);
    dlg.inputLines->addTitle(QStringLiteral("Bemerkung"));
    dlg.inputLines->addLine(QStringLiteral("Text"), 200, QString());
    dlg.inputLines->setLineKey(QStringLiteral("bemerk"));
    dlg.inputLines->setFocusLine(0);
    // Any other way out of the dialog leaves the remarks untouched.
    if (dlg.exec() != 1)
        return;
    // Outer blanks go and inner runs shrink to one. An empty text is accepted too and clears the
    // remark of every row.
    const QString text = dlg.inputLines->text(QStringLiteral("bemerk")).simplified();
    // Where the new text differs from what was loaded, changedCells counts the cell as changed, so
    // the user is asked before the list is given up.
    for (int r = 0; r < caseList->numRows(); ++r)
        caseList->setCellText(r, CaseColumn::Remark, text);
    caseList->adjustAllColumnWidths();
}

// Selects the rows that meet all criteria filled in; an empty field does not restrict. Matching
// rows also take over the entered period and the amount that falls into it, so the command changes
// cells and not just the selection.
void PBillGenerator::chooseBy()
{
    dialogInput dlg(nullptr, "chooseBy");
    dlg.setWindowTitle(QStringLiteral("Rechnungen suchen nach:"));
    dlg.resize(320, 400);
    PInputLines *in = dlg.inputLines;
    in->addTitle(QStringLiteral("Zeitraum"));
    in->addDateLine(QStringLiteral("Datum von"), QString());
    // The key belongs to the line added just before it, so each pair must stay together; the
    // answers are fetched by these keys further down.
    in->setLineKey(QStringLiteral("date_from"));
    in->addDateLine(QStringLiteral("Datum bis"), QString());
    in->setLineKey(QStringLiteral("date_to"));
    in->addTitle(QStringLiteral("Rechnungsbetrag"));
    in->addPriceLine(QStringLiteral("Betrag von (>=)"), -1, QString(), 2);
    in->setLineKey(QStringLiteral("amount_from"));
    in->addPriceLine(QStringLiteral("Betrag bis (<=)"), -1, QString(), 2);
    in->setLineKey(QStringLiteral("amount_to"));
    in->addTitle(QStringLiteral("Versicherung"));
    in->addLine(QStringLiteral("Name"), -1, QString());
    in->setLineKey(QStringLiteral("garant_name"));
    in->addTitle(QStringLiteral("Patienten"));
    in->addLine(QStringLiteral("Name"), -1, QString());
    in->setLineKey(QStringLiteral("pat_name"));
    in->setFocusLine(0);
    if (dlg.exec() != 1)
        return;
    // With nothing typed in, the list and its selection stay as they are.
    if (in->textsOfAllLines().remove(QLatin1Char('\t')).trimmed().isEmpty())
        return;
    QString from = in->text(QStringLiteral("date_from")).trimmed();
    QString to = in->text(QStringLiteral("date_to")).trimmed();
    double amountFrom = in->text(QStringLiteral("amount_from")).trimmed().toDouble();
    double amountTo = in->text(QStringLiteral("amount_to")).trimmed().toDouble();
    const QString garant = in->text(QStringLiteral("garant_name")).trimmed().toLower();
    const QString patient = in->text(QStringLiteral("pat_name")).trimmed().toLower();
    // "0" and "99999999" stand for an open start and end. They fit the comparison of dates as
    // numbers, and further down they tell that the user gave no bound.
    if (from.isEmpty())
        from = QStringLiteral("0");
    if (to.isEmpty())
        to = QStringLiteral("99999999");
    // An empty field converts to 0, so an upper limit entered as 0 also means no limit.
    if (amountTo == 0)
        amountTo = 9999999.99;
    caseList->clearSelection();
    std::unique_ptr<PSQLiteDatabase> db = openGeneratorDatabase();
    if (!db)
        return;
    for (int r = 0; r < caseList->numRows(); ++r) {
        // Compares the beginning of the name without regard to case: "mus" finds "Muster". The
        // payer below is matched the same way.
        if (!patient.isEmpty()
            && caseList->cellValue(r, CaseColumn::Name).left(patient.size()).toLower().trimmed() != patient)
            continue;
        if (!garant.isEmpty()
            && caseList->cellValue(r, CaseColumn::Payer).left(garant.size()).toLower().trimmed() != garant)
            continue;
        // Keeps every case whose period overlaps the one asked for. A case from 20240110 to
        // 20240220 passes for 20240201 to 20240229, since it starts before the end and ends after
        // the start.
        if (caseList->cellValue(r, CaseColumn::From).toLongLong() > to.toLongLong()
            || caseList->cellValue(r, CaseColumn::To).toLongLong() < from.toLongLong())
            continue;
        // The amount the run bills for the case's services of the period: the services as the run
        // reads and bills them, counted only where they bill (as the list's own total).
        QStringList cells;
        for (int c = 0; c < CaseColumn::Count; ++c)
            cells << caseList->cellValue(r, c);
        // The bounds go into a copy of the cells, so a row that fails the amount test below stays
        // unchanged. Padding turns the open start "0" into the eight digits "00000000".
        cells[CaseColumn::From] = from.rightJustified(8, QLatin1Char('0'));
        cells[CaseColumn::To] = to.rightJustified(8, QLatin1Char('0'));
        const GeneratorCase period = GeneratorCase::fromCells(cells);
        QList<ServicePosition> positions;
        QList<bool> bills;
        GeneratorInvoice::readServices(db.get(), period, GeneratorInvoice::caseLanguage(db.get(), period), &positions,
                                       nullptr, nullptr, &bills);
        // Adds whole hundredths, so that rounding errors of binary fractions cannot build up:
        // three times 0.10 makes 30 and then exactly 0.30.
        qint64 rappen = 0;
        for (int i = 0; i < positions.size(); ++i) {
            if (bills.value(i))
                rappen += qRound64(amountOf(positions.at(i).total) * 100.0);
        }
        const double sum = double(rappen) / 100.0;
        // The small margin keeps an amount equal to a limit inside it: 100.00 passes both for
        // "from 100" and for "to 100".
        if (amountFrom > sum + 1e-9 || amountTo < sum - 1e-9)
            continue;
        // Only a bound the user entered is written; the other keeps the case's own date. The total
        // is replaced as soon as one of the two is given, so that it matches the period shown.
        if (from != QLatin1String("0"))
            caseList->setCellText(r, CaseColumn::From, dateToDisplay(from));
        if (to != QLatin1String("99999999"))
            caseList->setCellText(r, CaseColumn::To, dateToDisplay(to));
        if (from != QLatin1String("0") || to != QLatin1String("99999999"))
            caseList->setCellText(r, CaseColumn::Total, QString::number(sum, 'f', 2));
        caseList->selectLine(r);
    }
    db->close();
}

void PBillGenerator::kundeShowDatQuick()
{
    showPatientForm(true);
}

// Unlike the quick form, this one needs m_popupRow to be set; it does not fall back on the current
// row.
void PBillGenerator::kundeShowDat()
{
    showPatientForm(false);
}

// Opens the patient form for the case of one row. Quick and full form differ in their
// configuration file, and the full one is also stripped of buttons and laid out anew before it is
// seen.
void PBillGenerator::showPatientForm(bool quick)
{
    if (caseList->numRows() == 0)
        return;
    int row = m_popupRow;
    if (quick && row < 0) {
        // The list's column number runs two ahead of CaseColumn, hence the subtraction. From a
        // column beyond Born the quick form does not open.
        if (caseList->currentColumn() - 2 > CaseColumn::Born)
            return;
        row = caseList->currentRow();
    }
    if (row < 0 || row >= caseList->numRows())
        return;
    const QString nr = caseList->cellValue(row, CaseColumn::Nr).trimmed();
    const QString caseNr = caseList->cellValue(row, CaseColumn::CaseNr).trimmed();
    // Empty or non-numeric text converts to 0, so a row without a usable patient or case number
    // stops here.
    if (nr.toInt() <= 0 || caseNr.toInt() <= 0)
        return;
    const QString folder = programFolder() + QStringLiteral("config_1");
    Platform::makeOwnerOnlyPath(folder);
    const QString config = folder + (quick ? QStringLiteral("/patienten_notw_1_vesk003.ini")
                                           : QStringLiteral("/patienten_1_vesk002.ini"));
    if (!QFileInfo::exists(config))
        return;
    // updateCurrentRow asks for the current row when the form reports back, so the row opened here
    // has to be the current one, also when it came from m_popupRow.
    caseList->setCurrentLine(row);
    auto *form = new PDataInput(nullptr, QStringLiteral("PDataInput"));
    form->setFont(QApplication::font());
    if (form->form())
        form->form()->loadLanguage(programFolder());
    form->setModalDialog();
    connect(form, SIGNAL(closedForRefresh()), this, SLOT(updateCurrentRow()));
    form->setDatabase(connectionSettings.driver, programFolder() + connectionSettings.databaseFile,
                      connectionSettings.host, connectionSettings.port, connectionSettings.user,
                      connectionSettings.password);
    // Stays hidden while it is loaded and rearranged; the show at the end brings it up finished.
    if (!quick)
        form->hide();
    form->loadConfig(config, veskIniPath(), nullptr, nullptr,
                     {QStringLiteral("nr"), QStringLiteral("f_nr")}, {nr, caseNr});
    if (!quick) {
        if (form->topBar())
            form->topBar()->hide();
        for (QPushButton *b : form->findChildren<QPushButton *>()) {
            // The buttons are recognised by their label alone, so a changed label would leave them
            // visible.
            if (b->text() == QLatin1String("NEU") || b->text() == QLatin1String("LE"))
                b->hide();
        }
        if (form->form()) {
            form->form()->setFormatHV();
            form->form()->arrangeLines(true);
        }
        form->resize(500, 600);
    }
    if (form->form()) {
        // Comes after loading and arranging, so that neither counts as an edit by the user.
        form->form()->setUnmodified();
        form->form()->adjustTriangle();
    }
    form->show();
}

// Slot for the closing patient form; it relies on showPatientForm having made the form's row the
// current one.
void PBillGenerator::updateCurrentRow()
{
    updateRow(caseList->currentRow());
}

// Reads one case again and lays it over its row. It starts from the cells as last loaded, replaces
// those the database gives anew, and passes the result to showCase, which keeps the user's
// changes.
void PBillGenerator::updateRow(int row)
{
    if (row < 0 || row >= caseList->numRows())
        return;
    const QString nr = caseList->cellValue(row, CaseColumn::Nr).trimmed();
    const QString caseNr = caseList->cellValue(row, CaseColumn::CaseNr).trimmed();
    std::unique_ptr<PSQLiteDatabase> db = openGeneratorDatabase();
    if (!db)
        return;
    // Taken before the case is queried, so it is never newer than the data it is used with.
    const RecordDeletions::Stamp deletions = RecordDeletions::stamp(*db);
    const int n = db->exec(QStringLiteral("SELECT name,gname,vorname,geb,zahl_firma_bez,zahl_nr FROM patienten_1_vesk "
                                          "WHERE nr = ? AND f_nr = ?;"),
                           {nr, caseNr});
    // Copied out now, because the later reads use the same connection.
    const QStringList p = db->rows().value(0);
    // The columns not read again stay as the list read them, so that a cell the user changed
    // there (remark, period) still counts as changed.
    QStringList read = loadedCases.value(caseKey(nr, caseNr)).cells;
    // Without a complete earlier reading the row counts as read as it stands, the same rule
    // showCase follows.
    if (read.size() < CaseColumn::Count) {
        read.clear();
        for (int dc = 0; dc < CaseColumn::Count; ++dc)
            read << caseList->cellValue(row, dc);
    }
    // The cells are handed over by address, and the total below is worked out from them
    // afterwards; the two steps cannot change places.
    const RecordStamp stamp = n == 1 ? GeneratorCaseStore::read(*db, &read, deletions) : RecordStamp();
    // The total as the run bills the case now: a law changed in the row's form has its open
    // TARMED services priced under the new law.
    const QString total = n == 1 ? OpenCases::billedTotal(db.get(), read) : QString();
    // An empty total leaves the one last loaded.
    if (!total.isEmpty())
        read[CaseColumn::Total] = total;
    db->close();
    // A case no longer found keeps its row as it is; the run refuses it by name.
    if (n != 1 || !stamp.isValid())
        return;
    const QString name = p.value(0).trimmed();
    // Without a name in the first column, the second one, gname, is shown.
    read[CaseColumn::Name] = name.isEmpty() ? p.value(1) : name;
    read[CaseColumn::FirstName] = p.value(2).trimmed();
    read[CaseColumn::Born] = p.value(3).trimmed();
    // The payer appears as name and number, such as "Kasse (12)"; a number that is 0, empty or not
    // numeric leaves the cell empty.
    read[CaseColumn::Payer] = p.value(5).trimmed().toInt() != 0
                                  ? p.value(4).trimmed() + QStringLiteral(" (") + p.value(5).trimmed() + QLatin1Char(')')
                                  : QString();
    const QStringList conflicts = showCase(row, read, stamp);
    // The row has already been updated at this point; the message only names the cells where the
    // user's choice and the case's new value disagree.
    if (!conflicts.isEmpty())
        Messages::show(QStringLiteral(" Pat.-Nr ") + nr + QStringLiteral(", Fall-Nr ") + caseNr
                           + QStringLiteral(": ") + conflicts.join(QStringLiteral("; "))
                           + QStringLiteral(".\n\n Die geänderte Zelle bleibt; so wird die Zeile nicht verrechnet. "
                                            "Bitte die Zelle prüfen oder die Liste neu laden. "),
                       8000);
}
