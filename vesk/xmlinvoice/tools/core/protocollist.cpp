// The creation protocols of the XML batch.
#include "protocollist.h"

#include "platformnames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>

namespace ProtocolList {

// Scans the folder once, keeps what the name pattern accepts, and sorts only at the end, because
// the sort needs stamp and run, which Entry does not carry.
QList<Entry> entries(const QString &folder)
{
    // The seventh group is the optional run number: "2024_03_05_14_07_09_2_log.html" gives run 2
    // of that second.
    static const QRegularExpression name(
        QStringLiteral("^(\\d{4})_(\\d{2})_(\\d{2})_(\\d{2})_(\\d{2})_(\\d{2})(?:_(\\d+))?_log\\.html$"));
    struct Found
    {
        QString stamp;
        int run;
        Entry entry;
    };
    QList<Found> found;
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch m = name.match(info.fileName());
        if (!m.hasMatch())
            continue;
        Found f;
        // The first 19 characters are the zero-padded date and time, so comparing them as text
        // orders them by time.
        f.stamp = info.fileName().left(19);
        f.run = m.captured(7).isEmpty() ? 1 : m.captured(7).toInt();
        f.entry.shown = m.captured(3) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + m.captured(1)
                        + QLatin1Char(' ') + m.captured(4) + QLatin1Char(':') + m.captured(5) + QLatin1Char(':')
                        + m.captured(6);
        if (f.run > 1)
            f.entry.shown += QStringLiteral(" (") + QString::number(f.run) + QLatin1Char(')');
        f.entry.path = info.absoluteFilePath();
        found << f;
    }
    // Runs of one second compare as numbers, so run 10 stands above run 9.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.run > b.run;
    });
    QList<Entry> out;
    for (const Found &f : qAsConst(found))
        out << f.entry;
    return out;
}

// When the file does not open, *text keeps what it held before.
bool read(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = Platform::ansiCodec()->toUnicode(file.readAll());
    return true;
}

} // namespace ProtocolList
