// Reading the encoding of an XML declaration.
#include "xmlencoding.h"

#include <QRegularExpression>
#include <QTextCodec>

namespace P5 {

QTextCodec *declaredXmlCodec(const QString &text)
{
    const QString head = text.left(200);
    if (!head.startsWith(QLatin1String("<?xml")) && !head.startsWith(QStringLiteral("\xFEFF<?xml")))
        return nullptr;
    const int end = head.indexOf(QLatin1String("?>"));
    if (end < 0)
        return nullptr;
    static const QRegularExpression encoding(
        QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z][A-Za-z0-9._-]*)[\"']"));
    const QRegularExpressionMatch m = encoding.match(head.left(end));
    if (!m.hasMatch())
        return nullptr;
    return QTextCodec::codecForName(m.captured(1).toLatin1());
}

QTextCodec *declaredXmlCodec(const QByteArray &bytes)
{
    // The declaration is ASCII in every encoding this program reads.
    return declaredXmlCodec(QString::fromLatin1(bytes.left(200)));
}

QByteArray xmlDocumentBytes(const QString &text)
{
    QTextCodec *codec = declaredXmlCodec(text);
    if (!codec || codec->mibEnum() == 106)
        return text.toUtf8();
    return codec->fromUnicode(text);
}

} // namespace P5
