// PXSDData: the content of one XML document held as text entries under dotted key paths.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

// Progress of a long store operation (the memory dump); the window library adapts its progress
// window to it, so this library stays free of widgets.
class PXSDProgress
{
public:
    virtual ~PXSDProgress();
    virtual void setTotalSteps(int steps) = 0;
    virtual void setProgress(int step) = 0;
};

// A writer path (".request.payload.body") together with the hash of its text up to each of its
// dots: the store finds each tail of it without reading the text again, and a path one element
// deeper costs the hashing of the new name only.
class PXSDPath
{
public:
    PXSDPath() = default;
    // This path followed by "." + name + number.
    PXSDPath child(const QString &name, const QString &number = QString()) const;
    const QString &text() const { return m_text; }

private:
    friend class PXSDData;
    static constexpr int kMaxDots = 32;
    QString m_text;
    quint64 m_hash = 0; // of the whole text
    quint64 m_lastName = 0; // of the text after the last dot
    int m_dots = 0;     // dots recorded; above kMaxDots the store reads the text
    int m_dotAt[kMaxDots];
    quint64 m_throughDot[kMaxDots]; // hash of the text up to and including that dot
};

// Keys are element and attribute names joined by dots ("balance.amount"); a repeated element
// carries its occurrence number behind its name ("diagnosis0"). In key templates "[XXX]" stands
// for such a number. The writer asks with full paths from the document root (".request.invoice
// .balance.amount") and gets the value under the longest stored tail that holds one.
class PXSDData
{
public:
    PXSDData();
    virtual ~PXSDData();

    // Stores the value ("&lt;" and "&gt;" turned into "<" and ">") under the key, replacing an
    // older one; check 1 marks the entry as one the writer must read.
    void Set(const QString &key, const QString &value, int check);
    void Set(const QString &key, int number);
    // Value i under key i; values without a key are not stored (debug message), keys without a
    // value are left untouched.
    void Set(const QStringList &keys, const QStringList &values, int check);
    // As above, every occurrence of before replaced by after in each key first.
    void Set(const QString &before, const QStringList &keys, const QString &after,
             const QStringList &values, int check);
    // Stores the values at the first occurrence n whose first "[XXX]" key still reads empty.
    void SetNext(const QStringList &keys, const QStringList &values);
    // Value i under prefix + "." + template i; values beyond the templates are not stored.
    void SetPrefixed(const QString &prefix, const QStringList &templates, const QStringList &values, int check);
    // Stores the values under the counter's next index; the counter advances on every call.
    void SetCounted(const QString &counter, const QStringList &keys, const QStringList &values,
                    int check);

    // The value under exactly this key, "" when none; a found key counts as read.
    QString Get(const QString &key);
    // The value for a writer path: the path itself, then its tails after each dot.
    QString GetValue(const QString &path);
    // The same for a writer path, and for the path of an attribute of it (path + "." + name).
    QString GetValue(const PXSDPath &path);
    QString GetValue(const PXSDPath &path, const QString &attribute);
    // The same as a reference to the stored text, valid until the next call or change of the
    // store: for a caller that only looks at the value.
    const QString &valueRef(const PXSDPath &path);
    const QString &valueRef(const PXSDPath &path, const QString &attribute);
    QString lastGetValueKey() const;

    // Writes every entry as key="value" to "memoryContent.txt" in the current folder (replaced
    // as a whole, not synced: the caller syncs once when its run ends); a set cancel flag stops
    // before anything is written. Progress and pending events every 100 ms.
    void writeMemoryContent(PXSDProgress *progress = nullptr, const bool *cancel = nullptr) const;
    // The write of a dump's bytes to "memoryContent.txt".
    static void writeMemoryContentFile(const QByteArray &content);
    // "key: <key>: <value>" lines of the entries set with the check flag and never read; reading
    // them here marks them read, so a second call returns "".
    QString unwrittenEntries();

    // All entries in key order (for dumps and tests).
    QMap<QString, QString> values() const;

    static QString replaceIndex(QString key, int index);

private:
    // The dump's bytes for writeMemoryContent (false, and nothing given, when the cancel flag
    // stopped it).
    bool memoryContent(QByteArray *content, PXSDProgress *progress, const bool *cancel) const;
    // The entries in the order they were first set; key order is made when it is needed (the
    // dump, the unread entries). An open-addressed table of entry numbers by the hash of the
    // key finds a key, and the tails of a writer path, without building their texts.
    enum CheckState : signed char { NoCheck = -1, Read = 0, Waiting = 1 };
    struct Entry
    {
        QString key;
        QString value;
        quint64 hash;
        CheckState check;
    };
    void store(const QString &key, const QString &value, int check);
    // hash is the key's, lastNameHash (when not null) that of the text after its last dot.
    void store(const QString &key, quint64 hash, const QString &value, int check,
               const quint64 *lastNameHash = nullptr);
    // Keys made once and used by many models, with the hashes store looks them up by.
    struct KeyGroup
    {
        QStringList keys;
        std::vector<quint64> hashes;
        std::vector<quint64> lastNameHashes;
        void add(const QString &key);
    };
    // Value i under key i of the group, for the first count values.
    void store(const KeyGroup &group, const QStringList &values, int count, int check);
    // The entry of the key chars[0..size), or -1.
    int find(quint64 hash, const QChar *chars, int size) const;
    bool mayHoldLastName(quint64 hash) const;
    // The first non-empty value among the tails of the text chars[0..end) that start at 0 and
    // after each of the dots, marking each tail found as read.
    const QString &tailValue(const QChar *chars, int end, quint64 hash, const int *dotAt,
                      const quint64 *throughDot, int dots);
    // Notes the number of dots of the keys added since the last call in m_keyDots.
    void countKeyDots();
    void addSlot(quint64 hash, quint64 lastNameHash, int entry);
    std::vector<int> sortedEntries() const;
    // attribute null: the last key is the path alone.
    void keepLastKey(const QString &path, const QString *attribute);

    std::vector<Entry> m_entries;
    struct Slot
    {
        quint64 hash;
        int entry; // entry number + 1; 0 marks an empty slot
    };
    std::vector<Slot> m_slots;
    // Two bits per key hash: most paths the writer asks about have no tail in the store, and
    // this small table says so without a look into the slots.
    std::vector<quint64> m_seen;
    // The same for the last name of each key (the text after its last dot): every tail of a
    // path ends with the path's last name, so a path whose last name no key has finds nothing.
    std::vector<quint64> m_seenLast;
    // Bit n set when a key has n dots (bit 63: 63 or more), for the keys counted so far.
    quint64 m_keyDots = 0;
    size_t m_keyDotsCounted = 0;
    QMap<QString, int> m_counters;
    QString m_lastKey;
    QString m_lastAttribute; // the last key is m_lastKey + "." + this when m_hasLastAttribute
    bool m_hasLastAttribute = false;
    QString m_readValue; // what valueRef answers when it asks GetValue
};
