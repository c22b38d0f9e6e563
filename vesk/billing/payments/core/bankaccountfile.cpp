// Reading and writing "pkonto".
#include "bankaccountfile.h"

#include "programfolder.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

namespace BankAccountFile {

QStringList read()
{
    QStringList lines;
    QFile f(programFolder() + QStringLiteral("pkonto"));
    if (f.open(QIODevice::ReadOnly)) {
        QString text = QTextCodec::codecForLocale()->toUnicode(f.readAll());
        text.remove(QLatin1Char('\r'));
        if (!text.isEmpty())
            lines = text.split(QLatin1Char('\n'));
    }
    while (lines.size() < 6)
        lines << QString();
    return lines.mid(0, 6);
}

bool write(const QStringList &lines)
{
    QStringList six = lines.mid(0, 6);
    while (six.size() < 6)
        six << QString();
    QSaveFile f(programFolder() + QStringLiteral("pkonto"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QTextCodec::codecForLocale()->fromUnicode(six.join(QLatin1Char('\n')));
    return f.write(bytes) == bytes.size() && f.commit();
}

} // namespace BankAccountFile
