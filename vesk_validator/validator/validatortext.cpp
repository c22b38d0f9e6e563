// The command line of vesk_validator and the texts of its answer.
#include "inifile.h"
#include "tarmedvalidator.h"

#include <algorithm>
#include <cmath>

namespace Z5 {
namespace ValidatorText {

namespace {

// An index past the end gives an empty string and thus 0 as well, so callers can read fields of a
// short argument without checking its length.
int validatorArgInt(const QStringList &items, int index)
{
    return items.value(index).trimmed().toInt(); // not a number: 0
}

} // namespace

// Fields are found by position only, and item 0 is skipped. Missing ones stay empty or 0:
// "x|01.02.2000|1" gives the birth date and sex 1, everything else blank, and complete is false.
BasicData parseBasicData(const QString &argument)
{
    const QStringList items = argument.split(QLatin1Char('|'));
    BasicData d;
    d.birthDate = items.value(1);
    d.sex = validatorArgInt(items, 2);
    d.medicalRole = validatorArgInt(items, 3);
    d.notPassed = validatorArgInt(items, 4);
    d.ean1 = items.value(5);
    d.ean2 = items.value(6);
    d.canton = validatorArgInt(items, 7);
    d.law = validatorArgInt(items, 8);
    d.treatmentType = validatorArgInt(items, 9);
    d.settlementType = validatorArgInt(items, 10);
    d.ean3 = items.value(11);
    // Item 0 plus the eleven fields read above. Only the number of items counts, not their
    // content; further items are ignored.
    d.complete = items.size() >= 12;
    return d;
}

// Records are split at '#' and fields at '|', the reverse of answerLine.
// "x|00.0010||1.5|20.02.2018|1|0" becomes code 00.0010 without a reference code, quantity 1.5,
// session 1, side 0. An empty argument still yields one entry, marked as not complete.
QList<ServiceData> parseServiceData(const QString &argument)
{
    QList<ServiceData> list;
    const QStringList records = argument.split(QLatin1Char('#'));
    for (const QString &record : records) {
        const QStringList items = record.split(QLatin1Char('|'));
        ServiceData s;
        s.code = items.value(1);
        s.referenceCode = items.value(2);
        // "." as decimal point; not a number gives 0, also "nan" and "inf", which read as numbers.
        s.quantity = items.value(3).trimmed().toDouble();
        if (!std::isfinite(s.quantity))
            s.quantity = 0;
        s.date = items.value(4);
        s.session = validatorArgInt(items, 5);
        s.side = validatorArgInt(items, 6);
        s.complete = items.size() >= 7;
        list << s;
    }
    return list;
}

// Services with the same code keep their order. Codes are compared as text, so numeric order
// depends on leading zeros: "09.1234" sorts before "12.0050", but "9.1" would sort after it.
void sortByCode(QList<ServiceData> *services)
{
    std::stable_sort(services->begin(), services->end(),
                     [](const ServiceData &a, const ServiceData &b) { return a.code < b.code; });
}

// Only the first letter counts: "Deutsch" and "german" both give "G", "french" gives "F". Empty or
// unknown input falls back to "G".
QString languageLetter(const QString &argument)
{
    const QString first = argument.trimmed().toLower().left(1);
    if (first == QLatin1String("d"))
        return QStringLiteral("G");
    if (first == QLatin1String("g") || first == QLatin1String("f") || first == QLatin1String("i")
        || first == QLatin1String("e"))
        return first.toUpper();
    return QStringLiteral("G");
}

// The number is the letter's place in "GFIE", counted from 1: G is 1, F 2, I 3, E 4. Anything else
// is treated like G.
int languageType(const QString &letter)
{
    const int index = QStringLiteral("GFIE").indexOf(letter.left(1).toUpper());
    return letter.isEmpty() || index < 0 ? 1 : index + 1;
}

// Both lists are emptied first, so without a loadable file the sections stay empty and the
// dignities get the default below.
void readSumexLists(const QString &iniPath, QStringList *dignities, QStringList *sections)
{
    dignities->clear();
    sections->clear();
    P5::IniFile ini(iniPath, false); // reading never creates the practice's settings file
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("Sumex"));
        *dignities = ini.readListEntry(QStringLiteral("Dignitaeten"), QLatin1Char(','));
        *sections = ini.readListEntry(QStringLiteral("Sparten"), QLatin1Char(','));
    }
    // A hand-written "0500, 1100" means the code 1100: with its blank the component would not
    // know it and reject the services that need it. Empty items stay items.
    for (QString &code : *dignities)
        code = code.trimmed();
    for (QString &code : *sections)
        code = code.trimmed();
    // Applies only to a list with no items at all; one with a single blank item is left alone.
    // Sections have no default.
    if (dignities->isEmpty())
        *dignities = QStringList{QStringLiteral("9999")};
}

// Swaps the two separators of the answer line for similar-looking characters, so free text cannot
// split a field or record.
QString answerField(const QString &text)
{
    QString field = text;
    field.replace(QLatin1Char('|'), QChar(0x00a6));
    field.replace(QLatin1Char('#'), QChar(0xff03));
    return field;
}

// Fields are joined by '#' and records by '|', for example "00.0010#20.02.2018#1#1.5#text". The
// numbers cannot contain either separator and need no answerField. No errors give an empty string.
QString answerLine(const QList<ValidationError> &errors)
{
    QStringList records;
    for (const ValidationError &e : errors) {
        records << answerField(e.code) + QLatin1Char('#') + answerField(e.date) + QLatin1Char('#')
                       + QString::number(e.session) + QLatin1Char('#')
                       + QString::number(e.quantity, 'g', 6) + QLatin1Char('#')
                       + answerField(e.text);
    }
    return records.join(QLatin1Char('|'));
}

// Texts from the errors are HTML-escaped before they go into the table. An empty list still
// returns the table with its title row.
QString reportTable(const QList<ValidationError> &errors)
{
    QString html = QStringLiteral(
        "<table border=1 cellpadding=4 cellspacing=1><tr><th colspan=2 align=center "
        "bgcolor=#ffffaa><b>Fehleranalyse durch Sumex Validator</b></th></tr>");
    for (const ValidationError &e : errors) {
        html += QStringLiteral("<tr><td colspan=2 align=center bgcolor=#ffdddd><b>Fehler bei "
                               "Tarmed-Position:</b></td></tr>");
        // An error without a code belongs to no single service, so only its heading and message
        // are shown.
        if (!e.code.isEmpty()) {
            html += QStringLiteral("<tr><td align=right>Datum:</td><td align=left>")
                    + e.date.toHtmlEscaped() + QStringLiteral("</td></tr>");
            html += QStringLiteral("<tr><td align=right>Tarmedziffer:</td><td align=left>")
                    + e.code.toHtmlEscaped() + QStringLiteral("</td></tr>");
            // Two fixed decimals here, so 1 shows as "1.00", while answerLine writes "1".
            html += QStringLiteral("<tr><td align=right>Anzahl:</td><td align=left>")
                    + QString::number(e.quantity, 'f', 2) + QStringLiteral("</td></tr>");
            html += QStringLiteral("<tr><td align=right>Sitzungs-Nr:</td><td align=left>")
                    + QString::number(e.session) + QStringLiteral("</td></tr>");
        }
        html += QStringLiteral(
                    "<tr><td align=right><b><font color=#aa0000>FEHLER:</font></b></td><td "
                    "align=left><b>")
                + e.text.toHtmlEscaped() + QStringLiteral("</b></td></tr>");
    }
    return html + QStringLiteral("</table><font size=1>&nbsp;</font>");
}

} // namespace ValidatorText
} // namespace Z5
