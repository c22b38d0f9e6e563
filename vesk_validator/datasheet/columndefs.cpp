// DATA::ColumnDefs and the definition-table reader.
#include "columndefs.h"

#include "iconpixmap.h"
#include "textfile.h"

namespace DATA {

namespace {

// Reads an optional sign and decimal digits with blanks around them; anything else reads as 0.
int coldefWholeNumber(const QString &cell)
{
    bool ok = false;
    // A number too large for int fails too and ends as 0.
    const int value = cell.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// The order must match ColdefKey, whose values index this table. The words are in lower case
// because the header cells are lowered before the search.
const char *const kColdefKeys[]
    = {"dbname",   "index",  "dbtyp",        "dblength",  "title",     "fieldname",    "fieldtyp",
       "readonly", "hidden", "defaultvalue", "combolist", "inputmask", "widthpercent", "comment"};

// The values index kColdefKeys and the keyColumn array of parseColumnDefs. KeyCount is the size of
// that array, so it has to stay last.
enum ColdefKey {
    KeyDbName,
    KeyIndex,
    KeyDbType,
    KeyDbLength,
    KeyTitle,
    KeyFieldName,
    KeyFieldType,
    KeyReadOnly,
    KeyHidden,
    KeyDefaultValue,
    KeyComboList,
    KeyInputMask,
    KeyWidthPercent,
    KeyComment,
    KeyCount
};

// def.type must be set already, because a price is read differently. "(10,2)" loses its brackets
// and gives a price length 10 and 2 decimals; another type takes the 10 and ignores the rest.
void coldefReadLength(const QString &cell, ColumnDef &def)
{
    QString s = cell.trimmed();
    s.remove(QLatin1Char('('));
    s.remove(QLatin1Char(')'));
    // An empty cell gives length -1 for every type and leaves decimals as it was.
    if (s.isEmpty()) {
        def.length = -1;
        return;
    }
    // The dot separates only when there is no comma in the cell.
    const QChar separator = s.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.');
    const int at = s.indexOf(separator);
    def.length = coldefWholeNumber(at >= 0 ? s.left(at) : s);
    if (def.type == TypePrice) {
        // These values stay for a price without a separator: "8" ends with length -1 and 2
        // decimals.
        def.length = -1;
        def.decimals = 2;
        if (at >= 0) {
            def.length = coldefWholeNumber(s.left(at));
            def.decimals = coldefWholeNumber(s.mid(at + 1));
        }
    }
}

// Depends on def.type as well. For check, combo and icon-list columns, items and icons have the
// same length afterwards; other types ignore the cell.
void coldefReadItems(const QString &cell, ColumnDef &def)
{
    if (def.type == TypeCheck) {
        // An empty cell gives the single item "1". Empty parts are dropped, so "1,,0" gives two
        // items.
        def.items = cell.isEmpty() ? QStringList{QStringLiteral("1")}
                                   : cell.split(QLatin1Char(','), Qt::SkipEmptyParts);
    } else if (def.type == TypeCombo) {
        // Empty parts are kept as choices: "a,,b" gives three items, and an empty cell gives one
        // empty item.
        def.items = cell.split(QLatin1Char(','));
    } else if (def.type == TypeIconList) {
        const QStringList parts = cell.split(QLatin1Char(','));
        for (const QString &part : parts) {
            // The first equals sign divides the part: "red=dot" becomes the text "red" with the
            // icon named "dot".
            const int eq = part.indexOf(QLatin1Char('='));
            if (eq < 0) {
                // No icon name: an item with a null icon.
                def.items.append(part);
                def.icons.append(QPixmap());
                continue;
            }
            def.items.append(part.left(eq));
            def.icons.append(P5::iconPixmap(part.mid(eq + 1), -1, -1));
        }
    } else {
        return;
    }
    while (def.icons.size() < def.items.size())
        def.icons.append(QPixmap());
    while (def.items.size() < def.icons.size())
        def.items.append(QString());
}

} // namespace

// The counters have to go back together with the lists, because appendGroup numbers new columns
// from columnCounter.
void ColumnDefs::clear()
{
    defs.clear();
    groupList.clear();
    columnCounter = 0;
    groupCounter = 0;
}

// Column numbers run on across groups: after a first group of 3 columns the next one starts at
// column 3. The group is recorded before the loop, which moves columnCounter on.
void ColumnDefs::appendGroup(const QList<ColumnDef> &list, const QString &title)
{
    groupList.append(ColumnGroup{title, columnCounter, int(list.size())});
    for (const ColumnDef &def : list)
        defs.insert(columnCounter++, def);
    ++groupCounter;
}

// Changes neither groups nor counters, so the column belongs to a group only if one already spans
// its number.
void ColumnDefs::setDefinition(int column, const ColumnDef &def)
{
    defs.insert(column, def);
}

QString ColumnDefs::groupTitle(int i) const
{
    return i >= 0 && i < groupList.size() ? groupList.at(i).title : QString();
}

// An index out of range gives -1, which cannot be confused with column 0.
int ColumnDefs::groupFirstColumn(int i) const
{
    return i >= 0 && i < groupList.size() ? groupList.at(i).firstColumn : -1;
}

int ColumnDefs::groupOfColumn(int column) const
{
    for (int i = 0; i < groupCounter && i < groupList.size(); ++i) {
        const ColumnGroup &g = groupList.at(i);
        // The end is exclusive: a group with first column 3 and count 2 holds columns 3 and 4, and
        // an empty group holds none.
        if (g.firstColumn <= column && column < g.firstColumn + g.count)
            return i;
    }
    return -1;
}

// Compares exactly and with case, so callers pass the word in lower case. -1 marks an unknown word
// and lets the caller keep a numeric type.
int columnTypeOfWord(const QString &word)
{
    static const struct
    {
        const char *word;
        int type;
    } words[] = {{"text", TypeText},        {"number", TypeNumber}, {"price", TypePrice},
                 {"date", TypeDate},        {"birth", TypeBirth},   {"dir", TypeDir},
                 {"file", TypeFile},        {"combo", TypeCombo},   {"check", TypeCheck},
                 {"filerel", TypeFileRel},  {"dirrel", TypeDirRel}, {"iconlist", TypeIconList},
                 {"color", TypeColor},      {"font", TypeFont},     {"password", TypePassword},
                 {"richtext", TypeRichText}};
    for (const auto &w : words) {
        if (word == QLatin1String(w.word))
            return w.type;
    }
    return -1;
}

// The caller owns the result. A text without at least a header and one further line gives an empty
// object, not null.
ColumnDefs *parseColumnDefs(const QString &text)
{
    auto *result = new ColumnDefs;
    QString t = text;
    // Windows, Unix and bare carriage-return line ends all become one character, and the split
    // then drops blank lines.
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList lines = t.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    if (lines.size() < 2)
        return result;

    const QStringList header = lines.first().split(QLatin1Char('\t'));
    // Holds the cell position of each key in the header, or -1 when the header lacks it; the
    // fields of such a key keep the defaults of ColumnDef.
    int keyColumn[KeyCount];
    for (int k = 0; k < KeyCount; ++k)
        keyColumn[k] = -1;
    for (int h = 0; h < header.size(); ++h) {
        const QString name = header.at(h).toLower().trimmed();
        for (int k = 0; k < KeyCount; ++k) {
            // A cell needs only to contain the key, so "FieldType" serves "fieldtyp".
            if (name.contains(QLatin1String(kColdefKeys[k])))
                keyColumn[k] = h; // the rightmost cell wins
        }
    }

    QString pendingTitle;
    QList<ColumnDef> pending;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).split(QLatin1Char('\t'));
        // A line shorter than the header reads as empty text in the cells it lacks.
        auto cellOf = [&](int key) {
            const int c = keyColumn[key];
            return c >= 0 && c < cells.size() ? cells.at(c) : QString();
        };
        auto has = [&](int key) { return keyColumn[key] >= 0; };
        ColumnDef def;
        if (has(KeyDbName))
            def.dbName = cellOf(KeyDbName);
        if (has(KeyDbType))
            def.dbType = cellOf(KeyDbType);
        if (has(KeyIndex))
            def.index = coldefWholeNumber(cellOf(KeyIndex)) != 0;
        // The type has to come before length, items and input mask, which all depend on def.type.
        if (has(KeyFieldType)) {
            const QString cell = cellOf(KeyFieldType);
            def.type = coldefWholeNumber(cell);
            // A known word wins over the number: "price" gives TypePrice, "3" is taken as the type
            // value itself, and an unknown word leaves 0.
            const int byWord = columnTypeOfWord(cell.toLower());
            if (byWord >= 0)
                def.type = byWord;
        }
        if (has(KeyDbLength))
            coldefReadLength(cellOf(KeyDbLength), def);
        if (has(KeyFieldName))
            def.fieldName = cellOf(KeyFieldName);
        if (has(KeyComboList))
            coldefReadItems(cellOf(KeyComboList), def);
        if (has(KeyReadOnly))
            def.readOnly = coldefWholeNumber(cellOf(KeyReadOnly)) != 0;
        if (has(KeyHidden))
            def.hidden = coldefWholeNumber(cellOf(KeyHidden)) != 0;
        if (has(KeyDefaultValue))
            def.defaultValue = cellOf(KeyDefaultValue);
        if (has(KeyInputMask) && (def.type == TypeText || def.type == TypeNumber)) {
            const QString mask = cellOf(KeyInputMask).trimmed();
            if (!mask.isEmpty())
                def.inputMask = mask;
        }
        if (has(KeyWidthPercent)) {
            // An empty cell keeps the default; without this test it would be read as 0.
            const QString width = cellOf(KeyWidthPercent).trimmed();
            if (!width.isEmpty())
                def.widthPercent = coldefWholeNumber(width);
        }
        if (has(KeyComment)) {
            const QString comment = cellOf(KeyComment).trimmed();
            if (!comment.isEmpty())
                def.comment = comment;
        }

        const QString lineTitle = has(KeyTitle) ? cellOf(KeyTitle) : QString();
        // Untitled lines join the titled line that follows them. The titles "", "A", "A", "B" give
        // group A with three columns and group B with one. An untitled line after a titled one
        // closes that group and starts the next.
        if (pendingTitle.isEmpty())
            pendingTitle = lineTitle;
        if (pendingTitle != lineTitle) {
            result->appendGroup(pending, pendingTitle);
            pending.clear();
            pendingTitle = lineTitle;
        }
        pending.append(def);
    }
    // No change of title follows the last group, so it is added here.
    result->appendGroup(pending, pendingTitle);
    return result;
}

// The caller owns the returned object, as with parseColumnDefs; an empty text from the reader
// gives an object without columns.
ColumnDefs *readColumnDefsFile(const QString &fileName, bool forceUtf8)
{
    return parseColumnDefs(readTextFile(fileName, forceUtf8));
}

} // namespace DATA
