// The patient list windows' modes: captions, column titles and the query of each mode.
#include "patientlistquery.h"

#include "patientcases.h"

namespace PatientList {

namespace {

// The shown columns, then those the list keeps of each case to act on it (PatientCases).
QString selectList()
{
    // A NULL name takes gname just as an empty one does, since name!='' is not true for NULL. The
    // text ends with a comma because stampedColumns() follows directly.
    return QStringLiteral("SELECT nr,f_nr,CASE WHEN name!='' THEN name ELSE gname END AS ng,vorname,geb,"
                          "strasse,plz,ort,eintritt,austritt,")
           + PatientCases::stampedColumns() + QStringLiteral(" FROM patienten_1_vesk ");
}
// The leading blank lets it follow a condition directly. The sort uses the stored name, not the ng
// that is shown.
const char kOrder[] = " ORDER BY name,vorname;";

} // namespace

Mode modeFromWord(const QString &word)
{
    if (word == QLatin1String("all"))
        return Mode::All;
    if (word == QLatin1String("treat"))
        return Mode::Treat;
    if (word == QLatin1String("out"))
        return Mode::Out;
    if (word == QLatin1String("tel"))
        return Mode::Tel;
    return Mode::Unknown;
}

Texts texts(Mode mode, const QString &phone)
{
    switch (mode) {
    case Mode::All:
        return {QStringLiteral("Verwaltung: Liste aller Patienten"), QStringLiteral("Patientenliste (Alle)"),
                QStringLiteral("Keine Patienten gefunden.")};
    case Mode::Treat:
        return {QStringLiteral("Verwaltung: Liste der Patienten in Behandlung"),
                QStringLiteral("Patientenliste (In Behandlung)"),
                QStringLiteral("Keine Patienten in Behandlung gefunden.")};
    case Mode::Out:
        return {QStringLiteral("Verwaltung: Liste ausgetretener Patienten"),
                QStringLiteral("Patientenliste (Austritte)"),
                QStringLiteral("Keine ausgetretenen Patienten gefunden.")};
    case Mode::Tel:
        return {QStringLiteral("Verwaltung: Liste der Patienten mit gesuchter Telefon-Nr: ") + phone,
                QStringLiteral("Patientenliste (Telefonsuche)"),
                QStringLiteral("Die Telefon-Nr: ") + phone + QStringLiteral(" konnte nicht gefunden werden.")};
    case Mode::Unknown:
        break;
    }
    return {QString(), QString(), QStringLiteral("Keine Daten gefunden.")};
}

QStringList fixedWindowCaptions()
{
    // Tel is left out because its caption ends with the searched number and so is not fixed. These
    // three modes ignore the phone argument.
    return {texts(Mode::All, QString()).windowCaption, texts(Mode::Treat, QString()).windowCaption,
            texts(Mode::Out, QString()).windowCaption};
}

QStringList columnTitles()
{
    // Same order as the first ten columns of selectList(), so a column moved there must move here
    // too. The columns from stampedColumns() get no title.
    return {QStringLiteral("Nr "),      QStringLiteral("Fall-Nr"),    QStringLiteral("Name      "),
            QStringLiteral("Vorname "), QStringLiteral("geb.    "),   QStringLiteral("Strasse+Nr"),
            QStringLiteral("PLZ "),     QStringLiteral("Ort     "),   QStringLiteral("Eintritt"),
            QStringLiteral("Austritt")};
}

QString phonePattern(const QString &entry)
{
    // The "%" between the characters lets a stored number hold blanks or other separators: 0441
    // finds "044 123". A typed blank counts as a character and must occur in the stored number
    // too. An empty entry leaves a single "%", which matches every value but NULL.
    QString pattern = QStringLiteral("%");
    for (const QChar c : entry) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
        pattern += QLatin1Char('%');
    }
    return pattern;
}

Query query(Mode mode, const QString &phone)
{
    const QString select = selectList();
    switch (mode) {
    case Mode::All:
        // Without a condition the closing blank of the select is dropped, as kOrder brings its
        // own.
        return {select.trimmed() + QLatin1String(kOrder), {}};
    case Mode::Treat:
        return {select + QStringLiteral("WHERE austritt = '' OR austritt IS NULL") + QLatin1String(kOrder), {}};
    case Mode::Out:
        // A NULL austritt makes this comparison NULL and drops the row. Such rows belong to Treat,
        // so each case falls in exactly one of the two modes.
        return {select + QStringLiteral("WHERE austritt != ''") + QLatin1String(kOrder), {}};
    case Mode::Tel: {
        QStringList conditions;
        QVariantList params;
        const QString pattern = phonePattern(phone);
        // One match in any of these columns is enough. Each pass adds one condition and one value,
        // which keeps placeholders and params equal in number.
        for (const char *column : {"telP", "telG", "natel", "a1_tel", "a2_tel", "a3_tel"}) {
            conditions << QLatin1String(column) + QStringLiteral(" LIKE ? ESCAPE '\\'");
            params << pattern;
        }
        return {select + QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" OR ")) + QLatin1String(kOrder),
                params};
    }
    case Mode::Unknown:
        break;
    }
    return {};
}

} // namespace PatientList
