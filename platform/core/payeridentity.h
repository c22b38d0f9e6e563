// Who a payer or a therapist of an outside list is (an insurer list of another practice, an own
// older export, the expert import's payers). A list's number is the list's own: another
// installation gives its numbers to whom it likes, and a number given again here names another
// payer than the one of an older export. So a record is known by its EAN (a therapist's GLN)
// where both sides give one, and otherwise by its content: the name and every field both sides
// give, compared after Unicode composition and case folding. Every importer of payers and
// therapists asks decide() before it adds or overwrites a row.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Platform {

class PayerIdentity
{
public:
    // A payer or a therapist as a list gives it or as it is stored.
    struct Holder
    {
        QString number;     // as the integer column stores it ("012" is "12")
        QString id;         // EAN, a therapist's GLN; "" where none
        QString name;       // the payer's name; a therapist's name and first name
        QStringList nameParts; // as compared: the payer's name; a therapist's name, first name
        QStringList fields; // every other content field, in the order of `fieldNames`
        QStringList fieldNames;
    };

    enum Verdict {
        New,         // nothing stored is it: it may be added
        Same,        // the stored one of its number: it may be overwritten
        Other,       // its number is stored for another one: refused, both named
        IdElsewhere, // its EAN is stored under another number: refused, both named
        Alike        // not stored under its number, but equal in all content to one stored under
                     // another number (one of the two without an EAN): not added, named
    };

    struct Decision
    {
        Verdict verdict = New;
        Holder stored;          // the stored one it is, or clashes with (all but New)
        QStringList differing;  // Other: the fields both give differently, the name as "Name"
    };

    // A holder of a row of the columns: "nr" the number, "ean" the id, "firma_bez" or "name" and
    // "vorname" the name; every other column a content field. Blanks around values do not count.
    static Holder holderOf(const QStringList &columns, const QStringList &values);

    // The text as it is compared: composed (NFC), case folded, blanks simplified.
    static QString folded(const QString &text);

    // Whether a record a list gives under the number of a stored one is that one: by the EAN
    // where both give one; otherwise when the name and every content field both give agree
    // (differing: the fields that do not, "Name" for the name).
    static bool sameHolder(const Holder &stored, const Holder &given,
                           QStringList *differing = nullptr);

    // Stored, or taken by the running import: later records are decided against it. A holder
    // under a number taken before replaces the earlier one.
    void take(const Holder &holder);
    bool contains(const QString &number) const { return m_byNumber.contains(number); }

    Decision decide(const Holder &given) const;

    // The holder as a German text for messages: its name, "(EAN …)" where it has one.
    static QString describe(const Holder &holder);

private:
    // The name parts and fields as compared, folded.
    static QStringList foldedContent(const Holder &holder);
    // A digest of foldedContent(), computed without copies of plain text; the last one computed
    // is kept for the take() after a decide() of the same row.
    quint64 contentDigest(const Holder &holder) const;
    struct Stored
    {
        Holder holder;
        quint64 digest = 0; // of its content, where it has a name
        bool named = false;
    };
    QHash<QString, Stored> m_byNumber;
    QHash<QString, QString> m_numberOfId;
    QMultiHash<quint64, QString> m_numbersOfContent; // content digest -> numbers
    mutable Holder m_lastKeyed;
    mutable quint64 m_lastDigest = 0;
    mutable bool m_lastDigested = false;
};

} // namespace Platform
