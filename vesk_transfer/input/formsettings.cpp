/*
 * Moves a form's record between row 0 of a TableData and an IniFile, and builds the text of the
 * procedure call for the same values. save() and load() walk titles and fields in the same order;
 * values pass through encodeValue() on the way out and decodeValue() on the way in. For a choice
 * field the record holds an index and the file holds the entry's text. Texts that match no entry
 * travel from load() to a later save() in the kept hash.
 */
#include "formsettings.h"

#include "datastruct.h"
#include "inifile.h"
#include "tabledata.h"

#include <QRegularExpression>

namespace P5 {
namespace FormSettings {

namespace {
bool isChoice(const FieldDef &def)
{
    return def.type == FieldDef::Combo || def.type == FieldDef::IconList;
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The length of the code starting at position i ("%23", "%25", "%u" and four hex digits), 0 when
// none starts there.
int codeLength(const QString &text, int i)
{
    if (text.midRef(i, 3) == QLatin1String("%23") || text.midRef(i, 3) == QLatin1String("%25"))
        return 3;
    // The size test keeps text.at(k) in range: a code at i uses positions i to i + 5, so a cut-off
    // "%u20a" at the end of the text gives 0.
    if (text.midRef(i, 2) == QLatin1String("%u") && i + 6 <= text.size()) {
        for (int k = i + 2; k < i + 6; ++k)
            if (!isHex(text.at(k)))
                return 0;
        return 6;
    }
    return 0;
}
} // namespace

QString encodeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        // This steps through UTF-16 units, so a character outside the basic plane becomes two "%u"
        // codes, one per surrogate, and decodeValue() joins them again by order.
        const QChar c = value.at(i);
        // A "%" is escaped only where a code would be read: "50%" stays "50%", while a typed "%23"
        // becomes "%2523" and decodes to "%23" again.
        if (c == QLatin1Char('#'))
            out += QLatin1String("%23");
        else if (c == QLatin1Char('%') && codeLength(value, i) > 0)
            out += QLatin1String("%25");
        else if (c.unicode() > 0xff) // beyond the settings file's Latin-1
            out += QStringLiteral("%u") + QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString decodeValue(const QString &stored)
{
    QString out;
    out.reserve(stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        const int length = codeLength(stored, i);
        if (length == 6)
            out += QChar(stored.midRef(i + 2, 4).toUShort(nullptr, 16));
        else if (length == 3)
            out += stored.at(i + 2) == QLatin1Char('3') ? QLatin1Char('#') : QLatin1Char('%');
        else
            out += stored.at(i);
        // The loop's own ++i takes the last character of the code: for "%23" at 0, i goes to 2
        // here and to 3 in the loop head. Decoded characters are not scanned again.
        if (length > 0)
            i += length - 1;
    }
    return out;
}

void save(IniFile &ini, const DataStruct &definition, const TableData &record, const QHash<int, QString> &kept)
{
    const QMap<int, FieldDef> fields = definition.fields();
    for (const TitleDef &title : definition.titles()) {
        ini.setGroup(title.text);
        for (int j = title.firstField; j < title.firstField + title.fieldCount; ++j) {
            const FieldDef def = fields.value(j);
            QString value = record.value(0, j);
            // The kept text counts only while the record still equals it, so a stale entry in the
            // hash has no effect once the line has changed.
            const auto keptText = kept.constFind(j);
            if (isChoice(def) && !(keptText != kept.constEnd() && *keptText == value)) {
                // The record holds a chosen entry by its index; a text that is no entry of the
                // list (read so from the file) is stored as it is, never as the first entry,
                // nor (kept since it was read) as the entry its number would point at.
                bool number = false;
                const int n = value.toInt(&number);
                if (number && n >= 0 && n < def.combolist.size())
                    value = def.combolist.at(n);
            }
            ini.writeEntry(def.fieldname, encodeValue(value));
            ini.writeComment(def.fieldname, def.comment);
        }
    }
}

void load(IniFile &ini, const DataStruct &definition, TableData &record, QHash<int, QString> *kept)
{
    const QMap<int, FieldDef> fields = definition.fields();
    IniFile &file = ini;
    for (const TitleDef &title : definition.titles()) {
        file.setGroup(title.text);
        for (int j = title.firstField; j < title.firstField + title.fieldCount; ++j) {
            const FieldDef def = fields.value(j);
            QString value;
            if (isChoice(def)) {
                // The default of a choice field is an index. With the list A, B and default "1", a
                // missing key reads as "B", is found at 1 and gives "1" again. A default outside
                // the list makes value() return an empty string.
                const int n = def.defaultvalue.toInt();
                const QString text = decodeValue(file.readEntry(def.fieldname, def.combolist.value(n)));
                const int index = def.combolist.indexOf(text);
                value = index >= 0 ? QString::number(index)
                                   : decodeValue(file.readEntry(def.fieldname, def.defaultvalue));
                // Only a text the file holds is kept; a missing key gives the default index.
                const QString absent(QChar(0x1));
                if (index < 0 && kept && file.readEntry(def.fieldname, absent) != absent)
                    kept->insert(j, value);
            } else {
                value = decodeValue(file.readEntry(def.fieldname, def.defaultvalue));
            }
            record.setValue(0, j, value);
        }
    }
}

// Walks the fields as save() does; the size of this list is the valueCount that
// procedureStatement() needs for one mark per value.
QStringList recordValues(const DataStruct &definition, const TableData &record)
{
    QStringList values;
    for (const TitleDef &title : definition.titles())
        for (int j = title.firstField; j < title.firstField + title.fieldCount; ++j)
            values << record.value(0, j);
    return values;
}

bool isProcedureName(const QString &name)
{
    // A letter, then up to 62 letters, digits, "_" or "$": "SP_1" matches, "1SP" and an empty name
    // do not.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return identifier.match(name).hasMatch();
}

// The name goes into the statement as it stands, since a placeholder cannot stand for an
// identifier; check it with isProcedureName() first. Three values give "(?,?,?)", none gives no
// brackets.
QString procedureStatement(const QString &name, int valueCount)
{
    QStringList marks;
    for (int i = 0; i < valueCount; ++i)
        marks << QStringLiteral("?");
    if (marks.isEmpty())
        return QStringLiteral("EXECUTE PROCEDURE ") + name;
    return QStringLiteral("EXECUTE PROCEDURE ") + name + QStringLiteral(" (") + marks.join(QLatin1Char(','))
           + QLatin1Char(')');
}

} // namespace FormSettings
} // namespace P5
