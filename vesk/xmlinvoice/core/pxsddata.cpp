// The value store of the XML writer.
#include "pxsddata.h"

#include "savefile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
const QString kIndex = QStringLiteral("[XXX]");
const QString kNoValue;
}

PXSDProgress::~PXSDProgress() = default;

namespace {

// A polynomial hash of the text (h = h * B + c + 1 for each character): the hash of a tail
// follows from the hashes of the text up to the tail's start and of the whole text, so all
// tails of a path cost one pass over it, and a writer path carries the hashes up to its dots.
constexpr quint64 kHashBase = 0x100000001b3ULL * 0x9e3779b97f4a7c15ULL | 1ULL;

inline quint64 hashStep(quint64 h, QChar c)
{
    return h * kHashBase + quint64(c.unicode()) + 1;
}

quint64 keyHash(const QChar *chars, int size, quint64 h = 0)
{
    for (int i = 0; i < size; ++i)
        h = hashStep(h, chars[i]);
    return h;
}

// kHashBase to the power n: the powers a path of up to 512 characters needs, made while compiling.
constexpr int kKeptPowers = 512;
struct BasePowers
{
    quint64 p[kKeptPowers];
};
constexpr BasePowers makeBasePowers()
{
    BasePowers b{};
    b.p[0] = 1;
    for (int i = 1; i < kKeptPowers; ++i)
        b.p[i] = b.p[i - 1] * kHashBase;
    return b;
}
constexpr BasePowers kBasePowers = makeBasePowers();

quint64 largeBasePower(int n)
{
    quint64 result = 1, base = kHashBase;
    for (unsigned e = unsigned(n); e; e >>= 1, base *= base)
        if (e & 1)
            result *= base;
    return result;
}

inline quint64 basePower(int n)
{
    return n < kKeptPowers ? kBasePowers.p[n] : largeBasePower(n);
}

// The hash of the tail [start, end) of a text whose hash up to start is upTo and up to end all.
inline quint64 tailHash(quint64 all, quint64 upTo, int length)
{
    return all - upTo * basePower(length);
}

// The bits of a polynomial hash mixed, for the slot and the seen-table positions.
inline quint64 mixed(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

constexpr size_t kSeenBits = 16384;

inline void seenBits(quint64 m, size_t *a, size_t *b)
{
    *a = size_t(m >> 24) & (kSeenBits - 1);
    *b = size_t(m >> 42) & (kSeenBits - 1);
}

} // namespace

PXSDData::PXSDData() = default;
PXSDData::~PXSDData() = default;

QString PXSDData::replaceIndex(QString key, int index)
{
    return key.replace(kIndex, QString::number(index));
}

namespace {

// replaceIndex for many keys with one index: each key is put together from its pieces once.
int indexPlaceholder(const QString &key, int from)
{
    // A search for the bracket, then the four characters after it (cheaper than a search for the
    // whole placeholder, and a template holds few brackets).
    const int n = kIndex.size();
    for (int at = key.indexOf(QLatin1Char('['), from); at >= 0; at = key.indexOf(QLatin1Char('['), at + 1)) {
        if (at + n <= key.size() && std::memcmp(key.constData() + at, kIndex.constData(), size_t(n) * sizeof(QChar)) == 0)
            return at;
    }
    return -1;
}

QString numberedKey(const QString &key, const QString &number)
{
    int at = indexPlaceholder(key, 0);
    if (at < 0)
        return key;
    QString out;
    out.reserve(key.size() + 8);
    int from = 0;
    while (at >= 0) {
        out.append(key.constData() + from, at - from);
        out += number;
        from = at + kIndex.size();
        at = indexPlaceholder(key, from);
    }
    out.append(key.constData() + from, key.size() - from);
    return out;
}

} // namespace

namespace {

inline size_t firstSlot(quint64 hash, size_t mask)
{
    return size_t(mixed(hash)) & mask;
}

} // namespace

int PXSDData::find(quint64 hash, const QChar *chars, int size) const
{
    if (m_slots.empty())
        return -1;
    const quint64 m = mixed(hash);
    size_t a, b;
    seenBits(m, &a, &b);
    if (!(m_seen[a >> 6] >> (a & 63) & 1) || !(m_seen[b >> 6] >> (b & 63) & 1))
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(m) & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (!slot.entry)
            return -1;
        if (slot.hash != hash)
            continue;
        const Entry &e = m_entries[size_t(slot.entry - 1)];
        if (e.key.size() == size && std::memcmp(e.key.constData(), chars, size_t(size) * sizeof(QChar)) == 0)
            return slot.entry - 1;
    }
}

bool PXSDData::mayHoldLastName(quint64 hash) const
{
    if (m_seenLast.empty())
        return false;
    size_t a, b;
    seenBits(mixed(hash), &a, &b);
    return (m_seenLast[a >> 6] >> (a & 63) & 1) && (m_seenLast[b >> 6] >> (b & 63) & 1);
}

namespace {

// The hash of the key's last name (the text after its last dot).
quint64 lastNameHash(const QString &key)
{
    const int dot = key.lastIndexOf(QLatin1Char('.'));
    return keyHash(key.constData() + dot + 1, key.size() - dot - 1);
}

} // namespace

void PXSDData::addSlot(quint64 hash, quint64 lastHash, int entry)
{
    if (m_seen.empty()) {
        m_seen.assign(kSeenBits / 64, 0);
        m_seenLast.assign(kSeenBits / 64, 0);
    }
    size_t a, b;
    seenBits(mixed(hash), &a, &b);
    m_seen[a >> 6] |= quint64(1) << (a & 63);
    m_seen[b >> 6] |= quint64(1) << (b & 63);
    seenBits(mixed(lastHash), &a, &b);
    m_seenLast[a >> 6] |= quint64(1) << (a & 63);
    m_seenLast[b >> 6] |= quint64(1) << (b & 63);
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        // Grown to keep at most half of the slots in use.
        // An invoice request holds some 700 entries: room for 1024 from the start.
        m_slots.assign(m_slots.empty() ? 2048 : m_slots.size() * 2, Slot{0, 0});
        const size_t mask = m_slots.size() - 1;
        for (size_t e = 0; e < m_entries.size(); ++e) {
            if (int(e) == entry)
                continue;
            size_t i = firstSlot(m_entries[e].hash, mask);
            while (m_slots[i].entry)
                i = (i + 1) & mask;
            m_slots[i] = Slot{m_entries[e].hash, int(e) + 1};
        }
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = firstSlot(hash, mask);
    while (m_slots[i].entry)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, entry + 1};
}

void PXSDData::Set(const QString &key, const QString &value, int check)
{
    store(key, value, check);
}

void PXSDData::store(const QString &key, const QString &value, int check)
{
    // The key's hash and that of its last name in one pass.
    quint64 h = 0, last = 0;
    const QChar *c = key.constData();
    for (int i = 0; i < key.size(); ++i) {
        h = hashStep(h, c[i]);
        last = c[i] == QLatin1Char('.') ? 0 : hashStep(last, c[i]);
    }
    store(key, h, value, check, &last);
}

void PXSDData::store(const QString &key, quint64 h, const QString &value, int check, const quint64 *lastHash)
{
    // The value itself is kept (one more reference to its text) unless it holds an entity.
    QString normalised;
    const QString *kept = &value;
    if (value.contains(QLatin1Char('&'))) {
        normalised = value;
        normalised.replace(QLatin1String("&lt;"), QLatin1String("<"));
        normalised.replace(QLatin1String("&gt;"), QLatin1String(">"));
        kept = &normalised;
    }
    const int at = find(h, key.constData(), key.size());
    if (at >= 0) {
        Entry &e = m_entries[size_t(at)];
        e.value = *kept;
        if (check == 1)
            e.check = Waiting;
        return;
    }
    if (m_entries.empty())
        m_entries.reserve(1024);
    m_entries.push_back(Entry{key, *kept, h, check == 1 ? Waiting : NoCheck});
    addSlot(h, lastHash ? *lastHash : lastNameHash(key), int(m_entries.size()) - 1);
}

void PXSDData::Set(const QString &key, int number)
{
    Set(key, QString::number(number), 0);
}

void PXSDData::Set(const QStringList &keys, const QStringList &values, int check)
{
    Set(QString(), keys, QString(), values, check);
}

void PXSDData::Set(const QString &before, const QStringList &keys, const QString &after,
                   const QStringList &values, int check)
{
    if (values.size() > keys.size())
        qDebug() << "zuviele Werte in der Liste (PXSDData::Set, bzw. PInvoiceReq oder PInvoiceRem "
                    "haben falsche Parameter)";
    const int n = qMin(values.size(), keys.size());
    for (int i = 0; i < n; ++i) {
        if (before.isEmpty()) {
            store(keys.at(i), values.at(i), check);
        } else {
            QString key = keys.at(i);
            key.replace(before, after);
            store(key, values.at(i), check);
        }
    }
}

void PXSDData::SetNext(const QStringList &keys, const QStringList &values)
{
    QString probeKey;
    for (const QString &k : keys) {
        if (k.contains(kIndex)) {
            probeKey = k;
            break;
        }
    }
    if (probeKey.isEmpty()) {
        Set(keys, values, 0);
        return;
    }
    int n = 0;
    while (!Get(numberedKey(probeKey, QString::number(n))).isEmpty())
        ++n;
    const QString number = QString::number(n);
    QStringList numbered;
    numbered.reserve(keys.size());
    for (const QString &k : keys)
        numbered << numberedKey(k, number);
    Set(numbered, values, 0);
}

void PXSDData::SetCounted(const QString &counter, const QStringList &keys,
                          const QStringList &values, int check)
{
    const int n = m_counters.value(counter, 0);
    const QString number = QString::number(n);
    if (values.size() > keys.size())
        qDebug() << "zuviele Werte in der Liste (PXSDData::Set, bzw. PInvoiceReq oder PInvoiceRem "
                    "haben falsche Parameter)";
    // Only the keys that get a value are numbered. The numbered keys of a group of templates and
    // an index are the same for every model (a batch's invoices number their records 0, 1, 2 ...
    // with the same templates): they are made once and their texts shared, found again by the
    // templates (equal texts, mostly the very same) and the index.
    struct Numbered
    {
        QStringList templates;
        KeyGroup group;
    };
    constexpr int kKeptIndexes = 1000;
    constexpr size_t kKeptGroups = 16;
    thread_local std::vector<std::vector<Numbered>> kept;
    const Numbered *numbered = nullptr;
    if (n >= 0 && n < kKeptIndexes) {
        if (kept.size() <= size_t(n))
            kept.resize(size_t(n) + 1);
        std::vector<Numbered> &atIndex = kept[size_t(n)];
        for (const Numbered &k : atIndex) {
            if (k.templates == keys) {
                numbered = &k;
                break;
            }
        }
        if (!numbered) {
            Numbered made;
            made.templates = keys;
            for (const QString &k : keys)
                made.group.add(numberedKey(k, number));
            if (atIndex.size() >= kKeptGroups)
                atIndex.erase(atIndex.begin());
            atIndex.push_back(std::move(made));
            numbered = &atIndex.back();
        }
    }
    const int count = qMin(values.size(), keys.size());
    if (numbered) {
        store(numbered->group, values, count, check);
    } else {
        for (int i = 0; i < count; ++i)
            store(numberedKey(keys.at(i), number), values.at(i), check);
    }
    m_counters.insert(counter, n + 1);
}

void PXSDData::SetPrefixed(const QString &prefix, const QStringList &templates, const QStringList &values,
                           int check)
{
    // The joined keys of a prefix and a group of templates are the same for every model (a
    // batch's invoices name the same parties with the same templates): they are made once, with
    // their hashes, and found again by the prefix and the templates.
    struct Joined
    {
        QString prefix;
        QStringList templates;
        KeyGroup group;
    };
    constexpr size_t kKept = 32;
    thread_local std::vector<Joined> kept;
    const Joined *joined = nullptr;
    for (const Joined &k : kept) {
        if (k.prefix == prefix && k.templates == templates) {
            joined = &k;
            break;
        }
    }
    if (!joined) {
        Joined made;
        made.prefix = prefix;
        made.templates = templates;
        for (const QString &t : templates)
            made.group.add(prefix + QLatin1Char('.') + t);
        if (kept.size() >= kKept)
            kept.erase(kept.begin());
        kept.push_back(std::move(made));
        joined = &kept.back();
    }
    store(joined->group, values, qMin(values.size(), templates.size()), check);
}

void PXSDData::KeyGroup::add(const QString &key)
{
    keys << key;
    hashes.push_back(keyHash(key.constData(), key.size()));
    lastNameHashes.push_back(lastNameHash(key));
}

void PXSDData::store(const KeyGroup &group, const QStringList &values, int count, int check)
{
    for (int i = 0; i < count; ++i)
        store(group.keys.at(i), group.hashes[size_t(i)], values.at(i), check, &group.lastNameHashes[size_t(i)]);
}

QString PXSDData::Get(const QString &key)
{
    const int at = find(keyHash(key.constData(), key.size()), key.constData(), key.size());
    if (at < 0)
        return QString();
    Entry &e = m_entries[size_t(at)];
    e.check = Read;
    return e.value;
}

QString PXSDData::GetValue(const QString &path)
{
    m_lastKey = path;
    m_hasLastAttribute = false;
    int end = path.size();
    if (end > 0 && path.at(end - 1) == QLatin1Char('.'))
        --end;
    // The tails are the path itself and what follows each of its dots, tried from the longest.
    // One pass gives the hash up to each dot; each tail is then looked up without a text of its
    // own.
    constexpr int kDots = 64;
    int dotAt[kDots];
    quint64 throughDot[kDots];
    int dots = 0;
    const QChar *d = path.constData();
    quint64 h = 0;
    for (int i = 0; i < end; ++i) {
        h = hashStep(h, d[i]);
        if (d[i] == QLatin1Char('.')) {
            if (dots == kDots) {
                // More than 64 dots: every tail in turn, as the store always did.
                for (int from = 0;;) {
                    const QString v = Get(path.mid(from, end - from));
                    if (!v.isEmpty())
                        return v;
                    const int dot = path.indexOf(QLatin1Char('.'), from);
                    if (dot < 0 || dot >= end)
                        return QString();
                    from = dot + 1;
                }
            }
            dotAt[dots] = i;
            throughDot[dots] = h;
            ++dots;
        }
    }
    return tailValue(d, end, h, dotAt, throughDot, dots);
}

const QString &PXSDData::tailValue(const QChar *d, int end, quint64 h, const int *dotAt, const quint64 *throughDot,
                            int dots)
{
    // dots holds every dot of the text: a tail has as many dots as follow its start, and a tail
    // with a number of dots that no key has is not looked up.
    if (m_keyDotsCounted != m_entries.size())
        countKeyDots();
    for (int k = -1; k < dots; ++k) {
        if (!(m_keyDots >> qMin(dots - 1 - k, 63) & 1))
            continue;
        const int start = k < 0 ? 0 : dotAt[k] + 1;
        const quint64 tail = k < 0 ? h : tailHash(h, throughDot[k], end - start);
        const int at = find(tail, d + start, end - start);
        if (at < 0)
            continue;
        Entry &e = m_entries[size_t(at)];
        e.check = Read; // every tail found counts as read, also one with an empty value
        if (!e.value.isEmpty())
            return e.value;
    }
    return kNoValue;
}

namespace {

// The number of dots in chars[0..size), eight characters at a time where the processor can.
int dotCount(const QChar *chars, int size)
{
    const ushort *c = reinterpret_cast<const ushort *>(chars);
    int n = 0;
    int i = 0;
#ifdef __SSE2__
    if (size >= 8 && size < 8 * 65536) {
        // Each lane counts the dots among its characters (a match compares as -1; a lane counts
        // up to 65535).
        const __m128i dot = _mm_set1_epi16('.');
        __m128i lanes = _mm_setzero_si128();
        for (; i + 8 <= size; i += 8) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i));
            lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(eight, dot));
        }
        ushort counts[8];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(counts), lanes);
        for (const ushort count : counts)
            n += count;
    }
#endif
    for (; i < size; ++i)
        n += c[i] == '.';
    return n;
}

} // namespace

void PXSDData::countKeyDots()
{
    quint64 mask = m_keyDots;
    for (size_t e = m_keyDotsCounted; e < m_entries.size(); ++e) {
        const QString &key = m_entries[e].key;
        mask |= quint64(1) << qMin(dotCount(key.constData(), key.size()), 63);
    }
    m_keyDots = mask;
    m_keyDotsCounted = m_entries.size();
}

QString PXSDData::GetValue(const PXSDPath &path)
{
    return valueRef(path);
}

QString PXSDData::GetValue(const PXSDPath &path, const QString &attribute)
{
    return valueRef(path, attribute);
}

const QString &PXSDData::valueRef(const PXSDPath &path)
{
    if (path.m_dots > PXSDPath::kMaxDots || path.m_text.endsWith(QLatin1Char('.'))) {
        m_readValue = GetValue(path.m_text);
        return m_readValue;
    }
    keepLastKey(path.m_text, nullptr);
    if (!mayHoldLastName(path.m_lastName))
        return kNoValue;
    return tailValue(path.m_text.constData(), path.m_text.size(), path.m_hash, path.m_dotAt, path.m_throughDot,
                     path.m_dots);
}

const QString &PXSDData::valueRef(const PXSDPath &path, const QString &attribute)
{
    // The attribute's path is the element's path, a dot and the name; a name may hold dots of its
    // own ("amount.mt"), each one more place where a tail starts. One pass over the name gives
    // the hashes up to its dots, of the whole path and of the last name.
    const int base = path.m_text.size();
    const int size = attribute.size();
    const QChar *name = attribute.constData();
    int dotAt[PXSDPath::kMaxDots];
    quint64 throughDot[PXSDPath::kMaxDots];
    int dots = path.m_dots;
    bool usable = dots < PXSDPath::kMaxDots && size > 0 && name[size - 1] != QLatin1Char('.');
    quint64 h = hashStep(path.m_hash, QLatin1Char('.'));
    quint64 atLastDot = h;
    int lastDot = -1;
    if (usable) {
        dotAt[dots] = base;
        throughDot[dots] = h;
        ++dots;
        for (int i = 0; i < size; ++i) {
            h = hashStep(h, name[i]);
            if (name[i] == QLatin1Char('.')) {
                if (dots == PXSDPath::kMaxDots) {
                    usable = false;
                    break;
                }
                dotAt[dots] = base + 1 + i;
                throughDot[dots] = h;
                ++dots;
                atLastDot = h;
                lastDot = i;
            }
        }
    }
    if (!usable) {
        m_readValue = GetValue(path.m_text + QLatin1Char('.') + attribute);
        return m_readValue;
    }
    keepLastKey(path.m_text, &attribute);
    if (!mayHoldLastName(tailHash(h, atLastDot, size - lastDot - 1)))
        return kNoValue;
    std::memcpy(dotAt, path.m_dotAt, size_t(path.m_dots) * sizeof(int));
    std::memcpy(throughDot, path.m_throughDot, size_t(path.m_dots) * sizeof(quint64));
    // A short text holds the characters for the comparison of a found key. (Raw characters: an
    // array of QChar would be cleared first.)
    const int end = base + 1 + size;
    char16_t local[256];
    std::vector<char16_t> large;
    QChar *d = reinterpret_cast<QChar *>(local);
    if (end > 256) {
        large.resize(size_t(end));
        d = reinterpret_cast<QChar *>(large.data());
    }
    std::memcpy(d, path.m_text.constData(), size_t(base) * sizeof(QChar));
    d[base] = QLatin1Char('.');
    std::memcpy(d + base + 1, name, size_t(size) * sizeof(QChar));
    return tailValue(d, end, h, dotAt, throughDot, dots);
}

void PXSDData::keepLastKey(const QString &path, const QString *attribute)
{
    // The writer asks for the attributes of one element in a row: the path is then the one kept
    // already, and copying it again would only count references up and down. The attribute's
    // characters are copied into a text of the store's own, which costs less than a reference
    // to the schema's text.
    if (m_lastKey.constData() != path.constData() || m_lastKey.size() != path.size())
        m_lastKey = path;
    m_hasLastAttribute = attribute != nullptr;
    if (attribute) {
        m_lastAttribute.resize(attribute->size());
        std::memcpy(m_lastAttribute.data(), attribute->constData(), size_t(attribute->size()) * sizeof(QChar));
    }
}

QString PXSDData::lastGetValueKey() const
{
    if (!m_hasLastAttribute)
        return m_lastKey;
    return m_lastKey + QLatin1Char('.') + m_lastAttribute;
}

PXSDPath PXSDPath::child(const QString &name, const QString &number) const
{
    // The text is made at its size in one piece, and only the recorded dots are copied.
    PXSDPath p;
    const int base = m_text.size();
    p.m_text = QString(base + 1 + name.size() + number.size(), Qt::Uninitialized);
    QChar *t = p.m_text.data();
    std::memcpy(t, m_text.constData(), size_t(base) * sizeof(QChar));
    t[base] = QLatin1Char('.');
    std::memcpy(t + base + 1, name.constData(), size_t(name.size()) * sizeof(QChar));
    std::memcpy(t + base + 1 + name.size(), number.constData(), size_t(number.size()) * sizeof(QChar));
    const int kept = qMin(m_dots, kMaxDots);
    std::memcpy(p.m_dotAt, m_dotAt, size_t(kept) * sizeof(int));
    std::memcpy(p.m_throughDot, m_throughDot, size_t(kept) * sizeof(quint64));
    p.m_dots = m_dots;
    const quint64 withDot = hashStep(m_hash, QLatin1Char('.'));
    if (p.m_dots < kMaxDots) {
        p.m_dotAt[p.m_dots] = base;
        p.m_throughDot[p.m_dots] = withDot;
    }
    ++p.m_dots;
    quint64 h = keyHash(name.constData(), name.size(), withDot);
    h = keyHash(number.constData(), number.size(), h);
    p.m_hash = h;
    p.m_lastName = keyHash(number.constData(), number.size(), keyHash(name.constData(), name.size()));
    // A name or number with dots of its own: the text is read again by the store.
    if (name.contains(QLatin1Char('.')) || number.contains(QLatin1Char('.')))
        p.m_dots = kMaxDots + 1;
    return p;
}

std::vector<int> PXSDData::sortedEntries() const
{
    // The key order of the store sorted last: a store whose keys were set in the same order (the
    // next invoice of a batch, as a rule) has the same order, which is taken once all its keys
    // are found equal.
    struct LastOrder
    {
        std::vector<QString> keys;
        std::vector<int> order;
    };
    thread_local LastOrder last;
    const size_t n = m_entries.size();
    bool same = last.keys.size() == n;
    for (size_t i = 0; same && i < n; ++i)
        same = last.keys[i] == m_entries[i].key;
    if (same)
        return last.order;
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [this](int a, int b) { return m_entries[size_t(a)].key < m_entries[size_t(b)].key; });
    last.keys.resize(n);
    for (size_t i = 0; i < n; ++i)
        last.keys[i] = m_entries[i].key;
    last.order = order;
    return order;
}

QMap<QString, QString> PXSDData::values() const
{
    QMap<QString, QString> map;
    for (const Entry &e : m_entries)
        map.insert(e.key, e.value);
    return map;
}

void PXSDData::writeMemoryContent(PXSDProgress *progress, const bool *cancel) const
{
    QByteArray content;
    if (memoryContent(&content, progress, cancel))
        writeMemoryContentFile(content);
}

bool PXSDData::memoryContent(QByteArray *content, PXSDProgress *progress, const bool *cancel) const
{
    // The text is built in one go; the progress bar and the pending events (the Stop button) get
    // their turn every 100 ms, not per entry, so a dump of some hundred entries costs no more
    // than its text.
    constexpr qint64 kEventIntervalMs = 100;
    if (cancel && *cancel)
        return false;
    const std::vector<int> order = sortedEntries();
    // The text's length is known ahead: its characters are copied into place, not appended.
    int size = 0;
    for (const Entry &e : m_entries)
        size += e.key.size() + e.value.size() + 4;
    QString text(size, Qt::Uninitialized);
    QChar *to = text.data();
    auto put = [&to](const QString &piece) {
        std::memcpy(to, piece.constData(), size_t(piece.size()) * sizeof(QChar));
        to += piece.size();
    };
    const int total = int(m_entries.size());
    if (progress)
        progress->setTotalSteps(total);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (int i = 0; i < total; ++i) {
        const Entry &e = m_entries[size_t(order[size_t(i)])];
        put(e.key);
        *to++ = QLatin1Char('=');
        *to++ = QLatin1Char('"');
        put(e.value);
        *to++ = QLatin1Char('"');
        *to++ = QLatin1Char('\n');
        // The clock is read every 16 entries (a few microseconds apart), not per entry.
        if ((i & 15) == 15 && sinceEvents.elapsed() >= kEventIntervalMs) {
            if (progress)
                progress->setProgress(i);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 150);
            if (cancel && *cancel)
                return false;
            sinceEvents.restart();
        }
    }
    *content = text.toLocal8Bit();
    if (progress)
        progress->setProgress(total);
    return true;
}

void PXSDData::writeMemoryContentFile(const QByteArray &content)
{
    // A diagnostic copy of the store, replaced as a whole but not synced: the run that dumps it
    // syncs the file system once at its end.
    if (!writeWholeFileUnsynced(QStringLiteral("memoryContent.txt"), content, ReplaceMode::UnlinkFirst))
        qDebug() << "memoryContent.txt kann nicht geschrieben werden";
}

QString PXSDData::unwrittenEntries()
{
    std::vector<int> pending;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].check == Waiting)
            pending.push_back(int(i));
    if (pending.empty())
        return QString();
    std::sort(pending.begin(), pending.end(),
              [this](int a, int b) { return m_entries[size_t(a)].key < m_entries[size_t(b)].key; });
    QString out;
    for (const int i : pending) {
        const Entry &e = m_entries[size_t(i)];
        if (e.check != Waiting) // read meanwhile through a longer key's search
            continue;
        const QString key = e.key;
        out += QLatin1String("key: ") + key + QLatin1String(": ") + GetValue(key) + QLatin1Char('\n');
    }
    return out;
}
