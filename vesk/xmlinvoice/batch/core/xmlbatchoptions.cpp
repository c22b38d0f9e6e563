// The options of the XML 4.0 batch dialog.
#include "xmlbatchoptions.h"

#include "esrreference.h"
#include "gln.h"
#include "invoicecount.h"
#include "numberlist.h"
#include "pinifile.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "scalefactor.h"
#include "sqltransaction.h"

#include <QMap>
#include <QRegularExpression>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace XmlBatchOptions {

namespace {

const char kGroup[] = "XML-Dateien";

QString iniPath()
{
    return veskIniPath();
}

// Removes white space inside the text as well as at its ends, tabs and line breaks included. It
// works on its own copy, so the caller's text stays as typed.
QString noWhiteSpace(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s+")));
}

} // namespace

Stored readStored(const QString &destination, const QString &senderPreset)
{
    // The defaults are set first because they are the whole answer when vesk.ini cannot be loaded;
    // prefix and path then stay empty. With a loaded file they serve again as fallbacks for
    // entries that are not there.
    Stored s;
    s.role = QStringLiteral("TEST");
    s.senderEan = senderPreset;
    s.intermediateEan = destination == QLatin1String("MediData") ? QStringLiteral("7601001304307") : QString();
    s.medidataPrint = s.medidataTrust = s.prefixXml = QStringLiteral("Nein");
    PIniFile ini(iniPath());
    if (!ini.isLoaded())
        return s;
    ini.setGroup(QLatin1String(kGroup));
    s.role = ini.readEntry(QStringLiteral("Rolle"), s.role);
    s.senderEan = ini.readEntry(QStringLiteral("EAN_Sender"), s.senderEan.trimmed());
    // The key carries the destination, for example "MediData_EAN_Intermediate", so each
    // destination keeps its own intermediate number, while role and sender are shared. writeSecond
    // builds the same key and has to stay in step.
    s.intermediateEan = ini.readEntry(destination + QStringLiteral("_EAN_Intermediate"), s.intermediateEan.trimmed());
    s.medidataPrint = ini.readEntry(QStringLiteral("MedidataPrint"), QStringLiteral("Nein"));
    s.medidataTrust = ini.readEntry(QStringLiteral("MedidataTrustcenter"), QStringLiteral("Nein"));
    s.prefix = ini.readEntry(QStringLiteral("Prefix"), QString());
    s.prefixXml = ini.readEntry(QStringLiteral("PrefixXML"), QStringLiteral("Nein"));
    s.path = ini.readEntry(QStringLiteral("Pfad"), QString());
    return s;
}

QString trustCenterEan(const QString &text)
{
    static const char *const table[][2] = {
        {"sias", "7601001370210"},     {"gallonet", "7601001370241"}, {"hawatrust", "7601001370159"},
        {"medkey", "7601001370333"},   {"pontenova", "7601001370203"}, {"syndata", "7601001370166"},
        {"aargau", "7601001370135"},   {"thurgau", "7601001370173"},  {"ticiono", "7601001370722"},
        {"idoc", "7601001370456"},     {"trustmed", "7601001370227"}, {"test", "7601001370128"}};
    const QString lower = text.toLower();
    QString ean;
    // The loop runs on after a hit, so the last matching row of the table wins: "TrustMed Test"
    // matches both "trustmed" and "test" and gets the number of "test". The order of the rows
    // therefore matters. A text with none of the names gives "".
    for (const auto &row : table) {
        if (lower.contains(QLatin1String(row[0])))
            ean = QLatin1String(row[1]);
    }
    return ean;
}

QString markerWords(const QString &destination, const Lines &lines, const QString &trustCenterSetting)
{
    // Each word is added with a blank on both sides, so that neighbours never run together
    // whichever of them are present. The result always ends with one production or test word; the
    // print and trust centre words come only with the MediData lines.
    QString words;
    const bool production = lines.role.left(3).toLower() == QLatin1String("pro");
    if (lines.hasMediDataLines) {
        const QString print = lines.printToPatient.toLower();
        // Only "nein" switches printing off; any other text, an empty one included, counts as
        // print. The letter b is looked for only in that branch, so "Ja, B-Post" gives both
        // medidata_Print and medidata_BPost.
        if (print.contains(QLatin1String("nein"))) {
            words += QStringLiteral(" medidata_NotPrint ");
        } else {
            words += QStringLiteral(" medidata_Print ");
            if (print.contains(QLatin1Char('b')))
                words += QStringLiteral(" medidata_BPost ");
        }
        words += lines.toTrustcenter.toLower().contains(QLatin1String("nein")) ? QStringLiteral(" medidata_NotSendToTrust ")
                                                                               : QStringLiteral(" medidata_SendToTrust ");
        QString trust = lines.trustcenter;
        // A line containing "nicht" names no trust centre of its own, so the setting passed in by
        // the caller decides. If that holds no known name either, the marker is just
        // "trustcenter_ean_" with no number behind it.
        if (trust.toLower().contains(QLatin1String("nicht")))
            trust = trustCenterSetting;
        words += QStringLiteral(" trustcenter_ean_") + trustCenterEan(trust) + QLatin1Char(' ');
    }
    // Only the exact destination "TrustCenter" gets the trustcenter_ words; every other
    // destination gets the medidata_ ones.
    const bool trustCenter = destination == QLatin1String("TrustCenter");
    if (production)
        words += trustCenter ? QStringLiteral(" trustcenter_Production ") : QStringLiteral(" medidata_Production ");
    else
        words += trustCenter ? QStringLiteral(" trustcenter_TEST ") : QStringLiteral(" medidata_TEST ");
    return words;
}

Result check(const QString &destination, const Lines &lines, const QString &trustCenterSetting)
{
    // The result is filled completely before the two EAN tests, so a result with a fault still
    // carries settings and marker words. The caller has to look at fault, which stays empty when
    // both numbers pass; the sender is tested first and hides a fault of the intermediate.
    Result r;
    QString nif = lines.nif;
    // Takes the label out wherever it stands in the line, in these three spellings only, so "NIF
    // 12345" becomes "12345" once simplified() has dropped the blank left over.
    for (const char *word : {"NIF", "nif", "Nif"})
        nif.remove(QLatin1String(word));
    const QString role = lines.role.left(3).toLower() == QLatin1String("pro") ? QStringLiteral("production")
                                                                             : QStringLiteral("test");
    r.senderEan = lines.senderEan.trimmed().remove(QLatin1Char(' '));
    r.intermediateEan = lines.intermediateEan.trimmed().remove(QLatin1Char(' '));
    // The options are found by position, so their order must not change: writeSecond reads the
    // role at index 4, and InvoiceRequestFill::fill takes the same nine. The role is reduced to
    // "production" or "test" by its first three letters, and the modification flag is "true"
    // unless its line contains "nicht".
    r.settings = QStringList{lines.canton, lines.trustcenter, nif.simplified(), lines.esr, role,
                             noWhiteSpace(lines.senderEan), noWhiteSpace(lines.intermediateEan),
                             lines.modification.toLower().contains(QLatin1String("nicht")) ? QStringLiteral("false")
                                                                                           : QStringLiteral("true"),
                             destination};
    r.markerWords = markerWords(destination, lines, trustCenterSetting);
    r.withImage = lines.image == QLatin1String("Erstellen");
    r.documentKind = lines.hasMediDataLines ? lines.buildAs : QString();
    // An empty number passes, since both are optional here. Anything else needs thirteen digits
    // and has to begin with 20 or 76.
    auto eanOk = [](const QString &ean) {
        return ean.isEmpty()
               || (Platform::isThirteenDigits(ean)
                   && (ean.startsWith(QLatin1String("20")) || ean.startsWith(QLatin1String("76"))));
    };
    if (!eanOk(r.senderEan)) {
        r.fault = QStringLiteral("Fehler! EAN Sender falsch.");
        return r;
    }
    if (!eanOk(r.intermediateEan)) {
        r.fault = QStringLiteral("Fehler! EAN Intermediär falsch.");
        return r;
    }
    return r;
}

// The tests after the target folder: ESR, image and trust centre, numbers.
static QString laterFault(const Lines &lines, QString *numbersText)
{
    // The participant number may be left out; the tests apply only to a typed one. They run from
    // coarse to fine and the first failure is returned, so the check digit is looked at only once
    // prefix and length are right. The length counts every character as typed, separators too.
    const QString esr = lines.esr;
    if (!esr.isEmpty()) {
        if (!esr.startsWith(QLatin1String("01")))
            return QStringLiteral("Fehler! Bei ESR-Nr am Anfang '01' setzen.");
        if (esr.size() < 9)
            return QStringLiteral("Fehler! ESR-Teilnehmer-Nr zu kurz.");
        // A mistyped number: the bank refuses every payment made to it.
        if (!Esr::participantCheckDigitOk(Esr::participantDigits(esr)))
            return QStringLiteral("Fehler! ESR-Teilnehmer-Nr ungültig (Prüfziffer falsch).");
    }
    // The trust centre line and the image choice have to agree: "ohne" in the line forbids the
    // image, "mit" demands it, and a line with neither word leaves the choice free.
    const bool image = lines.image == QLatin1String("Erstellen");
    if (lines.trustcenter.contains(QLatin1String("ohne")) && image)
        return QStringLiteral("Fehler! Bilddatei nicht erstellen?");
    if (lines.trustcenter.contains(QLatin1String("mit")) && !image)
        return QStringLiteral("Fehler! Bilddatei erstellen?");
    *numbersText = noWhiteSpace(lines.numbers);
    // White space is gone by now, so a field of blanks only counts as empty. The cleaned text is
    // already in *numbersText when one of the two number faults is returned, but it is not touched
    // when an earlier test failed.
    if (numbersText->isEmpty())
        return QStringLiteral("Fehler! Keine Rechnungsnummern eingegeben.");
    if (!NumberList::isValid(*numbersText))
        return QStringLiteral("Fehler! Rechnungsnummern nicht korrekt eingegeben.");
    return QString();
}

namespace {
// The run reads these settings back from the file: one that is not there stops it.
QString notSaved(const PIniFile &ini)
{
    return QStringLiteral("Die Einstellungen konnten nicht in ") + iniPath()
           + QStringLiteral(" gespeichert werden, die Rechnungen werden nicht erstellt. ")
           + ini.errorString();
}
} // namespace

// Stores the dialog lines in the short words that readStored reads back: a prefix line containing
// "xml" becomes "Ja", and "Ja, B-Post" becomes "Ja_B". Here "ja" has to be present, everything
// else is stored as "Nein". Returns "" on success, otherwise the message that stops the run.
QString writeFirst(const Lines &lines)
{
    PIniFile ini(iniPath());
    if (!ini.isLoaded())
        return notSaved(ini);
    ini.setGroup(QLatin1String(kGroup));
    ini.writeEntry(QStringLiteral("Prefix"), lines.prefix.trimmed());
    ini.writeEntry(QStringLiteral("PrefixXML"), lines.prefixXml.toLower().contains(QLatin1String("xml"))
                                                    ? QStringLiteral("Ja")
                                                    : QStringLiteral("Nein"));
    const QString print = lines.printToPatient.toLower();
    ini.writeEntry(QStringLiteral("MedidataPrint"), print.contains(QLatin1String("ja"))
                                                        ? (print.contains(QLatin1Char('b')) ? QStringLiteral("Ja_B")
                                                                                            : QStringLiteral("Ja"))
                                                        : QStringLiteral("Nein"));
    ini.writeEntry(QStringLiteral("MedidataTrustcenter"),
                   lines.toTrustcenter.toLower().contains(QLatin1String("ja")) ? QStringLiteral("Ja")
                                                                              : QStringLiteral("Nein"));
    return ini.save() ? QString() : notSaved(ini);
}

QString writeSecond(const QString &destination, const Result &result)
{
    PIniFile ini(iniPath());
    if (!ini.isLoaded())
        return notSaved(ini);
    ini.setGroup(QLatin1String(kGroup));
    // Index 4 is the role as check() left it, "production" or "test". It is stored as "Produktion"
    // or "TEST"; the first three letters of "Produktion" are again "pro", so the role survives
    // being read back and checked once more.
    ini.writeEntry(QStringLiteral("Rolle"), result.settings.value(4).left(3).toLower() == QLatin1String("pro")
                                                ? QStringLiteral("Produktion")
                                                : QStringLiteral("TEST"));
    ini.writeEntry(QStringLiteral("EAN_Sender"), result.senderEan);
    ini.writeEntry(destination + QStringLiteral("_EAN_Intermediate"), result.intermediateEan);
    return ini.save() ? QString() : notSaved(ini);
}

// Writes the target folder alone and leaves the other entries of the group to writeFirst and
// writeSecond. Returns "" on success, like the two of them.
QString writePath(const QString &path)
{
    PIniFile ini(iniPath());
    if (!ini.isLoaded())
        return notSaved(ini);
    ini.setGroup(QLatin1String(kGroup));
    ini.writeEntry(QStringLiteral("Pfad"), path);
    return ini.save() ? QString() : notSaved(ini);
}

QString numberRunText(QList<int> numbers)
{
    // Sorting the by-value copy brings consecutive numbers next to each other, so that 7, 3, 4, 5
    // becomes "3 bis 5, 7". The caller's list keeps its order.
    std::sort(numbers.begin(), numbers.end());
    QStringList items;
    for (int i = 0; i < numbers.size();) {
        // j moves to the last number of the run that begins at i. A run of one is written as a
        // single number, a run of two already as "3 bis 4"; a repeated number ends the run and
        // starts a new one.
        int j = i;
        while (j + 1 < numbers.size() && numbers.at(j + 1) == numbers.at(j) + 1)
            ++j;
        items << (j > i ? QString::number(numbers.at(i)) + QStringLiteral(" bis ") + QString::number(numbers.at(j))
                        : QString::number(numbers.at(i)));
        i = j + 1;
    }
    return items.join(QStringLiteral(", "));
}

QString cancelledNotice(const QStringList &cancelled)
{
    // Any size other than one takes the plural sentence, so an empty list would give a sentence
    // without numbers.
    if (cancelled.size() == 1)
        return QStringLiteral("Die Rechnung ") + cancelled.first()
               + QStringLiteral(" ist storniert\n und wird daher nicht als XML-Datei erstellt.");
    return QStringLiteral("Die Rechnungen ") + cancelled.join(QStringLiteral(", "))
           + QStringLiteral(" sind storniert\n und werden daher nicht als XML-Dateien erstellt.");
}

QString refusedNotice(const QList<int> &refused, const QList<QStringList> &refusedRows)
{
    QString text = refused.size() == 1
                       ? QStringLiteral(" Die Rechnung %1 wird nicht als XML-Datei erstellt:").arg(refused.first())
                       : QStringLiteral(" Die Rechnungen %1 werden nicht als XML-Dateien erstellt:")
                             .arg(numberRunText(refused));
    // refusedRows runs parallel to refused: entry i holds the reasons for invoice i, one output
    // line each. The reason is appended after arg() has done its work, so a "%1" in a stored text
    // stays as it is.
    for (int i = 0; i < refused.size(); ++i) {
        for (const QString &row : refusedRows.value(i))
            text += QStringLiteral("\n Rechnung %1, ").arg(refused.at(i)) + row;
    }
    return text
           + QStringLiteral("\n Bitte die Position im Leistungserfassungsfenster mit 'Rech. ändern' "
                            "prüfen und neu erfassen. Die übrigen Rechnungen werden erstellt. ");
}

Selection select(PSQLiteDatabase *db, const QString &numbersText)
{
    // The typed numbers are narrowed step by step: found in the archive with a total above zero,
    // not cancelled, every position writable. Only what is left goes into numbers and has its
    // patient copies examined. An incomplete copy is reported in faulty but does not take its
    // invoice out of numbers.
    Selection s;
    // The pieces in input order; a range yields only the invoice numbers the archive holds, so a
    // range typed by mistake (1-99999999) costs one statement, not one per number.
    QList<int> list;
    // A number covered twice, as 5 in "5,3-6", is kept once, at its first place. This input order
    // lasts only into the list of cancelled invoices, because the kept ones are sorted below.
    QSet<int> seen;
    auto append = [&](int n) {
        if (!seen.contains(n)) {
            seen.insert(n);
            list << n;
        }
    };
    for (const NumberList::Range &r : NumberList::parse(numbersText)) {
        if (r.low < r.high) {
            // The casts make the comparison and the order numeric whatever way the number is
            // stored; compared as text, "10" would come before "9".
            db->exec(QStringLiteral("SELECT DISTINCT CAST(nr AS INTEGER) AS n FROM r_vesk WHERE "
                                    "CAST(nr AS INTEGER) "
                                    "BETWEEN ? AND ? ORDER BY n;"),
                     {r.low, r.high});
            for (const QStringList &row : db->rows())
                append(row.value(0).toInt());
        } else if (r.low <= std::numeric_limits<int>::max()) {
            // A single number is taken over without asking the archive, since the next loop drops
            // it if there is no such invoice. One too large for an int is left out beforehand,
            // because narrowing it could turn it into the number of another invoice.
            append(int(r.low));
        }
    }
    // Existence, total above zero (as a number), cancellation.
    QList<int> kept;
    for (int n : list) {
        db->exec(QStringLiteral("SELECT esr,%1,gesamt_betrag FROM r_vesk WHERE nr = ? AND "
                                "CAST(gesamt_betrag AS REAL) > 0;")
                     .arg(Platform::invoiceCancelledSql(QStringLiteral("r_vesk"))),
                 QVariantList{n});
        const QList<QStringList> rows = db->rows();
        // Passes over, without a notice, a number with no archive row, one whose total is not
        // above zero and one that has more than one such row.
        if (rows.size() != 1)
            continue;
        // Column 1 is the expression invoiceCancelledSql puts in place of %1, between esr and the
        // total; changing the column list moves it.
        if (!Platform::invoiceCounts(rows.first().value(1)))
            s.cancelled << QString::number(n);
        else
            kept << n;
    }
    std::sort(kept.begin(), kept.end());
    // Positions that cannot be written (their scale factors, no text): the rule decides on the
    // stored texts, whether blank, blanks only or NULL.
    QList<int> writable;
    for (int n : kept) {
        db->exec(QStringLiteral("SELECT liste,anzahl,preis,tpal,tptl,tpw,tpw_tl,is_al,is_tl,total,"
                                "mwst,pos_nr,datum,pos_text,pos_text2 FROM r_rechpos_1_vesk WHERE r_nr = ? "
                                "ORDER BY CAST(i AS INTEGER);"),
                 QVariantList{n});
        QStringList reasons;
        for (const QStringList &r : db->rows()) {
            // Columns 0 to 10 are handed over in exactly the order of the SELECT, followed by the
            // number (11), the date (12) and the two halves of the text (13 and 14). A column
            // added in the middle would shift all of them.
            const Platform::PositionNumbers numbers{r.value(0), r.value(1), r.value(2), r.value(3),
                                                    r.value(4), r.value(5), r.value(6), r.value(7),
                                                    r.value(8), r.value(9), r.value(10)};
            const QString reason = Platform::unwritableRow(numbers, r.value(13) + r.value(14), r.value(11),
                                                           r.value(12));
            if (!reason.isEmpty())
                reasons << reason;
        }
        if (reasons.isEmpty()) {
            writable << n;
        } else {
            // One unwritable position is enough to refuse the whole invoice, but all of its
            // reasons are collected. Both lists grow together, because refusedNotice pairs them by
            // index.
            s.refused << n;
            s.refusedRows << reasons;
        }
    }
    kept = writable;
    s.numbers = kept;
    // Patient copies the standard needs complete, in chunks of bound numbers.
    QHash<QString, int> faultySeen;
    // SQLite limits the bound parameters of one statement, so 1000 invoices are asked for as 400,
    // 400 and 200. faultySeen lives outside the loop so that a copy occurring in two chunks still
    // ends up in one line.
    for (int from = 0; from < kept.size(); from += 400) {
        const QList<int> chunk = kept.mid(from, 400);
        QStringList marks;
        QVariantList params;
        for (int n : chunk) {
            marks << QStringLiteral("?");
            params << n;
        }
        // Either the family or the maiden name is enough. COALESCE turns a NULL gender into "",
        // which counts as missing; without it the NOT IN test would yield NULL and the gender
        // alone would not report the row.
        db->exec(QStringLiteral("SELECT nr,f_nr,name,gname,vorname,geb,geschlecht,plz,ort,r_nr FROM "
                                "r_patienten_1_vesk WHERE r_nr IN (")
                     + marks.join(QLatin1Char(','))
                     + QStringLiteral(") AND (LENGTH(geb)!=8 OR (name=='' AND gname=='') OR vorname=='' OR "
                                      "COALESCE(TRIM(geschlecht),'') NOT IN ('1','2') OR plz=='' OR ort=='') "
                                      "ORDER BY r_nr;"),
                 params);
        for (const QStringList &row : db->rows()) {
            // One line per distinct copy, with the invoices it belongs to.
            const QString key = QStringList(row.mid(0, 9)).join(QLatin1Char('\t'));
            // The key covers the first nine columns and leaves out r_nr, so identical copies in
            // invoices 12 and 15 share one line whose invoice list is {12, 15}. Copies that differ
            // in a single field get lines of their own.
            const int at = faultySeen.value(key, -1);
            if (at >= 0) {
                s.faultyInvoices[at] << row.value(9).toInt();
                continue;
            }
            faultySeen.insert(key, s.faulty.size());
            const QString name = row.value(2).trimmed().isEmpty() && !row.value(3).trimmed().isEmpty() ? row.value(3)
                                                                                                       : row.value(2);
            // The order is patient number, case number, then name, given name, birthday, gender,
            // postal code and town. writePatientCorrections finds field c at index c + 2 and
            // relies on this. faultyInvoices gets its entry in the same step, so both lists keep
            // the same indexes.
            s.faulty << QStringList{row.value(0), row.value(1), name, row.value(4), row.value(5), row.value(6),
                                    row.value(7), row.value(8)};
            s.faultyInvoices << QList<int>{row.value(9).toInt()};
        }
    }
    return s;
}

namespace {

// The field of the patient copy a column of the correction list writes, as the list names it.
QString correctionFieldName(int c)
{
    // In the same order as the columns array of writePatientCorrections and the fields of a faulty
    // line. The index is not tested, so c has to lie between 0 and 5.
    static const char *const names[] = {"Name", "Vorname", "Geburtsdatum", "Geschlecht", "PLZ", "Ort"};
    return QString::fromUtf8(names[c]);
}

// A value of field c of a copy as the list shows it: trimmed, the gender code 0 unless 1 or 2.
QString shownValue(int c, const QString &value)
{
    if (c != 3)
        return value.trimmed();
    // toInt() gives 0 for a text that is no number, so "w", "" and "3" all become "0", while " 1"
    // becomes "1".
    const int code = value.trimmed().toInt();
    return QString::number(code >= 0 && code <= 2 ? code : 0);
}

// A stored copy's field c (name, vorname, geb, geschlecht, plz, ort, gname) as the list shows
// it: the name is the family name or, without one, the maiden name.
QString listedValue(const QStringList &stored, int c)
{
    // Index 6 is the maiden name. The fallback matches the one in select(); without it, a copy
    // listed under its maiden name would look as if it had been changed since.
    if (c == 0 && stored.value(0).trimmed().isEmpty())
        return stored.value(6).trimmed();
    return shownValue(c, stored.value(c));
}

// Why the database refused a step, in German, with SQLite's own words.
QString databaseFault(const QString &sqliteError)
{
    const QString lower = sqliteError.toLower();
    if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy")))
        return QStringLiteral("Die Datenbank ist von einem anderen Programm oder Arbeitsplatz gesperrt (%1).")
            .arg(sqliteError.trimmed());
    return QStringLiteral("Die Datenbank meldet einen Fehler (%1).").arg(sqliteError.trimmed());
}

// Writes all corrections in one transaction. A line whose copy was changed meanwhile is named in
// refused and skipped while the others are still written; a database error undoes everything and
// returns false. So true with a non-empty refused means partly saved.
bool writePatientCorrections(PSQLiteDatabase *db, const QList<QStringList> &rows,
                             const QList<QStringList> &faulty, const QList<QList<int>> &faultyInvoices,
                             QStringList *refused, QString *error)
{
    // The write lock from the start, so the copies read below stay as read until the corrections
    // are written: another program correcting them meanwhile waits, or the begin fails and nothing
    // is changed. The commit is checked: a commit refused (a reader holding its lock longer than
    // the wait) leaves nothing written, and the guard rolls the transaction back.
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive()) {
        if (error)
            *error = databaseFault(db->lastError());
        return false;
    }
    bool ok = true;
    static const char *const columns[] = {"name", "vorname", "geb", "geschlecht", "plz", "ort"};
    for (int i = 0; ok && i < rows.size(); ++i) {
        const QStringList &r = rows.at(i);
        if (r.value(0).trimmed().isEmpty() || r.value(1).trimmed().isEmpty())
            continue;
        // A line of the list stands for one copy: it changes only the invoices that copy came from,
        // and only the fields the user changed. A line that stands for no copy changes nothing: put
        // on all chosen invoices of its patient and case, it would mix their addresses.
        if (i >= faulty.size() || i >= faultyInvoices.size())
            break;
        const QList<int> invoices = faultyInvoices.at(i);
        QStringList sets;
        QList<int> changed;
        QVariantList params;
        for (int c = 0; c < 6; ++c) {
            // A field counts as unchanged only if patient and case number are also those of the
            // listed copy; if one of them differs, all six fields are treated as changed. The
            // offset of 2 steps over these two numbers.
            if (faulty.at(i).value(c + 2) == r.value(c + 2) && faulty.at(i).value(0) == r.value(0)
                && faulty.at(i).value(1) == r.value(1))
                continue;
            sets << QLatin1String(columns[c]) + QStringLiteral(" = ?");
            params << r.value(c + 2);
            changed << c;
        }
        if (sets.isEmpty() || invoices.isEmpty())
            continue;
        QStringList marks;
        // The keys follow the order of the placeholders: patient number, case number, then the
        // invoices. The SELECT and the UPDATE share this list and the same marks.
        QVariantList keys{r.value(0), r.value(1)};
        for (int n : invoices) {
            marks << QStringLiteral("?");
            keys << n;
        }
        // The copies as stored now: a field changed since the list was read (corrected in
        // another window or program) is not overwritten with what was typed over the old value;
        // the line is left out and named.
        db->exec(QStringLiteral("SELECT r_nr, name, vorname, geb, geschlecht, plz, ort, gname FROM "
                                "r_patienten_1_vesk WHERE nr = ? AND f_nr = ? AND r_nr IN (")
                     + marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY r_nr;"),
                 keys);
        // The error is tested before the rows are used, as a failed SELECT would otherwise look
        // like a copy without changes. Leaving the loop with ok false leads to the rollback below.
        if (!(ok = db->lastError().isEmpty()))
            break;
        QStringList moved;
        for (const QStringList &stored : db->rows()) {
            const QStringList values = stored.mid(1);
            // Only the fields about to be written are compared, so a change made elsewhere to
            // another field does not block the correction. Both sides are brought to the form the
            // list shows, so a stored "1 " is not taken for a change from "1".
            for (int c : qAsConst(changed)) {
                if (listedValue(values, c) == shownValue(c, faulty.at(i).value(c + 2)))
                    continue;
                moved << QStringLiteral("Rechnung Nr ") + stored.value(0) + QStringLiteral(": ")
                             + correctionFieldName(c) + QStringLiteral(" ist inzwischen als '")
                             + values.value(c).trimmed() + QStringLiteral("' gespeichert");
            }
        }
        if (!moved.isEmpty()) {
            if (refused)
                *refused << QStringLiteral("Die Korrektur von ") + faulty.at(i).value(2).trimmed() + QLatin1Char(' ')
                                + faulty.at(i).value(3).trimmed() + QStringLiteral(" wurde nicht gespeichert: ")
                                + moved.join(QStringLiteral("; ")) + QLatin1Char('.');
            continue;
        }
        // The new values are bound first and the keys after them, because the SET placeholders
        // come before those of the WHERE clause.
        params << keys;
        db->exec(QStringLiteral("UPDATE r_patienten_1_vesk SET ") + sets.join(QStringLiteral(", "))
                     + QStringLiteral(" WHERE nr = ? AND f_nr = ? AND r_nr IN (") + marks.join(QLatin1Char(','))
                     + QStringLiteral(");"),
                 params);
        ok = db->lastError().isEmpty();
    }
    // The commit is tried only if every statement succeeded; its own failure takes the same way
    // out as a failed statement.
    if (ok && transaction.commit())
        return true;
    // The error text is fetched before the rollback, which runs on the same connection and could
    // replace it.
    if (error)
        *error = databaseFault(db->lastError());
    transaction.rollback();
    // Nothing was written at all, so notes on single skipped lines would mislead; the error speaks
    // for the whole list.
    if (refused)
        refused->clear();
    return false;
}

} // namespace

// Accepts yyyyMMdd or day.month.year with a four-digit year and returns yyyyMMdd: "1.2.1980"
// becomes "19800201". Returns "" for everything else, which callers take as "not storable".
QString storedBirthday(const QString &typed, const QDate &today)
{
    const QString t = typed.trimmed();
    QDate date;
    static const QRegularExpression digits(QStringLiteral("^\\d{8}$"));
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    if (digits.match(t).hasMatch()) {
        date = QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.right(2).toInt());
    } else {
        const QRegularExpressionMatch m = dotted.match(t);
        if (m.hasMatch())
            date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    }
    // A text in neither form leaves the date at its default, which is invalid, as is a day such as
    // 31.02.2000. Years before 1900 and days after today are turned down as well; today itself is
    // accepted.
    if (!date.isValid() || date.year() < 1900 || date > today)
        return QString();
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// Returns "" when the birthday can be stored, otherwise a message quoting the name (fields 2 and
// 3) and the birthday as typed (field 4). The line number is printed as given, so the caller
// passes it counted from 1.
QString birthdayFault(const QStringList &row, int line, const QDate &today)
{
    if (!storedBirthday(row.value(4), today).isEmpty())
        return QString();
    return QStringLiteral("Zeile ") + QString::number(line) + QStringLiteral(" (") + row.value(2).trimmed()
           + QLatin1Char(' ') + row.value(3).trimmed() + QStringLiteral("): Das Geburtsdatum '")
           + row.value(4).trimmed()
           + QStringLiteral("' ist kein mögliches Datum. Bitte als TT.MM.JJJJ oder JJJJMMTT eingeben.");
}

bool savePatientCorrections(PSQLiteDatabase *db, const QList<QStringList> &rows,
                            const QList<QStringList> &faulty, const QList<QList<int>> &faultyInvoices,
                            QStringList *refused, QString *error)
{
    // An impossible birthday is not stored: nothing is written.
    const QDate today = QDate::currentDate();
    // All birthdays are checked on a copy before the transaction begins, so one impossible date
    // stops the whole list with nothing to undo. The message still quotes the date as typed.
    QList<QStringList> checked = rows;
    for (int i = 0; i < checked.size() && i < faulty.size(); ++i) {
        QStringList &r = checked[i];
        // Skips the lines without patient or case number that the writing skips too, and rows too
        // short to have a birthday, since r.at(4) needs five fields. Lines beyond faulty are not
        // checked because the writing stops there.
        if (r.value(0).trimmed().isEmpty() || r.value(1).trimmed().isEmpty() || r.size() < 5)
            continue;
        const QString geb = storedBirthday(r.at(4), today);
        if (geb.isEmpty()) {
            if (error)
                *error = birthdayFault(r, i + 1, today);
            return false;
        }
        // The birthday goes on in its stored form, so that retyping "19800201" as "01.02.1980"
        // compares equal to the listed value and is not taken for a change.
        r[4] = geb;
    }
    return writePatientCorrections(db, checked, faulty, faultyInvoices, refused, error);
}


// Makes the tests that come after the target folder and returns the first fault or "". On success
// *numbersText holds the number list without white space, in the syntax select() parses. The
// pointer is written through without a test, so it must not be null.
QString finalFault(const Lines &lines, QString *numbersText)
{
    return laterFault(lines, numbersText);
}

} // namespace XmlBatchOptions
