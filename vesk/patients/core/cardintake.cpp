// The new-patient intake from the insurance card.
#include "cardintake.h"

#include "cantons.h"
#include "patientfile.h"
#include "psqlitedatabase.h"
#include "textimport.h"

#include <QFile>

namespace CardIntake {

namespace {

// Nineteen columns whose order is relied on twice in lookUpPayer(): by the key table that names
// them, and by the fixed indexes 3 to 10 that build the description of a payer.
const char kPayerColumns[] = "nr,ean,bemerk,firma_bez,firma_abt,firma_div,firma_sach,postf,strasse,plz,ort,land,"
                             "kanton,tel,tel2,tel3,fax,fax2,email";

// Appends without looking for an earlier line of the same key, so a key may occur twice and the
// order of the calls shows in the result.
void set(Fill *fill, const char *key, const QString &value)
{
    fill->lines.append({QLatin1String(key), value});
}

// Called last on each path of lookUpPayer() that uses it, so these lines stand behind those taken
// from the payer and the therapist.
void dayClinicDefaults(Fill *fill)
{
    set(fill, "therapeut", QStringLiteral("Tagesklinik"));
    set(fill, "erb_spital", QStringLiteral("Spital"));
    set(fill, "gesetz_kanton", QStringLiteral("ZH"));
    set(fill, "diag_katalog", QStringLiteral("Vertrag"));
    set(fill, "diag_code", QStringLiteral("M2"));
    set(fill, "gesetz_typ", QStringLiteral("Tiers payant"));
}

// Payers of the KVG from number 30000 on; the name must begin the firm name exactly.
QList<QStringList> payers(PSQLiteDatabase *db, const QString &gln, const QString &name)
{
    // Each condition adds its placeholders and its values together; the two must stay in step.
    // With both arguments empty no restriction by insurer would remain, which lookUpPayer() rules
    // out before calling.
    QString where;
    QVariantList params;
    if (!gln.isEmpty()) {
        where += QStringLiteral("ean = ? AND ");
        params << gln;
    }
    // Comparing the leading characters instead of using LIKE keeps % and _ in an insurer's name
    // from acting as wildcards.
    if (!name.isEmpty()) {
        where += QStringLiteral("SUBSTR(firma_bez,1,?) = ? AND ");
        params << name.size() << name;
    }
    db->exec(QStringLiteral("SELECT ") + QLatin1String(kPayerColumns) + QStringLiteral(" FROM zahler_2_vesk WHERE ")
                 + where + QStringLiteral("gesetz = '0' AND nr >= 30000;"),
             params);
    return db->rows();
}

// Turns the insurer's identification into a GLN, finds the payers stored for it and adds either
// the lines of the one payer or a choice of several. Defaults from the lead therapist and the day
// clinic follow.
void lookUpPayer(const QString &identification, const QString &insurerName, const Context &context, Fill *fill)
{
    const QString gln = glnFromList(context.programFolder + QStringLiteral("Liste_Ass_GLN.txt"), identification);
    // With neither GLN nor name there is nothing to search by; the therapist's defaults are not
    // read in this case.
    if (gln.isEmpty() && insurerName.isEmpty()) {
        if (context.dayClinic)
            dayClinicDefaults(fill);
        fill->payerNotFound = true;
        return;
    }
    if (context.databaseFile.isEmpty())
        return;
    PSQLiteDatabase db(context.databaseFile);
    if (!db.open())
        return;
    QList<QStringList> rows = payers(&db, gln, insurerName);
    // The name on the card may be written differently from the stored firm name, so the GLN alone
    // decides in a second try. A name without a GLN gets no second try.
    if (rows.isEmpty() && !gln.isEmpty() && !insurerName.isEmpty())
        rows = payers(&db, gln, QString());
    // Several payers of the insurer (its street and its post box, two branches under one EAN):
    // none is taken; the user chooses among them.
    for (const QStringList &row : qAsConst(rows)) {
        // Collected apart from the result, so that the lines of a payer reach it only when that
        // payer is the single match; otherwise they wait in its option.
        Fill one;
        static const char *const keys[] = {"zahl_nr", "zahl_ean", nullptr, "zahl_bemerk", "zahl_firma_bez",
                                           "zahl_firma_abt", "zahl_firma_div", "zahl_firma_sach", "zahl_postf",
                                           "zahl_strasse", "zahl_plz", "zahl_ort", "zahl_land", "zahl_kanton",
                                           "zahl_tel", "zahl_tel2", "zahl_tel3", "zahl_fax", "zahl_fax2",
                                           "zahl_email"};
        // Columns as selected; zahl_gesetz comes between ean and bemerk.
        int column = 0;
        // The null entry marks the place of zahl_gesetz, which has no selected column: column is
        // not advanced there, so zahl_bemerk still receives index 2.
        for (const char *key : keys) {
            if (!key) {
                set(&one, "zahl_gesetz", QStringLiteral("KVG"));
                continue;
            }
            set(&one, key, row.value(column++));
        }
        // This query replaces the result held by db; the loop is unaffected because it runs over
        // its own list of rows.
        db.exec(QStringLiteral("SELECT MP,TGTP,TP FROM zahler_2_vesk WHERE nr = ?;"), {row.value(0)});
        // value(0) of an empty result is an empty list, which the size test below rejects. All
        // three flags must be "1" for the billing type to be set.
        const QStringList kinds = db.rows().value(0);
        if (kinds.size() == 3 && kinds.at(0).trimmed() == QLatin1String("1")
            && kinds.at(1).trimmed() == QLatin1String("1") && kinds.at(2).trimmed() == QLatin1String("1"))
            set(&one, "gesetz_typ", QStringLiteral("Tiers payant"));
        // A single match goes straight into the result and creates no option, so payerOptions is
        // filled only from two matches on.
        if (rows.size() == 1) {
            fill->lines << one.lines;
            break;
        }
        // "Nr. 33010: CSS Kranken-Versicherung AG, Postfach 2568, 6002 Luzern"
        QStringList parts{row.value(3).simplified()};
        // Department, division, contact, post box and street, in the order of kPayerColumns; empty
        // ones are left out so that no double commas appear.
        for (int c : {4, 5, 6, 7, 8})
            if (!row.value(c).trimmed().isEmpty())
                parts << row.value(c).simplified();
        const QString place = QString(row.value(9).simplified() + QLatin1Char(' ') + row.value(10).simplified()).trimmed();
        if (!place.isEmpty())
            parts << place;
        // Both values are given to one arg() call, so a percent sign with a digit in a firm name
        // is not taken for a placeholder.
        fill->payerOptions.append({row.value(0).trimmed(),
                                   QStringLiteral("Nr. %1: %2").arg(row.value(0).trimmed(), parts.join(QStringLiteral(", "))),
                                   one.lines});
    }
    fill->severalPayers = fill->payerOptions.size() > 1;
    // Without a configured lead therapist, number 1 stands in.
    const QString lead = context.leadTherapistNr.isEmpty() ? QStringLiteral("1") : context.leadTherapistNr;
    db.exec(QStringLiteral("SELECT kanton,spez FROM therapeuten_1_vesk WHERE nr = ?;"), {lead});
    const QList<QStringList> therapist = db.rows();
    if (!therapist.isEmpty()) {
        const QString canton = therapist.first().value(0).simplified();
        const QString speciality = therapist.first().value(1).simplified();
        // Only a two-letter entry counts as a canton; anything else sets no line.
        if (canton.size() == 2)
            set(fill, "gesetz_kanton", canton);
        if (speciality.contains(QLatin1String("Psych")) || speciality.contains(QLatin1String("Tagesklinik"))) {
            set(fill, "diag_katalog", QStringLiteral("Vertrag"));
            set(fill, "diag_code", QStringLiteral("M2"));
        }
    }
    // The day-clinic values come after the therapist's canton and diagnosis, so for keys set by
    // both, the clinic's line is the later one.
    db.close();
    if (context.dayClinic)
        dayClinicDefaults(fill);
}

} // namespace

// Cuts whatever precedes 80756 and whatever follows the twentieth character. An entry without
// 80756 keeps its beginning, so numberError() can still report it.
QString normaliseNumber(const QString &entry)
{
    QString number = entry.trimmed();
    const int start = number.indexOf(QLatin1String("80756"));
    if (start > 0)
        number = number.mid(start);
    return number.left(20);
}

// Reports the first fault found: characters, then prefix, then length. An empty entry passes the
// loop and fails at the prefix.
QString numberError(const QString &number)
{
    for (const QChar c : number) {
        // Compared with 0 to 9 directly, because QChar::isDigit() would also accept digits of
        // other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QStringLiteral(" FEHLER: Die Nummer enthält ungültige Zeichen. Es dürfen nur Zahlen sein. \n");
    }
    if (!number.startsWith(QLatin1String("80756")))
        return QStringLiteral("FEHLER: Die Nummer beginnt nicht mit 80756.");
    if (number.size() != 20)
        return QStringLiteral("FEHLER: Die Nummer enthält nicht 20 Zeichen.");
    return QString();
}

// A carriage return left at a line end does no harm here: data() trims the values and drops lines
// without a tab.
QStringList outputLines(const QByteArray &output)
{
    return TextImport::decodeEightBitFile(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<Datum> data(const QStringList &lines)
{
    QList<Datum> result;
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Only a key and a value parted by exactly one tab form a datum; messages and other output
        // are passed over.
        if (fields.size() != 2)
            continue;
        // Trimmed before the quotes go, so blanks inside the quotes remain: a quoted 8001 followed
        // by a carriage return becomes 8001.
        result.append({fields.at(0), fields.at(1).trimmed().remove(QLatin1Char('"'))});
    }
    return result;
}

// Changes only names, street and place, and only when they appear to be written in capitals; other
// values come back untouched.
QString capitalised(const QString &key, const QString &value)
{
    const bool place = key.contains(QLatin1String("Client Ort"));
    if (!(key.contains(QLatin1String("Client Name")) || key.contains(QLatin1String("Client Vorname"))
          || key.contains(QLatin1String("Client Strasse")) || place))
        return value;
    // The second character decides: "MÜLLER" is converted, "Müller" is kept. A second character
    // without case, such as a blank or an apostrophe, also leaves the value as it is.
    if (value.size() <= 2 || value.at(1).toLower() == value.at(1))
        return value;
    QStringList words = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        // A two-letter last word of a place is taken for the canton and stays in capitals: "BUCHS
        // SG" becomes "Buchs SG".
        if (place && i == words.size() - 1 && words.at(i).size() == 2)
            continue;
        words[i] = words.at(i).left(1) + words.at(i).mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

// Searches the tab-separated list for the identification in the seventh field and returns the
// eighth. An unreadable file gives the same empty string as no match.
QString glnFromList(const QString &listFile, const QString &identification)
{
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QList<QStringList> rows;
    const QStringList lines = TextImport::lines(TextImport::decode(file.readAll()).text);
    for (const QString &line : lines) {
        // A damaged line could name the wrong GLN: it is no entry of the list.
        if (line.trimmed().startsWith(QLatin1Char('#')) || !TextImport::lineFault(line).isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Fields 6 and 7 are read with at() below, which needs this minimum length.
        if (fields.size() >= 8)
            rows.append(fields);
    }
    // The whole list is searched for the full identification first, and only then for its first
    // four characters, so an exact entry further down wins over an earlier short one.
    for (const QString &wanted : {identification, identification.left(4)}) {
        for (const QStringList &fields : qAsConst(rows)) {
            if (fields.at(6).trimmed() == wanted)
                return fields.at(7).trimmed();
        }
    }
    return QString();
}

// Turns the card data into form lines, in the order in which the card delivers them, and looks up
// the payer on the way.
Fill fill(const QList<Datum> &data, const Context &context)
{
    Fill result;
    QString insurerName;
    // Found in a pass of its own, because the payer lookup needs the name even if the card lists
    // it after the Ofac ID.
    for (const Datum &d : data) {
        if (d.key.contains(QLatin1String("Versicherer Name"))) {
            insurerName = d.value;
            break;
        }
    }
    static const struct {
        const char *key;
        const char *line;
    } table[] = {{"Client Name", "name"},         {"Client Vorname", "vorname"},  {"Client Geburtsdatum", "geb"},
                 {"Client Strasse", "strasse"},   {"Client PLZ", "plz"},          {"Client Ort", "ort"},
                 {"Client Staat", "land"},        {"Client Vers.Nr", "gesetz_nr"}, {"Client AHV", "gesetz_ahv"},
                 {"Geschlecht", "geschlecht"}};
    for (const Datum &d : data) {
        // An empty value produces no line at all, rather than one with an empty text.
        if (d.value.isEmpty())
            continue;
        const QString value = capitalised(d.key, d.value);
        // Keys are matched as parts of the card's key, and the search goes on after a hit.
        for (const auto &entry : table) {
            if (!d.key.contains(QLatin1String(entry.key)))
                continue;
            set(&result, entry.line, value);
            // Two entries yield a second line: the postal code a canton, if a two-letter one is
            // found, and the sex a form of address. Only "nnlich" is compared, so the match does
            // not depend on how the umlaut was decoded; every other non-empty value gives "Frau".
            if (qstrcmp(entry.line, "plz") == 0) {
                const QString canton = cantonForPostalCode(value);
                if (canton.size() == 2)
                    set(&result, "kanton", canton);
            } else if (qstrcmp(entry.line, "geschlecht") == 0) {
                set(&result, "anrede", value.contains(QLatin1String("nnlich")) ? QStringLiteral("Herr")
                                                                              : QStringLiteral("Frau"));
            }
        }
        if (d.key.contains(QLatin1String("Ofac ID")))
            lookUpPayer(d.value, insurerName, context, &result);
    }
    return result;
}

// Compares the person on the card with the stored patients and words a notice if one is found. An
// empty result can also mean that the database could not be opened, so it does not prove the
// person new.
QString storedPatientNotice(const Fill &fill, const Context &context)
{
    PatientFile::Person person{QString(), QString(), QString(), QString(), QString()};
    // Should a key occur more than once, its last line counts.
    for (const auto &line : fill.lines) {
        if (line.first == QLatin1String("name"))
            person.name = line.second;
        else if (line.first == QLatin1String("vorname"))
            person.firstName = line.second;
        else if (line.first == QLatin1String("geb"))
            person.birth = line.second;
        else if (line.first == QLatin1String("gesetz_ahv"))
            person.insuranceNumber = line.second;
    }
    // A search needs at least a name or a first name; an AHV number or a birth date alone starts
    // none.
    if (context.databaseFile.isEmpty()
        || (person.name.trimmed().isEmpty() && person.firstName.trimmed().isEmpty()))
        return QString();
    PSQLiteDatabase db(context.databaseFile);
    if (!db.open())
        return QString();
    QString nr;
    PatientFile::Person stored;
    const bool found = PatientFile::findStored(db, person, QString(), &nr, &stored);
    db.close();
    if (!found)
        return QString();
    QString who = QString(stored.name + QLatin1Char(' ') + stored.firstName).simplified();
    if (!stored.birth.isEmpty())
        who += QStringLiteral(", geb. ") + stored.birth;
    QString notice = QStringLiteral("Diese Person ist bereits als Patient Nr. %1 erfasst (%2). Bitte den "
                                    "gespeicherten Patienten verwenden, statt ihn nochmals zu erfassen.")
                         .arg(nr, who);
    // Found by the AHV number under another name or date, or by the names beside a stored number
    // that is no valid one: the difference is the user's to judge.
    const QStringList differ
        = Platform::PersonIdentity::differences(stored, person, QStringLiteral("auf der Karte"));
    // The lead-in depends on whether the insurance numbers agree; without differences the notice
    // ends after its first part.
    if (!differ.isEmpty())
        notice += (Platform::PersonIdentity::sameInsuranceNumber(stored, person)
                       ? QStringLiteral(" Dieselbe AHV-Nr., aber: ")
                       : QStringLiteral(" Abweichend: "))
                  + differ.join(QStringLiteral("; ")) + QLatin1Char('.');
    return notice;
}

// Worded for the case of severalPayers; the descriptions appear in the order of payerOptions, one
// per line.
QString payerQuestion(const Fill &fill)
{
    QStringList named;
    for (const PayerOption &o : fill.payerOptions)
        named << o.description;
    // arg() is applied to the opening sentence before the descriptions are joined on, so percent
    // signs in them stay as they are.
    return QStringLiteral("Zum Versicherer der Karte sind hier %1 Kostenträger erfasst:\n\n").arg(named.size())
           + named.join(QLatin1Char('\n'))
           + QStringLiteral("\n\nWelcher ist der Kostenträger dieses Patienten? Mit \"Keinen\" bleibt der "
                            "Kostenträger leer und ist von Hand zu wählen.");
}

} // namespace CardIntake
