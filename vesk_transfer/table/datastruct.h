// P5::DataStruct: the column definitions of a table or input form, fields grouped under titles.
#pragma once

#include "fielddef.h"

#include <QList>
#include <QMap>

namespace P5 {

// Fields are numbered 0 .. fieldCount - 1; the titles cover them in consecutive ranges in field
// order. Made on the heap by its producer (fromText, fromFile or code calling addTitle) and owned
// by whoever receives it; views keep a pointer and never delete it.
class DataStruct
{
public:
    DataStruct() = default;
    ~DataStruct();
    DataStruct(const DataStruct &) = default;
    DataStruct &operator=(const DataStruct &) = default;

    // Appends a title over the given fields, numbering them on from fieldCount.
    void addTitle(const QList<FieldDef> &fields, const QString &title);

    int fieldCount() const { return m_fieldCount; }
    int titleCount() const { return m_titleCount; }
    QString titleText(int title) const;       // "" outside the titles
    int titleFirstField(int title) const;     // -1 outside the titles
    int titleOfField(int field) const;        // -1 when no title holds the field
    QList<TitleDef> titles() const { return m_titles; }
    QMap<int, FieldDef> fields() const { return m_fields; }
    // The definition of one field; a default definition for an index without one.
    FieldDef field(int index) const { return m_fields.value(index); }
    void clear();

    // Parses the "datastruct" text: a tab-separated table whose first non-empty line names the
    // member each column fills (matched by substring). Never fails, never returns null.
    static DataStruct *fromText(const QString &text);
    // Reads the file (Latin-1, or Unicode after a byte-order mark) and parses it; a missing or
    // unreadable file gives an empty definition.
    static DataStruct *fromFile(const QString &fileName);

private:
    int m_fieldCount = 0;
    int m_titleCount = 0;
    QMap<int, FieldDef> m_fields;
    QList<TitleDef> m_titles;
};

} // namespace P5
