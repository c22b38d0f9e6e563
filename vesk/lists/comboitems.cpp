// The items of a choice column as a field definition describes them.
#include "comboitems.h"

namespace {
// Turns the definition text of a choice column into its list of items, and later turns a stored
// cell value back into the text to show. parse() takes the text marker off the end, then either
// builds one item from each result row or splits a comma list. shownText() relies on the flag and
// the item order that parse() leaves behind, since a stored index is a position in that list.
const QString kTextMarker = QStringLiteral(";<text>");
const QString kSqlStart = QStringLiteral("<sql>;");
const QString kSqlEnd = QStringLiteral("</sql>");
} // namespace

ComboItems ComboItems::parse(const QString &definition, const Query &query)
{
    ComboItems result;
    QString rest = definition;
    // The marker has to go first: left in place, it would end up in the last item of a comma list.
    if (rest.endsWith(kTextMarker, Qt::CaseInsensitive)) {
        result.storesText = true;
        rest.chop(kTextMarker.size());
    }
    if (rest.startsWith(kSqlStart, Qt::CaseInsensitive)) {
        // Without an end tag everything after the start marker is the statement and the template
        // stays empty, so each row yields an empty item.
        const int end = rest.indexOf(kSqlEnd);
        QString statement = end < 0 ? rest.mid(kSqlStart.size())
                                    : rest.mid(kSqlStart.size(), end - kSqlStart.size());
        const QString itemTemplate = end < 0 ? QString() : rest.mid(end + kSqlEnd.size());
        if (!statement.endsWith(QLatin1Char(';')))
            statement.append(QLatin1Char(';'));
        if (query) {
            const QList<QStringList> rows = query(statement);
            for (const QStringList &row : rows)
                result.items.append(itemFromTemplate(row, itemTemplate));
        }
        return result;
    }
    const QStringList parts = rest.split(QLatin1Char(','));
    for (const QString &part : parts)
        result.items.append(part.trimmed());
    return result;
}

QString ComboItems::itemFromTemplate(const QStringList &values, const QString &itemTemplate)
{
    QString item;
    QString remaining = itemTemplate;
    // Values "7", "", "Bern" with "<0> - <1>, <2>" give "7 - Bern": the empty second value drops
    // the ", " that follows it.
    for (int c = 0; c < values.size(); ++c) {
        const QString placeholder = QLatin1Char('<') + QString::number(c) + QLatin1Char('>');
        if (!remaining.contains(placeholder))
            break;
        const QString value = values.at(c).trimmed();
        item += value;
        remaining = remaining.mid(remaining.indexOf(placeholder) + placeholder.size());
        const QString next = QLatin1Char('<') + QString::number(c + 1) + QLatin1Char('>');
        const int at = remaining.indexOf(next);
        if (at < 0)
            break;
        if (!value.isEmpty())
            item += remaining.left(at);
        remaining = remaining.mid(at);
    }
    return item;
}

QString ComboItems::shownText(const QString &stored) const
{
    if (storesText)
        return stored;
    bool ok = false;
    const int index = stored.trimmed().toInt(&ok);
    if (!ok || index < 0 || index >= items.size())
        return stored;
    return items.at(index);
}
