// The payments window: wiring of the list, the selections, the file booking and the saving.
#include "paymentswindow.h"

#include "billnumbersprintdialog.h"
#include "billprint.h"
#include "dialoginput.h"
#include "files.h"
#include "individualslip.h"
#include "invoicearchive.h"
#include "invoicearchiveremoval.h"
#include "invoicesettings.h"
#include "mainsettings.h"
#include "ownerfiles.h"
#include "paymentsliplayout.h"
#include "pbutton.h"
#include "pbuttonbar.h"
#include "pbuttonsdb.h"
#include "pbuttonsunken.h"
#include "pdatalistdelegate.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "settingsave.h"
#include "sqltransaction.h"
#include "showpdfinviewer.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

namespace C = PaymentColumns;

const QColor kPaidExactly(100, 255, 100);
const QColor kPaidTooMuch(255, 200, 150);
const QColor kPaidPartly(255, 255, 80);
const QColor kCorrected(200, 255, 100);

// The row values as the saving compares them (ticks "1"/"", dates yyyyMMdd).
QStringList paymentsWindowValues(const PListEdit *list, int row)
{
    QStringList v;
    for (int dc = 0; dc < C::Count; ++dc)
        v << list->cellValue(row, dc);
    return v;
}

// "yyyyMMdd" as "dd.MM.yyyy"; other texts unchanged.
QString paymentsWindowShownDate(const QString &date)
{
    const QDate d = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : date;
}

} // namespace

PaymentsWindow::PaymentsWindow(QWidget *parent) : PWorkBox(parent, "childZahlungseingaengeWspace")
{
    setCaption(QStringLiteral("Zahlungseingänge / Mahnungen"));
    setMargin(0);

    auto *search = new QWidget(this);
    auto *searchLayout = new QHBoxLayout(search);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    searchLayout->setSpacing(4);
    searchLayout->addWidget(new QLabel(
        QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"), search));
    searchLayout->addWidget(new QLabel(QStringLiteral("<nobr>&nbsp;Re-Nr:"), search));

    m_list = new PListEdit(this, true);
    m_list->setCaption(QStringLiteral("Liste der Zahlungseingänge / Mahnungen"));
    m_list->setDropEnabled(false);
    m_list->setNoSorting(false);
    m_list->setAddLineOnDoubleClick(false);
    m_list->setNewLinesAllowed(false);
    m_list->setColumnTitles(C::titles());
    for (int dc : {int(C::Storno), int(C::Ok), int(C::Sent)}) {
        m_list->setCheckCol(dc, false);
        m_list->setColAlignment(dc, Qt::AlignHCenter, 68);
    }
    for (int dc = 0; dc < C::Count; ++dc)
        m_list->setColNotEditable(dc, false);
    for (int dc : {int(C::Storno), int(C::Ok), int(C::PaidDate), int(C::Paid), int(C::Reminder),
                   int(C::Sent)})
        m_list->setColNotEditable(dc, true);
    for (int dc : {int(C::Amount), int(C::Paid), int(C::Open)})
        m_list->setColDecimals(dc, 2);
    m_list->setColMaxLength(C::Paid, C::kPaidLength);
    // "Einbezahlt" typed is read as the save reads it: an amount gets its two decimals, anything
    // else stays as typed for the save to name ("45.505" is not rounded, "1e3" is no 1000.00).
    if (auto *delegate = qobject_cast<PDataListDelegate *>(m_list->itemDelegate())) {
        delegate->setReader(C::Paid, [](const QString &typed) {
            QString problem;
            const QString text = paidAmountText(typed, &problem);
            return problem.isEmpty() ? text : typed;
        });
    }
    m_list->setColComboItems(
        C::Reminder, {QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    for (int dc : {int(C::Number), int(C::Amount), int(C::Paid), int(C::Open), int(C::Reminder),
                   int(C::Patient), int(C::Case)})
        m_list->setColSortNumber(dc);
    for (int dc : {int(C::InvoiceDate), int(C::PaidDate), int(C::Birth)})
        m_list->setColSortDate(dc);
    m_list->hideCol(C::Reference);
    searchLayout->addWidget(m_list->setSearchEd(search, C::Number, false, true));
    searchLayout->addWidget(new QLabel(QStringLiteral("<nobr>&nbsp;Name:"), search));
    searchLayout->addWidget(m_list->setSearchEd(search, C::Name, false, true));
    searchLayout->addSpacing(10);
    searchLayout->addWidget(m_list->setButtonAdjustCols(search));
    boxLayout()->addWidget(search);
    boxLayout()->addWidget(m_list, 1);
    connect(m_list, &PListEdit::contextMenuRequested, this, &PaymentsWindow::popup);
    connect(m_list, &PListEdit::changed, this, &PaymentsWindow::recalculate);

    if (!getVESK_Type(QStringLiteral("VESK_FUTURE")).isEmpty()) {
        // The record navigation bar of the coming version: shown, not yet connected to the list.
        auto *records = new QWidget(this);
        records->setObjectName(QStringLiteral("recordBar"));
        auto *recordsLayout = new QHBoxLayout(records);
        recordsLayout->setContentsMargins(4, 0, 4, 0);
        recordsLayout->addWidget(new PButtonsDB(records));
        recordsLayout->addStretch(1);
        boxLayout()->addWidget(records);
    }

    auto *bar = new PButtonBar(this);
    bar->add(QStringLiteral("Alle Rech."), [this] { showAll(); });
    bar->add(QStringLiteral("Offene Rech."), [this] { showOpen(); });
    int days = billPaymentPeriod(30);
    if (days <= 3)
        days = 30;
    m_overdueButton = bar->add(QStringLiteral("Offen > %1 d").arg(days), [this] { showOverdue(); });
    bar->add(QStringLiteral("Suchen"), [this] { searchDialog(); });
    bar->add(QStringLiteral("ESR einlesen"), [this] { readFileDialog(); });
    bar->add(QStringLiteral("ESR-Ordner einlesen"), [this] { readFolderDialog(); });
    bar->add(QStringLiteral("Speichern"), [this] { save(); });
    bar->add(QStringLiteral("Ref.Nr"), [this] { toggleReference(); });
    bar->add(QStringLiteral("--> PDF"), [this] { m_list->generatePDF(); });
    bar->add(QStringLiteral("--> Excel"), [this] { m_list->toExcel(); });
    bar->add(QStringLiteral("Drucken"), [this] { m_list->print(m_list->caption()); });
    // The first-letter scroll bar: moves through the list by the first letter of "Name".
    bar->layout()->addWidget(m_list->setScrollBarLetters(bar, C::Name));
    boxLayout()->addWidget(bar);

}

bool PaymentsWindow::hasUnsavedChanges() const
{
    return !m_list->changedLines().isEmpty() || !m_ledger.pendingRecords().isEmpty()
           || !m_ledger.pendingNotes().isEmpty() || !m_ledger.changedNotes().isEmpty();
}

bool PaymentsWindow::settleUnsaved()
{
    return settleUnsavedWork();
}

void PaymentsWindow::commitPendingEdit()
{
    m_list->commitOpenEditor();
}

void PaymentsWindow::dropUnsavedWork()
{
    m_ledger.dropPending();
    // The rows go with the typing: a fill that stops after this (its date dialog cancelled, the
    // database locked) must not leave typed amounts in rows no longer marked as changed, where
    // a later edit of the row would save them.
    m_list->removeAllLines();
    m_list->clearChangedLines();
    m_loaded.clear();
    m_participants.clear();
}

bool PaymentsWindow::fill(const PaymentSelection &selection, bool noLimit)
{
    if (!settleUnsaved())
        return false;
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db))
        return false;
    // Before the rows are read: an invoice undone after this is caught when saving.
    const RecordDeletions::Stamp shown = RecordDeletions::stamp(db);
    PaymentSelection chosen = selection;
    if (!noLimit && PaymentStore::count(&db, selection) > 200) {
        dialogInput dialog(this);
        dialog.setWindowTitle(QStringLiteral("Rechnungen anzeigen:"));
        dialog.resize(320, 160);
        dialog.inputLines->addTitle(QStringLiteral("Rechnungsdatum"));
        dialog.inputLines->addDateLine(QStringLiteral("Datum von"),
                                       QDate::currentDate().addMonths(-3));
        dialog.inputLines->setLineKey(QStringLiteral("rdate_von"));
        dialog.inputLines->addDateLine(QStringLiteral("Datum bis"), QDate::currentDate());
        dialog.inputLines->setLineKey(QStringLiteral("rdate_bis"));
        dialog.inputLines->setFocusLine(0);
        if (dialog.exec() != QDialog::Accepted
            || dialog.inputLines->textsOfAllLines().trimmed().isEmpty()) {
            db.close();
            return false;
        }
        const PaymentSelection narrowed
            = selection.withinDates(dialog.inputLines->text(QStringLiteral("rdate_von")),
                                    dialog.inputLines->text(QStringLiteral("rdate_bis")));
        if (PaymentStore::count(&db, narrowed) > 0)
            chosen = narrowed;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The invoices and the record of booked payments and notes in one read, as one state.
    SqlTransaction oneRead(&db);
    const QList<QStringList> rows = PaymentStore::load(&db, chosen);
    QString readError = db.lastError();
    if (shown.stored < 0 && readError.isEmpty())
        readError = QStringLiteral("die Liste der gelöschten Rechnungen ist nicht lesbar");
    // Read into a copy: the window's own stays as it was when reading fails.
    PaymentLedger ledger;
    if (readError.isEmpty() && !PaymentStore::loadLedger(&db, &ledger))
        readError
            = db.lastError().isEmpty() ? QStringLiteral("unbekannter Fehler") : db.lastError();
    oneRead.rollback();
    db.close();
    if (!readError.isEmpty()) {
        // An empty or partial list would take the booked payments as missing.
        QApplication::restoreOverrideCursor();
        QMessageBox::warning(this, m_list->caption(),
                             QStringLiteral("Die Rechnungen und verbuchten Zahlungen konnten nicht "
                                            "gelesen werden (ist die Datenbank gesperrt?):\n%1\n\n"
                                            "%2")
                                 .arg(readError,
                                      m_list->numRows() > 0
                                          ? QStringLiteral("Die Liste bleibt, wie sie war.")
                                          : QStringLiteral("Bitte die Liste neu anzeigen.")));
        return false;
    }
    m_ledger = ledger;
    m_shown = shown;
    m_list->setUpdatesEnabled(false);
    m_list->removeAllLines();
    m_loaded.clear();
    m_participants.clear();
    // The progress with its "Abbrechen": a stopped fill keeps the rows added so far. The flag is
    // cleared first: showing the text already runs pending events.
    m_fillCancelled = false;
    auto *progress = new progressBar(window());
    connect(progress, &progressBar::clickedCancel, this, &PaymentsWindow::cancelZEList);
    // Modal: while the list fills, only its Stop button takes clicks (no second fill, no
    // closing of the window under the running loop).
    progress->setWindowModality(Qt::ApplicationModal);
    progress->hideIcon();
    progress->setTotalSteps(int(rows.size()));
    progress->setProgress(1);
    progress->show();
    progress->setText(QStringLiteral("Die Rechnungen werden gesucht ..."));
    QApplication::processEvents(QEventLoop::AllEvents, 100);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList values = rows.at(i).mid(0, C::Count);
        m_list->addLine(values);
        m_participants.insert(values.at(C::Number), rows.at(i).value(C::Participant));
        const int row = m_list->numRows() - 1;
        for (int dc : {int(C::Storno), int(C::Ok), int(C::Sent)})
            m_list->setChecked(row, dc, values.at(dc) == QLatin1String("1"));
        // With the invoice's own amounts: the saving compares the whole state the row shows.
        m_loaded.insert(values.at(C::Number), PaymentState::fromValues(rows.at(i)));
        // Events now and then, not after every row: the Stop button and repainting stay usable
        // without costing a pass through the event loop per invoice.
        if (sinceEvents.elapsed() >= 50 || i == 0) {
            progress->setProgress(i + 1);
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            sinceEvents.restart();
        }
        if (m_fillCancelled)
            break;
    }
    delete progress;
    m_list->clearChangedLines();
    m_list->clearCellColors();
    m_list->setUpdatesEnabled(true);
    m_list->adjustAllColumnWidths();
    QApplication::restoreOverrideCursor();
    return true;
}

void PaymentsWindow::cancelZEList()
{
    m_fillCancelled = true;
}

void PaymentsWindow::showAll()
{
    fill(PaymentSelection::all());
}

void PaymentsWindow::showOpen()
{
    fill(PaymentSelection::open());
}

void PaymentsWindow::showOverdue()
{
    int days = billPaymentPeriod(30);
    if (days <= 3)
        days = 30;
    fill(PaymentSelection::overdue(days, QDate::currentDate()));
}

void PaymentsWindow::searchDialog()
{
    dialogInput dialog(this);
    dialog.setWindowTitle(QStringLiteral("Rechnungen suchen nach:"));
    dialog.resize(320, 660);
    PInputLines *lines = dialog.inputLines;
    auto line = [lines](const QString &label, const char *key) {
        lines->addLine(label, QString());
        lines->setLineKey(QLatin1String(key));
    };
    auto date = [lines](const QString &label, const char *key) {
        lines->addDateLine(label, QString());
        lines->setLineKey(QLatin1String(key));
    };
    lines->addTitle(QStringLiteral("Versicherung"));
    line(QStringLiteral("Name"), "garant_name");
    lines->addTitle(QStringLiteral("Patienten"));
    line(QStringLiteral("Name"), "pat_name");
    lines->addTitle(QStringLiteral("Rechnungen"));
    const QStringList states = {QStringLiteral("Nur unbezahlte"), QStringLiteral("Nur bezahlte"),
                                QStringLiteral("Nur stornierte"), QStringLiteral("Alle"),
                                QStringLiteral("Alle (nicht stornierte)")};
    lines->addComboLine(QStringLiteral("Bezahlte"), states);
    lines->setLineKey(QStringLiteral("r_open"));
    lines->addNumberLine(QStringLiteral("Nummer von"), QString());
    lines->setLineKey(QStringLiteral("rnr_von"));
    lines->addNumberLine(QStringLiteral("Nummer bis"), QString());
    lines->setLineKey(QStringLiteral("rnr_bis"));
    lines->addTitle(QStringLiteral("Rechnungsdatum"));
    date(QStringLiteral("Datum von"), "rdate_von");
    date(QStringLiteral("Datum bis"), "rdate_bis");
    lines->addTitle(QStringLiteral("Rechnungsbetrag"));
    lines->addPriceLine(QStringLiteral("Betrag von (>=)"), -1, QString(), 2);
    lines->setLineKey(QStringLiteral("ramount_von"));
    lines->addPriceLine(QStringLiteral("Betrag bis (<=)"), -1, QString(), 2);
    lines->setLineKey(QStringLiteral("ramount_bis"));
    lines->addTitle(QStringLiteral("Erfasste Leistungen"));
    date(QStringLiteral("Datum von"), "LEdate_von");
    date(QStringLiteral("Datum bis"), "LEdate_bis");
    lines->addTitle(QStringLiteral("Einzahlungsdatum"));
    date(QStringLiteral("Datum von"), "EZdate_von");
    date(QStringLiteral("Datum bis"), "EZdate_bis");
    for (;;) {
        lines->setFocusLine(0);
        if (dialog.exec() != QDialog::Accepted || lines->textsOfAllLines().trimmed().isEmpty())
            return;
        PaymentSearch search;
        auto text = [lines](const char *key) { return lines->text(QLatin1String(key)).trimmed(); };
        search.payerName = text("garant_name");
        search.patientName = text("pat_name");
        search.state = PaymentSearch::State(qMax(0, states.indexOf(text("r_open"))));
        search.numberFrom = text("rnr_von");
        search.numberTo = text("rnr_bis");
        search.invoiceDateFrom = text("rdate_von");
        search.invoiceDateTo = text("rdate_bis");
        search.amountFrom = text("ramount_von");
        search.amountTo = text("ramount_bis");
        search.serviceDateFrom = text("LEdate_von");
        search.serviceDateTo = text("LEdate_bis");
        search.paymentDateFrom = text("EZdate_von");
        search.paymentDateTo = text("EZdate_bis");
        QString error;
        const PaymentSelection selection = search.selection(&error);
        if (!error.isEmpty()) {
            QMessageBox::warning(&dialog, QStringLiteral("Rechnungen suchen"), error);
            continue;
        }
        fill(selection, true);
        return;
    }
}

void PaymentsWindow::recalculate(int row, int dc)
{
    if (dc != C::Paid)
        return;
    bool ok = false;
    const QString paidText = m_list->cellText(row, C::Paid).trimmed();
    const qint64 paid = paidText.isEmpty() ? 0 : EsrAmounts::parse(paidText, &ok);
    const qint64 open = EsrAmounts::parse(m_list->cellText(row, C::Amount)) - paid;
    m_list->setCellText(row, C::Open, EsrAmounts::text(open));
    m_list->setChecked(row, C::Ok, open <= 0);
}

void PaymentsWindow::writeCell(int row, int dc, const QString &text)
{
    m_list->setCurrentIndex(m_list->model()->index(row, dc + 2));
    m_list->setText(text);
}

void PaymentsWindow::markBooked(int row, qint64 paid, const QString &date, bool correction)
{
    // "Ok" ticked while something is open is the user's: the rest was waived. A payment booked
    // since keeps it; only a booking that takes money back decides it anew by what is open.
    const QString paidBefore = m_list->cellText(row, C::Paid).trimmed();
    bool readable = true;
    const qint64 before = paidBefore.isEmpty() ? 0 : EsrAmounts::parse(paidBefore, &readable);
    const bool waived = m_list->isChecked(row, C::Ok)
                        && EsrAmounts::parse(m_list->cellText(row, C::Amount)) - before > 0;
    writeCell(row, C::PaidDate, paymentsWindowShownDate(date));
    writeCell(row, C::Paid, EsrAmounts::text(paid));
    if (waived && readable && paid >= before)
        m_list->setChecked(row, C::Ok, true);
    const qint64 amount = EsrAmounts::parse(m_list->cellText(row, C::Amount));
    const QColor colour = paid == amount  ? kPaidExactly
                          : paid > amount ? kPaidTooMuch
                                          : kPaidPartly;
    m_list->setCellColor(C::PaidDate, row, correction ? kPaidExactly : colour);
    m_list->setCellColor(C::Paid, row, correction ? kCorrected : colour);
}

QString PaymentsWindow::readFiles(const QStringList &paths)
{
    EsrLayout layout;
    {
        PIniFile ini(veskIniPath());
        if (ini.isLoaded())
            layout = EsrLayout::fromIni(ini);
    }
    QStringList reports;
    bool warn = false;
    const IndividualSlip::Account account = IndividualSlip::accountNow();
    const QHash<QString, qint64> freedAt = invoiceNumbersFreedAt();
    // The references of the invoices undone or deleted: without them a slip of a freed invoice
    // could be booked on the invoice that took its number.
    QHash<QString, QStringList> freedLines;
    // Every invoice as stored: a file's payments are matched against all of them, not only
    // against those the list happens to show ("Offene Rech." hides a paid invoice whose
    // reversal comes; "Offen > 30 d" a young one). An invoice the list lacks joins it when a
    // payment is booked on it.
    QList<QStringList> stored;
    QString readErrorOfFiles;
    // The record of booked payments and notes as stored now, read with the invoices: what
    // another workstation booked, listed or left waiting since the list was filled is known to
    // this read. A list holding bookings not saved yet keeps the record it booked them on; its
    // save then refuses whatever changed since under the invoices it touches.
    const bool keepLedger = !m_ledger.pendingRecords().isEmpty()
                            || !m_ledger.pendingFiles().isEmpty()
                            || !m_ledger.pendingNotes().isEmpty()
                            || !m_ledger.changedNotes().isEmpty();
    PaymentLedger ledger;
    {
        PSQLiteDatabase db{QString()};
        if (!connectDatabase(&db))
            return QString();
        bool read = false;
        {
            SqlTransaction oneRead(&db);
            freedLines = freedInvoiceCodingLines(&db, &read);
            QString readError = db.lastError();
            if (read) {
                stored = PaymentStore::load(&db, PaymentSelection::all());
                readError = db.lastError();
                read = readError.isEmpty();
            }
            if (read && !keepLedger && !PaymentStore::loadLedger(&db, &ledger)) {
                readError = db.lastError().isEmpty() ? QStringLiteral("unbekannter Fehler")
                                                     : db.lastError();
                read = false;
            }
            oneRead.rollback();
            if (!read)
                readErrorOfFiles = readError;
        }
        db.close();
        if (!read) {
            m_lastReport = QStringLiteral("Die Rechnungen, die verbuchten Zahlungen oder die Liste "
                                          "der zurückgenommenen Rechnungen konnten nicht gelesen "
                                          "werden (ist die Datenbank gesperrt?): %1\nEs wurde "
                                          "nichts eingelesen.")
                               .arg(readErrorOfFiles);
            QMessageBox::warning(this, QStringLiteral("ESR-Dateien"), m_lastReport);
            return m_lastReport;
        }
    }
    if (!keepLedger)
        m_ledger = ledger;
    auto rowOf = [&](const QStringList &values) {
        PaymentRow row = paymentRowFromValues(values);
        row.numberFreedAt = freedAt.value(row.number.trimmed(), 0);
        for (const QString &line : freedLines.value(row.number.trimmed()))
            row.freedReferences.insert(PaymentStore::referenceOfCodingLine(line));
        return row;
    };
    // The rows the list shows without edits, as stored now, like the record of booked payments:
    // a payment another workstation saved since the fill is known to this read, not booked over
    // as if it had not happened. A row with edits keeps them; its save compares with what is
    // stored then.
    {
        QHash<QString, int> storedAt;
        for (int i = 0; i < stored.size(); ++i) {
            if (!storedAt.contains(stored.at(i).value(C::Number)))
                storedAt.insert(stored.at(i).value(C::Number), i);
        }
        const QList<int> edited = m_list->changedLines();
        const QSet<int> editedRows(edited.cbegin(), edited.cend());
        auto setRow = [this](int row, const QStringList &values) {
            m_list->setLine(values.mid(0, C::Count), row);
            for (int dc : {int(C::Storno), int(C::Ok), int(C::Sent)})
                m_list->setChecked(row, dc, values.at(dc) == QLatin1String("1"));
        };
        // The rows taken as stored now: as they were shown and loaded.
        QHash<int, QPair<QStringList, PaymentState>> before;
        for (int row = 0; row < m_list->numRows(); ++row) {
            const QString number = m_list->cellText(row, C::Number);
            const auto at = storedAt.constFind(number);
            if (editedRows.contains(row) || at == storedAt.constEnd())
                continue;
            const QStringList &values = stored.at(at.value());
            const PaymentState now = PaymentState::fromValues(values);
            const PaymentState loaded = m_loaded.value(number);
            if (now == loaded && loaded.sameInvoice(now))
                continue;
            before.insert(row, qMakePair(paymentsWindowValues(m_list, row), loaded));
            setRow(row, values);
            m_loaded.insert(number, now);
            m_participants.insert(number, values.value(C::Participant));
        }
        // A row typed and taken back before counts as changed now: it stays as it was, and so
        // does what it was loaded with.
        if (!before.isEmpty()) {
            for (const int row : m_list->changedLines()) {
                const auto was = before.constFind(row);
                if (was == before.constEnd())
                    continue;
                setRow(row, was->first);
                m_loaded.insert(m_list->cellText(row, C::Number), was->second);
            }
        }
    }
    QList<PaymentRow> storedRows;
    storedRows.reserve(stored.size());
    for (const QStringList &values : qAsConst(stored)) {
        storedRows << rowOf(values);
        storedRows.last().participant = values.value(C::Participant);
    }
    const QModelIndex current = m_list->currentIndex();
    m_list->clearCellColors();
    m_list->setUpdatesEnabled(false);
    // The rows the files are booked into, built once for the whole read: each file's booking
    // leaves them as the list then shows them. What the files of this list booked on each
    // invoice before: the rest of a change of "Einbezahlt" was typed by hand.
    QHash<QString, qint64> booked;
    for (const PaymentRecord &r : m_ledger.pendingRecords()) {
        if (r.kind != QLatin1String(PaymentRecord::kTwinKind))
            booked[r.invoice.trimmed()] += r.rappen;
    }
    QList<PaymentRow> rows;
    QSet<QString> shown;
    const int listed = m_list->numRows();
    rows.reserve(listed + storedRows.size());
    QVector<int> lineOf; // the list's line of each row, -1 not shown yet
    lineOf.reserve(listed + storedRows.size());
    for (int i = 0; i < listed; ++i) {
        rows << rowOf(paymentsWindowValues(m_list, i));
        PaymentRow &row = rows.last();
        shown.insert(row.number);
        row.participant = m_participants.value(row.number);
        const QString loaded = m_loaded.value(row.number).paid;
        row.typedByHand = row.paid - (loaded.isEmpty() ? 0 : EsrAmounts::parse(loaded))
                          - booked.value(row.number.trimmed());
        lineOf << i;
    }
    // The invoices the list does not show, as stored.
    QList<int> fromStore;
    for (int i = 0; i < storedRows.size(); ++i) {
        if (shown.contains(storedRows.at(i).number))
            continue;
        rows << storedRows.at(i);
        fromStore << i;
        lineOf << -1;
    }
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        const BookingResult result
            = PaymentBooking::book(readEsrFile(path, layout), name, rows, m_ledger,
                                   account.participant, account.customerNumber);
        for (const BookingResult::Touched &t : result.touched) {
            int at = lineOf.at(t.row);
            if (at < 0) {
                // Booked on an invoice the list did not show: it joins the list as stored.
                const QStringList &values = stored.at(fromStore.at(t.row - listed));
                m_list->addLine(values.mid(0, C::Count));
                at = m_list->numRows() - 1;
                lineOf[t.row] = at;
                for (int dc : {int(C::Storno), int(C::Ok), int(C::Sent)})
                    m_list->setChecked(at, dc, values.at(dc) == QLatin1String("1"));
                m_participants.insert(values.at(C::Number), values.value(C::Participant));
                m_loaded.insert(values.at(C::Number), PaymentState::fromValues(values));
            }
            markBooked(at, rows.at(t.row).paid, rows.at(t.row).paidDate, t.correction);
        }
        reports << result.report(name);
        warn = warn || !result.possiblySecond.isEmpty() || !result.copies.isEmpty()
               || !result.handBooked.isEmpty();
    }
    m_list->setUpdatesEnabled(true);
    if (current.isValid())
        m_list->setCurrentIndex(current);
    // What the read showed and did not book is noted at once, when nothing else waits to be
    // saved: a list that only listed has nothing to save, and closing it must not forget what
    // the user was shown. Otherwise it is saved with the bookings, and closing asks first.
    if (!m_ledger.pendingNotes().isEmpty() && m_list->changedLines().isEmpty()
        && m_ledger.pendingRecords().isEmpty()) {
        PSQLiteDatabase db{QString()};
        QString error;
        bool stored = false;
        if (connectDatabase(&db)) {
            stored = PaymentStore::saveShown(&db, &m_ledger, &error);
            db.close();
        }
        if (!stored)
            reports << QStringLiteral("Die angezeigten Zahlungen konnten nicht vermerkt werden; "
                                      "sie werden mit \"Speichern\" vermerkt. %1")
                           .arg(error);
    }
    showReport(reports.join(QStringLiteral("\n\n")), warn);
    return m_lastReport;
}

void PaymentsWindow::showReport(const QString &text, bool warn)
{
    m_lastReport = text;
    if (text.isEmpty())
        return;
    // A long report (many files, many lines not understood) in a list that scrolls: a message
    // box would grow beyond the screen and take long to lay out.
    constexpr int linesInABox = 25;
    if (text.count(QLatin1Char('\n')) >= linesInABox) {
        if (m_reportBox)
            m_reportBox->close();
        if (!m_reportList) {
            m_reportList = new QDialog(this);
            m_reportList->setWindowTitle(QStringLiteral("ESR-Dateien"));
            m_reportList->setAttribute(Qt::WA_DeleteOnClose);
            auto *layout = new QVBoxLayout(m_reportList);
            auto *view = new QPlainTextEdit(m_reportList);
            view->setReadOnly(true);
            view->setLineWrapMode(QPlainTextEdit::NoWrap);
            layout->addWidget(view);
            auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, m_reportList);
            connect(buttons, &QDialogButtonBox::accepted, m_reportList, &QDialog::accept);
            layout->addWidget(buttons);
            m_reportList->resize(640, 420);
        }
        m_reportList->findChild<QPlainTextEdit *>()->setPlainText(text);
        m_reportList->show();
        return;
    }
    if (m_reportList)
        m_reportList->close();
    if (!m_reportBox) {
        m_reportBox = new QMessageBox(QMessageBox::Information, QStringLiteral("ESR-Dateien"),
                                      QString(), QMessageBox::Ok, this);
        m_reportBox->setAttribute(Qt::WA_DeleteOnClose);
        m_reportBox->setModal(false);
    }
    m_reportBox->setIcon(warn ? QMessageBox::Warning : QMessageBox::Information);
    m_reportBox->setText(text);
    m_reportBox->show();
}

void PaymentsWindow::readFileDialog()
{
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("ESR-Dateien"));
    const QString defaultFolder = programFolder() + QStringLiteral("esr");
    Platform::makeOwnerOnlyPath(defaultFolder);
    const QString start = ini.readEntry(QStringLiteral("Pfad"), defaultFolder);
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Zahlungseingänge(ESR Recorddatei) einlesen"), start,
        QStringLiteral("Alle Dateien (*)"));
    if (file.trimmed().isEmpty())
        return;
    if (ini.isLoaded()) {
        ini.writeEntry(QStringLiteral("Pfad"), QFileInfo(file).absolutePath());
        saveSettingOrTell(ini, ini.fileName());
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    readFiles({file});
    QApplication::restoreOverrideCursor();
}

void PaymentsWindow::readFolderDialog()
{
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("ESR-Dateien"));
    const QString defaultFolder = programFolder() + QStringLiteral("esr");
    Platform::makeOwnerOnlyPath(defaultFolder);
    QString folder = ini.readEntry(QStringLiteral("Pfad"), defaultFolder);
    if (ini.readEntry(QStringLiteral("Dialoganzeige"), QStringLiteral("Ja"))
        == QLatin1String("Ja")) {
        folder = QFileDialog::getExistingDirectory(
            this,
            QStringLiteral("Wählen Sie einen Ordner aus, in dem sich alle ESR-Recorddateien zum "
                           "Einlesen befinden:"),
            folder);
        if (folder.trimmed().isEmpty())
            return;
    }
    if (ini.isLoaded()) {
        ini.writeEntry(QStringLiteral("Pfad"), folder);
        saveSettingOrTell(ini, ini.fileName());
    }
    const QStringList files = listFiles(folder, QString());
    if (files.isEmpty()) {
        showReport(QStringLiteral("Im Ordner %1 liegen keine lesbaren Dateien.").arg(folder));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    readFiles(files);
    QApplication::restoreOverrideCursor();
}

bool PaymentsWindow::save()
{
    QList<PaymentEdit> edits;
    for (int row : m_list->changedLines()) {
        PaymentEdit e;
        e.number = m_list->cellText(row, C::Number);
        e.after = PaymentState::fromValues(paymentsWindowValues(m_list, row));
        e.before = m_loaded.value(e.number, e.after);
        if (e.after.paidDate != e.before.paidDate && !paidDateValid(e.after.paidDate)) {
            const QString typed = m_list->cellText(row, C::PaidDate);
            writeCell(row, C::PaidDate, paymentsWindowShownDate(e.before.paidDate));
            m_lastReport = QStringLiteral("Rechnung Nr. %1, Spalte \"E Datum\": \"%2\" ist kein "
                                          "gültiges Datum. Der bisherige Wert ist wieder "
                                          "eingesetzt; es wurde nichts gespeichert.")
                               .arg(e.number, typed);
            QMessageBox::warning(this, QStringLiteral("Speichern"), m_lastReport);
            return false;
        }
        QString problem;
        paidAmountText(e.after.paid, &problem);
        if (!problem.isEmpty()) {
            m_lastReport = QStringLiteral("Rechnung Nr. %1, Spalte \"Einbezahlt\": %2 Es wurde "
                                          "nichts gespeichert.")
                               .arg(e.number, problem);
            QMessageBox::warning(this, QStringLiteral("Speichern"), m_lastReport);
            return false;
        }
        edits << e;
    }
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool saved = PaymentStore::save(&db, edits, m_shown, &m_ledger, &error);
    db.close();
    QApplication::restoreOverrideCursor();
    if (!saved) {
        QMessageBox::warning(
            this, QStringLiteral("Speichern"),
            error
                + QStringLiteral(
                    "\n\nEs wurde nichts gespeichert; Ihre Änderungen bleiben in der Liste."));
        m_lastReport = error;
        return false;
    }
    for (const PaymentEdit &e : qAsConst(edits)) {
        PaymentState saved = e.after;
        saved.amount = e.before.amount;
        saved.total = e.before.total;
        saved.prepaid = e.before.prepaid;
        saved.reference = e.before.reference;
        saved.participant = e.before.participant;
        m_loaded.insert(e.number, saved);
    }
    m_list->clearChangedLines();
    m_lastReport.clear();
    return true;
}

void PaymentsWindow::toggleReference()
{
    if (m_list->isColHidden(C::Reference))
        m_list->showCol(C::Reference);
    else
        m_list->hideCol(C::Reference);
    m_list->adjustAllColumnWidths();
}

void PaymentsWindow::paymentSlip(const QString &newReference)
{
    if (m_list->currentRow() < 0)
        return;
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const IndividualSlip::Account account = IndividualSlip::accountNow();
    // The payee: with the invoice's own reference the one the invoice was made for, as its
    // archive keeps it (its payee, else its biller); an invoice archived without them, or a
    // new reference, the practice's payee of today.
    const QString number = currentCell(C::Number);
    QStringList t;
    if (newReference.isEmpty())
        t = db.firstRow(
            QStringLiteral("SELECT titel,vorname,name,strasse,postf,plz,ort FROM "
                           "r_therapeuten_1_vesk WHERE r_nr = ? AND trim(tel2P) IN "
                           "('Zahlungsempfaenger', 'Rechnungssteller') ORDER BY "
                           "trim(tel2P) = 'Zahlungsempfaenger' DESC LIMIT 1;"),
            {number.trimmed()});
    if (t.isEmpty()) {
        const QString chief = therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1"));
        const QString payee = therapistSetting(QStringLiteral("chefNrEZ"), chief);
        t = db.firstRow(QStringLiteral("SELECT titel,vorname,name,strasse,postf,plz,ort FROM "
                                       "therapeuten_1_vesk WHERE nr = ?;"),
                        {payee});
    }
    // What is open now, not what the list showed when it was filled ("Rech. ändern" or a
    // payment saved elsewhere since): the stored amount and paid amount, with what this list
    // changed in "Einbezahlt" and has not saved.
    const QStringList now = PaymentStore::load(&db, PaymentSelection::invoice(number)).value(0);
    QString asked = currentCell(C::Amount), paidNow = currentCell(C::Paid);
    if (now.size() > C::Paid) {
        asked = now.at(C::Amount);
        bool read = false;
        const qint64 listed = EsrAmounts::parse(currentCell(C::Paid).trimmed().isEmpty()
                                                    ? QStringLiteral("0")
                                                    : currentCell(C::Paid),
                                                &read);
        const QString loadedPaid = m_loaded.value(number).paid;
        const qint64 loaded = loadedPaid.trimmed().isEmpty() ? 0 : EsrAmounts::parse(loadedPaid);
        const qint64 stored = now.at(C::Paid).trimmed().isEmpty() ? 0 : EsrAmounts::parse(now.at(C::Paid));
        paidNow = read ? EsrAmounts::text(stored + listed - loaded) : now.at(C::Paid);
    }
    // Without a new reference: the invoice's own reference and participant as stored now (its
    // coding line may have changed since the list was filled), paid to the participant it was
    // made for.
    QString reference = newReference, invoiceParticipant;
    if (newReference.isEmpty()) {
        reference = now.size() > C::Participant ? now.at(C::Reference) : currentCell(C::Reference);
        invoiceParticipant = now.size() > C::Participant ? now.at(C::Participant)
                                                         : m_participants.value(number);
    }
    // With the invoice's own reference, the bank the invoice named, as its options keep it (today's
    // for an invoice of an older version, which keeps none); a new reference, today's bank.
    Platform::InvoiceTerms bank;
    bank.bankLine1 = account.bankLines.value(0);
    bank.bankLine2 = account.bankLines.value(1);
    bank.bankLine3 = account.bankLines.value(2);
    bank.bankAccountNumber = account.accountNumber;
    if (newReference.isEmpty())
        bank = Platform::invoiceTerms(InvoiceArchive::storedOptions(&db, number), bank);
    const IndividualSlip::Payee slipPayee = IndividualSlip::payeeFor(
        invoiceParticipant, account.participant, bank.bankAccountNumber);
    const QStringList p = db.firstRow(
        QStringLiteral("SELECT titel,vorname,name,gname,adr_zus,strasse,postf,plz,ort FROM "
                       "patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
        {currentCell(C::Patient), currentCell(C::Case)});
    db.close();
    const int prefixSetting = [] {
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("Rechnung"));
        return ini.readEntry(QStringLiteral("Postfach"), QStringLiteral("1")).trimmed().toInt();
    }();
    const QStringList payer = IndividualSlip::payerLines(
        p.value(0), p.value(1), p.value(2), p.value(3), p.value(4), p.value(5), p.value(6),
        p.value(7), p.value(8), prefixSetting > 0);
    QApplication::restoreOverrideCursor();

    dialogInput dialog(this);
    dialog.setWindowTitle(QStringLiteral("Einzahlungsschein"));
    dialog.resize(440, 380);
    PInputLines *form = dialog.inputLines;
    auto line = [form](const QString &label, const QString &key, const QString &value) {
        form->addLine(label, value);
        form->setLineKey(key);
    };
    form->addTitle(QStringLiteral("Betrag"));
    form->addPriceLine(QStringLiteral("CHF"), -1,
                       IndividualSlip::openAmount(asked, paidNow), 2);
    form->setLineKey(QStringLiteral("betrag"));
    form->addTitle(QStringLiteral("Referenz"));
    line(QStringLiteral("Nummer"), QStringLiteral("referenznummer"), reference.left(26));
    form->addTitle(QStringLiteral("Bank"));
    line(QStringLiteral("1. Zeile"), QStringLiteral("bankZeile1"), bank.bankLine1);
    line(QStringLiteral("2. Zeile"), QStringLiteral("bankZeile2"), bank.bankLine2);
    line(QStringLiteral("3. Zeile"), QStringLiteral("bankZeile3"), bank.bankLine3);
    form->addTitle(QStringLiteral("Empfänger"));
    line(QStringLiteral("Name"), QStringLiteral("nameEmpf"),
         IndividualSlip::recipientName(t.value(0), t.value(1), t.value(2)));
    line(QStringLiteral("Strasse"), QStringLiteral("strasseEmpf"), t.value(3));
    line(QStringLiteral("Postfach"), QStringLiteral("postfachEmpf"), t.value(4));
    line(QStringLiteral("PLZ"), QStringLiteral("plzEmpf"), t.value(5));
    line(QStringLiteral("Ort"), QStringLiteral("ortEmpf"), t.value(6));
    line(QStringLiteral("Konto-Nr"), QStringLiteral("kontoNr"), slipPayee.account);
    form->addTitle(QStringLiteral("Zahlender"));
    for (int i = 0; i < payer.size(); ++i)
        line(QStringLiteral("%1. Zeile").arg(i + 1), QStringLiteral("zahlenderZeile_%1").arg(i + 1),
             payer.at(i));
    form->makeTabBar(dialog.topBox);
    form->setFocusLine(0);
    SlipSamplePage::PageData page;
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        IndividualSlip::Fields f;
        auto text = [form](const QString &key) { return form->text(key); };
        f.amount = text(QStringLiteral("betrag"));
        f.reference = text(QStringLiteral("referenznummer"));
        f.bankLines
            = QStringList{text(QStringLiteral("bankZeile1")), text(QStringLiteral("bankZeile2")),
                          text(QStringLiteral("bankZeile3"))};
        f.recipientName = text(QStringLiteral("nameEmpf"));
        f.street = text(QStringLiteral("strasseEmpf"));
        f.postBox = text(QStringLiteral("postfachEmpf"));
        f.postcode = text(QStringLiteral("plzEmpf"));
        f.place = text(QStringLiteral("ortEmpf"));
        f.account = text(QStringLiteral("kontoNr"));
        f.layoutCode = account.layoutCode;
        f.participant = slipPayee.participant;
        for (int i = 0; i < payer.size(); ++i)
            f.payerLines << text(QStringLiteral("zahlenderZeile_%1").arg(i + 1));
        QString error;
        page = IndividualSlip::pageData(f, &error);
        if (error.isEmpty())
            break;
        QMessageBox::warning(&dialog, QStringLiteral("Einzahlungsschein"), error);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QByteArray pdf
        = SlipSamplePage::draw(PaymentSlipLayout::load(), page, true, ocrbFontAvailable);
    auto *viewer = new PPdfViewer(nullptr, "PDF Viewer");
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    showPdfInViewer(viewer, pdf.constData(), uint(pdf.size()));
    PPdfView *view = viewer->pdfView();
    // The opening runs the window's events: whatever closes the viewer meanwhile ends here.
    if (!view->loadData()) {
        QApplication::restoreOverrideCursor();
        return;
    }
    view->updateView();
    viewer->show();
    view->setContentsPos(view->contentsX(), view->contentsHeight() - view->visibleHeight());
    QApplication::restoreOverrideCursor();
}

QString PaymentsWindow::currentCell(int dc) const
{
    const int row = m_list->currentRow();
    return row < 0 ? QString() : m_list->cellText(row, dc);
}

void PaymentsWindow::popup(int, int, const QPoint &pos)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Anzeigen"), this, [this] {
        const QString nr = currentCell(C::Number).trimmed();
        if (!nr.isEmpty())
            showInvoiceInBillPrint(nr);
    });
    menu.addAction(QStringLiteral("Drucken"), this, &PaymentsWindow::printCurrent);
    menu.addSeparator();
    QMenu *slip = menu.addMenu(QStringLiteral("Individueller EZ"));
    slip->addAction(QStringLiteral("mit neuer Referenznummer"), this, [this] {
        const IndividualSlip::Account account = IndividualSlip::accountNow();
        const QString reference = IndividualSlip::newReference(
            account.customerNumber, QDateTime::currentDateTime(), currentCell(C::Number));
        if (reference.isEmpty()) {
            QMessageBox::warning(
                this, QStringLiteral("Einzahlungsschein"),
                QStringLiteral("Die Kunden-Identifikationsnummer der Bank (\"%1\") darf nur "
                               "Ziffern enthalten; bitte unter Einzahlungsschein - Kontodaten "
                               "korrigieren.")
                    .arg(account.customerNumber));
            return;
        }
        if (!rowNumberFreed(QStringLiteral("Einzahlungsschein")))
            paymentSlip(reference);
    });
    slip->addAction(QStringLiteral("mit derselben Ref.nummer"), this,
                    [this] {
                        // The invoice's own reference: paid to the participant it was made for.
                        if (!rowNumberFreed(QStringLiteral("Einzahlungsschein")))
                            paymentSlip(QString());
                    });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Mahnung auf Papier"), this, &PaymentsWindow::remindCurrent);
    menu.exec(pos);
}

void PaymentsWindow::remindCurrent()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    const QString number = currentCell(C::Number).trimmed();
    if (m_list->changedLines().contains(row)) {
        QMessageBox::warning(this, QStringLiteral("Mahnung"),
                             QStringLiteral("Die Zahlungen der Rechnung Nr. %1 sind noch nicht "
                                            "gespeichert; die Mahnung würde den gespeicherten "
                                            "Stand mahnen. Bitte zuerst speichern.")
                                 .arg(number));
        return;
    }
    // The number may since name the next invoice: its reminder would go to another patient.
    if (rowNumberFreed(QStringLiteral("Mahnung")))
        return;
    // The level as stored now, not as the list was filled: a reminder made elsewhere since
    // raised it, and the same reminder would go out again.
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db))
        return;
    const QStringList stored = db.firstRow(
        QStringLiteral("SELECT COALESCE(TRIM(mahnung),'') FROM r_vesk WHERE nr = ?;"), {number});
    const QString readError = db.lastError();
    db.close();
    const auto zeroEmpty = [](const QString &t) {
        return t.trimmed() == QLatin1String("0") ? QString() : t.trimmed();
    };
    const QString level = zeroEmpty(stored.value(0));
    const QString shown = zeroEmpty(m_loaded.value(currentCell(C::Number)).reminder);
    if (!readError.isEmpty() || stored.isEmpty() || level != shown) {
        QMessageBox::warning(
            this, QStringLiteral("Mahnung"),
            !readError.isEmpty()
                ? QStringLiteral("Die Mahnstufe der Rechnung Nr. %1 konnte nicht gelesen werden: "
                                 "%2")
                      .arg(number, readError)
                : QStringLiteral("Die Mahnstufe der Rechnung Nr. %1 wurde geändert, seit die "
                                 "Liste angezeigt wurde (gespeichert: \"%2\", in der Liste: "
                                 "\"%3\"). Bitte die Liste neu anzeigen.")
                      .arg(number, level, shown));
        return;
    }
    const QString number_ = currentCell(C::Number);
    emit remindRequested(number_, level);
    // The reminder raised the stored level in its own transaction: the list shows it and takes
    // it as loaded, so that saving the row later does not take it for a change made elsewhere.
    if (!connectDatabase(&db))
        return;
    const QStringList now = db.firstRow(
        QStringLiteral("SELECT COALESCE(TRIM(mahnung),'') FROM r_vesk WHERE nr = ?;"), {number});
    const bool read = db.lastError().isEmpty() && !now.isEmpty();
    db.close();
    const QString raised = QString::number(level.isEmpty() ? 1 : level.toInt());
    if (read && zeroEmpty(now.value(0)) == raised && raised != level && m_loaded.contains(number_)) {
        m_loaded[number_].reminder = raised;
        m_list->setCellText(row, C::Reminder, raised);
    }
}

void PaymentsWindow::printCurrent()
{
    if (m_list->currentRow() < 0 || rowNumberFreed(QStringLiteral("Drucken")))
        return;
    billNumbersPrintDialog(false, currentCell(C::Number).trimmed());
}

bool PaymentsWindow::rowNumberFreed(const QString &title)
{
    const QString number = currentCell(C::Number).trimmed();
    if (number.isEmpty() || !invoiceNumberFreedSince(m_shown, number))
        return false;
    QMessageBox::warning(this, title,
                         QStringLiteral("Die Rechnung Nr. %1 wurde rückgängig gemacht oder "
                                        "gelöscht, seit die Liste angezeigt wurde; ihre Nummer "
                                        "kann jetzt einer anderen Rechnung gehören. Bitte die "
                                        "Liste neu anzeigen.")
                             .arg(number));
    return true;
}

#include "moc_paymentswindow.cpp"
