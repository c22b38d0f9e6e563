// The layout of the payment-slip page: where each group of texts stands, as the slip-layout file
// "billopt" of the program folder gives it. The invoice printing and the slip-layout window's
// sample page both read the layout through this class, so the preview shows what is printed.
#pragma once

#include <QString>
#include <QStringList>

// The values V0 ... V55 of the layout as texts: 18 groups of three (x, distance from the top
// edge, font size) followed by the coding-line pitch V54 and the amount-box pitch V55.
class PaymentSlipLayout
{
public:
    enum Group {
        ReceiptBank, ReceiptPayee, ReceiptAccount, ReceiptCurrency, ReceiptFrancs,
        ReceiptCentimes, ReceiptReference, ReceiptPaidBy, PaymentBank, PaymentPayee,
        PaymentAccount, PaymentCurrency, PaymentFrancs, PaymentCentimes, ExtraLine,
        PaymentReference, PaymentPaidBy, CodingLine
    };
    static constexpr int kCodingLinePitch = 54;
    static constexpr int kAmountPitch = 55;
    // Millimetres of line pitch per point of font size.
    static constexpr double kLineStepPerPoint = 0.41098611;

    // Reads programFolder() + "billopt" as the slip-layout window reads it
    // (SlipLayoutFile::valuesFromText; lines the file does not give stay empty), or takes the
    // standard layout when the file is missing, cannot be read or holds fewer than six characters.
    static PaymentSlipLayout load();
    // The layout of the 56 values as texts (the slip-layout window's lines).
    static PaymentSlipLayout fromValues(const QStringList &values);

    // Value i as text; "" past the end.
    QString value(int i) const;
    // Whether value i holds more than blanks.
    bool isSet(int i) const;
    // Value i as a number the way the C library reads it: the leading number, 0 when there is
    // none ("12abc" is 12, "abc" is 0).
    double number(int i) const;

    // Whether x, distance and size of the group are all set.
    bool hasGroup(Group g) const;
    double x(Group g) const;
    // Page y of the group: 297 - distance from the top.
    double y(Group g) const;
    double size(Group g) const;
    // Line pitch of the group in millimetres: size * 0.41098611.
    double linePitch(Group g) const;
    double codingLinePitch() const;
    double amountPitch() const;

private:
    QStringList m_values;
};
