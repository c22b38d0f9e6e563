// Who a payer or a therapist of an outside list is.
#include "payeridentity.h"


#include <algorithm>

namespace Platform {

QString PayerIdentity::folded(const QString &text)
{
    // Most list text is plain ASCII: composed already, folded by lowering A-Z, and simplified in
    // the same pass, into one text. Anything else goes the full way.
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    const auto blank = [](ushort u) { return u == 0x20 || (u >= 0x09 && u <= 0x0d); };
    bool folds = false;
    for (const QChar *c = begin; c != end; ++c) {
        const ushort u = c->unicode();
        if (u >= 0x80)
            return text.normalized(QString::NormalizationForm_C).toCaseFolded().simplified();
        folds = folds || (u >= 'A' && u <= 'Z')
                || (blank(u) && (u != 0x20 || c == begin || c + 1 == end || c[1] == u));
    }
    if (!folds)
        return text; // nothing to change: the same text, not a copy
    QString out(text.size(), Qt::Uninitialized);
    QChar *const first = out.data();
    QChar *o = first;
    bool gap = false;
    for (const QChar *c = begin; c != end; ++c) {
        const ushort u = c->unicode();
        if (blank(u)) {
            gap = o != first;
            continue;
        }
        if (gap)
            *o++ = QLatin1Char(' ');
        gap = false;
        *o++ = QChar(u >= 'A' && u <= 'Z' ? ushort(u + 0x20) : u);
    }
    out.truncate(int(o - first));
    return out;
}

PayerIdentity::Holder PayerIdentity::holderOf(const QStringList &columns,
                                              const QStringList &values)
{
    // What each column is, worked out once for the rows of one list (all have its columns),
    // and the field names the holders of the list share.
    enum Role : char { Number, Id, Name, Field };
    static thread_local QStringList lastColumns, lastFieldNames;
    static thread_local QVector<Role> lastRoles;
    if (columns.isEmpty() || columns != lastColumns) {
        lastColumns = columns;
        lastFieldNames.clear();
        lastRoles.clear();
        for (const QString &column : columns) {
            if (column == QLatin1String("nr")) {
                lastRoles << Number;
            } else if (column == QLatin1String("ean")) {
                lastRoles << Id;
            } else if (column == QLatin1String("firma_bez") || column == QLatin1String("name")
                       || column == QLatin1String("vorname")) {
                lastRoles << Name;
            } else {
                lastRoles << Field;
                lastFieldNames << column;
            }
        }
    }
    Holder h;
    h.fieldNames = lastFieldNames;
    h.fields.reserve(lastFieldNames.size());
    QStringList names;
    for (int c = 0; c < columns.size(); ++c) {
        const QString value = values.value(c).trimmed();
        switch (lastRoles.at(c)) {
        case Number: {
            // Already as the integer column stores it (most rows): kept, not written anew.
            bool plain = !value.isEmpty() && value.size() <= 18
                         && (value.at(0) != QLatin1Char('0') || value.size() == 1);
            for (int i = 0; plain && i < value.size(); ++i)
                plain = value.at(i) >= QLatin1Char('0') && value.at(i) <= QLatin1Char('9');
            if (plain) {
                h.number = value;
                break;
            }
            bool whole = false;
            const qlonglong n = value.toLongLong(&whole);
            h.number = whole ? QString::number(n) : value;
            break;
        }
        case Id:
            h.id = value;
            break;
        case Name:
            names << value;
            break;
        case Field:
            h.fields << value;
            break;
        }
    }
    h.nameParts = names;
    h.name = names.size() == 1 ? names.first().simplified()
                               : names.join(QLatin1Char(' ')).simplified();
    return h;
}

bool PayerIdentity::sameHolder(const Holder &stored, const Holder &given, QStringList *differing)
{
    if (!stored.id.isEmpty() && !given.id.isEmpty())
        return stored.id == given.id;
    // Nothing of the sender's tells them apart: the same only where the content is. A field one
    // of them leaves blank tells nothing (a list's blank cell keeps the stored value).
    QStringList differ;
    const auto compare = [&differ](const QString &a, const QString &b, const QString &what) {
        if (!a.isEmpty() && !b.isEmpty() && folded(a) != folded(b))
            differ << what;
    };
    bool namesDiffer = false;
    for (int i = 0; i < qMin(stored.nameParts.size(), given.nameParts.size()); ++i) {
        const QString &a = stored.nameParts.at(i), &b = given.nameParts.at(i);
        namesDiffer = namesDiffer || (!a.isEmpty() && !b.isEmpty() && folded(a) != folded(b));
    }
    if (namesDiffer || stored.nameParts.size() != given.nameParts.size())
        compare(stored.name, given.name, QStringLiteral("Name"));
    const int n = qMin(stored.fields.size(), given.fields.size());
    for (int i = 0; i < n; ++i)
        compare(stored.fields.at(i), given.fields.at(i),
                given.fieldNames.value(i, stored.fieldNames.value(i)));
    if (differing)
        *differing = differ;
    return differ.isEmpty();
}

namespace {

// Feeds the text as folded() gives it to an FNV-1a digest, plain ASCII without a copy.
void digestFolded(quint64 &digest, const QString &text)
{
    const auto feed = [&digest](ushort u) {
        digest = (digest ^ u) * Q_UINT64_C(1099511628211);
    };
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    for (const QChar *c = begin; c != end; ++c) {
        if (c->unicode() >= 0x80) {
            const QString f = PayerIdentity::folded(text);
            for (const QChar ch : f)
                feed(ch.unicode());
            return;
        }
    }
    const auto blank = [](ushort u) { return u == 0x20 || (u >= 0x09 && u <= 0x0d); };
    bool gap = false, any = false;
    for (const QChar *c = begin; c != end; ++c) {
        const ushort u = c->unicode();
        if (blank(u)) {
            gap = any;
            continue;
        }
        if (gap)
            feed(0x20);
        gap = false;
        any = true;
        feed(u >= 'A' && u <= 'Z' ? ushort(u + 0x20) : u);
    }
}

} // namespace

QStringList PayerIdentity::foldedContent(const Holder &holder)
{
    QStringList parts;
    parts.reserve(holder.nameParts.size() + holder.fields.size());
    for (const QString &n : holder.nameParts)
        parts << folded(n);
    for (const QString &f : holder.fields)
        parts << folded(f);
    return parts;
}

quint64 PayerIdentity::contentDigest(const Holder &holder) const
{
    // decide() and then take() of the same row share its lists: folded once.
    if (m_lastDigested && holder.nameParts == m_lastKeyed.nameParts
        && holder.fields == m_lastKeyed.fields)
        return m_lastDigest;
    quint64 digest = Q_UINT64_C(14695981039346656037);
    // Each folded part ended by a mark no text gives.
    for (const QStringList *list : {&holder.nameParts, &holder.fields}) {
        for (const QString &part : *list) {
            digestFolded(digest, part);
            digest = (digest ^ Q_UINT64_C(0x1ffff)) * Q_UINT64_C(1099511628211);
        }
    }
    m_lastKeyed.nameParts = holder.nameParts;
    m_lastKeyed.fields = holder.fields;
    m_lastDigest = digest;
    m_lastDigested = true;
    return digest;
}

void PayerIdentity::take(const Holder &holder)
{
    const auto before = m_byNumber.constFind(holder.number);
    if (before != m_byNumber.constEnd()) {
        if (before->named)
            m_numbersOfContent.remove(before->digest, holder.number);
        const QString &id = before->holder.id;
        if (!id.isEmpty() && m_numberOfId.value(id) == holder.number)
            m_numberOfId.remove(id);
    }
    Stored entry;
    entry.holder = holder;
    if (!holder.id.isEmpty())
        m_numberOfId.insert(holder.id, holder.number);
    if (!holder.name.isEmpty()) {
        entry.digest = contentDigest(holder);
        entry.named = true;
        m_numbersOfContent.insert(entry.digest, holder.number);
    }
    m_byNumber.insert(holder.number, entry);
}

PayerIdentity::Decision PayerIdentity::decide(const Holder &given) const
{
    Decision d;
    if (!given.id.isEmpty()) {
        const auto elsewhere = m_numberOfId.constFind(given.id);
        if (elsewhere != m_numberOfId.constEnd() && elsewhere.value() != given.number) {
            d.verdict = IdElsewhere;
            d.stored = m_byNumber.value(elsewhere.value()).holder;
            return d;
        }
    }
    const auto stored = m_byNumber.constFind(given.number);
    if (stored != m_byNumber.constEnd()) {
        d.stored = stored->holder;
        d.verdict = sameHolder(stored->holder, given, &d.differing) ? Same : Other;
        return d;
    }
    if (!given.name.isEmpty()) {
        // Lowest number first: the answer does not depend on the order rows were taken in.
        QStringList numbers = m_numbersOfContent.values(contentDigest(given));
        std::sort(numbers.begin(), numbers.end(), [](const QString &a, const QString &b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (const QString &number : qAsConst(numbers)) {
            const Holder h = m_byNumber.value(number).holder;
            // Equal digests of unequal content are possible: the content itself decides.
            if ((given.id.isEmpty() || h.id.isEmpty())
                && foldedContent(h) == foldedContent(given)) {
                d.verdict = Alike;
                d.stored = h;
                return d;
            }
        }
    }
    return d;
}

QString PayerIdentity::describe(const Holder &holder)
{
    return holder.id.isEmpty() ? holder.name
                               : QStringLiteral("%1 (EAN %2)").arg(holder.name, holder.id);
}

} // namespace Platform
