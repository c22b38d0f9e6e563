// DATA::ColumnDef and DATA::ColumnDefs: what each column of a data sheet holds and how it is
// edited and shown, read from a definition table or set column by column.
#pragma once

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace DATA {

enum ColumnType {
    TypeText = 0,
    TypeNumber = 1,
    TypePrice = 2,
    TypeDate = 3,
    TypeBirth = 4,
    TypeDir = 6,
    TypeFile = 7,
    TypeCombo = 8,
    TypeCheck = 10,
    TypeFileRel = 11,
    TypeDirRel = 12,
    TypeIconList = 13,
    TypeColor = 14,
    TypeFont = 15,
    TypePassword = 16,
    TypeRichText = 17,
};

// The definition of one column; a value type.
struct ColumnDef
{
    int type = TypeText;
    QString dbName;
    QString dbType;
    bool index = false;
    QString fieldName;
    QString defaultValue;
    QStringList items;    // choices (combo, icon list) or values of a check column
    QList<QPixmap> icons; // one per item, null where there is none
    QString inputMask;
    int length = -1;  // -1 = none
    int decimals = 2; // decimal places of a price column
    bool readOnly = false;
    bool hidden = false;
    int widthPercent = 100;
    QString comment;
    int extra1 = 4;
    int extra2 = 4;
    int extra3 = 2;
    int extra4 = 4;
};

// Consecutive definitions sharing a title.
struct ColumnGroup
{
    QString title;
    int firstColumn = 0;
    int count = 0;
};

// The definitions of one view, addressed by column number across all groups. A column without
// an entry counts as a default ColumnDef.
class ColumnDefs
{
public:
    ColumnDefs() = default;
    ~ColumnDefs() { clear(); }

    void clear();
    QMap<int, ColumnDef> definitions() const { return defs; }
    // The definition of the column, or a default one.
    ColumnDef definition(int column) const { return defs.value(column); }
    bool hasDefinition(int column) const { return defs.contains(column); }
    void appendGroup(const QList<ColumnDef> &list, const QString &title);
    // Replaces one entry; neither the counters nor the groups change.
    void setDefinition(int column, const ColumnDef &def);

    int columnCount() const { return columnCounter; }
    int groupCount() const { return groupCounter; }
    QString groupTitle(int i) const;
    int groupFirstColumn(int i) const;
    int groupOfColumn(int column) const;
    QList<ColumnGroup> groups() const { return groupList; }

private:
    int columnCounter = 0;
    int groupCounter = 0;
    QMap<int, ColumnDef> defs;
    QList<ColumnGroup> groupList;
};

// The type code of a type word ("text" ... "richtext"), -1 for none.
int columnTypeOfWord(const QString &word);

// A new set from a definition table (tab-separated, header line naming the keys by substring);
// the caller owns it. A text without definition lines gives an empty set.
ColumnDefs *parseColumnDefs(const QString &text);
ColumnDefs *readColumnDefsFile(const QString &fileName, bool forceUtf8 = false);

} // namespace DATA
