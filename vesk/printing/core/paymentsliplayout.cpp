// Payment-slip layout from billopt.
#include "paymentsliplayout.h"

#include "programfolder.h"

#include <QFile>

namespace {

double number(const QString &text)
{
    return text.trimmed().toDouble();
}

} // namespace

const char *PaymentSlipLayout::builtInText()
{
    return "0,55,4.0,201.0,8.0,4.0,215.0,9.0,31.0,236.0,9.0,0.0,0.0,0.0,38.0,245.0,11.9,54.0,"
           "245.0,11.9,4.5,253.5,7.0,4.0,260.0,11.0,64.0,201.0,8.0,64.0,215.0,9.0,92.0,236.0,9.0,"
           "0.0,0.0,0.0,99.0,245.0,11.9,114.5,245.0,11.9,0.0,0.0,0.0,123.5,228.0,11.0,129.0,"
           "247.0,11.0,199.5,278.5,11.9,2.54,5.1";
}

PaymentSlipLayout PaymentSlipLayout::load()
{
    QFile file(programFolder() + QStringLiteral("billopt"));
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(file.readAll());
        if (text.size() >= 6)
            return fromText(text, QLatin1Char('\t'));
    }
    return fromText(QString::fromLatin1(builtInText()), QLatin1Char(','));
}

PaymentSlipLayout PaymentSlipLayout::fromText(const QString &text, QChar separator)
{
    PaymentSlipLayout layout;
    layout.m_values = text.split(separator);
    layout.m_values = layout.m_values.mid(2);
    layout.m_values << QStringLiteral("2.54");
    return layout;
}

QString PaymentSlipLayout::value(int i) const
{
    return m_values.value(i);
}

bool PaymentSlipLayout::hasGroup(Group g) const
{
    const int i = int(g) * 3;
    return !value(i).isEmpty() && !value(i + 1).isEmpty() && !value(i + 2).isEmpty();
}

double PaymentSlipLayout::x(Group g) const
{
    return number(value(int(g) * 3));
}

double PaymentSlipLayout::y(Group g) const
{
    return 297.0 - number(value(int(g) * 3 + 1));
}

double PaymentSlipLayout::size(Group g) const
{
    return number(value(int(g) * 3 + 2));
}

QString PaymentSlipLayout::sizeText(Group g) const
{
    return value(int(g) * 3 + 2);
}

double PaymentSlipLayout::linePitch(Group g) const
{
    return size(g) * 0.41098611;
}

double PaymentSlipLayout::codingLinePitch() const
{
    return number(value(54));
}

double PaymentSlipLayout::amountPitch() const
{
    return number(value(55));
}
