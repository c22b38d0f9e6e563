// Building the clipboard text of billed services, and reading it back as the rows they billed.
#include "billedservicesclip.h"

#include "caselaw.h"
#include "positionamount.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "servicegrid.h"
#include "serviceexchange.h"

#include <QRegularExpression>

namespace BilledServicesClip {

namespace {

// Writes the services of an invoice as tab-separated lines and reads such lines back as grid rows.
// text() takes the services from the database and textOfRows() takes them from grid rows, but both
// write the same sequence: the leading clipboard fields, the values of kValues, the law and the
// origin. rowsOfLines() works out the field positions from the same title lists and table, so
// writers and reader have to change together. Values pass through escaped() on the way out and
// unescaped() on the way in, which keeps one service on one line.
const QLatin1Char tab('\t');
const QString lawTitle = QStringLiteral("gesetz");

// The stored columns after the nine fields and the grid column each fills.
struct ValueColumn
{
    // Serves both as the column name in the SELECT of text() and as the title in the clipboard's
    // first line.
    const char *name;
    int column;
    // True makes rowsOfLines() refuse a value that isStoredNumber() does not accept; the writers
    // do not look at it.
    bool number;
};

// The order is part of the clipboard format: text() reads entry c from result column 8 + c, and
// rowsOfLines() from field first + c. th_nr has to stay first, because text() blanks a "0" at
// index 0 only. A changed order or name also changes the title line, so isTitle() no longer
// accepts text copied before the change.
const ValueColumn kValues[] = {
    {"th_nr", ServiceColumn::Therapist, false},
    {"pos_text", ServiceColumn::Text, false},
    {"preis", ServiceColumn::Price, true},
    {"tpal", ServiceColumn::TpAl, true},
    {"tptl", ServiceColumn::TpTl, true},
    {"tpw", ServiceColumn::TpwAl, true},
    {"tpw_tl", ServiceColumn::TpwTl, true},
    {"total", ServiceColumn::Total, true},
    {"mwst", ServiceColumn::Vat, true},
    {"id_nr", ServiceColumn::Rfe, false},
    {"art", ServiceColumn::Art, false},
    {"typ", ServiceColumn::Typ, false},
    {"pos_text2", ServiceColumn::Text2, false},
    {"datumEnde", ServiceColumn::DateEnd, false},
    {"aus_ean", 25, false},
    {"ant_ean", 26, false},
    {"aus_rol", 27, false},
    {"ant_rol", 28, false},
    {"is_al", 29, true},
    {"es_al", 30, true},
    {"is_tl", 31, true},
    {"es_tl", 32, true},
    {"val", 33, false},
};

// A value as one field: the characters that end a field or a line, and the escape itself,
// written with a backslash.
QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        // The backslash is doubled so that a stored backslash followed by the letter t does not
        // come back as a tab.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString unescaped(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (int k = 0; k < field.size(); ++k) {
        const QChar c = field.at(k);
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (c != QLatin1Char('\\') || k + 1 == field.size()) {
            out += c;
            continue;
        }
        // Moving k past the escaped character keeps the second backslash of a pair from starting
        // another escape: two backslashes and a t give one backslash and a t. Any letter other
        // than t, n or r stands for itself.
        const QChar next = field.at(++k);
        out += next == QLatin1Char('t')   ? QChar(QLatin1Char('\t'))
               : next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
               : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                          : next;
    }
    return out;
}

// A stored amount, rate, factor or number of points: empty, or digits with one decimal point (an
// older version's decimal comma too) and a sign.
bool isStoredNumber(const QString &value)
{
    // Accepts "7", "-12.50" and "12,5", but not ".5", "+3" or "1'200". It is static so that the
    // pattern is built once and not for each value.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
    const QString v = value.trimmed();
    return v.isEmpty() || number.match(v).hasMatch();
}

// The titles an older version wrote, without the origin columns.
QStringList olderTitles()
{
    return ServiceExchange::clipboardHeader().split(tab) + valueColumns() + QStringList{lawTitle};
}

QStringList titles()
{
    return olderTitles() + originColumns();
}

} // namespace

QStringList valueColumns()
{
    QStringList names;
    for (const ValueColumn &v : kValues)
        names << QLatin1String(v.name);
    return names;
}

QStringList originColumns()
{
    return {QStringLiteral("r_nr"), QStringLiteral("k_nr"), QStringLiteral("k_f_nr")};
}

bool isTitle(const QString &line)
{
    // The whole line must match exactly, including order and case, because the fields are later
    // read by position.
    return line == titles().join(tab) || line == olderTitles().join(tab);
}

QString text(PSQLiteDatabase *db, const QString &invoiceNumber)
{
    const QString number = invoiceNumber.trimmed();
    // The law the invoice was billed under, as its copy of the case keeps it.
    const QStringList lawRow
        = db->firstRow(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"), {number});
    const QString law = lawRow.isEmpty() ? QString() : lawOfCode(lawRow.first());
    QStringList lines;
    // The callback relies on the SELECT order: pflicht at 0, seven plain fields at 1 to 7, the
    // kValues columns from 8, then the three origin columns. A column added in front of the values
    // shifts both offsets below.
    db->forEachRow(
        QStringLiteral("SELECT pflicht,datum,anzahl,pos_nr,liste,session,koerper,bezif,") + valueColumns().join(QLatin1Char(','))
            + QStringLiteral(",r_nr,k_nr,k_f_nr FROM r_rechpos_1_vesk WHERE r_nr = ? ORDER BY rowid;"),
        {number}, [&lines, &law](const PSQLiteDatabase::Row &r) {
            // An older version marked a service the insurer need not pay "*": the services
            // clipboard knows it as "#".
            QStringList fields{QString(), Platform::isObligatoryService(r.value(0)) ? QString() : QStringLiteral("#")};
            for (int c = 1; c < 8; ++c) {
                QString v = r.value(c).trimmed();
                // Column 1 is datum. Eight characters without a point are taken as year, month and
                // day: "20240110" becomes "10.01.2024".
                if (c == 1 && v.size() == 8 && !v.contains(QLatin1Char('.')))
                    v = v.right(2) + QLatin1Char('.') + v.mid(4, 2) + QLatin1Char('.') + v.left(4);
                fields << v;
            }
            for (int c = 0; c < int(std::size(kValues)); ++c) {
                QString v = r.value(8 + c);
                // No provider is stored as 0.
                if (c == 0 && v.trimmed() == QLatin1String("0"))
                    v.clear();
                fields << escaped(v);
            }
            fields << law;
            // With the 23 entries of kValues this is 31, the index of r_nr.
            const int origin = 8 + int(std::size(kValues));
            for (int c = origin; c < origin + 3; ++c)
                fields << r.value(c).trimmed();
            lines << fields.join(tab);
        });
    if (lines.isEmpty())
        return QString();
    lines.prepend(titles().join(tab));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString textOfRows(const QList<QStringList> &rows, const QString &law, const ServiceExchange::BilledOrigin &origin)
{
    if (rows.isEmpty())
        return QString();
    QStringList lines{titles().join(tab)};
    // value() gives an empty text for an index the row does not have, so a short row still yields
    // a line with the full number of fields.
    for (const QStringList &row : rows) {
        // The therapist is carried as th_nr, as text() writes it.
        QStringList fields{QString(), row.value(ServiceColumn::Npl).trimmed(), row.value(ServiceColumn::Date).trimmed(),
                           row.value(ServiceColumn::Quantity).trimmed(), row.value(ServiceColumn::Number).trimmed(),
                           row.value(ServiceColumn::List).trimmed(), row.value(ServiceColumn::Session).trimmed(),
                           row.value(ServiceColumn::Body).trimmed(), row.value(ServiceColumn::Reference).trimmed()};
        for (const ValueColumn &v : kValues)
            fields << escaped(row.value(v.column));
        fields << law << origin.invoice.trimmed() << origin.patientNr.trimmed() << origin.caseNr.trimmed();
        lines << fields.join(tab);
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Each accepted line adds one entry to rows, stored and origins alike, so the same index names the
// same service in all three. Checking goes on after an error, so that one pass reports every
// faulty line and value.
Pasted rowsOfLines(const QStringList &lines, const QString &law)
{
    Pasted p;
    // An older version wrote no origin columns.
    const bool withOrigin = lines.value(0) == titles().join(tab);
    // The nine leading fields, 23 values and the law make 33 fields; the origin columns make it
    // 36.
    const int fields = int((withOrigin ? titles() : olderTitles()).size());
    const int first = int(ServiceExchange::clipboardHeader().split(tab).size());
    // 9 + 23 = 32, the index of the law; the origin fields follow at 33 to 35.
    const int lawAt = first + int(std::size(kValues));
    for (int n = 1; n < lines.size(); ++n) {
        // Empty fields have to be kept, since a field is known by its position alone.
        const QStringList raw = lines.at(n).split(tab, Qt::KeepEmptyParts);
        const QString at = QString::number(n) + QStringLiteral(". Zeile: ");
        if (raw.size() != fields) {
            p.errors << at + QStringLiteral("Die Werte der verrechneten Leistung fehlen oder sind unvollständig (")
                            + QString::number(fields) + QStringLiteral(" Felder erwartet, ")
                            + QString::number(raw.size()) + QStringLiteral(" gefunden)");
            continue;
        }
        QStringList row = ServiceExchange::gridRowOfLine(ServiceExchange::splitFields(raw.mid(0, first).join(tab)),
                                                         ServiceExchange::LineForm::Clipboard);
        for (int c = 0; c < int(std::size(kValues)); ++c) {
            // Unescaping comes after the split; done earlier, a tab inside a value would count as
            // a field separator.
            const QString value = unescaped(raw.at(first + c));
            if (kValues[c].number && !isStoredNumber(value))
                p.errors << at + QStringLiteral("Der Wert '") + value + QStringLiteral("' in ")
                                + QLatin1String(kValues[c].name) + QStringLiteral(" ist keine Zahl");
            // The value goes into the row as written; the trimming in isStoredNumber() serves the
            // check only.
            row[kValues[c].column] = value;
        }
        const QString billedLaw = raw.at(lawAt).trimmed();
        ServiceExchange::BilledOrigin origin;
        if (withOrigin)
            origin = {raw.at(lawAt + 1).trimmed(), raw.at(lawAt + 2).trimmed(), raw.at(lawAt + 3).trimmed()};
        // A total of "0.00" counts as stored too; only an empty one leaves the row to be priced.
        bool stored = !row.at(ServiceColumn::Total).trimmed().isEmpty();
        // A TARMED service's tax-point value is its law's: under another law it is priced anew.
        if (stored && row.at(ServiceColumn::List) == QLatin1String("TarM")
            && billedLaw.compare(law, Qt::CaseInsensitive) != 0) {
            // The provider is saved first, because building the row again from the leading fields
            // drops everything taken from kValues.
            const QString provider = row.at(ServiceColumn::Therapist);
            row = ServiceExchange::gridRowOfLine(ServiceExchange::splitFields(raw.mid(0, first).join(tab)),
                                                 ServiceExchange::LineForm::Clipboard);
            row[ServiceColumn::Therapist] = provider;
            stored = false;
            p.pricedAnew << rowInMessage(row);
            p.billedLaw = billedLaw;
        }
        p.rows << row;
        p.stored << stored;
        p.origins << origin;
    }
    // All or nothing: one faulty line discards the good ones too, so an invoice is not pasted in
    // part. Clearing pricedAnew as well makes pricedAnewText() return nothing for a refused paste.
    if (!p.errors.isEmpty()) {
        p.rows.clear();
        p.stored.clear();
        p.origins.clear();
        p.pricedAnew.clear();
    }
    return p;
}

QString pricedAnewText(const Pasted &p, const QString &law)
{
    if (p.pricedAnew.isEmpty())
        return QString();
    // An empty billedLaw gives "unter einem nicht mehr bekannten Gesetz", while "UVG" gives "nach
    // UVG".
    return QStringLiteral("Diese Tarmed-Leistungen wurden ")
           + (p.billedLaw.isEmpty() ? QStringLiteral("unter einem nicht mehr bekannten Gesetz")
                                    : QStringLiteral("nach ") + p.billedLaw)
           + QStringLiteral(" verrechnet und sind hier nach ") + law
           + QStringLiteral(" zum Taxpunktwert ihres Datums neu berechnet: ") + p.pricedAnew.join(QStringLiteral(", "))
           + QStringLiteral(". Die übrigen Leistungen behalten die verrechneten Werte.");
}

} // namespace BilledServicesClip
