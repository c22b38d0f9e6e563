// Reading and writing "pkonto".
#include "bankaccountfile.h"

#include "atomicwriter.h"
#include "programfolder.h"

#include <QFile>
#include <QTextCodec>

namespace BankAccountFile {

// Both directions bring the file to exactly six lines, so a line's index means the same when
// reading and writing.
QStringList read()
{
    QStringList lines;
    QFile f(programFolder() + QStringLiteral("pkonto"));
    if (f.open(QIODevice::ReadOnly)) {
        QString text = QTextCodec::codecForLocale()->toUnicode(f.readAll());
        // Without this, a file with CR LF line ends would leave a carriage return on the end of
        // its lines.
        text.remove(QLatin1Char('\r'));
        if (!text.isEmpty())
            lines = text.split(QLatin1Char('\n'));
    }
    while (lines.size() < 6)
        lines << QString();
    return lines.mid(0, 6);
}

bool write(const QStringList &lines, QString *error)
{
    // Works on a copy; the caller's list keeps its length.
    QStringList six = lines.mid(0, 6);
    while (six.size() < 6)
        six << QString();
    const QByteArray bytes = QTextCodec::codecForLocale()->fromUnicode(six.join(QLatin1Char('\n')));
    return Platform::writeFileAtomically(programFolder() + QStringLiteral("pkonto"), bytes, error);
}

} // namespace BankAccountFile
