#include "platformnames.h"

#include <QTextCodec>

namespace Platform {

QString fromWindowsPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString exe(const QString &name)
{
    QString p = fromWindowsPath(name);
    if (p.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        p.chop(4);
    return p;
}

QTextCodec *ansiCodec()
{
    static QTextCodec *codec = QTextCodec::codecForName("ISO-8859-1");
    return codec;
}

QByteArray toAnsi(const QString &text)
{
    return ansiCodec()->fromUnicode(text);
}

QString fromAnsi(const QByteArray &bytes)
{
    return ansiCodec()->toUnicode(bytes);
}

} // namespace Platform
