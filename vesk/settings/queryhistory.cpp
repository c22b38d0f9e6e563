// The saved statements of the SQL console.
#include "queryhistory.h"

#include "platformnames.h"
#include "savefile.h"
#include "settingsfiles.h"

namespace QueryHistory {

QStringList read()
{
    // Also a file an editor saved as UTF-8: read as 8-bit, "Müller" would become "MÃ¼ller" and
    // a statement run again would look for, or write, that text.
    const QString text = SettingsFiles::readText(QStringLiteral("sqlqueries.txt"));
    if (!text.contains(QLatin1Char('\n')))
        return {};
    const QStringList newestFirst = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList history;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        // A file edited on Windows ends its lines with CR; a line of blanks is no statement.
        const QString statement = it->trimmed();
        if (!statement.isEmpty())
            history << statement;
    }
    return history;
}

QByteArray fileText(const QStringList &history)
{
    QString text;
    int written = 0;
    for (auto it = history.crbegin(); it != history.crend() && written < kMaxSaved; ++it) {
        // The file is 8-bit: a statement with a character the code page lacks would come back
        // with "?" in its place and, run again, write "?" into the data. Such a statement stays
        // in this session's history only.
        if (Platform::firstNonAnsi(*it) >= 0)
            continue;
        // The file holds a statement a line: one of several lines would come back as several
        // statements, an UPDATE without its WHERE among them.
        if (it->contains(QLatin1Char('\n')) || it->contains(QLatin1Char('\r')))
            continue;
        text += QLatin1Char('\n') + *it;
        ++written;
    }
    return Platform::toAnsi(text);
}

bool write(const QStringList &history, QString *error)
{
    // The statements name patients and their data: readable by the practice's user only.
    return writeSecretFile(SettingsFiles::inFolder(QStringLiteral("sqlqueries.txt")),
                           fileText(history), error);
}

bool contains(const QStringList &history, const QString &statement)
{
    for (const QString &entry : history) {
        if (entry.trimmed() == statement)
            return true;
    }
    return false;
}

} // namespace QueryHistory
