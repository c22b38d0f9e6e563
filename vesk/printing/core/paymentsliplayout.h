// The layout of the payment-slip page: where each group of texts stands, as the slip-layout file
// "billopt" of the program folder gives it.
#pragma once

#include <QString>
#include <QStringList>

// The values V0, V1, ... of the layout as texts: 18 groups of three (x, distance from the top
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

    // The built-in layout, used when billopt is missing, cannot be read or holds fewer than six
    // characters.
    static const char *builtInText();

    // Reads programFolder() + "billopt" (TAB-separated, empty fields kept) or takes the built-in
    // layout (comma-separated); drops the first two values and appends "2.54".
    static PaymentSlipLayout load();
    static PaymentSlipLayout fromText(const QString &text, QChar separator);

    // Value i as text; "" past the end.
    QString value(int i) const;
    // Whether x, distance and size of the group are all non-empty texts.
    bool hasGroup(Group g) const;
    double x(Group g) const;
    // Page y of the group: 297 - distance from the top.
    double y(Group g) const;
    double size(Group g) const;
    QString sizeText(Group g) const;
    // Line pitch of the group in millimetres: size * 0.41098611.
    double linePitch(Group g) const;
    double codingLinePitch() const;
    double amountPitch() const;

private:
    QStringList m_values;
};
