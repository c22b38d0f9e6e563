// The items of a choice ("Combo") column as a field definition describes them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Built from column 12 of a definition row:
// - a trailing ";<text>" (any case) marks a column that stores the item text; without it the
//   column stores the item index (0-based, decimal);
// - "<sql>;SELECT ...</sql>template" (the marker in any case, the end tag exact) takes one item
//   per result row, built from the template's "<n>" placeholders (see itemFromTemplate);
// - anything else is a ","-separated list, empty items kept, each item stripped.
struct ComboItems
{
    // Runs one statement and returns its rows; it is told the statement with a final ";".
    using Query = std::function<QList<QStringList>(const QString &statement)>;

    QStringList items;
    bool storesText = false;

    // Without a query function an "<sql>" definition gives no items.
    static ComboItems parse(const QString &definition, const Query &query = Query());

    // One item from one result row: the value of column 0, then for each further placeholder
    // the template text in front of it (only when the value before it was not empty) and its
    // value; text before "<0>" and after the last placeholder used never enters the item.
    static QString itemFromTemplate(const QStringList &values, const QString &itemTemplate);

    // The text a stored value stands for: the item at the stored index, or the stored text
    // itself for text-storing columns, indexes out of range and non-numbers.
    QString shownText(const QString &stored) const;
};
