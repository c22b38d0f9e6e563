// The ESR reference number of an invoice and the two OCR-B coding lines of its payment slip.
#pragma once

#include <QDateTime>
#include <QString>

namespace Esr {

// The largest invoice number a reference carries whole: eight digits. A number of up to seven
// digits stands in seven places followed by a "0"; one of eight takes the place of that "0", as
// the payment booking reads it back. A longer number would be cut, and invoices made in the same
// second would share one reference.
constexpr qint64 kMostReferenceInvoiceNumber = 99999999;
// Whether the invoice number (digits, leading zeros and blanks around allowed) fits the reference.
bool invoiceNumberFitsReference(const QString &invoiceNumber);

// The 27-digit reference: customer identification (8 digits), the invoice moment in seconds
// since 1970 (10 digits), the invoice number (7 digits and "0"), then the check digit.
// "" when the customer identification or the invoice number holds anything but digits, or the
// invoice number does not fit the reference (invoiceNumberFitsReference).
QString referenceNumber(const QString &customerIdentification, const QDateTime &invoiceTime,
                        const QString &invoiceNumber);

// The first 8 digits of a reference made with this customer identification, as
// referenceNumber() puts it.
QString customerDigits(const QString &customerIdentification);

// "12 34567 89012 ...": the first two digits, then groups of five, separated by single blanks.
// Whether the text is made of the digits 0 to 9 only (an empty text is).
bool referenceDigitsOnly(const QString &text);

QString formattedReference(const QString &reference);

// The due text ("7.55") without its points and commas, "0" in front up to 10 characters.
QString amountPart(const QString &dueText);

// A participant number as the 9 digits a coding line carries, from any of its usual written
// forms: "01-12345-6", "1-12345-6", "01 12345 6", "01-012345-6" and "010123456" give
// "010123456"; "" when it is none.
QString participantDigits(const QString &participant);

// Whether the 9 digits of a participant number end in their check digit (recursive modulo 10
// over the first 8); "010062182" does, "010062187" does not.
bool participantCheckDigitOk(const QString &digits);

// The 9 digits of a participant number as the slip prints them: "010123456" gives
// "01-12345-6"; any other text is given back as it is.
QString participantText(const QString &digits);

// The largest amount a slip carries: ten digits, 99'999'999.99.
constexpr qint64 kMostSlipRappen = 9999999999LL;
// Whether an amount text ("123.45") fits the ten digits of the slip's amount field.
bool amountFitsSlip(const QString &dueText);

// type + amount part + check digit of both + ">" + reference + "+ " + participant + ">".
// Only the first two characters of type count; an empty type leaves the line starting with the
// amount part.
QString codingLine(const QString &type, const QString &dueText, const QString &reference,
                   const QString &participant);

// The reference of a coding line as codingLine() writes it: what stands between ">" and "+"
// (up to the end when there is no "+"), "" without a ">".
QString referenceOfCodingLine(const QString &line);

} // namespace Esr
