// StoredRow: one archive row of a stored invoice, read by column name.
#pragma once

#include <QLatin1String>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

// The values of one row in the order of its statement's columns, found by name through a table
// of places that the rows of one statement share. Reads and writes as a map from column name to
// value filled with the row would: a name that is no column (or any name of a row never read)
// reads "" until it is set, and a row counts as empty until it has a value or a name was set.
class StoredRow
{
public:
    // The places of a statement's column names (of a name listed twice, the last place).
    class Columns
    {
    public:
        explicit Columns(const QStringList &names);
        int size() const { return m_size; }
        // The place of the name, or -1.
        int placeOf(const QString &name) const;
        int placeOf(QLatin1String name) const;

    private:
        template<typename Char>
        int placeOf(const Char *chars, int size) const;
        QStringList m_names;
        std::vector<int> m_places;
        std::vector<int> m_slots; // name number + 1, 0 for an empty slot
        int m_size = 0;
    };

    StoredRow() = default;
    // A row of the statement with these columns; values in column order, as many as columns.
    StoredRow(std::shared_ptr<const Columns> columns, QVector<QString> values);

    bool isEmpty() const { return m_values.isEmpty() && m_set.isEmpty(); }
    QString value(const QString &name) const;
    QString value(QLatin1String name) const;
    QString &operator[](const QString &name);

private:
    std::shared_ptr<const Columns> m_columns;
    QVector<QString> m_values;
    QMap<QString, QString> m_set; // names set that have no place among the values
};
