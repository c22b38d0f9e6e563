#include "tabletext.h"

#include "platformnames.h"

#include <QFile>
#include <QTextStream>

namespace P5 {
namespace TableText {

QStringList splitLines(const QString &text, bool keepEmpty)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return t.split(QLatin1Char('\r'), keepEmpty ? Qt::KeepEmptyParts : Qt::SkipEmptyParts);
}

QString amountForm(const QString &cell)
{
    QString t = cell.trimmed();
    if (t.isEmpty())
        return cell;
    bool changed = false;
    if (t.contains(QLatin1Char('\'')) || t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('\''));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        changed = true;
    }
    const int point = t.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        const int decimals = t.size() - point;
        if (decimals == 1)
            t += QLatin1String("00");
        else if (decimals == 2)
            t += QLatin1Char('0');
        else if (decimals == 3 && !changed)
            return cell;
        return t;
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (t == QLatin1String("0") || t == QLatin1String("-0") || (ok && value > 0))
        t += QLatin1String(".00");
    return t;
}

QString readTextFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QTextStream in(&f);
    in.setCodec(Platform::ansiCodec());
    in.setAutoDetectUnicode(true);
    return in.readAll();
}

} // namespace TableText
} // namespace P5
