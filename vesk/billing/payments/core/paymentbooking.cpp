// Booking payments into the rows of the payments list.
#include "paymentbooking.h"

QString PaymentRecord::twinKey(int occurrence) const
{
    return reference + QLatin1Char('|') + QString::number(rappen) + QLatin1Char('|') + date
           + QLatin1Char('|') + QString::number(occurrence);
}

bool PaymentLedger::knowsFile(const QByteArray &digest) const
{
    return m_files.contains(QString::fromLatin1(digest.toHex()));
}

bool PaymentLedger::knowsPosition(const QString &fileDigest, const QString &position) const
{
    return m_positions.contains(fileDigest + QLatin1Char('|') + position);
}

bool PaymentLedger::knowsTwin(const QString &twinKey) const
{
    return m_twins.contains(twinKey);
}

void PaymentLedger::add(const PaymentRecord &record, int occurrence)
{
    const QString key = record.twinKey(occurrence);
    m_twins[key].insert(record.format);
    m_positions.insert(record.fileDigest + QLatin1Char('|') + record.position);
    m_pending.append(record);
    m_pendingTwins.append({key, record.format});
}

void PaymentLedger::addFile(const QByteArray &digest, const QString &name)
{
    const QString hex = QString::fromLatin1(digest.toHex());
    m_files.insert(hex);
    m_pendingFiles.append({hex, name});
}

void PaymentLedger::clearPending()
{
    m_pending.clear();
    m_pendingFiles.clear();
    m_pendingTwins.clear();
}

void PaymentLedger::dropPending()
{
    for (const auto &f : qAsConst(m_pendingFiles))
        m_files.remove(f.first);
    for (const PaymentRecord &r : qAsConst(m_pending))
        m_positions.remove(r.fileDigest + QLatin1Char('|') + r.position);
    for (const auto &t : qAsConst(m_pendingTwins)) {
        auto it = m_twins.find(t.first);
        if (it != m_twins.end()) {
            it->remove(t.second);
            if (it->isEmpty())
                m_twins.erase(it);
        }
    }
    clearPending();
}

QString BookingResult::report(const QString &fileName) const
{
    QStringList lines;
    if (!refused.isEmpty())
        return fileName + QStringLiteral(": ") + refused;
    lines << (applied.size() == 1
                  ? QStringLiteral("%1: 1 Zahlung verbucht.").arg(fileName)
                  : QStringLiteral("%1: %2 Zahlungen verbucht.").arg(fileName).arg(applied.size()));
    auto section = [&lines](const QString &title, const QStringList &entries) {
        if (entries.isEmpty())
            return;
        lines << title;
        for (const QString &e : entries)
            lines << QStringLiteral("  ") + e;
    };
    section(QStringLiteral("Keine Rechnung gefunden:"), unmatched);
    section(QStringLiteral("Über die Rechnungsnummer in der Referenz zugeordnet (bitte prüfen):"),
            byInvoiceNumber);
    section(QStringLiteral("Auf stornierte Rechnungen verbucht (bitte prüfen, allenfalls "
                           "zurückzahlen):"),
            onCancelled);
    section(QStringLiteral("Bereits verbucht (aus der anderen Datei desselben Zahlungseingangs "
                           "oder beim früheren Einlesen):"),
            alreadyBooked);
    section(QStringLiteral("Nicht verbucht:"), notUnderstood);
    return lines.join(QLatin1Char('\n'));
}

namespace PaymentBooking {

namespace {

QString describeRecord(const EsrRecord &r)
{
    return QStringLiteral("Ref. %1, CHF %2, %3")
        .arg(r.reference, EsrAmounts::text(r.kind == EsrRecord::Reversal ? -r.rappen : r.rappen),
             r.date.mid(6, 2) + QLatin1Char('.') + r.date.mid(4, 2) + QLatin1Char('.')
                 + r.date.left(4));
}

} // namespace

QString invoiceNumberOf(const QString &reference)
{
    if (reference.size() < 25)
        return QString();
    const QString digits = reference.mid(18, 7);
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok && n > 0 ? QString::number(n) : QString();
}

BookingResult book(const EsrFile &file, const QString &fileName, QList<PaymentRow> &rows,
                   PaymentLedger &ledger)
{
    BookingResult result;
    if (!file.error.isEmpty()) {
        result.refused = file.error;
        return result;
    }
    const bool knownFile = ledger.knowsFile(file.digest);
    const QString mismatch = file.totalMismatch();
    if (!mismatch.isEmpty()) {
        result.refused
            = mismatch + QStringLiteral(" Die Datei ist unvollständig; es wurde nichts verbucht.");
        return result;
    }
    result.notUnderstood = file.notUnderstood;

    QHash<QString, int> byReference;
    QHash<QString, int> byNumber;
    QHash<QString, int> byPrefixNumber;
    for (int i = rows.size() - 1; i >= 0; --i) {
        const PaymentRow &row = rows.at(i);
        byReference.insert(row.reference, i);
        byNumber.insert(row.number, i);
        byPrefixNumber.insert(row.reference.left(8) + QLatin1Char('|') + row.number, i);
    }
    const QString format
        = file.format == EsrFile::Camt054 ? QStringLiteral("camt") : QStringLiteral("v11");
    const QString digest = QString::fromLatin1(file.digest.toHex());
    QHash<QString, int> occurrences;
    QHash<int, int> touchedIndex;
    QStringList bookedBefore;
    for (const EsrRecord &r : file.records) {
        if (knownFile && ledger.knowsPosition(digest, r.position())) {
            bookedBefore << describeRecord(r) + QStringLiteral(" (beim früheren Einlesen)");
            // Still counted, so equal payments after it keep the twin keys they had.
            PaymentRecord seen;
            seen.reference = r.reference;
            seen.rappen = r.kind == EsrRecord::Reversal ? -r.rappen : r.rappen;
            seen.date = r.date;
            ++occurrences[seen.twinKey(0)];
            continue;
        }
        int row = byReference.value(r.reference, -1);
        if (row < 0) {
            const QString number = invoiceNumberOf(r.reference);
            row = byPrefixNumber.value(r.reference.left(8) + QLatin1Char('|') + number, -1);
            if (row < 0 && file.searchBillNumber)
                row = byNumber.value(number, -1);
            if (row >= 0)
                result.byInvoiceNumber
                    << describeRecord(r) + QStringLiteral(" → Rechnung Nr. ") + rows.at(row).number;
        }
        if (row < 0) {
            result.unmatched << describeRecord(r);
            continue;
        }
        PaymentRecord rec;
        rec.fileDigest = digest;
        rec.format = format;
        rec.participant = r.participant;
        rec.reference = r.reference;
        rec.invoice = rows.at(row).number;
        rec.rappen = r.kind == EsrRecord::Reversal ? -r.rappen : r.rappen;
        rec.kind = r.kind == EsrRecord::Reversal     ? QStringLiteral("5")
                   : r.kind == EsrRecord::Correction ? QStringLiteral("8")
                                                     : QStringLiteral("2");
        rec.date = r.date;
        rec.position = r.position();
        rec.bankReference = r.bankReference();
        const int occurrence = ++occurrences[rec.twinKey(0)];
        if (ledger.knowsTwin(rec.twinKey(occurrence))) {
            result.alreadyBooked << describeRecord(r);
            continue;
        }
        PaymentRow &target = rows[row];
        if (rec.rappen < 0 && target.paid + rec.rappen < 0) {
            // Takes back more than the invoice holds: the payment was never booked here.
            result.notUnderstood << describeRecord(r)
                                        + QStringLiteral(" → Rechnung Nr. %1: Storno einer nicht "
                                                         "verbuchten Zahlung (einbezahlt CHF %2).")
                                              .arg(target.number, EsrAmounts::text(target.paid));
            continue;
        }
        target.paid += rec.rappen;
        if (target.cancelled)
            result.onCancelled << describeRecord(r) + QStringLiteral(" → Rechnung Nr. ")
                                      + target.number;
        if (target.paidDate.isEmpty() || r.date > target.paidDate)
            target.paidDate = r.date;
        ledger.add(rec, occurrence);
        result.applied << rec;
        auto t = touchedIndex.constFind(row);
        if (t == touchedIndex.constEnd()) {
            touchedIndex.insert(row, result.touched.size());
            result.touched.append({row, r.kind == EsrRecord::Correction});
        } else if (r.kind == EsrRecord::Correction) {
            result.touched[t.value()].correction = true;
        }
    }
    if (!knownFile) {
        ledger.addFile(file.digest, fileName);
        return result;
    }
    if (result.applied.isEmpty()) {
        // Nothing new: the file changes nothing and reports as read before.
        BookingResult refused;
        refused.refused = QStringLiteral(
            "Diese Datei wurde bereits eingelesen; es wird nichts nochmals verbucht.");
        if (!result.unmatched.isEmpty())
            refused.refused += QStringLiteral(" Weiterhin ohne Rechnung: ")
                               + result.unmatched.join(QStringLiteral("; "));
        return refused;
    }
    result.alreadyBooked << bookedBefore;
    return result;
}

} // namespace PaymentBooking
