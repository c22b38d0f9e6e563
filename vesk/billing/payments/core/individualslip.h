// A fresh ESR payment slip for one invoice of the payments list: the reference, the amount, the
// payee and the payer lines as the slip prints them. Nothing is stored.
#pragma once

#include "slipsamplepage.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace IndividualSlip {

// The practice's ESR participant and bank account as pmargins and pkonto hold them now, not as the
// program started: another workstation may have saved new ones meanwhile. The payments window
// reads them through this alone, once per action.
struct Account
{
    QString participant;    // pmargins
    QString customerNumber; // pkonto: bank customer identification
    QString accountNumber;
    QStringList bankLines;  // the three address lines
    QString layoutCode;
};
Account accountNow();

// A new reference for the invoice, without its check digit (26 digits): the bank customer
// identification number, the seconds of `now`, the invoice number and "0", as the invoice writer
// builds references.
QString newReference(const QString &customerId, const QDateTime &now, const QString &invoiceNumber);
// The 27 digits printed: the typed text without blanks (the grouped form as printed); longer than
// 26: the last character dropped, then the last 26 kept; shorter: "0" in front up to 26; then the
// check digit.
QString fullReference(const QString &typed);
// The amount typed as two decimals ("150" gives "150.00"); "" when it is no amount of at least
// 0.00 and at most 99999999.99.
QString amountText(const QString &typed);
// The amount a fresh slip asks: "Betrag" (what the invoice's slip asked) less "Einbezahlt",
// rounded to 5 Rappen as every reminder of the invoice asks it, as two decimals; "0.00" when
// nothing is open; the amount as given where either is no amount.
QString openAmount(const QString &amount, const QString &paid);
// The payee's name line: title and first name when the whole has fewer than 30 characters,
// else the initial of the first name.
QString recipientName(const QString &title, const QString &firstName, const QString &name);
// The payer's lines from the patient row; postBoxPrefix puts "Postfach " before a post box that
// does not say so itself.
QStringList payerLines(const QString &title, const QString &firstName, const QString &name,
                       const QString &groupName, const QString &addition, const QString &street,
                       const QString &postBox, const QString &postcode, const QString &place,
                       bool postBoxPrefix);

struct Fields
{
    QString amount; // as typed
    QString reference;
    QStringList bankLines; // three
    QString recipientName, street, postBox, postcode, place, account, layoutCode;
    QStringList payerLines; // empty ones are dropped
    QString participant;    // ESR participant number
};
// The participant number and account a slip pays to.
struct Payee
{
    QString participant; // 9 digits where the number is readable, else as set
    QString account;     // as printed
};
// For a slip with an invoice's own reference: the participant of the invoice's coding line
// where it has one other than today's setting (an invoice sent before a change of bank), with
// that number as the account; else the setting's participant and account.
Payee payeeFor(const QString &invoiceParticipant, const QString &settingParticipant,
               const QString &settingAccount);

// The page of the slip; error (German) when the amount is no amount or the reference has other
// characters than digits, and the page is then empty.
SlipSamplePage::PageData pageData(const Fields &fields, QString *error);

} // namespace IndividualSlip
