// The sample page of the slip-layout window: one A4 page with the payment slip's fields placed by
// the 56 layout values and filled with sample data, drawn as PDF in memory.
#pragma once

#include "paymentsliplayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace SlipSamplePage {

// The payee of the sample page: the therapist the payment slips are written for.
struct Payee
{
    QString title = QStringLiteral("Dr. med.");
    QString firstName = QStringLiteral("Hans");
    QString name = QStringLiteral("Muster");
    QString postcode = QStringLiteral("8000");
    QString place = QStringLiteral("Testort");
    QString street = QStringLiteral("Teststr. 15");
    QString postBox = QStringLiteral("Postfach");
};

// The payee therapist of the practice database ([Therapeut] chefNrEZ, else chefNr, else "1"):
// all seven fields empty when no such therapist exists; the defaults when the database does not
// open (connectDatabase tells the user).
Payee payeeFromDatabase();
// "Dr. med. H. Muster", "H. Muster", "Dr. med. Muster" or "Muster".
QString nameLine(const Payee &payee);

// Fresh test data of a test slip.
struct TestData
{
    QString amount;       // like "4821.30"
    QString amountField;  // the amount without "." and ",", left-padded with "0" to 10
    QString reference;    // 27 digits
    QString groupedReference;
    QString codingLine;
    // Individual slips: the payer's lines and the layout code (the sample ones otherwise).
    QStringList payerLines;
    QString layoutCode;
};
// A random amount: francs of one to four digits with a non-zero first digit, rappen a multiple
// of ten; drawn from the C library generator seeded with seed.
QString randomAmount(unsigned int seed);
// The test data for the bank customer identification number and the ESR participant number, at
// now (its seconds since midnight seed the amount).
TestData makeTestData(const QString &customerId, const QString &participant, const QDateTime &now);
// The coding line of an amount field and a 27-digit reference.
QString codingLine(const QString &amountField, const QString &reference, const QString &participant);

// What the page shows.
struct PageData
{
    // Preview: the window's own values (bank blocks whenever their layout values are set, the
    // fixed spaced reference); TestPost / TestBank: a test slip without or with the bank blocks;
    // Individual: a slip for an invoice, with the bank blocks and its own payer and layout code.
    enum Kind { Preview, TestPost, TestBank, Individual };
    Kind kind = Preview;
    QStringList bankLines; // three lines
    Payee payee;
    QString account;
    QString francs;
    QString rappen;
    QString groupedReference;
    QString codingLine;
    // Individual slips: the payer's lines and the layout code (the sample ones otherwise).
    QStringList payerLines;
    QString layoutCode;
};

// The payer lines and the layout code of every sample page.
QStringList payerLines();
QString layoutCode();
// The spaced payment-part reference of the preview.
QString previewSpacedReference();
// The bank lines of the preview: the configured ones, or "Test Bank", "Filiale", "8000 Testort"
// when bank line 1 has fewer than two characters and the customer identification number is empty.
QStringList previewBankLines(const QStringList &configured, const QString &customerId);

// The page for the layout, read as the invoice printing reads it (a text that is no number counts
// as 0, an empty one leaves its block out). portrait false marks the page as rotated by 270
// degrees.
QByteArray draw(const PaymentSlipLayout &layout, const PageData &data, bool portrait, bool ocrbOn);

} // namespace SlipSamplePage
