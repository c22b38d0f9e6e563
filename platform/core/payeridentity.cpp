// Who a payer or a therapist of an outside list is.
#include "payeridentity.h"

#include "textfold.h"

#include <QRandomGenerator>
#include <QSet>
#include <QVarLengthArray>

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
            return TextFold::folded(text);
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

QString PayerIdentity::nameFolded(const QString &text)
{
    return TextFold::unifyNameSigns(folded(text));
}

namespace {

// The text with each run of blanks one space and none around it; most names are so already.
QString simplifiedName(const QString &name)
{
    const QChar *const begin = name.constData();
    const QChar *const end = begin + name.size();
    for (const QChar *c = begin; c != end; ++c) {
        if (c->isSpace()
            && (c->unicode() != ' ' || c == begin || c + 1 == end || c[1].isSpace()))
            return name.simplified();
    }
    return name;
}

} // namespace

PayerIdentity::Holder PayerIdentity::holderOf(const QStringList &columns,
                                              const QStringList &values)
{
    // What each column is, worked out once for the rows of one list (all have its columns),
    // and the field names the holders of the list share.
    enum Role : char { Number, Id, Name, Field, LawField };
    static thread_local QStringList lastColumns, lastFieldNames;
    static thread_local QVector<Role> lastRoles;
    // The same list as before (most calls: one list's rows) is known without comparing it; an
    // equal list is kept in its place, so that the next rows are known so too.
    if (!columns.isEmpty() && !columns.isSharedWith(lastColumns) && columns == lastColumns)
        lastColumns = columns;
    if (columns.isEmpty() || !columns.isSharedWith(lastColumns)) {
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
                lastRoles << (column == QLatin1String("gesetz") ? LawField : Field);
                lastFieldNames << column;
            }
        }
    }
    Holder h;
    h.fieldNames = lastFieldNames;
    h.fields.reserve(lastFieldNames.size());
    QStringList names;
    for (int c = 0; c < columns.size(); ++c) {
        // The list's own text where it has no blanks around it (no copy of it made and dropped).
        static const QString none;
        const QString &given = c < values.size() ? values.at(c) : none;
        const bool clean
            = given.isEmpty() || (!given.front().isSpace() && !given.back().isSpace());
        const QString trimmed = clean ? QString() : given.trimmed();
        const QString &value = clean ? given : trimmed;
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
        case LawField:
            h.fields << value;
            h.law = value;
            break;
        }
    }
    h.nameParts = names;
    h.name = names.size() == 1 ? simplifiedName(names.first())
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
        namesDiffer = namesDiffer || (!a.isEmpty() && !b.isEmpty() && nameFolded(a) != nameFolded(b));
    }
    if ((namesDiffer || stored.nameParts.size() != given.nameParts.size())
        && !stored.name.isEmpty() && !given.name.isEmpty()
        && nameFolded(stored.name) != nameFolded(given.name))
        differ << QStringLiteral("Name");
    const int n = qMin(stored.fields.size(), given.fields.size());
    for (int i = 0; i < n; ++i)
        compare(stored.fields.at(i), given.fields.at(i),
                given.fieldNames.value(i, stored.fieldNames.value(i)));
    if (differing)
        *differing = differ;
    return differ.isEmpty();
}

namespace {

// The numbers as the integer column orders them: "9" before "12".
bool lowerNumber(const QString &a, const QString &b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// A field blank on either side tells nothing.
bool agree(const QString &a, const QString &b)
{
    return a.isEmpty() || b.isEmpty() || PayerIdentity::folded(a) == PayerIdentity::folded(b);
}

// The fields besides the name that say who a payer or a therapist is: where it is (the address,
// the department), under which law it pays, a therapist's numbers. Phones, e-mail, contact
// person, remarks and flags change or are left out from one list to another.
const QSet<QString> &identifyingFields()
{
    static const QSet<QString> fields{
        QStringLiteral("firma_abt"), QStringLiteral("postf"),  QStringLiteral("strasse"),
        QStringLiteral("plz"),       QStringLiteral("ort"),    QStringLiteral("land"),
        QStringLiteral("gesetz"),    QStringLiteral("zsr"),    QStringLiteral("nif")};
    return fields;
}

} // namespace

bool PayerIdentity::lawsAgree(const Holder &stored, const Holder &given)
{
    // A blank law is unknown, not another law.
    return stored.law.isEmpty() || given.law.isEmpty() || stored.law == given.law;
}

int PayerIdentity::likeness(const Holder &stored, const Holder &given)
{
    if (!lawsAgree(stored, given))
        return 0;
    return nameFolded(stored.name) == nameFolded(given.name) ? 2 : 1;
}

bool PayerIdentity::alike(const Holder &stored, const Holder &given)
{
    return alikeHow(stored, given, false);
}

bool PayerIdentity::alikeHow(const Holder &stored, const Holder &given, bool exactly)
{
    // exactly: a field blank on one side agrees only with a blank on the other.
    const auto fieldsAgree = [exactly](const QString &a, const QString &b) {
        return exactly ? folded(a) == folded(b) : agree(a, b);
    };
    if (stored.nameParts.value(0).isEmpty() || given.nameParts.value(0).isEmpty()
        || stored.nameParts.size() != given.nameParts.size())
        return false;
    if (nameFolded(stored.nameParts.first()) != nameFolded(given.nameParts.first()))
        return false;
    for (int i = 1; i < given.nameParts.size(); ++i) {
        const QString &a = stored.nameParts.at(i), &b = given.nameParts.at(i);
        if (exactly ? nameFolded(a) != nameFolded(b)
                    : !(a.isEmpty() || b.isEmpty() || nameFolded(a) == nameFolded(b)))
            return false;
    }
    if (!stored.id.isEmpty() && !given.id.isEmpty() && stored.id != given.id)
        return false;
    const bool sameLayout = stored.fieldNames == given.fieldNames;
    for (int i = 0; i < given.fields.size(); ++i) {
        const QString &name = given.fieldNames.value(i);
        if (!identifyingFields().contains(name))
            continue;
        const int j = sameLayout ? i : stored.fieldNames.indexOf(name);
        if (j >= 0 && !fieldsAgree(stored.fields.value(j), given.fields.at(i)))
            return false;
    }
    return true;
}

QString PayerIdentity::nameKeyOf(const QString &namePart) const
{
    if (!namePart.isSharedWith(m_lastNamePart) && namePart != m_lastNamePart) {
        m_lastNamePart = namePart;
        m_lastNameKey = nameFolded(namePart);
    }
    return m_lastNameKey;
}

PayerIdentity::PayerIdentity()
    : m_seed(QRandomGenerator::global()->generate())
{
}

uint PayerIdentity::hashOf(const QString &text) const
{
    return qHash(text, m_seed);
}

int PayerIdentity::positionOf(const QString &number) const
{
    return m_byNumber.find(hashOf(number), [this, &number](int p) {
        return m_holders[size_t(p)].number == number;
    });
}

void PayerIdentity::reserve(int n)
{
    m_holders.reserve(size_t(qMax(n, 0)));
    m_nameKeys.reserve(size_t(qMax(n, 0)));
    m_takenInRun.reserve(size_t(qMax(n, 0)));
    m_byNumber.reserve(n);
    m_byId.reserve(n);
    m_byName.reserve(n);
}

void PayerIdentity::take(const Holder &holder)
{
    const bool named = !holder.nameParts.value(0).isEmpty();
    const QString nameKey = named ? nameKeyOf(holder.nameParts.first()) : QString();
    int at = positionOf(holder.number);
    if (at < 0) {
        at = int(m_holders.size());
        m_holders.push_back(holder);
        m_nameKeys.push_back(nameKey);
        m_takenInRun.push_back(m_deciding);
        m_byNumber.insert(hashOf(holder.number), at);
    } else {
        const Holder &before = m_holders[size_t(at)];
        if (!before.id.isEmpty())
            m_byId.remove(hashOf(before.id), at);
        if (!before.nameParts.value(0).isEmpty())
            m_byName.remove(hashOf(m_nameKeys[size_t(at)]), at);
        m_holders[size_t(at)] = holder;
        m_nameKeys[size_t(at)] = nameKey;
    }
    if (!holder.id.isEmpty())
        m_byId.insert(hashOf(holder.id), at);
    if (named)
        m_byName.insert(hashOf(nameKey), at);
}

bool PayerIdentity::alikeStored(const Holder &stored, const Holder &given) const
{
    // A record the running import took counts only where it gives the same in every field:
    // else which of two lines with a blank is taken would depend on their order in the file.
    return alikeHow(stored, given, takenInRun(stored));
}

PayerIdentity::Decision PayerIdentity::decide(const Holder &given) const
{
    m_deciding = true;
    Decision d;
    const int storedAt = positionOf(given.number);
    const bool numberStored = storedAt >= 0;
    const Holder *const stored = numberStored ? &m_holders[size_t(storedAt)] : nullptr;
    // By the EAN: the stored payers of it under a law that is not another (a blank law is
    // unknown), the closest likeness first: the same name, then any name.
    if (!given.id.isEmpty()) {
        QVector<const Holder *> closest;
        int level = -1;
        int count = 0;
        m_byId.find(hashOf(given.id), [&](int p) {
            const Holder &h = m_holders[size_t(p)];
            if (h.id != given.id || !lawsAgree(h, given))
                return false;
            ++count;
            const int l = likeness(h, given);
            if (l > level) {
                closest.clear();
                level = l;
            }
            if (l == level)
                closest << &h;
            return false;
        });
        std::sort(closest.begin(), closest.end(), [](const Holder *a, const Holder *b) {
            return lowerNumber(a->number, b->number);
        });
        const Holder *own = nullptr;   // the one under the line's number
        const Holder *place = nullptr; // the lowest whose address is the line's
        for (const Holder *h : qAsConst(closest)) {
            if (h->number == given.number)
                own = h;
            else if (!place && alikeStored(*h, given))
                place = h;
        }
        // One payer of the EAN under the line's number is it under another name (renamed);
        // of several, only the one its name gives.
        if (own && (level == 2 || count == 1)
            && (!place || alikeHow(*own, given, takenInRun(*own)))) {
            d.stored = *own;
            d.verdict = Same;
            return d;
        }
        if (place && (level == 2 || count == 1)) {
            d.stored = *place;
            d.verdict = Alike;
            return d;
        }
        if (!closest.isEmpty() && level < 2) {
            // The EAN is stored under another name: refused, both named.
            d.stored = own ? *own : *closest.first();
            if (own) {
                d.verdict = Other;
                d.differing << QStringLiteral("Name");
            } else {
                d.verdict = IdElsewhere;
            }
            return d;
        }
        // Else the same law and name at another place (a doctor at a second practice, an
        // insurer's post box beside its street): another record of it, decided by its number
        // as any other.
    }
    if (numberStored) {
        d.stored = *stored;
        if (!given.id.isEmpty() && stored->id == given.id) {
            // Another payer of the same EAN: under another law, or at another place.
            d.verdict = Other;
            d.differing << (lawsAgree(*stored, given) ? QStringLiteral("Adresse")
                                                      : QStringLiteral("gesetz"));
            return d;
        }
        d.verdict = sameHolder(*stored, given, &d.differing) ? Same : Other;
        return d;
    }
    if (!given.nameParts.value(0).isEmpty()) {
        // Lowest number first: the answer does not depend on the order rows were taken in.
        const QString key = nameKeyOf(given.nameParts.first());
        QVarLengthArray<const Holder *, 8> named;
        m_byName.find(hashOf(key), [&](int p) {
            if (m_nameKeys[size_t(p)] == key)
                named.append(&m_holders[size_t(p)]);
            return false;
        });
        std::sort(named.begin(), named.end(), [](const Holder *a, const Holder *b) {
            return lowerNumber(a->number, b->number);
        });
        for (const Holder *candidate : qAsConst(named)) {
            const Holder &h = *candidate;
            if (alikeStored(h, given)) {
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
