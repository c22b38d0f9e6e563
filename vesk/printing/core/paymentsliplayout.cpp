// Payment-slip layout from billopt.
#include "paymentsliplayout.h"

#include "programfolder.h"
#include "sliplayoutfile.h"

#include <QFile>
#include <QRegularExpression>

PaymentSlipLayout PaymentSlipLayout::load()
{
    QFile file(programFolder() + QStringLiteral("billopt"));
    if (file.open(QIODevice::ReadOnly)) {
        // Latin-1 makes one character of each byte, so the size test below counts bytes.
        const QString text = QString::fromLatin1(file.readAll());
        if (text.size() >= 6)
            return fromValues(SlipLayoutFile::valuesFromText(text, {}));
    }
    return fromValues(SlipLayoutFile::valuesFromText(SlipLayoutFile::standardList(), {}));
}

PaymentSlipLayout PaymentSlipLayout::fromValues(const QStringList &values)
{
    PaymentSlipLayout layout;
    layout.m_values = values;
    return layout;
}

// QStringList::value gives an empty text outside the list, so a short list reads as unset values
// and not as an error.
QString PaymentSlipLayout::value(int i) const
{
    return m_values.value(i);
}

bool PaymentSlipLayout::isSet(int i) const
{
    return !value(i).trimmed().isEmpty();
}

double PaymentSlipLayout::number(int i) const
{
    static const QRegularExpression lead(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = lead.match(value(i));
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

// Groups lie in enum order, three values each: ReceiptFrancs is 4 and owns values 12 to 14.
// Reordering the enum would shift every group.
bool PaymentSlipLayout::hasGroup(Group g) const
{
    const int i = int(g) * 3;
    return isSet(i) && isSet(i + 1) && isSet(i + 2);
}

double PaymentSlipLayout::x(Group g) const
{
    return number(int(g) * 3);
}

// PDF pages count y upwards from the bottom, and A4 is 297 mm high: a distance of 20 gives 277.
double PaymentSlipLayout::y(Group g) const
{
    return 297.0 - number(int(g) * 3 + 1);
}

double PaymentSlipLayout::size(Group g) const
{
    return number(int(g) * 3 + 2);
}

// A size of 10 points gives about 4.11 mm.
double PaymentSlipLayout::linePitch(Group g) const
{
    return size(g) * kLineStepPerPoint;
}

double PaymentSlipLayout::codingLinePitch() const
{
    return number(kCodingLinePitch);
}

double PaymentSlipLayout::amountPitch() const
{
    return number(kAmountPitch);
}
