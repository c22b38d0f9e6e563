// The saved statements of the SQL console.
#include "queryhistory.h"

#include "platformnames.h"
#include "savefile.h"
#include "settingsfiles.h"

namespace QueryHistory {

QStringList read()
{
    const QString text = SettingsFiles::readText(QStringLiteral("sqlqueries.txt"));
    if (!text.contains(QLatin1Char('\n')))
        return {};
    const QStringList newestFirst = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList history;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        history << *it;
    return history;
}

QByteArray fileText(const QStringList &history)
{
    QString text;
    int written = 0;
    for (auto it = history.crbegin(); it != history.crend() && written < kMaxSaved; ++it, ++written)
        text += QLatin1Char('\n') + *it;
    return Platform::toAnsi(text);
}

bool write(const QStringList &history)
{
    return writeWholeFile(SettingsFiles::inFolder(QStringLiteral("sqlqueries.txt")),
                          fileText(history));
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
