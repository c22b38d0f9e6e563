// The chooser rows of the service window.
#include "casechooser.h"

#include "esrreference.h"
#include "invoicesent.h"
#include "invoicecount.h"
#include "psqlitedatabase.h"

#include <QRegularExpression>
#include <QSet>

QList<QStringList> chooserLines(PSQLiteDatabase &db, CaseFilter filter)
{
    QString where;
    if (filter == CaseFilter::InTreatment)
        where = QStringLiteral(" WHERE austritt = '' OR austritt IS NULL");
    else if (filter == CaseFilter::Discharged)
        where = QStringLiteral(" WHERE austritt != ''");
    db.exec(QStringLiteral("SELECT nr,f_nr,name,gname,vorname,geb,strasse,plz,ort,eintritt,austritt "
                           "FROM patienten_1_vesk")
            + where + QStringLiteral(" ORDER BY name,vorname,f_nr;"));
    QList<QStringList> lines;
    for (QStringList r : db.rows()) {
        while (r.size() < 11)
            r.append(QString());
        if (r.at(2).isEmpty())
            r.removeAt(2);
        else
            r.removeAt(3);
        lines.append(r);
    }
    return lines;
}

namespace {

// The state part of invoiceClosure: why its row or its payments close invoice `number`.
QString stateReason(PSQLiteDatabase &db, const QString &number, bool *read)
{
    *read = false;
    db.exec(QStringLiteral("SELECT %1,bezahlt_ok,bezahlt_betrag,mahnung,esr FROM r_vesk WHERE nr = ?;")
                .arg(Platform::invoiceCancelledSql(QStringLiteral("r_vesk"))),
            {number});
    if (!db.lastError().isEmpty())
        return QString();
    QString reason;
    QSet<QString> ownReferences;
    for (const QStringList &row : db.rows()) {
        const QString paidAmount = row.value(2).trimmed();
        // The paid amount as the payments write it ("20.00", with "'" between thousands); nought
        // in any form is nothing paid. Any other text (an earlier version's "20,00") cannot be
        // read: it is kept, never taken for nothing.
        static const QRegularExpression nought(QStringLiteral("^[+-]?[0'’ ]*([.,]0*)?$"));
        static const QRegularExpression written(
            QStringLiteral("^[+-]?\\d{1,3}(['’]?\\d{3})*(\\.\\d{1,2})?$|^[+-]?\\d+(\\.\\d{1,2})?$"));
        const bool paidSome = !paidAmount.isEmpty() && !nought.match(paidAmount).hasMatch();
        if (paidSome && !written.match(paidAmount).hasMatch()) {
            reason = QStringLiteral("mit dem bezahlten Betrag \"%1\" gespeichert, der keine Zahl "
                                    "ist, wie sie das Programm schreibt (bitte in der Liste der "
                                    "Zahlungen berichtigen),")
                         .arg(paidAmount);
            break;
        }
        const QString reminder = row.value(3).trimmed();
        ownReferences.insert(Esr::referenceOfCodingLine(row.value(4)).trimmed());
        if (!Platform::invoiceCounts(row.value(0)))
            reason = QStringLiteral("storniert");
        else if (row.value(1).trimmed() == QLatin1String("1"))
            reason = QStringLiteral("bezahlt");
        else if (paidSome)
            reason = QStringLiteral("teilweise bezahlt");
        else if (!reminder.isEmpty() && reminder != QLatin1String("0"))
            reason = QStringLiteral("gemahnt");
        if (!reason.isEmpty())
            break;
    }
    // A payment read in for the invoice counts even when its booking was not carried into r_vesk.
    // A payment booked on an earlier invoice of this number (undone before the number was given
    // again) is not this invoice's: each payment keeps the reference of the invoice it was booked
    // on, which holds the moment that invoice was made. Payments recorded before that was kept
    // are known by the reference they were paid with where it is a whole one.
    if (reason.isEmpty() && db.tableExists(QStringLiteral("esr_zahlungen_vesk"))) {
        bool keepsInvoice = false;
        db.forEachRow(QStringLiteral("PRAGMA table_info(esr_zahlungen_vesk);"), {},
                      [&keepsInvoice](const PSQLiteDatabase::Row &r) {
                          keepsInvoice = keepsInvoice || r.value(1) == QLatin1String("r_referenz");
                      });
        db.exec(QStringLiteral("SELECT referenz,")
                    + (keepsInvoice ? QStringLiteral("r_referenz") : QStringLiteral("NULL"))
                    + QStringLiteral(" FROM esr_zahlungen_vesk WHERE nr = ?;"),
                {number});
        if (!db.lastError().isEmpty())
            return QString();
        static const QRegularExpression whole(QStringLiteral("^\\d{27}$"));
        for (const QStringList &row : db.rows()) {
            const QString bookedOn = row.value(1).trimmed();
            const QString paidWith = row.value(0).trimmed();
            const QString invoice = !bookedOn.isEmpty() ? bookedOn
                                    : whole.match(paidWith).hasMatch() ? paidWith
                                                                      : QString();
            bool other = false;
            if (!invoice.isEmpty() && !ownReferences.contains(invoice)) {
                other = true;
                for (const QString &own : qAsConst(ownReferences))
                    other = other && !own.isEmpty();
            }
            if (!other) {
                reason = QStringLiteral("bezahlt");
                break;
            }
        }
    }
    *read = true;
    return reason;
}

} // namespace

InvoiceClosure invoiceClosure(PSQLiteDatabase &db, const QString &number)
{
    InvoiceClosure c;
    c.reason = stateReason(db, number, &c.stateRead);
    if (c.stateRead && c.reason.isEmpty())
        c.sending = InvoiceSent::ask(&db, number.trimmed().toLongLong());
    return c;
}

QString InvoiceClosure::sendingRefusal(qint64 number, const QString &action) const
{
    if (!stateRead || !reason.isEmpty())
        return QString();
    return InvoiceSent::refusal(sending, number, action);
}

QString closedInvoiceReason(PSQLiteDatabase &db, const QString &number, bool *read)
{
    const InvoiceClosure c = invoiceClosure(db, number);
    *read = c.stateRead && (!c.reason.isEmpty() || c.sending.read);
    if (!*read)
        return QString();
    if (!c.reason.isEmpty())
        return c.reason;
    return c.sending.sent ? QStringLiteral("versandt") : QString();
}

QString esrCodingLineAmount(const QString &codingLine)
{
    // The first block of a coding line with amount: slip type (2 digits), the amount in Rappen
    // (10 digits) and the check digit, closed by ">". Anything else carries no amount.
    const int end = codingLine.indexOf(QLatin1Char('>'));
    if (end != 13)
        return QString();
    const QString block = codingLine.left(end);
    for (const QChar c : block) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    }
    const QString digits = block.mid(2, 10);
    QString amount = digits.left(8) + QLatin1Char('.') + digits.right(2);
    while (amount.size() > 1 && amount.at(0) == QLatin1Char('0') && amount.at(1) != QLatin1Char('.'))
        amount.remove(0, 1);
    return amount;
}
