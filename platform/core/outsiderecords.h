// What tells records that came from outside (a bank, an insurer, another installation) apart:
// the sender's own number for a record where it gives one, otherwise the record's content. Never
// the file, message, notification or format a record came in: the same record downloaded again,
// saved again or sent again in another form is the same record.
#pragma once

#include "positionindex.h"

#include <QHash>
#include <array>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVector>

#include <deque>
#include <functional>

namespace Platform {

class OutsideRecords
{
public:
    // New: never taken. Same: taken before, as the sender's number or the sender's entry it came
    // in says. Alike: equal in every content field to one taken, with nothing of the sender's to
    // tell them apart; the user takes it by hand or leaves it.
    enum Match { New, Same, Alike };

    OutsideRecords();

    struct Key
    {
        // The sender's number for this record alone as it identifies the record (numberWithin),
        // "" where none counts (see keysOfFile). A record with the number of one taken is the
        // same record.
        QString number;
        // Whether the number is shown to belong to the record and not to its file: another
        // record of the file carries a number of its own. A bank that numbers each download
        // gives a one-record file a number of its own too; two records equal in content with
        // different numbers are two records only where both numbers tell them apart.
        bool numberTellsApart = false;
        // The record's content fields (contentKey).
        QString content;
        // The content without the fields a sender may leave out (contentOf: optionalFrom), a
        // beginning of the content: a record that gives one of those fields blank and is equal
        // to a taken one in everything else is Alike, not another record.
        QString core;
        // The how-many-th record of its file with this content, from 1: two equal records of one
        // file are two, and a later file repeats as many of them as it holds.
        int occurrence = 1;
        // The sender's entry the record came in (a notification's id), "" where none, with what
        // the entry holds (keysOfFile): a record of content and occurrence taken from the same
        // entry is Same, not Alike. An entry under the id of an earlier one that holds other
        // records is another entry (a sender that gives an id again): its records alike to
        // taken ones are Alike.
        QString entry;
    };

    // The fields as one text; a blank field and an absent one are alike, and blanks around a
    // field do not count.
    static QString contentKey(const QStringList &fields);
    // A content field of an amount a sender may leave out (a fee), in Rappen: blank where it is
    // not given (negative) or nothing (0), so that one download without it and another with
    // 0.00 give the same record.
    static QString optionalAmountField(qint64 rappen);
    // A key of the fields with its content and core set: the fields from
    // optionalFrom on are those a sender may leave out (-1: none).
    static Key contentOf(const QStringList &fields, int optionalFrom = -1);
    // What the sender's number identifies, as Key::number holds it: the number with the key's
    // core where the key has one (a number given again to a record of another amount or day
    // names another record), never with a field a sender may leave out (the same number with and
    // without such a field is one record); the number alone where the key has no core. "" where
    // the number is "". Every key that carries a number is given it here.
    static QString numberWithin(const Key &key, const QString &number);

    // The keys of the records of one file, in their order. contents: each record's content
    // fields; numbers: the number the sender gives each record ("" where none); entries: the entry
    // each came in ("" none; the list may be empty), set in the key with a digest of the contents
    // of all the file's records of that entry. A number counts only when it is given, not a placeholder
    // (isPlaceholder) and no other record of the file carries it.
    static QVector<Key> keysOfFile(const QVector<QStringList> &contents, const QStringList &numbers,
                                   const std::function<bool(const QString &)> &isPlaceholder = {},
                                   const QStringList &entries = {}, int optionalFrom = -1);

    // Matches the records of one file from here on: each record taken pairs with one record of
    // the file at most, in any occurrence, and a record added from the file is no record taken
    // for the rest of it (two records of one file are two). The keys of the file claim first
    // what their sender's numbers and entries say they are, so that the order of the records
    // within the file does not matter; a record equal in content to one taken then stands for
    // it (Alike) only while it is not claimed. Without beginFile, match compares a record with
    // the taken records of its own occurrence, as a single list of records does.
    void beginFile(const QVector<Key> &keys);
    Match match(const Key &key) const;
    void add(const Key &key);
    // Forgets one add() of the key (a booking that was not saved).
    void remove(const Key &key);
    void clear();
    bool isEmpty() const { return m_size == 0; }

private:
    struct Taken
    {
        QString content;
        int occurrence = 1;
        QString number;
        QString entry;
        bool tellsApart = false;
        int file = 0; // the file (beginFile) it was added from, 0 before any
        bool operator==(const Taken &o) const
        {
            return occurrence == o.occurrence && content == o.content && number == o.number
                   && entry == o.entry && tellsApart == o.tellsApart;
        }
    };
    static Taken takenOf(const Key &key);
    // Where a key is kept: its core where it has one (records alike but for an optional field
    // meet there), otherwise its content.
    static const QString &bucketOf(const Key &key);
    // The records taken of one content, by their occurrence: a record is compared with those of
    // its own content and occurrence, and with each other content of its bucket once (not with
    // every record taken: thousands of equal records cost no more than one).
    // Kept flat: a bucket mostly holds one content taken once, and thousands of records read in
    // one import must not cost a hash each to build and to free.
    struct Group
    {
        QString content;
        QVarLengthArray<Taken, 1> taken; // in the order added
        int count = 0;
        int notTellingApart = 0; // taken whose number does not tell them apart
    };
    // bucket -> its groups, one a content, held in the hash's own node
    using Bucket = QVarLengthArray<Group, 1>;
    // The buckets in the order first taken, each with its key, found by the key's hash; one
    // emptied by remove() stays, empty, for its key. Kept in order in blocks, not in a node of a
    // hash each: an import of thousands of payments took longer to free them than to fill them.
    struct KeptBucket
    {
        QString key;
        Bucket bucket;
    };
    std::deque<KeptBucket> m_buckets;
    PositionIndex m_bucketAt;
    uint m_seed; // of the hashes, chosen at random as Qt chooses the seed of its own
    int bucketPosition(const QString &key) const;
    // The bucket of the key; nullptr where nothing of it is taken.
    const Bucket *takenBucket(const QString &key) const;
    static const Group *groupOf(const Bucket &bucket, const QString &content);
    int m_size = 0;
    QHash<QString, int> m_numbers;          // number -> times taken
    // The file being matched (beginFile): its serial, the taken records paired with one of its
    // records (by pairId: times), and its keys that are Same by their entry (by pairId: times).
    static QString pairId(const Taken &t);
    bool sameEntry(const Key &key, const Taken &t) const;
    // Claims t for the file's record; *exhausted tells whether every taken record equal to t is
    // claimed now (or was already).
    bool claim(const Group &group, const Taken &t, bool *exhausted = nullptr) const;
    // Claims the first record of the group, in the order taken, that a record of this file may
    // stand for: not added from this file, not both numbered apart, not claimed up. A cursor per
    // group skips what no later record of the file can claim either, so that thousands of equal
    // records are walked once per file, not once per record.
    bool claimFirst(const Group &group, bool keyTellsApart) const;
    int m_file = 0;
    mutable QHash<QString, int> m_paired;
    mutable QHash<QString, int> m_sameInFile;
    mutable QHash<QString, int> m_alikeInFile; // keys equal in content to a taken one: times
    mutable QHash<QString, int> m_equal;        // pairId -> taken records equal to it, of the groups counted
    mutable QSet<QString> m_counted;            // the contents of the groups counted into m_equal
    mutable QHash<QString, std::array<int, 2>> m_cursor; // content -> first index worth trying, per key kind
};

} // namespace Platform
