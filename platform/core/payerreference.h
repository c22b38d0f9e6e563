// Which stored payer a record of an outside file refers to (a patient's case names its payer).
// The file names the payer by its installation's number, which here may belong to another payer,
// and the invoices take the payer by that number. So the number is ours only where the payer
// stored under it is the one the file describes (PayerIdentity::sameHolder: the EAN where both
// give one, else the name and every field both give); otherwise the payer is looked for by its
// EAN, then by its name and content, under any number. A payer the file names by its number
// alone cannot be told: the record goes in without a payer. Every importer of cases asks
// decide() before it stores a case's payer number.
#pragma once

#include "payeridentity.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace Platform {

class PayerReference
{
public:
    enum Verdict {
        None,       // the record names no payer: nothing to decide
        Ours,       // the stored payer of its number is it
        Found,      // it is stored under another number (number): that one is written
        NumberOnly, // only a number, nothing to tell the payer by: stored without a payer
        Other,      // its number is stored for another payer, and it is not found: refused
        Unknown,    // not stored here: refused
        Several     // several stored payers fit what the file gives: refused
    };

    struct Decision
    {
        Verdict verdict = None;
        QString number;  // the stored number to write (Ours, Found); "" for the others
        QString message; // German, for every verdict but None and Ours; names both sides
    };

    // The payer a case of the columns names: "zahl_nr" its number, "zahl_ean" its EAN,
    // "zahl_firma_bez" its name, the other "zahl_" columns of its address and telephone its
    // content. The case's law and remark are the case's own and do not tell the payer.
    static PayerIdentity::Holder holderOfCase(const QStringList &caseColumns,
                                              const QStringList &values);
    // The columns of the payer table that hold what the case columns give of a payer, in the
    // order holderOfCase() gives its fields ("nr", "ean" and "firma_bez" first): stored payers
    // read in them and taken compare field by field.
    static QStringList payerColumns(const QStringList &caseColumns);

    // A stored payer, read in payerColumns() (PayerIdentity::holderOf).
    void take(const PayerIdentity::Holder &stored);

    Decision decide(const PayerIdentity::Holder &given) const;

private:
    QHash<QString, PayerIdentity::Holder> m_byNumber;
    QMultiHash<QString, QString> m_numbersOfId;   // EAN -> numbers
    QMultiHash<QString, QString> m_numbersOfName; // folded name -> numbers
};

} // namespace Platform
