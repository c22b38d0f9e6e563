// Who a payer or a therapist of an outside list is (an insurer list of another practice, an own
// older export, the expert import's payers). A list's number is the list's own: another
// installation gives its numbers to whom it likes, and a number given again here names another
// payer than the one of an older export. So a record is known by its EAN (a therapist's GLN)
// where both sides give one, and otherwise by its content. One EAN may stand for several payers
// (an insurer's branches for the basic and the supplementary insurance): such payers are told
// apart by the law and then the name, as the partner take-over pairs them. A record under a
// number not stored is the stored one its name and address give (a field blank on either side
// agreeing), text compared after Unicode composition and case folding. Every importer of payers
// and therapists asks decide() before it adds or overwrites a row.
#pragma once

#include "positionindex.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace Platform {

class PayerIdentity
{
public:
    PayerIdentity();
    // A payer or a therapist as a list gives it or as it is stored.
    struct Holder
    {
        QString number;     // as the integer column stores it ("012" is "12")
        QString id;         // EAN, a therapist's GLN; "" where none
        QString name;       // the payer's name; a therapist's name and first name
        QString law;        // the "gesetz" column, trimmed; "" where none
        QStringList nameParts; // as compared: the payer's name; a therapist's name, first name
        QStringList fields; // every other content field, in the order of `fieldNames`
        QStringList fieldNames;
    };

    enum Verdict {
        New,         // nothing stored is it: it may be added
        Same,        // the stored one of its number: it may be overwritten
        Other,       // its number is stored for another one: refused, both named
        IdElsewhere, // its EAN is stored under another number: refused, both named
        Alike        // not stored under its number, but the one stored under another number that
                     // its name and address give (a field blank on either side agreeing; its
                     // EAN, where both give one, the same): not added, named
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

    // The text as it is compared: TextFold::folded ("ß" is "ss"), plain ASCII in one pass.
    static QString folded(const QString &text);
    // A name as it is compared: TextFold::nameFolded, as a person's name (dashes, apostrophes).
    static QString nameFolded(const QString &text);
    // Whether neither gives another law than the other: a blank law is unknown.
    static bool lawsAgree(const Holder &stored, const Holder &given);

    // Whether a record a list gives under the number of a stored one is that one: by the EAN
    // where both give one; otherwise when the name and every content field both give agree
    // (differing: the fields that do not, "Name" for the name).
    static bool sameHolder(const Holder &stored, const Holder &given,
                           QStringList *differing = nullptr);

    // How closely a stored payer of an EAN is a given one of the same EAN: 2 the same name, 1
    // another name, each where the laws agree (a blank law is unknown, not another law), 0 under
    // another law. Several payers of one EAN are paired from the
    // closest likeness down.
    static int likeness(const Holder &stored, const Holder &given);

    // Whether a stored holder is the given one under another number by its name and address:
    // the name, the other name parts, the address, the department, the law and a therapist's
    // numbers agree where both give them. Phones, remarks and the like tell nothing.
    static bool alike(const Holder &stored, const Holder &given);

    // Stored, or taken by the running import: later records are decided against it. What is
    // taken before the first decide() is the stored records; a number first taken after it is
    // one the run took, alike of a later record only where every field the two give is the same
    // (a blank agreeing only with a blank), so the outcome does not depend on the order of the
    // lines. A stored record the run overwrites stays a stored one. A holder under a number taken
    // before replaces the earlier one.
    void take(const Holder &holder);
    bool contains(const QString &number) const { return positionOf(number) >= 0; }
    // Room for about n holders, for a run that takes many (a list read line by line).
    void reserve(int n);

    Decision decide(const Holder &given) const;

    // The holder as a German text for messages: its name, "(EAN …)" where it has one.
    static QString describe(const Holder &holder);

private:
    static bool alikeHow(const Holder &stored, const Holder &given, bool exactly);
    bool alikeStored(const Holder &stored, const Holder &given) const;
    int positionOf(const QString &number) const;
    uint hashOf(const QString &text) const;
    // A holder of m_holders taken after decide() was first asked: one the running import took.
    bool takenInRun(const Holder &holder) const
    {
        return m_takenInRun[size_t(&holder - m_holders.data())];
    }
    // The holders in the order they were first taken; beside each, its folded first name part
    // and whether the run took it.
    std::vector<Holder> m_holders;
    std::vector<QString> m_nameKeys;
    std::vector<bool> m_takenInRun;
    // By number, by EAN and by folded first name part: one array each, nothing allocated per
    // holder, and nothing to free one by one at the end (a list of ten thousand payers took
    // longer to free than to decide).
    PositionIndex m_byNumber, m_byId, m_byName;
    uint m_seed; // of the hashes, chosen at random as Qt chooses the seed of its own
    mutable bool m_deciding = false; // decide() was asked: what is taken now is the run's
    // The first name part's key of the holder last decided or taken: an import decides a line,
    // then takes it, and folds its name once.
    QString nameKeyOf(const QString &namePart) const;
    mutable QString m_lastNamePart, m_lastNameKey;
};

} // namespace Platform
