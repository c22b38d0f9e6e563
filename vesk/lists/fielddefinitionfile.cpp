// The reader of field-definition files.
#include "fielddefinitionfile.h"

#include "platformnames.h"

#include <QFile>
#include <QTextCodec>

// Reads a tab-separated definition file into rows of untrimmed fields, which
// fieldDefinitionField() then looks up by column number.
QList<QStringList> readFieldDefinitionFile(const QString &path)
{
    QList<QStringList> rows;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return rows;
    const QString text = Platform::ansiCodec()->toUnicode(file.readAll());
    if (text.trimmed().isEmpty())
        return rows;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Empty lines are already gone here, so the header skipped is the first non-empty line, even
    // when it begins with "#".
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
        if (fields.first().trimmed().startsWith(QLatin1Char('#')))
            continue;
        rows.append(fields);
    }
    return rows;
}

QString fieldDefinitionField(const QStringList &row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column) : QString();
}
