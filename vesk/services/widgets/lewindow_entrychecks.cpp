// LEwindow: the checks of a service as it is typed or added, the same as the many-patient entry's
// (EntryChecks): the question about an unusual date or count, the warning about a position the
// case holds already on that day.
#include "lewindow.h"

#include "basetext.h"
#include "entrychecks.h"
#include "listboxes.h"
#include "messagesink.h"
#include "pdatalist.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "servicegroups.h"

#include <QSignalBlocker>

using namespace ServiceColumn;

bool LEwindow::confirmEntry(int column, const QString &value, const QString &position)
{
    QString question;
    if (column == Date) {
        const QDate date = storedDay(dateToStored(value.trimmed()));
        if (!date.isValid())
            return true;
        PSQLiteDatabase db;
        QDate birth;
        if (connectDatabase(&db)) {
            birth = EntryChecks::birthDateOf(db, m_patientNr, m_caseNr);
            db.close();
        }
        const QString text = EntryChecks::unusualDateText(date, birth);
        if (!text.isEmpty())
            question = EntryChecks::unusualDateQuestion(text);
    } else if (column == Quantity) {
        bool ok = false;
        const double count
            = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
        if (ok && EntryChecks::isUnusualCount(count))
            question = EntryChecks::unusualCountQuestion(value, position);
    }
    if (question.isEmpty())
        return true;
    const QString asked = QString::number(column) + QLatin1Char('|') + value.trimmed();
    if (m_editor && m_confirmedEditor == m_editor && m_confirmedValue == asked)
        return true;
    // The open cell editor says nothing while the question is open: its focus leaving for the
    // question is no leaving of the cell.
    const QSignalBlocker quietEditor(m_editor.data());
    const bool kept
        = ListBoxes::ask(ListBoxes::question(this, windowTitle(), question,
                                             {QStringLiteral("Ja"), QStringLiteral("Nein")}))
          == 0;
    m_confirmedEditor = kept ? m_editor : nullptr;
    m_confirmedValue = kept ? asked : QString();
    return kept;
}

bool LEwindow::confirmNewRow(const QStringList &row)
{
    return confirmEntry(Date, row.value(Date))
           && confirmEntry(Quantity, row.value(Quantity), row.value(Number));
}

void LEwindow::warnHeldOnDay(const QStringList &row, int exceptRow)
{
    if (!grid)
        return;
    const QString position = row.value(Number).trimmed();
    const QString date = dateToStored(row.value(Date).trimmed());
    if (position.isEmpty() || !isStoredDate(date))
        return;
    // The grid shows the case's open services (and, under change, the invoice's) with what was
    // typed since: they are counted there; the billed ones are read.
    QList<EntryChecks::HeldService> held;
    const QList<QStringList> rows = gridRows();
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &other = rows.at(r);
        if (r == exceptRow || other.value(Number).trimmed() != position
            || dateToStored(other.value(Date).trimmed()) != date)
            continue;
        EntryChecks::HeldService s;
        // A row marked "V" for a run is open: only an invoice's number says it is billed.
        const QString mark = other.value(Invoice).trimmed();
        s.invoice = mark == QLatin1String("V") ? QString() : mark;
        s.count = other.value(Quantity).trimmed();
        held << s;
    }
    PSQLiteDatabase db;
    if (connectDatabase(&db)) {
        held << EntryChecks::servicesOnDay(db, m_patientNr, m_caseNr, date, position, false,
                                           m_changeInvoiceNr);
        db.close();
    }
    const QString text = EntryChecks::heldText(position, date, held);
    if (!text.isEmpty())
        Messages::show(QLatin1Char(' ') + text + QLatin1Char(' '), 8000, QStringLiteral("Achtung"));
}

QString LEwindow::secondFlatRateRefusal(const QStringList &row, int exceptRow, const QList<QStringList> &alsoRows)
{
    if (!grid || !ServiceGroups::isDayClinicFlatRate(row.value(Number)))
        return QString();
    QList<QStringList> others = gridRows();
    if (exceptRow >= 0 && exceptRow < others.size())
        others.removeAt(exceptRow);
    others << alsoRows;
    // The flat rates billed on the case's invoices that count: the invoice under change shows
    // its own rows in the grid.
    PSQLiteDatabase db;
    if (connectDatabase(&db)) {
        others << ServiceGroups::rowsOnInvoices(db, m_patientNr, m_caseNr, m_changeInvoiceNr);
        db.close();
    }
    return ServiceGroups::secondFlatRateText(row, others);
}

void LEwindow::tellMovedRow(int row, const QStringList &was)
{
    if (!grid || row < 0 || row >= grid->numRows())
        return;
    const QList<QStringList> rows = gridRows();
    if (dateToStored(rows.at(row).value(Date).trimmed()) == dateToStored(was.value(Date).trimmed()))
        return;
    warnHeldOnDay(rows.at(row), row);
    if (was.value(List) != QLatin1String("TarM"))
        return;
    // The supplements of the old day judged with the case's invoices too: a main position
    // billed there on that day is theirs as well.
    QList<QStringList> all = rows;
    PSQLiteDatabase db;
    if (connectDatabase(&db)) {
        all << ServiceGroups::rowsOnInvoices(db, m_patientNr, m_caseNr, m_changeInvoiceNr);
        db.close();
    }
    const QString text = ServiceGroups::supplementsLeftBehindText(all, was, pricingContext().law);
    if (!text.isEmpty())
        Messages::show(QLatin1Char(' ') + text + QLatin1Char(' '), 8000, QStringLiteral("Achtung"));
}
