/*
 * Builds the column definitions of a table from tab-separated text and answers which title a field
 * belongs to. fromText maps the header cells to known keys, turns each further line into a
 * FieldDef and collects these until the title changes, when addTitle stores the group. addTitle is
 * also what numbers the fields, so the order of the lines becomes the order of the columns. The
 * type of a field is read before its length, choices and mask, because their reading depends on
 * it.
 */
#include "datastruct.h"

#include "iconpixmap.h"
#include "tabletext.h"

#include <QHash>

namespace P5 {

// Matches the whole name exactly, so the caller must pass it in lower case; -1 tells an unknown
// name from a valid type.
int FieldDef::typeFromName(const QString &lowerName)
{
    static const QHash<QString, int> names = {
        {QStringLiteral("text"), Text},       {QStringLiteral("number"), Number},
        {QStringLiteral("price"), Price},     {QStringLiteral("date"), Date},
        {QStringLiteral("birth"), Birth},     {QStringLiteral("dir"), Dir},
        {QStringLiteral("file"), File},       {QStringLiteral("combo"), Combo},
        {QStringLiteral("check"), Check},     {QStringLiteral("filerel"), FileRel},
        {QStringLiteral("dirrel"), DirRel},   {QStringLiteral("iconlist"), IconList},
        {QStringLiteral("color"), Color},     {QStringLiteral("font"), Font},
        {QStringLiteral("password"), Password}};
    return names.value(lowerName, -1);
}

DataStruct::~DataStruct()
{
    clear();
}

void DataStruct::addTitle(const QList<FieldDef> &fields, const QString &title)
{
    // The title must take m_fieldCount before the loop advances it. With 3 fields present, adding
    // 2 gives a title with first field 3 and count 2, over fields 3 and 4.
    m_titles.append(TitleDef{title, m_fieldCount, int(fields.size())});
    for (const FieldDef &f : fields)
        m_fields.insert(m_fieldCount++, f);
    ++m_titleCount;
}

QString DataStruct::titleText(int title) const
{
    return title >= 0 && title < m_titles.size() ? m_titles.at(title).text : QString();
}

int DataStruct::titleFirstField(int title) const
{
    return title >= 0 && title < m_titles.size() ? m_titles.at(title).firstField : -1;
}

int DataStruct::titleOfField(int field) const
{
    for (int i = 0; i < m_titleCount && i < m_titles.size(); ++i) {
        const TitleDef &t = m_titles.at(i);
        // The end is exclusive: a title with first field 3 and count 2 holds 3 and 4, not 5. A
        // title without fields matches nothing.
        if (field >= t.firstField && field < t.firstField + t.fieldCount)
            return i;
    }
    return -1;
}

void DataStruct::clear()
{
    m_titles.clear();
    m_fields.clear();
    // Numbering restarts at 0, so a later addTitle does not leave a gap before its fields.
    m_fieldCount = 0;
    m_titleCount = 0;
}

namespace {

// The order must match keyWords, since the same number indexes both that array and the column
// table in fromText.
enum Key {
    KDbname, KIndex, KDbtyp, KDblength, KTitle, KFieldname, KFieldtyp, KReadonly, KHidden,
    KDefaultvalue, KCombolist, KInputmask, KWidthpercent, KComment, KeyCount
};

const char *const keyWords[KeyCount] = {
    "dbname",   "index",  "dbtyp",        "dblength",  "title",     "fieldname",    "fieldtyp",
    "readonly", "hidden", "defaultvalue", "combolist", "inputmask", "widthpercent", "comment"};

// A cell read as a decimal integer; text that is no number reads as 0.
int number(const QString &cell)
{
    return cell.toInt();
}

void readLength(FieldDef &f, const QString &cell)
{
    QString rest = cell.trimmed();
    rest.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    // A price takes both parts: "(10,2)" gives length 10 and 2 decimals. Without a separator the
    // length is -1 with 2 decimals. A comma is preferred to a point when both occur.
    if (f.type == FieldDef::Price) {
        f.length = -1;
        f.decimals = 2;
        QChar sep;
        if (rest.contains(QLatin1Char(',')))
            sep = QLatin1Char(',');
        else if (rest.contains(QLatin1Char('.')))
            sep = QLatin1Char('.');
        if (!sep.isNull()) {
            const int at = rest.indexOf(sep);
            f.length = number(rest.left(at).trimmed());
            f.decimals = number(rest.mid(at + 1).trimmed());
        }
        return;
    }
    if (rest.isEmpty())
        return;
    // Other types keep just the part before the separator, so "(10,2)" gives length 10; an empty
    // cell has already returned and left the default.
    int at = rest.indexOf(QLatin1Char(','));
    if (at < 0)
        at = rest.indexOf(QLatin1Char('.'));
    f.length = number((at < 0 ? rest : rest.left(at)).trimmed());
}

void readChoices(FieldDef &f, const QString &cell)
{
    // Empty pieces are dropped for check fields but kept for combo fields, where "a,,b" gives
    // three choices with an empty one in the middle.
    if (f.type == FieldDef::Check) {
        f.combolist = cell.split(QLatin1Char(','), Qt::SkipEmptyParts);
    } else if (f.type == FieldDef::Combo) {
        f.combolist = cell.split(QLatin1Char(','));
    } else {
        // Each piece is a text with an optional picture after the first "=": "a=x,b" gives the
        // choices a and b, a picture made from "x" for a and a null one for b.
        for (const QString &piece : cell.split(QLatin1Char(','))) {
            const int eq = piece.indexOf(QLatin1Char('='));
            f.combolist.append(eq < 0 ? piece : piece.left(eq));
            f.icons.append(eq < 0 ? QPixmap() : iconPixmap(piece.mid(eq + 1)));
        }
    }
    while (f.icons.size() < f.combolist.size())
        f.icons.append(QPixmap());
    while (f.combolist.size() < f.icons.size())
        f.combolist.append(QString());
}

} // namespace

DataStruct *DataStruct::fromText(const QString &text)
{
    auto *ds = new DataStruct;
    const QStringList lines = TableText::splitLines(text, false);
    if (lines.isEmpty())
        return ds;

    const QStringList header = lines.first().split(QLatin1Char('\t'));
    int column[KeyCount];
    for (int k = 0; k < KeyCount; ++k) {
        column[k] = -1;
        // The search does not stop at a match, so the last matching header cell wins. One cell can
        // also serve several keys: "title comment" fills both the title and the comment.
        for (int c = 0; c < header.size(); ++c)
            if (header.at(c).toLower().trimmed().contains(QLatin1String(keyWords[k])))
                column[k] = c;
    }

    QString currentTitle;
    QList<FieldDef> pending;
    for (int l = 1; l < lines.size(); ++l) {
        QStringList cells = lines.at(l).split(QLatin1Char('\t'));
        // A short line is filled up to the header's width, because cell() reads at header
        // positions without checking the line's own length.
        while (cells.size() < header.size())
            cells.append(QString());
        auto cell = [&](Key k) { return column[k] >= 0 ? cells.at(column[k]) : QString(); };
        auto has = [&](Key k) { return column[k] >= 0; };

        FieldDef f;
        if (has(KDbname))
            f.dbname = cell(KDbname);
        if (has(KDbtyp))
            f.dbtyp = cell(KDbtyp);
        // Flags are read as numbers: "1" sets them, while a word such as "yes" reads as 0 and
        // leaves them false.
        if (has(KIndex))
            f.index = number(cell(KIndex)) != 0;
        if (has(KFieldtyp)) {
            const QString t = cell(KFieldtyp);
            // A type may be given as number or name. "combo" first reads as 0 and is then replaced
            // by the named type; "3" matches no name and stays 3.
            f.type = number(t);
            const int named = FieldDef::typeFromName(t.toLower());
            if (named >= 0)
                f.type = named;
        }
        if (has(KDblength))
            readLength(f, cell(KDblength));
        if (has(KFieldname))
            f.fieldname = cell(KFieldname);
        if (has(KCombolist)
            && (f.type == FieldDef::Combo || f.type == FieldDef::Check || f.type == FieldDef::IconList))
            readChoices(f, cell(KCombolist));
        if (has(KReadonly))
            f.readonly = number(cell(KReadonly)) != 0;
        if (has(KHidden))
            f.hidden = number(cell(KHidden)) != 0;
        if (has(KDefaultvalue))
            f.defaultvalue = cell(KDefaultvalue);
        if (has(KInputmask) && (f.type == FieldDef::Text || f.type == FieldDef::Number)) {
            const QString mask = cell(KInputmask).trimmed();
            if (!mask.isEmpty())
                f.inputmask = mask;
        }
        if (has(KWidthpercent)) {
            const QString w = cell(KWidthpercent).trimmed();
            if (!w.isEmpty())
                f.widthpercent = number(w);
        }
        if (has(KComment)) {
            const QString c = cell(KComment).trimmed();
            if (!c.isEmpty())
                f.comment = c;
        }

        // Lines before the first non-empty title join that title's group; a title that returns
        // after another one starts a new group of the same name.
        const QString t = cell(KTitle);
        // The finished group is stored before the current field is appended, so that field falls
        // into the new group. Titles "A", "", "B" give A with one field and B with two, because
        // the empty title is replaced by the next one.
        if (!currentTitle.isEmpty() && t != currentTitle) {
            ds->addTitle(pending, currentTitle);
            pending.clear();
            currentTitle = t;
        } else if (currentTitle.isEmpty()) {
            currentTitle = t;
        }
        pending.append(f);
    }
    // The loop stores a group only when the title changes, so the last one is still pending here.
    // A text with just a header adds no title.
    if (lines.size() > 1)
        ds->addTitle(pending, currentTitle);
    return ds;
}

DataStruct *DataStruct::fromFile(const QString &fileName)
{
    return fromText(TableText::readTextFile(fileName));
}

} // namespace P5
