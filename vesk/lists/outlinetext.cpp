// Reading of the tab-indented outline texts that trees are built from.
#include "outlinetext.h"

#include <QFile>

// Splits a text into lines and tab-separated fields and takes the run of leading empty fields as
// the depth, so a line of two tabs, Name, a tab and x gives depth 2 with the fields Name and x.
QList<OutlineLine> parseOutline(const QString &text)
{
    QList<OutlineLine> result;
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    for (QStringRef line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QVector<QStringRef> fields = line.split(QLatin1Char('\t'));
        int depth = 0;
        // The bounds check comes first: a blank line splits into one empty field, and depth would
        // otherwise run past it.
        while (depth < fields.size() && fields.at(depth).isEmpty())
            ++depth;
        if (depth == fields.size())
            continue;
        OutlineLine entry;
        entry.depth = depth;
        entry.fields.reserve(fields.size() - depth);
        for (int i = depth; i < fields.size(); ++i)
            entry.fields << fields.at(i).toString();
        result << entry;
    }
    return result;
}

QString readOutlineFile(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? QString::fromLatin1(file.readAll()) : QString();
}
