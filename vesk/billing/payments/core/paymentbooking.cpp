// Booking payments into the rows of the payments list.
#include "paymentbooking.h"

#include "esrreference.h"

#include <QDateTime>

#include <algorithm>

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

namespace {

// The details' fields: participant, payment day, processing day, fee, message id,
// notification id.
enum DetailField { DetailMessage = 4, DetailNotification = 5, DetailFields = 6 };

QString escapedId(QString id)
{
    return id.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('|'), QLatin1String("%7C"));
}

QString unescapedId(QString id)
{
    return id.replace(QLatin1String("%7C"), QLatin1String("|"))
        .replace(QLatin1String("%25"), QLatin1String("%"));
}

} // namespace

QString PaymentRecord::detailsOf(const EsrRecord &r)
{
    return r.participant + QLatin1Char('|') + r.paymentDate + QLatin1Char('|') + r.processingDate
           + QLatin1Char('|') + QString::number(r.feeRappen) + QLatin1Char('|')
           + escapedId(r.messageId) + QLatin1Char('|') + escapedId(r.notificationId);
}

QString PaymentRecord::notificationNumber() const
{
    if (format != QLatin1String("camt"))
        return QString();
    const QVector<QStringRef> fields = details.splitRef(QLatin1Char('|'));
    if (fields.size() != DetailFields)
        return QString();
    return esrNotificationId(unescapedId(fields.at(DetailNotification).toString()));
}

QString PaymentRecord::days() const
{
    const QVector<QStringRef> fields = details.splitRef(QLatin1Char('|'));
    if (fields.size() != DetailFields)
        return QStringLiteral("|");
    return fields.at(1).toString() + QLatin1Char('|') + fields.at(2).toString();
}

QStringList PaymentRecord::contentFields() const
{
    const QVector<QStringRef> fields = details.splitRef(QLatin1Char('|'));
    auto field = [&fields](int i) {
        return fields.size() == DetailFields ? fields.at(i).toString() : QString();
    };
    // The fee as stored (-1: the file did not give it), blank by the one rule of every importer.
    bool feeGiven = false;
    const qint64 feeRappen = field(3).toLongLong(&feeGiven);
    const QString fee = Platform::OutsideRecords::optionalAmountField(feeGiven ? feeRappen : -1);
    // The participant comes after the core: a camt file gives it only where the bank writes it
    // into NtryRef, so one download with it and another without tell nothing apart.
    return {format, reference, QString::number(rappen), date, participant, field(1), field(2), fee};
}

QString PaymentRecord::contentKey() const
{
    return Platform::OutsideRecords::contentKey(contentFields());
}

Platform::OutsideRecords::Key PaymentRecord::key() const
{
    Platform::OutsideRecords::Key k
        = Platform::OutsideRecords::contentOf(contentFields(), kOptionalFrom);
    // The bank's number with format, reference, amount and credit day: never with the
    // participant, which a camt download gives only where the bank writes it into NtryRef.
    k.number = bankIdentified ? Platform::OutsideRecords::numberWithin(k, paymentNumber())
                              : QString();
    k.numberTellsApart = bankIdentified && numberTellsApart;
    k.occurrence = occurrence;
    k.entry = notificationNumber();
    return k;
}

QString PaymentRecord::paymentNumber() const
{
    if (format == QLatin1String("camt"))
        return esrPaymentNumber(true, bankReference);
    // Recorded as "submission reference/microfilm number".
    const int slash = bankReference.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : esrPaymentNumber(false, bankReference.mid(slash + 1));
}

QString PaymentRecord::recordedNumber() const
{
    if (!bankIdentified)
        return QString();
    return numberTellsApart ? paymentNumber()
                            : QString(QLatin1String(kFileNumberMark) + paymentNumber());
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

Platform::OutsideRecords::Match PaymentLedger::match(const PaymentRecord &record) const
{
    return m_records.match(record.key());
}

void PaymentLedger::beginFile(const QVector<PaymentRecord> &records)
{
    QVector<Platform::OutsideRecords::Key> keys;
    keys.reserve(records.size());
    for (const PaymentRecord &r : records)
        keys.append(r.key());
    m_records.beginFile(keys);
}

bool PaymentLedger::knowsShortIdentity(const QString &identity) const
{
    return m_shortIdentities.contains(identity);
}

void PaymentLedger::note(const PaymentRecord &record)
{
    m_records.add(record.key());
    m_positions.insert(record.fileDigest + QLatin1Char('|') + record.position);
}

bool PaymentLedger::hasOpenTwin(const PaymentRecord &record) const
{
    const QString key = record.twinKey();
    return m_applied.value(otherFormat(record) + QLatin1Char('|') + key)
           > m_twinned.value(record.format + QLatin1Char('|') + key);
}

bool PaymentLedger::twinDaysAgree(const PaymentRecord &record) const
{
    const QStringList mine = record.days().split(QLatin1Char('|'));
    const QStringList applied
        = m_appliedDays.value(otherFormat(record) + QLatin1Char('|') + record.twinKey());
    for (const QString &days : applied) {
        const QStringList theirs = days.split(QLatin1Char('|'));
        if (esrTwinDaysAgree(mine.value(0), mine.value(1), theirs.value(0), theirs.value(1)))
            return true;
    }
    return false;
}

void PaymentLedger::takeTwin(const PaymentRecord &record)
{
    const QString key = record.format + QLatin1Char('|') + record.twinKey();
    ++m_twinned[key];
    m_pendingTwinned.append(key);
    // Recorded like an applied payment, marked as a twin, so that it is still recognised after
    // the list is filled again and a later real payment of the same kind is not taken for it.
    PaymentRecord twin = record;
    twin.kind = QLatin1String(PaymentRecord::kTwinKind);
    note(record);
    m_pending.append(twin);
}

void PaymentLedger::noteOnInvoice(const PaymentRecord &record)
{
    const QString key = record.invoiceReference.isEmpty() ? record.reference : record.invoiceReference;
    m_byInvoice[key].append({record.date, record.rappen, record.dateBefore});
}

PaymentLedger::PaymentsLeft PaymentLedger::paymentsLeft(const QString &invoiceReference) const
{
    QList<OnInvoice> booked = m_byInvoice.value(invoiceReference);
    std::stable_sort(booked.begin(), booked.end(),
                     [](const OnInvoice &a, const OnInvoice &b) { return a.date < b.date; });
    return netted(booked);
}

PaymentLedger::PaymentsLeft
PaymentLedger::paymentsLeft(const QString &invoiceReference,
                            const QList<QPair<QString, qint64>> &besideHand) const
{
    QList<OnInvoice> held = m_byInvoice.value(invoiceReference);
    for (const auto &credit : besideHand)
        held.append({credit.first, credit.second, QString()});
    // A credit of a reversal's own day is there before the reversal.
    std::stable_sort(held.begin(), held.end(), [](const OnInvoice &a, const OnInvoice &b) {
        return a.date != b.date ? a.date < b.date : (a.rappen > 0 ? 0 : 1) < (b.rappen > 0 ? 0 : 1);
    });
    return netted(held);
}

PaymentLedger::PaymentsLeft PaymentLedger::netted(const QList<OnInvoice> &booked)
{
    PaymentsLeft result;
    QString earliestTakenBack;
    QList<OnInvoice> left;
    for (const OnInvoice &b : qAsConst(booked)) {
        if (b.rappen > 0) {
            left.append(b);
            continue;
        }
        qint64 back = -b.rappen;
        while (back > 0 && !left.isEmpty()) {
            OnInvoice &last = left.last();
            const qint64 taken = qMin(back, last.rappen);
            last.rappen -= taken;
            back -= taken;
            result.takenBackDays.insert(last.date);
            // The earliest payment taken back keeps the date that stood before them all.
            if (earliestTakenBack.isEmpty() || last.date <= earliestTakenBack) {
                earliestTakenBack = last.date;
                result.dayBefore = last.dateBefore;
            }
            if (last.rappen == 0)
                left.removeLast();
        }
    }
    for (const OnInvoice &b : qAsConst(left)) {
        result.rappen += b.rappen;
        result.left.append({b.date, b.rappen});
    }
    result.lastDay = left.isEmpty() ? QString() : left.last().date;
    return result;
}

void PaymentLedger::add(const PaymentRecord &record)
{
    const QString applied = record.format + QLatin1Char('|') + record.twinKey();
    note(record);
    noteOnInvoice(record);
    ++m_applied[applied];
    m_appliedDays[applied].append(record.days());
    m_pending.append(record);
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
    for (PaymentNote &n : m_notes)
        n.stored = true;
    m_noteChanges.clear();
    m_pending.clear();
    m_pendingFiles.clear();
    m_pendingApplied.clear();
    m_pendingTwinned.clear();
}

void PaymentLedger::dropPending()
{
    for (const auto &f : qAsConst(m_pendingFiles))
        m_files.remove(f.first);
    for (const PaymentRecord &r : qAsConst(m_pending)) {
        m_positions.remove(r.fileDigest + QLatin1Char('|') + r.position);
        m_records.remove(r.key());
        auto booked = m_byInvoice.find(r.invoiceReference.isEmpty() ? r.reference : r.invoiceReference);
        if (booked != m_byInvoice.end())
            booked->removeOne({r.date, r.rappen, r.dateBefore});
    }
    auto takeBack = [](QHash<QString, int> &counts, const QStringList &keys) {
        for (const QString &k : keys) {
            auto it = counts.find(k);
            if (it != counts.end() && --it.value() <= 0)
                counts.erase(it);
        }
    };
    takeBack(m_applied, m_pendingApplied);
    for (int i = m_pendingApplied.size() - 1; i >= 0; --i) {
        auto it = m_appliedDays.find(m_pendingApplied.at(i));
        if (it == m_appliedDays.end())
            continue;
        it.value().removeLast();
        if (it.value().isEmpty())
            m_appliedDays.erase(it);
    }
    takeBack(m_twinned, m_pendingTwinned);
    for (int i = m_noteChanges.size() - 1; i >= 0; --i) {
        PaymentNote &n = m_notes[m_noteChanges.at(i).index];
        n.kind = m_noteChanges.at(i).kind;
        n.beside = m_noteChanges.at(i).beside;
    }
    m_noteChanges.clear();
    while (!m_notes.isEmpty() && !m_notes.last().stored)
        m_notes.removeLast();
    reindexNotes();
    clearPending();
}

bool PaymentRecord::tellApart(const PaymentRecord &a, const PaymentRecord &b)
{
    // A field one of them leaves out (a camt without the participant in its NtryRef) tells
    // nothing apart.
    const QString pa = a.participant.trimmed(), pb = b.participant.trimmed();
    if (!pa.isEmpty() && !pb.isEmpty() && pa != pb)
        return true;
    // The bank's numbers, as the ledger's match takes them (key()): only numbers of one format
    // that each tell their record apart within its file; a number given per download, a
    // placeholder or a blank tells nothing apart.
    if (a.format != b.format)
        return false;
    const Platform::OutsideRecords::Key ka = a.key(), kb = b.key();
    return ka.numberTellsApart && kb.numberTellsApart && ka.number != kb.number;
}

bool PaymentNote::sameRecord(const PaymentRecord &a, const PaymentRecord &b)
{
    return a.twinKey() == b.twinKey() && !PaymentRecord::tellApart(a, b);
}

void PaymentLedger::indexNote(int index)
{
    // Notes are indexed in the order of their index, so every list below stays in order.
    const PaymentNote &n = m_notes.at(index);
    if (n.kind != PaymentNote::Hand)
        m_notesByRecord[n.record.twinKey()].append(index);
    if (n.kind == PaymentNote::HandAsked)
        ++m_handAskedByRecord[n.record.twinKey()];
    if (!n.record.invoiceReference.isEmpty()) {
        m_notesByInvoice[n.record.invoiceReference].append(index);
        if (n.kind == PaymentNote::Hand)
            m_handsByInvoice[n.record.invoiceReference].append(index);
    }
    if (n.kind != PaymentNote::Hand && !n.record.invoice.trimmed().isEmpty())
        m_notesByNumber[n.record.invoice.trimmed()].append(index);
}

void PaymentLedger::reindexNotes()
{
    m_notesByRecord.clear();
    m_handAskedByRecord.clear();
    m_notesByInvoice.clear();
    m_handsByInvoice.clear();
    m_notesByNumber.clear();
    for (int i = 0; i < m_notes.size(); ++i)
        indexNote(i);
}

int PaymentLedger::noteOf(const PaymentRecord &record, NoteUse use, NoteRead *read) const
{
    const QString key = record.twinKey();
    const auto found = m_notesByRecord.constFind(key);
    if (found == m_notesByRecord.constEnd())
        return -1;
    const QVector<int> &notes = found.value();
    const int start = read->from.value(key, 0);
    bool leading = true;
    int other = -1;
    for (int at = start; at < notes.size(); ++at) {
        const int i = notes.at(at);
        const PaymentNote &n = m_notes.at(i);
        if (n.kind == PaymentNote::Hand || n.kind == PaymentNote::Done || read->taken.contains(i)) {
            // A note taken or booked stays so for the rest of a read: the next search starts
            // after the leading run of them, so that many equal records cost no more each.
            if (leading)
                read->from.insert(key, at + 1);
            continue;
        }
        leading = false;
        if (!PaymentNote::sameRecord(n.record, record))
            continue;
        // A record listed beside a hand entry is decided against it only by a record that is
        // no payment booked before: one paired with a booked payment leaves it to its equal.
        if (n.kind == PaymentNote::HandAsked) {
            if (use == NoteUse::Decided)
                return i;
            continue;
        }
        // Without such a note of the key, the first note is the one (many equal records cost
        // no more each).
        if (use == NoteUse::Shown || m_handAskedByRecord.value(key) <= 0)
            return i;
        if (other < 0)
            other = i;
    }
    return other;
}

int PaymentLedger::takeNote(const PaymentRecord &record, NoteUse use, NoteRead *read) const
{
    const int i = noteOf(record, use, read);
    if (i >= 0)
        read->taken.insert(i);
    return i;
}

bool PaymentLedger::takeNoteAt(int index, NoteRead *read) const
{
    if (read->taken.contains(index))
        return false;
    read->taken.insert(index);
    return true;
}

qint64 PaymentLedger::bookedOn(const QString &invoiceReference) const
{
    qint64 sum = 0;
    for (const OnInvoice &b : m_byInvoice.value(invoiceReference))
        sum += b.rappen;
    return sum;
}

QList<int> PaymentLedger::handEntriesAfter(const QString &invoiceReference, qint64 after) const
{
    QList<int> found;
    for (const int i : m_handsByInvoice.value(invoiceReference)) {
        const PaymentNote &n = m_notes.at(i);
        if (n.kind == PaymentNote::Hand && n.id > after)
            found << i;
    }
    return found;
}

QList<QPair<int, qint64>> PaymentLedger::handEntriesLeft(const QString &invoiceReference) const
{
    // The net hand amount: an entry that takes back exactly an amount entered before (a typing
    // slip corrected to nothing) cancels the latest such entry, so that what was entered and
    // corrected is no payment any more, also where a record was listed beside it (that record
    // then stands beside nothing). Where the two were a payment and its reversal typed from the
    // bank's statement, their files book both, which nets alike. Any other entry that takes
    // back (a reversal typed by hand) stays an entry of its own.
    QList<QPair<int, qint64>> left;
    for (const int i : handEntriesAfter(invoiceReference, 0)) {
        const qint64 rappen = m_notes.at(i).record.rappen;
        bool cancelled = false;
        for (int at = left.size() - 1; rappen < 0 && at >= 0 && !cancelled; --at) {
            if (left.at(at).second == -rappen) {
                left.removeAt(at);
                cancelled = true;
            }
        }
        if (!cancelled && rappen != 0)
            left.append({i, rappen});
    }
    return left;
}

QHash<int, int> PaymentLedger::handTakers(const QString &invoiceReference) const
{
    QHash<int, int> takers;
    const QVector<int> hands = m_handsByInvoice.value(invoiceReference);
    if (hands.isEmpty())
        return takers;
    QHash<qint64, int> byId;
    for (const int h : hands)
        byId.insert(m_notes.at(h).id, h);
    // Named by id first: a record listed beside a typed amount takes the first entry after it
    // of that amount that no other record names.
    const QVector<int> notes = m_notesByInvoice.value(invoiceReference);
    for (const int i : notes) {
        const PaymentNote &n = m_notes.at(i);
        if (n.kind != PaymentNote::HandAsked || n.beside <= 0)
            continue;
        const int h = byId.value(n.beside, -1);
        if (h >= 0 && !takers.contains(h))
            takers.insert(h, i);
    }
    // A record noted beside nothing by an earlier version (0) may have been listed beside a
    // typed amount as well: the save's entry after it of that amount is the typing.
    for (const int i : notes) {
        const PaymentNote &n = m_notes.at(i);
        if (n.kind != PaymentNote::HandAsked
            || (n.beside != PaymentNote::kBesideTyped && n.beside != 0))
            continue;
        for (const int h : hands) {
            const PaymentNote &hand = m_notes.at(h);
            if (hand.id > n.id && hand.record.rappen == n.record.rappen && !takers.contains(h)) {
                takers.insert(h, i);
                break;
            }
        }
    }
    return takers;
}

QList<QPair<int, qint64>> PaymentLedger::openHandEntries(const QString &invoiceReference) const
{
    // An entry a record was listed beside is taken by that record.
    const QHash<int, int> takers = handTakers(invoiceReference);
    QList<QPair<int, qint64>> open;
    for (const auto &entry : handEntriesLeft(invoiceReference)) {
        if (!takers.contains(entry.first))
            open << entry;
    }
    return open;
}

QList<int> PaymentLedger::handAskedStanding(const QString &invoiceReference,
                                            qint64 typedByHand, qint64 unnotedByHand,
                                            qint64 *typedLeft) const
{
    const QHash<int, int> takers = handTakers(invoiceReference);
    QSet<int> taking; // the notes whose hand entry is left
    for (const auto &entry : handEntriesLeft(invoiceReference)) {
        const int taker = takers.value(entry.first, -1);
        if (taker >= 0)
            taking.insert(taker);
    }
    QSet<int> named; // the notes whose hand entry was saved
    for (auto it = takers.constBegin(); it != takers.constEnd(); ++it)
        named.insert(it.value());
    QList<int> standing;
    qint64 typed = typedByHand;
    qint64 unnoted = unnotedByHand;
    for (const int i : m_notesByInvoice.value(invoiceReference)) {
        const PaymentNote &n = m_notes.at(i);
        if (n.kind != PaymentNote::HandAsked)
            continue;
        bool stands = false;
        if (named.contains(i)) {
            stands = taking.contains(i);
        } else if (n.beside == PaymentNote::kBesideTyped && n.record.rappen != 0
                   && (typed > 0) == (n.record.rappen > 0)
                   && qAbs(typed) >= qAbs(n.record.rappen)) {
            // Still typed in this list, not saved yet.
            typed -= n.record.rappen;
            stands = true;
        } else if (n.beside == 0 && n.record.rappen != 0
                   && (unnoted > 0) == (n.record.rappen > 0)
                   && qAbs(unnoted) >= qAbs(n.record.rappen)) {
            // A paid amount stored without a note, still there.
            unnoted -= n.record.rappen;
            stands = true;
        }
        if (stands)
            standing << i;
    }
    if (typedLeft)
        *typedLeft = typed;
    return standing;
}

qint64 PaymentLedger::typedLeft(const QString &invoiceReference, qint64 typedByHand) const
{
    if (typedByHand == 0)
        return 0;
    qint64 left = 0;
    handAskedStanding(invoiceReference, typedByHand, 0, &left);
    return left;
}

QList<int> PaymentLedger::waitingReversals(const QString &invoiceReference, const QString &number,
                                           const QSet<QString> &freedReferences) const
{
    QList<int> found;
    for (const int i : m_notesByInvoice.value(invoiceReference)) {
        if (m_notes.at(i).kind == PaymentNote::Waiting)
            found << i;
    }
    // Kept by the invoice, not by its slip: "Rech. ändern" gives the invoice a new reference,
    // and the reversal of a payment on its former slip still waits for that credit. A reference
    // the number carried before it was freed belongs to another invoice.
    if (!number.trimmed().isEmpty()) {
        for (const int i : m_notesByNumber.value(number.trimmed())) {
            const PaymentNote &n = m_notes.at(i);
            if (n.kind == PaymentNote::Waiting && n.record.invoiceReference != invoiceReference
                && !freedReferences.contains(n.record.invoiceReference)
                && !freedReferences.contains(n.record.reference))
                found << i;
        }
        std::sort(found.begin(), found.end());
    }
    return found;
}

int PaymentLedger::addNote(PaymentNote::Kind kind, const PaymentRecord &record, qint64 beside)
{
    PaymentNote n;
    n.id = m_nextNote++;
    n.kind = kind;
    n.record = record;
    n.beside = beside;
    m_notes << n;
    indexNote(m_notes.size() - 1);
    return m_notes.size() - 1;
}

int PaymentLedger::addNote(PaymentNote::Kind kind, const PaymentRecord &record, qint64 beside,
                           NoteRead *read)
{
    const int index = addNote(kind, record, beside);
    takeNoteAt(index, read);
    return index;
}

void PaymentLedger::setNoteKind(int index, PaymentNote::Kind kind, qint64 beside)
{
    PaymentNote &n = m_notes[index];
    if (n.kind == kind && n.beside == beside)
        return;
    if (n.stored) {
        bool noted = false;
        for (const NoteChange &c : qAsConst(m_noteChanges))
            noted = noted || c.index == index;
        if (!noted)
            m_noteChanges.append({index, n.kind, n.beside});
    }
    if ((n.kind == PaymentNote::HandAsked) != (kind == PaymentNote::HandAsked))
        m_handAskedByRecord[n.record.twinKey()] += kind == PaymentNote::HandAsked ? 1 : -1;
    n.kind = kind;
    n.beside = beside;
}

QList<int> PaymentLedger::pendingNotes() const
{
    QList<int> found;
    for (int i = 0; i < m_notes.size(); ++i) {
        if (!m_notes.at(i).stored)
            found << i;
    }
    return found;
}

QList<int> PaymentLedger::changedNotes() const
{
    QList<int> found;
    for (const NoteChange &c : m_noteChanges)
        found << c.index;
    return found;
}

QString BookingResult::report(const QString &fileName) const
{
    QStringList lines;
    if (!refused.isEmpty())
        return fileName + QStringLiteral(": ") + refused;
    // A reversal of an earlier file applied with its credit is no payment of this file.
    const int own = int(applied.size()) - earlierReversals;
    lines << (own == 1 ? QStringLiteral("%1: 1 Zahlung verbucht.").arg(fileName)
                       : QStringLiteral("%1: %2 Zahlungen verbucht.").arg(fileName).arg(own));
    if (earlierReversals > 0)
        lines.last() += earlierReversals == 1
                            ? QStringLiteral(" Dazu 1 Storno aus einer früher eingelesenen Datei "
                                             "verbucht.")
                            : QStringLiteral(" Dazu %1 Stornos aus früher eingelesenen Dateien "
                                             "verbucht.")
                                  .arg(earlierReversals);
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
    section(QStringLiteral("ACHTUNG, Kopie einer früheren Meldung der Bank, deren Zahlungen "
                           "nicht als verbucht bekannt sind (nicht verbucht, bitte prüfen und "
                           "allenfalls die ursprüngliche Datei einlesen):"),
            copies);
    section(QStringLiteral("ACHTUNG, bereits von Hand verbucht? Auf der Rechnung wurde von Hand ein "
                           "Betrag eingetragen, seit die Zahlung angezeigt wurde (nicht verbucht, "
                           "bitte prüfen und allenfalls von Hand verbuchen):"),
            handBooked);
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

} // namespace

QString invoiceNumberOf(const QString &reference)
{
    return invoiceNumbersOf(reference).value(0);
}

QStringList invoiceNumbersOf(const QString &reference)
{
    QStringList numbers;
    auto add = [&numbers](const QString &digits) {
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        for (const QChar c : digits)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (ok && n > 0 && !numbers.contains(QString::number(n)))
            numbers << QString::number(n);
    };
    if (reference.size() < 25)
        return numbers;
    // Seven digits and the "0" the writer puts after them.
    if (reference.size() < 26 || reference.at(25) == QLatin1Char('0'))
        add(reference.mid(18, 7));
    // A number of eight digits takes the place of that "0".
    if (reference.size() >= 26 && reference.at(18) != QLatin1Char('0'))
        add(reference.mid(18, 8));
    return numbers;
}

QString participantDigits(const QString &participant)
{
    return Esr::participantDigits(participant);
}

BookingResult book(const EsrFile &file, const QString &fileName, QList<PaymentRow> &rows,
                   PaymentLedger &ledger, const QString &ownParticipant,
                   const QString &ownCustomer)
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
    // A number with a wrong check digit is mistyped: no payment to it is ours.
    if ((own.isEmpty() && !ownParticipant.trimmed().isEmpty())
        || (!own.isEmpty() && !Esr::participantCheckDigitOk(own))) {
        result.refused = QStringLiteral("Die ESR-Teilnehmernummer der Praxis (\"%1\") ist keine "
                                        "Teilnehmernummer (z. B. 01-6218-2); es wurde nichts "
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
    // The bank's references of a record as the ledger records them.
    auto bankReferenceOf = [&file](const EsrRecord &r) {
        if (file.format == EsrFile::Camt054)
            return r.bankReference();
        const QString submission = r.bankReference(), microfilm = r.microfilm();
        return submission.isEmpty() && microfilm.isEmpty()
                   ? QString()
                   : submission + QLatin1Char('/') + microfilm;
    };
    auto recordOf = [&](const EsrRecord &r) {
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
        rec.bankReference = bankReferenceOf(r);
        rec.details = PaymentRecord::detailsOf(r);
        return rec;
    };
    // The identity of every record of the file: a number the bank gives several records of one
    // file is a placeholder too, and equal records are counted over every record of the file,
    // booked or not, so a record keeps its identity when the file is read again with other
    // invoices in the list.
    QVector<PaymentRecord> records;
    QVector<QStringList> contents;
    QStringList numbers, notifications;
    records.reserve(file.records.size());
    contents.reserve(file.records.size());
    for (const EsrRecord &r : file.records) {
        records << recordOf(r);
        contents << records.last().contentFields();
        numbers << records.last().paymentNumber();
        notifications << records.last().notificationNumber();
    }
    const QVector<Platform::OutsideRecords::Key> keys
        = Platform::OutsideRecords::keysOfFile(contents, numbers, {}, notifications,
                                               PaymentRecord::kOptionalFrom);
    // The notification is recorded with what it holds: a later notification under its id that
    // holds other payments is another one, and a payment in it alike to a booked one is named.
    for (int i = 0; i < records.size(); ++i) {
        if (keys.at(i).entry.isEmpty())
            continue;
        PaymentRecord &rec = records[i];
        const int at = rec.details.lastIndexOf(QLatin1Char('|'));
        rec.details = rec.details.left(at + 1) + escapedId(keys.at(i).entry);
    }
    QHash<QString, int> occurrences;
    QStringList bookedBefore;
    // The notes of records shown before that a record of this file is (each one record).
    PaymentLedger::NoteRead noteRead;
    // The new records of each invoice row, netted before any is applied.
    struct Pending
    {
        PaymentRecord record;
        const EsrRecord *source = nullptr; // none: a reversal of an earlier file, waiting
        int note = -1;                     // the ledger's note of it, -1 none
        QString text;                      // as the report names it
    };
    // The hand entries a record is listed beside, for the report.
    auto handText = [&ledger](const QList<int> &hands, qint64 typed) -> QString {
        QStringList parts;
        for (const int i : hands) {
            const PaymentNote &n = ledger.notes().at(i);
            parts << QStringLiteral("CHF %1 am %2")
                         .arg(EsrAmounts::text(n.record.rappen),
                              n.record.date.mid(6, 2) + QLatin1Char('.') + n.record.date.mid(4, 2)
                                  + QLatin1Char('.') + n.record.date.left(4));
        }
        if (typed != 0)
            parts << QStringLiteral("CHF %1, noch nicht gespeichert").arg(EsrAmounts::text(typed));
        return QStringLiteral(" (von Hand eingetragen: ") + parts.join(QStringLiteral("; "))
               + QLatin1Char(')');
    };
    // The amounts on a row entered by hand that no record was listed beside yet: the hand
    // entries of the ledger (each one payment), the amount typed and not saved, and what the row
    // held when it was read that neither a booking nor a hand entry explains (stored by an
    // earlier version, which kept no notes). A record of the same amount and sign may be one of
    // them (Exact: listed beside it, which takes it); a record that fits within those of its
    // sign that no record of this file matches exactly may be part of one (Part: listed, and
    // decided again by the next read).
    struct HandMatch
    {
        enum { None, Exact, Part } kind = None;
        qint64 beside = 0; // Exact: the hand entry's note id, 0 for typed or unnoted amounts
        QString text;
    };
    QHash<QString, QList<qint64>> amountsOfFile; // reference -> signed amounts of its records
    for (const PaymentRecord &r : qAsConst(records))
        amountsOfFile[r.reference] << r.rappen;
    QHash<int, qint64> unnoted;          // row -> unexplained amount, taken before booking
    QHash<int, QSet<int>> takenByRecord; // row -> typed (0) and unnoted (1) amounts matched
    auto unnotedOf = [&](int row) -> qint64 {
        auto known = unnoted.constFind(row);
        if (known != unnoted.constEnd())
            return known.value();
        const PaymentRow &r = rows.at(row);
        qint64 explained = ledger.bookedOn(r.reference);
        for (const int i : ledger.handEntriesAfter(r.reference, 0))
            explained += ledger.notes().at(i).record.rappen;
        const qint64 rest = r.unreadablePaid.isEmpty() ? r.paid - r.typedByHand - explained : 0;
        unnoted.insert(row, rest);
        return rest;
    };
    auto matchHand = [&](int row, qint64 rappen, const QString &reference) -> HandMatch {
        HandMatch m;
        const PaymentRow &r = rows.at(row);
        QSet<int> &taken = takenByRecord[row];
        // Source: the note index, -1 typed, -2 unnoted.
        QList<QPair<int, qint64>> open;
        open << ledger.openHandEntries(r.reference);
        const qint64 typed = ledger.typedLeft(r.reference, r.typedByHand);
        if (typed != 0 && !taken.contains(0))
            open.append({-1, typed});
        const qint64 rest = unnotedOf(row);
        if (rest != 0 && !taken.contains(1))
            open.append({-2, rest});
        auto describe = [&](const QPair<int, qint64> &o) {
            if (o.first >= 0)
                return handText({o.first}, 0);
            if (o.first == -1)
                return handText({}, o.second);
            return QStringLiteral(" (gespeichert ohne Vermerk, wohl von Hand eingetragen: CHF %1)")
                .arg(EsrAmounts::text(o.second));
        };
        for (const auto &o : qAsConst(open)) {
            if (o.second != rappen)
                continue;
            m.kind = HandMatch::Exact;
            m.text = describe(o);
            if (o.first >= 0)
                m.beside = ledger.notes().at(o.first).id;
            else
                taken.insert(o.first == -1 ? 0 : 1);
            if (o.first == -1)
                m.beside = PaymentNote::kBesideTyped;
            return m;
        }
        qint64 room = 0;
        QStringList parts;
        const QList<qint64> inFile = amountsOfFile.value(reference);
        for (const auto &o : qAsConst(open)) {
            if ((o.second > 0) != (rappen > 0) || inFile.contains(o.second))
                continue;
            room += qAbs(o.second);
            parts << describe(o);
        }
        if (room >= qAbs(rappen)) {
            m.kind = HandMatch::Part;
            m.text = QStringLiteral(" (vielleicht Teil eines von Hand eingetragenen Betrags:")
                     + parts.join(QString()) + QLatin1Char(')');
        }
        return m;
    };
    QList<int> rowOrder;
    QHash<int, QList<Pending>> perRow;
    // The rows a record of this read was listed beside a hand entry on: that entry is then
    // known to be the record's money, and a reversal waiting for its credit may find it.
    QSet<int> handListed;
    for (int i = 0; i < records.size(); ++i) {
        PaymentRecord &rec = records[i];
        rec.bankIdentified = !keys.at(i).number.isEmpty();
        // A microfilm number is a field of each record of a record file; a camt AcctSvcrRef may
        // be given per download.
        rec.numberTellsApart = keys.at(i).numberTellsApart
                               || (rec.bankIdentified && file.format != EsrFile::Camt054);
        rec.occurrence = keys.at(i).occurrence;
    }
    // Each payment applied before stands for one record of this file at most: those the bank's
    // numbers and the notifications name first, then alike ones in the file's order.
    ledger.beginFile(records);
    int recordIndex = -1;
    for (const EsrRecord &r : file.records) {
        ++recordIndex;
        PaymentRecord rec = records.at(recordIndex);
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
        // Shown before and not booked: the note of it, taken where the record is decided (never
        // where it is found to be a payment booked before), decides against the hand entries
        // since. So two equal records of one day, one listed beside a hand entry and one
        // booked, are decided alike whichever of their twins comes first.
        int noted = -1;
        auto takeNote = [&](PaymentLedger::NoteUse use) {
            if (noted < 0)
                noted = ledger.takeNote(rec, use, &noteRead);
            return noted;
        };
        // Every record shown to the user and not booked is noted, once.
        auto listed = [&] {
            if (takeNote(PaymentLedger::NoteUse::Shown) < 0)
                noted = ledger.addNote(PaymentNote::Listed, rec, 0, &noteRead);
        };
        // The participant the payment is for: that of the invoice's coding line, where the list
        // has it (an invoice sent before a change of bank keeps its former number), else ours.
        auto participantOf = [&](int row) {
            const QString coded = participantDigits(rows.at(row).participant);
            return coded.isEmpty() ? own : coded;
        };
        auto otherParticipant = [&](const QString &expected) {
            if (r.participant.isEmpty() || expected.isEmpty() || r.participant == expected)
                return false;
            // Our own number today: an invoice's exact reference paid to our present account
            // (a slip printed after the change of bank) is ours as well.
            if (!own.isEmpty() && r.participant == own && byReference.value(r.reference, -1) >= 0)
                return false;
            result.otherParticipant << describeRecord(r)
                                           + QStringLiteral(" (Teilnehmer %1)").arg(r.participant);
            return true;
        };
        int row = byReference.value(r.reference, -1);
        if (row >= 0 && otherParticipant(participantOf(row)))
            continue;
        // The reference of an invoice undone or deleted under the number the row holds now: the
        // payment was for that invoice, also where the invoice holding the number carries the
        // same reference (made anew for the same date).
        auto forFreedInvoice = [&](int at) {
            if (at < 0 || !rows.at(at).freedReferences.contains(r.reference))
                return false;
            listed();
            result.unmatched << describeRecord(r)
                                    + QStringLiteral(" (die Referenz gehört zu einer "
                                                     "zurückgenommenen Rechnung Nr. %1)")
                                          .arg(rows.at(at).number);
            return true;
        };
        if (forFreedInvoice(row))
            continue;
        if (row < 0) {
            if (otherParticipant(own))
                continue;
            // The invoice number the reference carries: seven digits and the writer's "0", or
            // eight; a reference both readings of which name an invoice of the list is
            // ambiguous and books on neither.
            const QStringList numbers = invoiceNumbersOf(r.reference);
            bool ambiguous = false;
            auto byNumbers = [&](const QHash<QString, int> &hash, const QString &prefix) {
                int found = -1;
                for (const QString &n : numbers) {
                    const int at = hash.value(prefix + n, -1);
                    if (at < 0 || at == found)
                        continue;
                    if (found >= 0) {
                        ambiguous = true;
                        return -1;
                    }
                    found = at;
                }
                return found;
            };
            // The customer digits and the invoice number say which of our invoices it is only
            // for a payment to our own participant number: those of the invoice's reference, or
            // today's of a slip made afresh for it after a change of bank ("mit neuer
            // Referenznummer"). Such a reference is one we made for the invoice, paid into our
            // present account: ours, whichever participant the invoice was first sent with.
            bool ownReference = false;
            if (!own.isEmpty() && r.participant == own) {
                row = byNumbers(byPrefixNumber, r.reference.left(8) + QLatin1Char('|'));
                if (row < 0 && !ambiguous && !ownCustomer.trimmed().isEmpty()
                    && r.reference.left(8) == Esr::customerDigits(ownCustomer))
                    row = byNumbers(byNumber, QString());
                ownReference = row >= 0;
            }
            if (row < 0 && !ambiguous && file.searchBillNumber)
                row = byNumbers(byNumber, QString());
            if (ambiguous) {
                listed();
                result.unmatched << describeRecord(r)
                                        + QStringLiteral(" (die Rechnungsnummer in der Referenz "
                                                         "ist nicht eindeutig: Nr. %1)")
                                              .arg(numbers.join(QStringLiteral(" oder Nr. ")));
                continue;
            }
            // Found by the number alone: the invoice's own participant must be the payment's;
            // where neither the invoice nor the settings say which that is, it is not ours.
            if (row >= 0 && !r.participant.isEmpty() && participantOf(row).isEmpty()) {
                result.otherParticipant
                    << describeRecord(r)
                           + QStringLiteral(" (Teilnehmer %1; die eigene ESR-Teilnehmernummer "
                                            "ist nicht eingestellt)")
                                 .arg(r.participant);
                continue;
            }
            if (row >= 0 && !ownReference && otherParticipant(participantOf(row)))
                continue;
            if (forFreedInvoice(row))
                continue;
            // Besides the references the number carried (above), a reference of ours made
            // before the number was freed (a slip made afresh for the freed invoice, or a number
            // freed by a version that kept no references) was for the freed invoice. A slip
            // made afresh for the invoice now holding the number carries the moment it was
            // made, after the number was freed. A moment after now is the date of an invoice
            // dated ahead: where the references the number carried are known (above), it is the
            // present invoice's own earlier slip, booked by its number and listed for checking;
            // where they are not, it may be the freed invoice's and is only listed.
            bool datedAhead = false;
            if (row >= 0 && rows.at(row).numberFreedAt > 0
                && (ownReference || r.reference.left(8) == rows.at(row).reference.left(8))) {
                bool timed = false;
                const qint64 made = r.reference.mid(8, 10).toLongLong(&timed);
                const qint64 now = QDateTime::currentSecsSinceEpoch();
                datedAhead = r.reference.size() == 27 && timed && made > now;
                if (r.reference.size() == 27 && timed
                    && (made < rows.at(row).numberFreedAt
                        || (datedAhead && rows.at(row).freedReferences.isEmpty()))) {
                    listed();
                    result.unmatched << describeRecord(r)
                                            + QStringLiteral(" (die Referenz gehört zu einer "
                                                             "zurückgenommenen Rechnung Nr. %1)")
                                                  .arg(rows.at(row).number);
                    continue;
                }
            }
            if (row >= 0)
                result.byInvoiceNumber
                    << describeRecord(r) + QStringLiteral(" → Rechnung Nr. ") + rows.at(row).number
                           + (datedAhead ? QStringLiteral(" (die Referenz trägt einen Zeitpunkt "
                                                          "nach heute: bitte prüfen)")
                                         : QString());
        }
        if (row < 0) {
            listed();
            result.unmatched << describeRecord(r);
            continue;
        }
        rec.invoice = rows.at(row).number;
        rec.invoiceReference = rows.at(row).reference;
        // The bank's own number for the payment, with its reference, amount and participant,
        // names the payment whatever download it comes in (another message or notification).
        // Without one, a record equal in every content field to one applied before is the same
        // payment only when it came in the same notification; otherwise it may be a second
        // payment of the same amount on the same day, or the same in an overlapping download:
        // the user decides, nothing is booked twice silently.
        const Platform::OutsideRecords::Match match = ledger.match(rec);
        const QString possiblySecond
            = describeRecord(r) + QStringLiteral(" → Rechnung Nr. ") + rec.invoice;
        if (match == Platform::OutsideRecords::Same) {
            result.alreadyBooked << describeRecord(r);
            continue;
        }
        if (match == Platform::OutsideRecords::Alike) {
            listed();
            result.possiblySecond << possiblySecond;
            continue;
        }
        if (ledger.knowsShortIdentity(shortIdentity)
            || (!earlierIdentity.isEmpty() && ledger.knowsShortIdentity(earlierIdentity))) {
            // Recorded without its notification: only the bank's number says it is the same.
            if (rec.bankIdentified) {
                result.alreadyBooked << describeRecord(r);
            } else {
                listed();
                result.possiblySecond << possiblySecond;
            }
            continue;
        }
        // A copy of a notification sent before books nothing; its payments not found among
        // those booked are named, since the original may never have been read.
        if (r.copy) {
            listed();
            result.copies << possiblySecond;
            continue;
        }
        // The same payment in the other format's file of the same day: only where the payer's
        // and the processing day say so; a record alike in reference, amount and credit day
        // alone may be a second payment.
        if (ledger.hasOpenTwin(rec)) {
            const bool sameDays = ledger.twinDaysAgree(rec);
            ledger.takeTwin(rec);
            if (sameDays) {
                result.alreadyBooked << describeRecord(r);
            } else {
                listed();
                result.possiblySecond << possiblySecond;
            }
            continue;
        }
        // A paid amount stored in a form this program never writes: booking would replace it.
        if (!rows.at(row).unreadablePaid.isEmpty()) {
            listed();
            result.notUnderstood
                << possiblySecond
                       + QStringLiteral(": der gespeicherte bezahlte Betrag \"%1\" ist keine "
                                        "Zahl; nicht verbucht. Bitte den Betrag in der Liste "
                                        "berichtigen und die Datei nochmals einlesen.")
                             .arg(rows.at(row).unreadablePaid);
            continue;
        }
        // An amount entered by hand on the invoice may be this payment: any hand entry of the
        // same amount and sign, whenever it was made (before or after the record was first
        // shown), that no other record was listed beside yet; the amount typed and not saved;
        // the paid amount stored without any note (entered by hand by an earlier version).
        // Listed beside it for the user to decide; a record so listed is not booked by a read
        // while the amount it was listed beside is there. Once that was corrected to nothing
        // (the typing cleared, before or after saving), the record is decided anew.
        takeNote(PaymentLedger::NoteUse::Decided);
        if (noted >= 0 && ledger.notes().at(noted).kind == PaymentNote::HandAsked
            && ledger.handAskedStanding(rec.invoiceReference, rows.at(row).typedByHand,
                                        unnotedOf(row))
                   .contains(noted)) {
            result.handBooked << possiblySecond
                                     + handText(ledger.handEntriesAfter(rec.invoiceReference, 0),
                                                rows.at(row).typedByHand);
            continue;
        }
        const HandMatch hand = matchHand(row, rec.rappen, rec.reference);
        if (hand.kind == HandMatch::Exact) {
            handListed.insert(row);
            result.handBooked << possiblySecond + hand.text;
            if (noted >= 0)
                ledger.setNoteKind(noted, PaymentNote::HandAsked, hand.beside);
            else
                noted = ledger.addNote(PaymentNote::HandAsked, rec, hand.beside, &noteRead);
            continue;
        }
        if (hand.kind == HandMatch::Part) {
            listed();
            result.handBooked << possiblySecond + hand.text;
            continue;
        }
        if (!perRow.contains(row))
            rowOrder << row;
        perRow[row].append({rec, &r, noted, describeRecord(r)});
    }
    QList<int> listedRows = handListed.values();
    std::sort(listedRows.begin(), listedRows.end());
    for (const int row : qAsConst(listedRows)) {
        if (!perRow.contains(row)) {
            rowOrder << row;
            perRow.insert(row, {});
        }
    }
    QHash<int, int> touchedIndex;
    for (const int row : qAsConst(rowOrder)) {
        QList<Pending> records = perRow[row];
        PaymentRow &target = rows[row];
        qint64 net = 0;
        for (const Pending &p : qAsConst(records))
            net += p.record.rappen;
        // A reversal takes back a credit of its own day or before, never a later one: what the
        // invoice holds less the credits booked on it after the reversal's day (as the reversals
        // booked leave them) and the open hand entries, with this file's credits of that day or
        // before. One that finds no
        // such credit waits in the ledger for it, so that the order of the files does not
        // matter; the credits beside it are money received and booked.
        // An amount entered by hand that no record was listed beside yet may be a payment whose
        // file is still to come, of any day: it is no credit a reversal can be seen to take back.
        // A record listed beside a hand entry is that entry's money, of the record's day.
        // The credits listed beside a hand entry count among the payments booked, so that a
        // reversal booked since takes them back as it takes back a booked payment: what it took
        // back is no later credit the invoice still holds.
        auto roomOn = [&](const QString &day, const QList<Pending> &with) {
            qint64 room = target.paid
                          - qMax(qint64(0), ledger.typedLeft(target.reference, target.typedByHand));
            for (const auto &hand : ledger.openHandEntries(target.reference))
                room -= qMax(qint64(0), hand.second);
            QList<QPair<QString, qint64>> besideHand;
            for (const int i :
                 ledger.handAskedStanding(target.reference, target.typedByHand, unnotedOf(row))) {
                const PaymentRecord &beside = ledger.notes().at(i).record;
                if (beside.rappen > 0)
                    besideHand.append({beside.date, beside.rappen});
            }
            for (const auto &l : ledger.paymentsLeft(target.reference, besideHand).left) {
                if (l.first > day)
                    room -= l.second;
            }
            for (const Pending &p : with) {
                if (p.record.rappen < 0 || p.record.date <= day)
                    room += p.record.rappen;
            }
            return room;
        };
        {
            QList<Pending> kept, reversals;
            for (const Pending &p : qAsConst(records))
                (p.record.rappen < 0 ? reversals : kept) << p;
            std::stable_sort(reversals.begin(), reversals.end(),
                             [](const Pending &x, const Pending &y) {
                                 return x.record.date < y.record.date;
                             });
            for (const Pending &p : qAsConst(reversals)) {
                if (roomOn(p.record.date, kept) + p.record.rappen >= 0) {
                    kept << p;
                    continue;
                }
                // Kept as waiting for its credit; one taken from the ledger was named when its
                // own file was read.
                if (p.note < 0)
                    ledger.addNote(PaymentNote::Waiting, p.record, 0, &noteRead);
                else
                    ledger.setNoteKind(p.note, PaymentNote::Waiting);
                if (p.source)
                    result.notUnderstood
                        << p.text
                               + QStringLiteral(" → Rechnung Nr. %1: Storno einer nicht "
                                                "verbuchten Zahlung (einbezahlt CHF %2; wird "
                                                "verbucht, sobald die Gutschrift eingelesen "
                                                "wird).")
                                     .arg(target.number, EsrAmounts::text(target.paid));
            }
            if (kept.isEmpty() && !handListed.contains(row))
                continue;
            records = kept;
            net = 0;
            for (const Pending &p : qAsConst(records))
                net += p.record.rappen;
        }
        // A reversal that waits comes with a credit of its day or before, as far as the invoice
        // then holds it. A hand entry since it was listed may be it: then it is listed beside
        // that entry instead.
        bool credits = handListed.contains(row);
        for (const Pending &p : qAsConst(records))
            credits = credits || p.record.rappen > 0;
        if (credits) {
            for (const int w : ledger.waitingReversals(target.reference, target.number,
                                                       target.freedReferences)) {
                if (ledger.noteTaken(w, noteRead))
                    continue;
                const PaymentNote note = ledger.notes().at(w);
                if (roomOn(note.record.date, records) + note.record.rappen < 0)
                    continue;
                ledger.takeNoteAt(w, &noteRead);
                const QString text = QStringLiteral("Ref. %1, CHF %2, %3")
                                         .arg(note.record.reference,
                                              EsrAmounts::text(note.record.rappen),
                                              note.record.date.mid(6, 2) + QLatin1Char('.')
                                                  + note.record.date.mid(4, 2) + QLatin1Char('.')
                                                  + note.record.date.left(4));
                const HandMatch hand = matchHand(row, note.record.rappen, QString());
                if (hand.kind == HandMatch::Exact) {
                    result.handBooked << text + QStringLiteral(" → Rechnung Nr. ") + target.number
                                             + hand.text;
                    ledger.setNoteKind(w, PaymentNote::HandAsked, hand.beside);
                    continue;
                }
                PaymentRecord waiting = note.record;
                waiting.invoice = target.number;
                waiting.invoiceReference = target.reference;
                records.append({waiting, nullptr, w, text});
                net += waiting.rappen;
                ++result.earlierReversals;
            }
        }
        if (records.isEmpty())
            continue;
        const QString dateBefore = target.paidDate;
        target.paid += net;
        if (target.cancelled)
            result.onCancelled << records.first().text + QStringLiteral(" → Rechnung Nr. ")
                                      + target.number;
        bool reversal = false;
        for (Pending &p : records) {
            reversal = reversal || p.record.rappen < 0;
            if (p.record.rappen > 0)
                p.record.dateBefore = target.paidDate;
            if (p.record.rappen > 0 && (target.paidDate.isEmpty() || p.record.date > target.paidDate))
                target.paidDate = p.record.date;
            ledger.add(p.record);
            if (p.note >= 0)
                ledger.setNoteKind(p.note, PaymentNote::Done);
            result.applied << p.record;
            const bool correction = p.source && p.source->kind == EsrRecord::Correction;
            auto t = touchedIndex.constFind(row);
            if (t == touchedIndex.constEnd()) {
                touchedIndex.insert(row, result.touched.size());
                result.touched.append({row, correction});
            } else if (correction) {
                result.touched[t.value()].correction = true;
            }
        }
        // The date of payment follows the bookings: none once nothing is paid any more; after a
        // reversal (in this file or taking back one of an earlier file) the day of the last
        // payment left. Where the payments left do not bring all that is paid (a payment typed
        // in the list), the date that stood before the payments taken back counts too, and the
        // date shown before this file unless it is the day of a payment taken back: never the
        // day of a payment that is no more.
        if (target.paid <= 0) {
            target.paidDate.clear();
        } else if (reversal) {
            const PaymentLedger::PaymentsLeft left = ledger.paymentsLeft(target.reference);
            QString date = left.lastDay;
            if (target.paid > left.rappen) {
                date = std::max(date, left.dayBefore);
                if (!left.takenBackDays.contains(dateBefore))
                    date = std::max(date, dateBefore);
            }
            if (date.isEmpty() && !left.takenBackDays.contains(dateBefore))
                date = dateBefore;
            target.paidDate = date;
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
        if (!result.copies.isEmpty())
            refused.refused += QStringLiteral(" ACHTUNG, Kopie einer früheren Meldung, nicht "
                                              "verbucht (bitte prüfen): ")
                               + result.copies.join(QStringLiteral("; "));
        if (!result.handBooked.isEmpty())
            refused.refused += QStringLiteral(" ACHTUNG, bereits von Hand verbucht? (nicht "
                                              "verbucht, bitte prüfen): ")
                               + result.handBooked.join(QStringLiteral("; "));
        refused.handBooked = result.handBooked;
        refused.unmatched = result.unmatched;
        refused.possiblySecond = result.possiblySecond;
        refused.copies = result.copies;
        return refused;
    }
    result.alreadyBooked << bookedBefore;
    return result;
}

} // namespace PaymentBooking
