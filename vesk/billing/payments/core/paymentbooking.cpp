// Booking payments into the rows of the payments list.
#include "paymentbooking.h"

#include <QRegularExpression>

QString PaymentRecord::twinKey() const
{
    return reference + QLatin1Char('|') + QString::number(rappen) + QLatin1Char('|') + date;
}

QString PaymentRecord::shortIdentityBase() const
{
    return format + QLatin1Char('|') + twinKey() + QLatin1Char('|') + bankReference;
}

QString PaymentRecord::shortIdentity(int occurrence) const
{
    return shortIdentityBase() + QLatin1Char('#') + QString::number(occurrence);
}

QString PaymentRecord::identityBase() const
{
    return shortIdentityBase() + QLatin1Char('|') + details;
}

QString PaymentRecord::identity(int occurrence) const
{
    return identityBase() + QLatin1Char('#') + QString::number(occurrence);
}

namespace {

QString otherFormat(const PaymentRecord &record)
{
    return record.format == QLatin1String("camt") ? QStringLiteral("v11") : QStringLiteral("camt");
}

} // namespace

bool PaymentLedger::knowsFile(const QByteArray &digest) const
{
    return m_files.contains(QString::fromLatin1(digest.toHex()));
}

bool PaymentLedger::knowsPosition(const QString &fileDigest, const QString &position) const
{
    return m_positions.contains(fileDigest + QLatin1Char('|') + position);
}

bool PaymentLedger::knowsIdentity(const QString &identity) const
{
    return m_identities.contains(identity);
}

bool PaymentLedger::knowsShortIdentity(const QString &identity) const
{
    return m_shortIdentities.contains(identity);
}

bool PaymentLedger::hasOpenTwin(const PaymentRecord &record) const
{
    const QString key = record.twinKey();
    return m_applied.value(otherFormat(record) + QLatin1Char('|') + key)
           > m_twinned.value(record.format + QLatin1Char('|') + key);
}

void PaymentLedger::takeTwin(const PaymentRecord &record, int occurrence)
{
    const QString key = record.format + QLatin1Char('|') + record.twinKey();
    ++m_twinned[key];
    m_pendingTwinned.append(key);
    // Recorded like an applied payment, marked as a twin, so that it is still recognised after
    // the list is filled again and a later real payment of the same kind is not taken for it.
    PaymentRecord twin = record;
    twin.kind = QLatin1String(PaymentRecord::kTwinKind);
    const QString identity = record.identity(occurrence);
    m_identities.insert(identity);
    m_positions.insert(record.fileDigest + QLatin1Char('|') + record.position);
    m_pending.append(twin);
    m_pendingIdentities.append(identity);
}

void PaymentLedger::add(const PaymentRecord &record, int occurrence)
{
    const QString identity = record.identity(occurrence);
    const QString applied = record.format + QLatin1Char('|') + record.twinKey();
    m_identities.insert(identity);
    ++m_applied[applied];
    m_positions.insert(record.fileDigest + QLatin1Char('|') + record.position);
    m_pending.append(record);
    m_pendingIdentities.append(identity);
    m_pendingApplied.append(applied);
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
    m_pendingIdentities.clear();
    m_pendingApplied.clear();
    m_pendingTwinned.clear();
}

void PaymentLedger::dropPending()
{
    for (const auto &f : qAsConst(m_pendingFiles))
        m_files.remove(f.first);
    for (const PaymentRecord &r : qAsConst(m_pending))
        m_positions.remove(r.fileDigest + QLatin1Char('|') + r.position);
    for (const QString &i : qAsConst(m_pendingIdentities))
        m_identities.remove(i);
    auto takeBack = [](QHash<QString, int> &counts, const QStringList &keys) {
        for (const QString &k : keys) {
            auto it = counts.find(k);
            if (it != counts.end() && --it.value() <= 0)
                counts.erase(it);
        }
    };
    takeBack(m_applied, m_pendingApplied);
    takeBack(m_twinned, m_pendingTwinned);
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
    section(QStringLiteral("ACHTUNG, möglicherweise eine zweite Zahlung (gleich wie eine schon "
                           "verbuchte aus einer anderen Datei; nicht verbucht, bitte prüfen und "
                           "allenfalls von Hand verbuchen):"),
            possiblySecond);
    section(QStringLiteral("Keine Rechnung gefunden:"), unmatched);
    section(QStringLiteral("Über die Rechnungsnummer in der Referenz zugeordnet (bitte prüfen):"),
            byInvoiceNumber);
    section(QStringLiteral("Auf stornierte Rechnungen verbucht (bitte prüfen, allenfalls "
                           "zurückzahlen):"),
            onCancelled);
    section(QStringLiteral("Bereits verbucht (aus der anderen Datei desselben Zahlungseingangs "
                           "oder beim früheren Einlesen):"),
            alreadyBooked);
    section(QStringLiteral("Zahlungen an einen anderen ESR-Teilnehmer (nicht verbucht):"),
            otherParticipant);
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

// The number the bank gives one payment alone: the microfilm number of a record file, the
// AcctSvcrRef of a camt file; "" where the file has none or a placeholder for it.
QString paymentNumberOf(const EsrFile &file, const EsrRecord &r)
{
    if (file.format == EsrFile::Camt054) {
        const QString ref = r.bankReference();
        return ref.compare(QLatin1String("NOTPROVIDED"), Qt::CaseInsensitive) == 0 ? QString()
                                                                                   : ref;
    }
    const QString film = r.microfilm();
    if (film.size() != 9)
        return QString();
    for (const QChar c : film) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    }
    // One digit repeated in front of the last ("999999995", "000000000") stands for none.
    if (film.leftRef(8) == QString(8, film.at(0)))
        return QString();
    return film;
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

QString participantDigits(const QString &participant)
{
    // Three groups apart by "-" or blanks: one or two digits, up to six, one (the check digit);
    // or the nine digits together.
    static const QRegularExpression groups(
        QStringLiteral("^(\\d{1,2})(?:\\s*-\\s*|\\s+)(\\d{1,6})(?:\\s*-\\s*|\\s+)(\\d)$"));
    static const QRegularExpression nine(QStringLiteral("^\\d{9}$"));
    const QString t = participant.trimmed();
    const QRegularExpressionMatch m = groups.match(t);
    if (m.hasMatch())
        return m.captured(1).rightJustified(2, QLatin1Char('0'))
               + m.captured(2).rightJustified(6, QLatin1Char('0')) + m.captured(3);
    return nine.match(t).hasMatch() ? t : QString();
}

BookingResult book(const EsrFile &file, const QString &fileName, QList<PaymentRow> &rows,
                   PaymentLedger &ledger, const QString &ownParticipant)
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
    const QString own = participantDigits(ownParticipant);
    if (own.isEmpty() && !ownParticipant.trimmed().isEmpty()) {
        result.refused = QStringLiteral("Die ESR-Teilnehmernummer der Praxis (\"%1\") ist keine "
                                        "Teilnehmernummer (z. B. 01-12345-6); es wurde nichts "
                                        "verbucht. Bitte in den Einstellungen des "
                                        "Einzahlungsscheins korrigieren.")
                             .arg(ownParticipant.trimmed());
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
    // A number the bank gives several records of one file is a placeholder too.
    QHash<QString, int> paymentNumbers;
    for (const EsrRecord &r : file.records) {
        const QString number = paymentNumberOf(file, r);
        if (!number.isEmpty())
            ++paymentNumbers[number];
    }
    QHash<QString, int> occurrences;
    QStringList bookedBefore;
    // The new records of each invoice row, netted before any is applied.
    struct Pending
    {
        PaymentRecord record;
        int occurrence = 0;
        const EsrRecord *source = nullptr;
    };
    QList<int> rowOrder;
    QHash<int, QList<Pending>> perRow;
    for (const EsrRecord &r : file.records) {
        PaymentRecord rec;
        rec.fileDigest = digest;
        rec.format = format;
        rec.participant = r.participant;
        rec.reference = r.reference;
        rec.rappen = r.kind == EsrRecord::Reversal ? -r.rappen : r.rappen;
        rec.kind = r.kind == EsrRecord::Reversal     ? QStringLiteral("5")
                   : r.kind == EsrRecord::Correction ? QStringLiteral("8")
                                                     : QStringLiteral("2");
        rec.date = r.date;
        rec.position = r.position();
        if (file.format == EsrFile::Camt054) {
            rec.bankReference = r.bankReference();
        } else {
            const QString submission = r.bankReference(), microfilm = r.microfilm();
            if (!submission.isEmpty() || !microfilm.isEmpty())
                rec.bankReference = submission + QLatin1Char('/') + microfilm;
        }
        const QString paymentNumber = paymentNumberOf(file, r);
        rec.bankIdentified = !paymentNumber.isEmpty() && paymentNumbers.value(paymentNumber) == 1;
        rec.details = r.participant + QLatin1Char('|') + r.paymentDate + QLatin1Char('|')
                      + r.processingDate + QLatin1Char('|') + QString::number(r.feeRappen)
                      + QLatin1Char('|') + r.messageId + QLatin1Char('|') + r.notificationId;
        // Every record is counted, booked or not, so a record keeps its identity when the file
        // is read again with other invoices in the list.
        const int occurrence = ++occurrences[rec.identityBase()];
        // Payments recorded by earlier versions: without the details, and in a record file
        // with the submission reference alone.
        const QString shortIdentity
            = rec.shortIdentity(++occurrences[QStringLiteral("short|") + rec.shortIdentityBase()]);
        QString earlierIdentity;
        if (file.format != EsrFile::Camt054 && rec.bankReference.contains(QLatin1Char('/'))) {
            PaymentRecord earlier = rec;
            earlier.bankReference = r.bankReference();
            earlierIdentity = earlier.shortIdentity(
                ++occurrences[QStringLiteral("short|") + earlier.shortIdentityBase()]);
        }
        if (knownFile && ledger.knowsPosition(digest, rec.position)) {
            bookedBefore << describeRecord(r) + QStringLiteral(" (beim früheren Einlesen)");
            continue;
        }
        // The participant the payment is for: that of the invoice's coding line, where the list
        // has it (an invoice sent before a change of bank keeps its former number), else ours.
        auto participantOf = [&](int row) {
            const QString coded = participantDigits(rows.at(row).participant);
            return coded.isEmpty() ? own : coded;
        };
        auto otherParticipant = [&](const QString &expected) {
            if (r.participant.isEmpty() || expected.isEmpty() || r.participant == expected)
                return false;
            result.otherParticipant << describeRecord(r)
                                           + QStringLiteral(" (Teilnehmer %1)").arg(r.participant);
            return true;
        };
        int row = byReference.value(r.reference, -1);
        if (row >= 0 && otherParticipant(participantOf(row)))
            continue;
        if (row < 0) {
            if (otherParticipant(own))
                continue;
            const QString number = invoiceNumberOf(r.reference);
            // The customer digits and the invoice number say which of our invoices it is only
            // for a payment to our own participant number.
            if (!own.isEmpty() && r.participant == own)
                row = byPrefixNumber.value(r.reference.left(8) + QLatin1Char('|') + number, -1);
            if (row < 0 && file.searchBillNumber)
                row = byNumber.value(number, -1);
            // Found by the number alone: the invoice's own participant must be the payment's.
            if (row >= 0 && otherParticipant(participantOf(row)))
                continue;
            if (row >= 0)
                result.byInvoiceNumber
                    << describeRecord(r) + QStringLiteral(" → Rechnung Nr. ") + rows.at(row).number;
        }
        if (row < 0) {
            result.unmatched << describeRecord(r);
            continue;
        }
        rec.invoice = rows.at(row).number;
        rec.invoiceReference = rows.at(row).reference;
        if (ledger.knowsIdentity(rec.identity(occurrence))
            || ledger.knowsShortIdentity(shortIdentity)
            || (!earlierIdentity.isEmpty() && ledger.knowsShortIdentity(earlierIdentity))) {
            // Equal in every field: the same payment only when the bank's own number says so.
            // Without one, a second payment of the same amount on the same day may look the
            // same; the user decides.
            if (rec.bankIdentified)
                result.alreadyBooked << describeRecord(r);
            else
                result.possiblySecond << describeRecord(r) + QStringLiteral(" → Rechnung Nr. ")
                                             + rec.invoice;
            continue;
        }
        if (ledger.hasOpenTwin(rec)) {
            ledger.takeTwin(rec, occurrence);
            result.alreadyBooked << describeRecord(r);
            continue;
        }
        if (!perRow.contains(row))
            rowOrder << row;
        perRow[row].append({rec, occurrence, &r});
    }
    QHash<int, int> touchedIndex;
    for (const int row : qAsConst(rowOrder)) {
        QList<Pending> records = perRow[row];
        PaymentRow &target = rows[row];
        qint64 net = 0;
        for (const Pending &p : qAsConst(records))
            net += p.record.rappen;
        if (target.paid + net < 0) {
            // Takes back more than the invoice holds: the payment was never booked here. The
            // reversals are refused; the credits beside them are money received and booked.
            QList<Pending> credits;
            for (const Pending &p : qAsConst(records)) {
                if (p.record.rappen >= 0) {
                    credits << p;
                    continue;
                }
                result.notUnderstood
                    << describeRecord(*p.source)
                           + QStringLiteral(" → Rechnung Nr. %1: Storno einer nicht "
                                            "verbuchten Zahlung (einbezahlt CHF %2).")
                                 .arg(target.number, EsrAmounts::text(target.paid));
            }
            if (credits.isEmpty())
                continue;
            records = credits;
            net = 0;
            for (const Pending &p : qAsConst(records))
                net += p.record.rappen;
        }
        target.paid += net;
        if (target.cancelled)
            result.onCancelled << describeRecord(*records.first().source)
                                      + QStringLiteral(" → Rechnung Nr. ") + target.number;
        for (const Pending &p : qAsConst(records)) {
            if (target.paidDate.isEmpty() || p.record.date > target.paidDate)
                target.paidDate = p.record.date;
            ledger.add(p.record, p.occurrence);
            result.applied << p.record;
            const bool correction = p.source->kind == EsrRecord::Correction;
            auto t = touchedIndex.constFind(row);
            if (t == touchedIndex.constEnd()) {
                touchedIndex.insert(row, result.touched.size());
                result.touched.append({row, correction});
            } else if (correction) {
                result.touched[t.value()].correction = true;
            }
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
        if (!result.possiblySecond.isEmpty())
            refused.refused += QStringLiteral(" ACHTUNG, möglicherweise eine zweite Zahlung "
                                              "(nicht verbucht, bitte prüfen): ")
                               + result.possiblySecond.join(QStringLiteral("; "));
        return refused;
    }
    result.alreadyBooked << bookedBefore;
    return result;
}

} // namespace PaymentBooking
