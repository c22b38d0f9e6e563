// Correction of a stored invoice from the XML batch.
#include "storedinvoicecorrection.h"

#include "cantons.h"
#include "invoicearchiveremoval.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"

namespace StoredInvoiceCorrection {

namespace {

// How a field is written back: into a column of the stored patient row (with an optional
// translation of the line's text), or by a statement of its own.
enum class Write { Patient, Biller, Copy, Tiers, PayerEan, Sex, Place, Catalogue, Law, Reason, CaseNumber, Esr };

// One correctable field. The number is matched against the keys of the dialog's values, kind
// decides the input line, and write selects the branch in write() that stores it. A field missing
// from the table gets no input line and is never written.
struct Field
{
    const char *number;
    LineKind kind;
    Write write;
    const char *column; // the patient column for Write::Patient
};

// In the order the write-back runs.
const Field kFields[] = {
    {"10051", LineKind::Number, Write::Biller, nullptr},
    {"10170", LineKind::Choice, Write::Copy, nullptr},
    {"11010", LineKind::Choice, Write::Tiers, nullptr},
    {"12202", LineKind::Number, Write::PayerEan, nullptr},
    {"12803", LineKind::Text, Write::Patient, "name"},
    {"12804", LineKind::Text, Write::Patient, "vorname"},
    {"12809", LineKind::Text, Write::Patient, "plz"},
    {"12810", LineKind::Text, Write::Patient, "ort"},
    {"12811", LineKind::Text, Write::Patient, "land"},
    {"12615", LineKind::Date, Write::Patient, "geb"},
    {"12605", LineKind::Choice, Write::Sex, nullptr},
    {"13051", LineKind::Text, Write::Patient, "gar_bez"},
    {"13057", LineKind::Text, Write::Patient, "gar_plz"},
    {"13058", LineKind::Text, Write::Patient, "gar_ort"},
    {"13059", LineKind::Text, Write::Patient, "gar_land"},
    {"13203", LineKind::Text, Write::Patient, "gar_name"},
    {"13204", LineKind::Text, Write::Patient, "gar_vorname"},
    {"13209", LineKind::Text, Write::Patient, "gar_plz"},
    {"13210", LineKind::Text, Write::Patient, "gar_ort"},
    {"13211", LineKind::Text, Write::Patient, "gar_land"},
    {"13451", LineKind::Text, Write::Patient, "aufg_bez"},
    {"13457", LineKind::Text, Write::Patient, "aufg_plz"},
    {"13458", LineKind::Text, Write::Patient, "aufg_ort"},
    {"13459", LineKind::Text, Write::Patient, "aufg_land"},
    {"13603", LineKind::Text, Write::Patient, "aufg_name"},
    {"13604", LineKind::Text, Write::Patient, "aufg_vorname"},
    {"13609", LineKind::Text, Write::Patient, "aufg_plz"},
    {"13610", LineKind::Text, Write::Patient, "aufg_ort"},
    {"13611", LineKind::Text, Write::Patient, "aufg_land"},
    {"15010", LineKind::Choice, Write::Place, nullptr},
    {"15004", LineKind::Choice, Write::Patient, "gesetz_kanton"},
    {"15510", LineKind::Choice, Write::Catalogue, nullptr},
    {"15540", LineKind::Text, Write::Patient, "diag_text"},
    {"15530", LineKind::Text, Write::Patient, "diag_code"},
    {"16000", LineKind::Choice, Write::Law, nullptr},
    {"16700", LineKind::Choice, Write::Reason, nullptr},
    {"16740", LineKind::Date, Write::Patient, "gesetz_datum"},
    {"16720", LineKind::Text, Write::Patient, "gesetz_nr"},
    {"16730", LineKind::Text, Write::CaseNumber, nullptr},
    {"16750", LineKind::Text, Write::Patient, "gesetz_vertrag"},
    {"16760", LineKind::Text, Write::Patient, "gesetz_ahv"},
    {"16770", LineKind::Text, Write::Patient, "gesetz_id"},
    {"10451", LineKind::Number, Write::Esr, nullptr},
};

// Finds the table entry by its exact number. The pointer refers to the static table, so it stays
// valid; nullptr marks a field that cannot be corrected.
const Field *fieldOf(const QString &number)
{
    for (const Field &f : kFields) {
        if (number == QLatin1String(f.number))
            return &f;
    }
    return nullptr;
}

// The position in this list is the code stored in diag_katalog: "ICD10" is 0 and "ICPC" is 5.
// Reordering the items would change the meaning of invoices already stored.
const QStringList &catalogueItems()
{
    static const QStringList items{QStringLiteral("ICD10"), QStringLiteral("cantonal"), QStringLiteral("by_contract"),
                                   QStringLiteral("freetext"), QStringLiteral("birthdefect"), QStringLiteral("ICPC")};
    return items;
}

// The empty first item lets the dialog show "no choice", so the stored code is the position minus
// one: "kvg" at 1 is code 0, "vvg" at 5 is code 4. The order has to agree with lawOfCode.
const QStringList &lawItems()
{
    static const QStringList items{QString(), QStringLiteral("kvg"), QStringLiteral("uvg"), QStringLiteral("ivg"),
                                   QStringLiteral("mvg"), QStringLiteral("vvg")};
    return items;
}

// Shifted by one like the laws: "disease" at 1 is stored as 0 and "birthdefect" at 5 as 4.
const QStringList &reasonItems()
{
    static const QStringList items{QString(), QStringLiteral("disease"), QStringLiteral("accident"),
                                   QStringLiteral("maternity"), QStringLiteral("prevention"),
                                   QStringLiteral("birthdefect")};
    return items;
}

// Each field of kind Choice in kFields has its branch here. A new choice field without one would
// show an empty selection. The texts are also what write() compares against, so changing one means
// changing both places.
QStringList itemsOf(const QString &number)
{
    if (number == QLatin1String("10170"))
        return {QStringLiteral("false"), QStringLiteral("true")};
    if (number == QLatin1String("11010"))
        return {QStringLiteral("TP"), QStringLiteral("TG")};
    if (number == QLatin1String("12605"))
        return {QString(), QStringLiteral("female"), QStringLiteral("male")};
    if (number == QLatin1String("15010"))
        return {QStringLiteral("practice"), QStringLiteral("hospital")};
    if (number == QLatin1String("15004"))
        return cantonCodeList();
    if (number == QLatin1String("15510"))
        return catalogueItems();
    if (number == QLatin1String("16000"))
        return lawItems();
    if (number == QLatin1String("16700"))
        return reasonItems();
    return {};
}

// The code a chosen law text is stored as: the items' codes, any other text as typed.
QString lawCode(const QString &text)
{
    const QString law = text.toLower();
    const int i = lawItems().indexOf(law);
    // Position 0 is the empty item and has no code, so empty text stays empty. "UVG" is found at 2
    // and becomes "1".
    return i >= 1 ? QString::number(i - 1) : law;
}

} // namespace

// An empty code and "0" both end in the last branch and read as kvg, so two codes that differ as
// text can still name the same law. lawChangeRefusal relies on this.
QString lawOfCode(const QString &code)
{
    const QString c = code.trimmed();
    return c == QLatin1String("1")   ? QStringLiteral("uvg")
           : c == QLatin1String("2") ? QStringLiteral("ivg")
           : c == QLatin1String("3") ? QStringLiteral("mvg")
           : c == QLatin1String("4") ? QStringLiteral("vvg")
                                     : QStringLiteral("kvg");
}

// Both sides are brought to a law name before they are compared, so spelling does not count:
// stored "1" and chosen "UVG" both become "uvg" and nothing is refused. Stored "1" and chosen
// "ivg" differ, and the text then says "UVG statt IVG".
QString lawChangeRefusal(int invoiceNumber, const QString &storedCode, const QString &chosen)
{
    const QString stored = lawOfCode(storedCode);
    const QString wanted = lawOfCode(lawCode(chosen));
    if (stored == wanted)
        return QString();
    return QStringLiteral("Das Gesetz der gestellten Rechnung Nr ") + QString::number(invoiceNumber)
           + QStringLiteral(" lässt sich hier nicht ändern (") + stored.toUpper() + QStringLiteral(" statt ")
           + wanted.toUpper()
           + QStringLiteral("): ihre Leistungen sind unter ") + stored.toUpper()
           + QStringLiteral(" mit dessen Taxpunktwerten berechnet. Bitte das Gesetz auf ") + stored.toUpper()
           + QStringLiteral(" zurückstellen, oder die Rechnung zurückgenerieren, das Gesetz im Fall ändern "
                            "und die Rechnung neu stellen.");
}

bool isCorrectableField(const QString &field)
{
    return fieldOf(field) != nullptr;
}

// Works in two passes: the first collects the distinct groups, the second walks all entries again
// for each group and builds its title and input lines.
QList<Line> dialogLines(const QMap<QString, QStringList> &checkEntries)
{
    QStringList groups;
    for (auto it = checkEntries.cbegin(); it != checkEntries.cend(); ++it) {
        // The group is everything after the first underscore, so it may contain further
        // underscores itself. A key without one belongs to the empty group.
        const int cut = it.key().indexOf(QLatin1Char('_'));
        const QString group = cut < 0 ? QString() : it.key().mid(cut + 1);
        if (!groups.contains(group))
            groups << group;
    }
    QList<Line> lines;
    for (const QString &group : qAsConst(groups)) {
        bool titled = false;
        for (auto it = checkEntries.cbegin(); it != checkEntries.cend(); ++it) {
            if (!it.key().contains(group))
                continue;
            // The title is added before the field number is looked up, so a group whose entries
            // cannot be corrected still shows its title.
            if (!titled) {
                Line title;
                title.label = group;
                lines << title;
                titled = true;
            }
            const QString number = it.key().section(QLatin1Char('_'), 0, 0);
            const Field *f = fieldOf(number);
            if (!f)
                continue;
            Line line;
            line.kind = f->kind;
            line.key = number;
            line.label = it.value().value(0);
            line.value = it.value().value(1);
            line.items = itemsOf(number);
            // The check entry holds display text, while the choice knows only "TG" and "TP".
            // "Tiers garant" becomes "TG"; text with neither "garant" nor "tg", such as "Tiers
            // payant", becomes "TP".
            if (number == QLatin1String("11010")) {
                const QString v = line.value.trimmed().toLower();
                line.value = v.contains(QLatin1String("garant")) || v.contains(QLatin1String("tg")) ? QStringLiteral("TG")
                                                                                                   : QStringLiteral("TP");
            } else if (number == QLatin1String("16730")) {
                // The label names both numbers because write() stores this one field either as IV
                // decision number or as case number, depending on the law.
                line.label = QStringLiteral("Fallnr(16730) od. IV-Verf.nr");
            }
            lines << line;
        }
    }
    return lines;
}

QString missingDataTable(int invoiceNumber, const QString &entries)
{
    return QStringLiteral("<table border=1><tr><td bgcolor=#ff0000><b>Fehlende Daten</b> in Rechnung Nr ")
           + QString::number(invoiceNumber) + QStringLiteral(":<br>") + entries + QStringLiteral("</td></tr></table>");
}

// Compares the whole part before the first underscore, whatever the group. An entry with fewer
// than three items gives an empty text here and so does not count as a setting.
bool shownFromSettings(const QMap<QString, QStringList> &checkEntries, const QString &field)
{
    for (auto it = checkEntries.cbegin(); it != checkEntries.cend(); ++it) {
        if (it.key().section(QLatin1Char('_'), 0, 0) == field
            && it.value().value(2) == QLatin1String("Einstellung"))
            return true;
    }
    return false;
}

QString withoutSettingsValues(const QMap<QString, QStringList> &checkEntries,
                              QMap<QString, QString> *values)
{
    QString refused;
    // keys() returns a list of its own, so taking entries out of the map does not disturb the
    // loop.
    for (const QString &field : values->keys()) {
        if (!shownFromSettings(checkEntries, field))
            continue;
        values->remove(field);
        refused += QStringLiteral("Die Sender-EAN (") + field
                   + QStringLiteral(") stammt nicht aus der gespeicherten Rechnung, sondern aus "
                                    "den Einstellungen der XML-Rechnungen (\"EAN Sender\"); sie "
                                    "wurde nicht in die Rechnung übernommen. Ändern Sie sie dort.");
    }
    return refused;
}

// Replaces everything from the "+" on. With participant "010001456", a line ending in "+ 1234>"
// ends in "+ 010001456>" afterwards.
QString esrWithParticipant(const QString &codingLine, const QString &participant)
{
    const QString v = participant.trimmed();
    if (v.isEmpty() || v.size() != 9)
        return codingLine;
    const int plus = codingLine.indexOf(QLatin1Char('+'));
    // The offset of 2 skips the "+" and the blank after it. The closing ">" counts too, so a part
    // with nine digits already reaches ten characters and the line is kept.
    if (codingLine.mid(plus + 2).trimmed().size() >= 10)
        return codingLine;
    return codingLine.left(plus) + QStringLiteral("+ ") + v + QLatin1Char('>');
}

namespace {

// Ties a stored column to the field number reported when it changes. A column that write() changes
// has to be covered here or by a Write::Patient entry of kFields; otherwise a change made by
// another workstation would go unnoticed and be overwritten.
struct Column
{
    const char *table;
    const char *column;
    const char *field;
};

// The stored columns the write changes or decides by, besides the patient columns of kFields,
// with the field each belongs to.
const Column kOtherColumns[] = {
    {"r_vesk", "kopie", "10170"},
    {"r_vesk", "vergart", "11010"},
    {"r_vesk", "esr", "10451"},
    {"r_therapeuten_1_vesk", "tel2P", "10051"},
    {"r_therapeuten_1_vesk", "ean", "10051"},
    {"r_zahler_1_vesk", "ean", "12202"},
    {"r_patienten_1_vesk", "zahl_ean", "12202"},
    {"r_patienten_1_vesk", "geschlecht", "12605"},
    {"r_patienten_1_vesk", "erb_spital", "15010"},
    {"r_patienten_1_vesk", "diag_katalog", "15510"},
    {"r_patienten_1_vesk", "zahl_gesetz", "16000"},
    {"r_patienten_1_vesk", "gesetz_grund", "16700"},
    {"r_patienten_1_vesk", "gesetz_ivg", "16730"},
    {"r_patienten_1_vesk", "gesetz_fallnr", "16730"},
};

// Every written column with its fields (a column may belong to two fields).
const QList<Column> &writtenColumns()
{
    // Built once, on the first call, and shared afterwards. Patient columns come from kFields, so
    // a new Write::Patient field is watched without further work.
    static const QList<Column> columns = [] {
        QList<Column> all;
        for (const Field &f : kFields) {
            if (f.write == Write::Patient)
                all << Column{"r_patienten_1_vesk", f.column, f.number};
        }
        for (const Column &c : kOtherColumns)
            all << c;
        return all;
    }();
    return columns;
}

// The values of the written columns of the invoice's archive rows, in row order.
bool readColumns(PSQLiteDatabase *db, int invoiceNumber, QMap<QString, QStringList> *values)
{
    // r_vesk is keyed by nr, the other three tables by r_nr.
    static const struct { const char *table; const char *key; } tables[] = {
        {"r_vesk", "nr"}, {"r_patienten_1_vesk", "r_nr"}, {"r_therapeuten_1_vesk", "r_nr"}, {"r_zahler_1_vesk", "r_nr"}};
    values->clear();
    for (const auto &t : tables) {
        QStringList columns;
        for (const Column &c : writtenColumns()) {
            // gar_plz belongs to 13057 and 13209 but is selected once; a second time would add
            // nothing to compare.
            if (qstrcmp(c.table, t.table) == 0 && !columns.contains(QLatin1String(c.column)))
                columns << QLatin1String(c.column);
        }
        // The key is selected too: a table whose written columns are all NULL still counts its rows.
        db->exec(QStringLiteral("SELECT ") + QLatin1String(t.key) + QLatin1Char(',') + columns.join(QLatin1Char(','))
                     + QStringLiteral(" FROM ") + QLatin1String(t.table) + QStringLiteral(" WHERE ") + QLatin1String(t.key)
                     + QStringLiteral(" = ? ORDER BY rowid;"),
                 QVariantList{invoiceNumber});
        if (!db->lastError().isEmpty())
            return false;
        const QList<QStringList> rows = db->rows();
        for (int c = 0; c < columns.size(); ++c) {
            // The entry is created even when the table has no row for the invoice. An empty list
            // therefore differs from a list with one empty value, and a row added or removed later
            // shows up as a change.
            QStringList &cells = (*values)[QLatin1String(t.table) + QLatin1Char('.') + columns.at(c)];
            // Cell 0 is the key, so the written columns start at 1.
            for (const QStringList &row : rows)
                cells << row.value(c + 1);
        }
    }
    return true;
}

// The fields whose stored columns differ between two reads, in the order of writtenColumns.
QStringList changedFields(const QMap<QString, QStringList> &before, const QMap<QString, QStringList> &now)
{
    QStringList fields;
    for (const Column &c : writtenColumns()) {
        const QString key = QLatin1String(c.table) + QLatin1Char('.') + QLatin1String(c.column);
        // A column shared by two fields reports both: a changed gar_plz names 13057 and 13209. A
        // field with several columns, such as 10051 with tel2P and ean, is named once.
        if (before.value(key) != now.value(key) && !fields.contains(QLatin1String(c.field)))
            fields << QLatin1String(c.field);
    }
    return fields;
}

} // namespace

ReadInvoice read(PSQLiteDatabase *db, int invoiceNumber)
{
    ReadInvoice shown;
    // The stamp has to come before the columns. A deletion recorded between the two reads is then
    // newer than the stamp and is noticed by write(); the other way round it would already be part
    // of the stamp.
    shown.stamp = RecordDeletions::stamp(*db);
    // A negative stored value means there is no usable stamp. The columns are then not read at
    // all, ok stays false and write() refuses to work with this result.
    shown.ok = shown.stamp.stored >= 0 && readColumns(db, invoiceNumber, &shown.columns);
    return shown;
}

// *noDatabase is only ever set to true, so the caller initialises it to false; a null pointer is
// accepted. The result returned without a database has ok false.
ReadInvoice read(int invoiceNumber, bool *noDatabase)
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db)) {
        if (noDatabase)
            *noDatabase = true;
        return ReadInvoice();
    }
    const ReadInvoice shown = read(&db, invoiceNumber);
    db.close();
    return shown;
}

// Runs all checks first and only then the updates, inside one transaction. The result starts as
// Failed, so a return that sets just the error reports a failure, while the other outcomes are set
// explicitly. No path before the commit at the end leaves a finished write.
Result write(PSQLiteDatabase *db, int invoiceNumber, const QMap<QString, QString> &values,
             const ReadInvoice &shown)
{
    Result result;
    const QVariant n = invoiceNumber;
    // The write lock first: between the checks and the writes no other workstation can undo
    // the invoice or give its number again.
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive()) {
        result.error = db->lastError();
        return result;
    }
    // Without a successful first read there is nothing to compare the stored rows with, so a
    // conflict could not be recognised.
    if (!shown.ok) {
        result.error = QStringLiteral("Die Rechnung konnte beim Öffnen nicht gelesen werden.");
        return result;
    }
    bool readable = false;
    // The answer counts only when readable is true. If the deletions cannot be read, it is unknown
    // whether the number still names the same invoice, and the write ends as a failure.
    const bool freed = invoiceNumberFreedSince(shown.stamp, db, QString::number(invoiceNumber), &readable);
    if (!readable) {
        result.error = db->lastError();
        return result;
    }
    if (freed) {
        result.outcome = Outcome::Freed;
        return result;
    }
    // nr is selected too: a row whose esr is NULL would otherwise read as no row.
    db->exec(QStringLiteral("SELECT nr, esr FROM r_vesk WHERE nr = ?;"), {n});
    if (!db->lastError().isEmpty()) {
        result.error = db->lastError();
        return result;
    }
    if (db->rowCount() == 0) {
        result.outcome = Outcome::NotFound;
        return result;
    }
    // Kept for the Write::Esr branch, which builds the new coding line from the stored one.
    const QString esr = db->rows().value(0).value(1).trimmed();
    QMap<QString, QStringList> now;
    if (!readColumns(db, invoiceNumber, &now)) {
        result.error = db->lastError();
        return result;
    }
    // The rows of a stored invoice are priced under its law: the law does not change under them.
    if (values.contains(QStringLiteral("16000"))) {
        // Compared with the law stored now, not with the one the dialog saw. Since this runs
        // before the comparison of the columns, another law is refused even if the invoice has
        // changed as well.
        const QString refusal
            = lawChangeRefusal(invoiceNumber, now.value(QStringLiteral("r_patienten_1_vesk.zahl_gesetz")).value(0),
                               values.value(QStringLiteral("16000")));
        if (!refusal.isEmpty()) {
            result.outcome = Outcome::Refused;
            result.error = refusal;
            return result;
        }
    }
    // Compares every watched column with all its rows, including columns the user did not touch. A
    // difference in one of them stops the whole write.
    if (now != shown.columns) {
        result.outcome = Outcome::Changed;
        result.changedFields = changedFields(shown.columns, now);
        // Read after the check of freed numbers, under the write lock: still the invoice of the
        // first read, so its stamp stays.
        result.stored.stamp = shown.stamp;
        result.stored.columns = now;
        result.stored.ok = true;
        return result;
    }
    // Runs one statement and keeps its error in result, so a branch only has to pass the returned
    // flag on.
    auto run = [&](const QString &sql, const QVariantList &params) {
        db->exec(sql, params);
        if (db->lastError().isEmpty())
            return true;
        result.error = db->lastError();
        return false;
    };
    // A column name cannot be bound, so it becomes part of the SQL text; it comes only from
    // kFields and the literals below, never from the dialog. The value itself is bound.
    auto patient = [&](const QString &column, const QVariant &value) {
        return run(QStringLiteral("UPDATE r_patienten_1_vesk SET ") + column + QStringLiteral(" = ? WHERE r_nr = ?;"),
                   {value, n});
    };

    // The order of the table matters where two fields share a column. If 13057 brings "3000" and
    // 13209 brings "8000", both go to gar_plz and the later one, "8000", remains.
    for (const Field &f : kFields) {
        const QString number = QLatin1String(f.number);
        if (!values.contains(number))
            continue;
        const QString v = values.value(number);
        bool ok = true;
        switch (f.write) {
        case Write::Patient:
            ok = patient(QLatin1String(f.column), v);
            break;
        case Write::Biller:
            // The sender is the biller: the first therapist row that is not the provider's, the
            // row the filling reads. Provider and copy rows keep their own numbers.
            ok = run(QStringLiteral("UPDATE r_therapeuten_1_vesk SET ean = ? WHERE rowid = (SELECT rowid FROM "
                                    "r_therapeuten_1_vesk WHERE r_nr = ? AND tel2P != 'Leistungserbringer' "
                                    "ORDER BY rowid LIMIT 1);"),
                     {v, n});
            break;
        case Write::Copy:
            ok = run(QStringLiteral("UPDATE r_vesk SET kopie = ? WHERE nr = ?;"),
                     {v == QLatin1String("true") ? QStringLiteral("1") : QStringLiteral("0"), n});
            break;
        case Write::Tiers:
            ok = run(QStringLiteral("UPDATE r_vesk SET vergart = ? WHERE nr = ?;"), {v, n});
            break;
        case Write::PayerEan:
            // An UPDATE without a matching row succeeds and changes nothing, so the rows are
            // counted first and a missing payer row is inserted.
            ok = run(QStringLiteral("SELECT COUNT(*) FROM r_zahler_1_vesk WHERE r_nr = ?;"), {n});
            if (ok) {
                if (db->rows().value(0).value(0).toInt() > 0)
                    ok = run(QStringLiteral("UPDATE r_zahler_1_vesk SET ean = ? WHERE r_nr = ?;"), {v, n});
                else
                    ok = run(QStringLiteral("INSERT INTO r_zahler_1_vesk (ean,r_nr) VALUES (?,?);"), {v, n});
            }
            // The payer's number is also held in the patient row; both are set together, and this
            // second step is skipped when the first one failed.
            ok = ok && patient(QStringLiteral("zahl_ean"), v);
            break;
        case Write::Sex:
            // The empty item means "not known": the stored sex stays as it is.
            if (!v.isEmpty())
                ok = patient(QStringLiteral("geschlecht"), v == QLatin1String("female") ? QStringLiteral("1")
                                                                                         : QStringLiteral("2"));
            break;
        case Write::Place:
            ok = patient(QStringLiteral("erb_spital"),
                         v == QLatin1String("hospital") ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case Write::Catalogue: {
            // The position is the code, without the shift used for law and reason: "cantonal" is
            // stored as "1". Text outside the list is stored as it is.
            const int i = catalogueItems().indexOf(v);
            ok = patient(QStringLiteral("diag_katalog"), i >= 0 ? QString::number(i) : v);
            break;
        }
        case Write::Law:
            // Only the same law reaches this (refused above otherwise), under another spelling.
            ok = patient(QStringLiteral("zahl_gesetz"), lawCode(v));
            break;
        case Write::Reason: {
            // "accident" at position 2 is stored as "1". The empty item and unlisted text are
            // stored unchanged.
            const int i = reasonItems().indexOf(v);
            ok = patient(QStringLiteral("gesetz_grund"), i >= 1 ? QString::number(i - 1) : v);
            break;
        }
        case Write::CaseNumber: {
            // The number goes back to the column the filling read it from: the IV decision
            // number under the IV law (the corrected law, else the stored one), else the case
            // number.
            bool ivg = false;
            if (values.contains(QStringLiteral("16000"))) {
                ivg = values.value(QStringLiteral("16000")).toLower() == QLatin1String("ivg");
            } else {
                ok = run(
                    QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"),
                    {n});
                ivg = ok && db->rows().value(0).value(0).trimmed() == QLatin1String("2");
            }
            // Only the column chosen by the law is written; the other one keeps its number.
            ok = ok
                 && patient(ivg ? QStringLiteral("gesetz_ivg") : QStringLiteral("gesetz_fallnr"),
                            v);
            break;
        }
        case Write::Esr: {
            // The stored line comes back unchanged when the number is not nine characters long or
            // the line is already complete. No statement runs then, and the field does not count
            // as an error.
            const QString line = esrWithParticipant(esr, v);
            if (line != esr)
                ok = run(QStringLiteral("UPDATE r_vesk SET esr = ? WHERE nr = ?;"), {line, n});
            break;
        }
        }
        // Leaves before the commit, with the error set by run() and the outcome still Failed.
        // Updates of earlier fields are not committed either.
        if (!ok)
            return result;
    }
    // Written is reported only after the commit has succeeded, because until then none of the
    // updates is final.
    if (!transaction.commit()) {
        result.error = db->lastError();
        return result;
    }
    result.outcome = Outcome::Written;
    return result;
}

Result write(int invoiceNumber, const QMap<QString, QString> &values, const ReadInvoice &shown)
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db)) {
        // Gets an outcome of its own so the caller can tell a database that did not open from a
        // failed statement; the error text stays empty.
        Result r;
        r.outcome = Outcome::NoDatabase;
        return r;
    }
    const Result r = write(&db, invoiceNumber, values, shown);
    db.close();
    return r;
}

} // namespace StoredInvoiceCorrection
