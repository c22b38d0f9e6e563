/*
 * Turns the invoice numbers typed in the create dialog into XML files, one per invoice, and
 * collects what has to be reported about them. run() drives everything: it checks the input, keeps
 * the chosen options in the settings file, looks up which invoices exist, then takes them one by
 * one through reading, checks, validation, writing and the journal. The static helpers before it
 * parse numbers, build names and find overlong or doubtful values, and readRows() fetches the rows
 * of one invoice. Progress, messages and cancelling go through optional callbacks, so the code
 * also works with none of them set. A refused invoice adds its reason to the error text and the
 * loop goes on, while wrong input or an unreadable database ends the run early.
 */
#include "xmlcreation.h"

#include "ownerfiles.h"
#include "scalefactor.h"
#include "atomicwriter.h"

#include "creationhelpers.h"
#include "database.h"
#include "databasefactory.h"
#include "inifile.h"
#include "invoicecount.h"
#include "mandatorydatacheck.h"
#include "scalefactor.h"
#include "sendjournal.h"
#include "sentrecord.h"
#include "tabletexts.h"
#include "xmlchars.h"
#include "xmlinvoice.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegExp>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace Z5 {

namespace {

// Gives the fixed spelling that run() puts in front of "_EAN_Intermediate" as a settings key, so
// that each partner keeps its own intermediate number. The target is matched in any case and as
// part of a longer name. A target with neither word gives an empty string, and the key then starts
// with the underscore.
QString partnerWord(const QString &target)
{
    const QString t = target.toLower();
    if (t.contains(QLatin1String("trustcenter")))
        return QStringLiteral("TrustCenter");
    if (t.contains(QLatin1String("medidata")))
        return QStringLiteral("MediData");
    return QString();
}

} // namespace

XmlCreation::XmlCreation(const CreationContext &context)
    : m_context(context)
{
}

// A checkpoint of the run: it moves the progress first and then asks whether to stop. Both
// callbacks may be unset, and without cancelRequested the run cannot be cancelled. The caller does
// its own cleaning up when this returns true, such as closing the database.
bool XmlCreation::cancelled(int value)
{
    if (setValue)
        setValue(value);
    return cancelRequested && cancelRequested();
}

// Reads "12-10, 7" as (10,12) and (7,7), in the order typed and without merging. It is all or
// nothing: on false the caller's list is unchanged, on true the new ranges are appended to what it
// already holds.
bool XmlCreation::parseRanges(const QString &input, QList<QPair<int, int>> *ranges)
{
    QString text = input;
    // All white space goes, also inside a number, so "1 2" is read as 12.
    text.remove(QRegExp(QStringLiteral("\\s+")));
    // ASCII digits only: "\d" would also take full-width and other Unicode digits, which
    // toInt() does not read.
    const QString p = QStringLiteral("[0-9]+(-[0-9]+)?");
    // exactMatch() needs the whole text to fit, so "5,,7", "-5" and "3-" are refused here. The
    // loop below therefore meets no empty part and at most one hyphen in each part.
    QRegExp list(p + QStringLiteral("(\\,") + p + QStringLiteral(")*"));
    if (text.isEmpty() || !list.exactMatch(text))
        return false;
    QList<QPair<int, int>> parsed;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A number too large for an int is refused: read unchecked it would become 0 and
        // turn "5-99999999999" into 0-5, so that invoices nobody asked for got files.
        bool fromOk = false;
        bool toOk = false;
        // A single number needs no case of its own. For "7" indexOf() gives -1 and left(-1)
        // returns the whole text, while lastIndexOf() + 1 is 0 and mid(0) does the same, so both
        // ends become 7.
        int from = part.left(part.indexOf(QLatin1Char('-'))).toInt(&fromOk);
        int to = part.mid(part.lastIndexOf(QLatin1Char('-')) + 1).toInt(&toOk);
        if (!fromOk || !toOk)
            return false;
        // A range typed backwards is accepted. The loops and the BETWEEN query in run() need the
        // smaller number first, otherwise they would find nothing.
        if (from > to)
            std::swap(from, to);
        parsed.append(qMakePair(from, to));
    }
    // Appended only after the last part was read, so that a bad part at the end leaves nothing
    // behind from the good ones before it.
    ranges->append(parsed);
    return true;
}

// Joins ranges that overlap or touch: (9,9), (1,5), (3,8), (12,12) become (1,9) and (12,12). run()
// depends on no number being in two ranges, because it counts the rows found for each number over
// all its queries and drops a number counted twice.
QList<QPair<int, int>> XmlCreation::mergedRanges(QList<QPair<int, int>> ranges)
{
    // Pairs sort by their first number and then by the second, so each range has to be compared
    // with the last merged one only.
    std::sort(ranges.begin(), ranges.end());
    QList<QPair<int, int>> merged;
    for (const QPair<int, int> &r : qAsConst(ranges)) {
        // The sum is done in 64 bits because a range may end at the largest int, where adding 1
        // would overflow. The larger end is kept since a range can lie inside the one before:
        // (1,10) followed by (2,3) stays (1,10).
        if (!merged.isEmpty() && qint64(r.first) <= qint64(merged.last().second) + 1)
            merged.last().second = qMax(merged.last().second, r.second);
        else
            merged.append(r);
    }
    return merged;
}

// Expands the typed ranges to single numbers in the order typed, each once: "3,1-3" gives 3, 1, 2.
// Numbers already in the list count as seen and also towards kMaxListedNumbers. Input that cannot
// be parsed returns false and leaves the list as it was.
bool XmlCreation::parseNumbers(const QString &input, QList<int> *numbers)
{
    QList<QPair<int, int>> ranges;
    if (!parseRanges(input, &ranges))
        return false;
    QSet<int> seen(numbers->cbegin(), numbers->cend());
    // The inner counter is 64 bits wide, because an int counter could not pass a range end at the
    // largest int and the loop would not finish.
    for (const QPair<int, int> &r : qAsConst(ranges)) {
        // A range the practice can never have (more numbers than invoices exist) is cut.
        for (qint64 n = r.first; n <= r.second && numbers->size() < kMaxListedNumbers; ++n) {
            if (!seen.contains(int(n))) {
                seen.insert(int(n));
                numbers->append(int(n));
            }
        }
    }
    return true;
}

// The short form for messages: 7, 3, 4, 5 becomes "3-5, 7", and two neighbours are already written
// as a range, "3-4". The list is taken by value, so sorting it does not change the caller's order.
// An empty list gives an empty text.
QString XmlCreation::numberList(QList<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    QStringList parts;
    for (int i = 0; i < numbers.size();) {
        int j = i;
        // j runs to the last number that follows without a gap. The next round starts at j + 1, so
        // each number ends up in one part. A repeated number ends a run, since it is not one
        // higher than the number before.
        while (j + 1 < numbers.size() && numbers.at(j + 1) == numbers.at(j) + 1)
            ++j;
        parts << (j > i ? QStringLiteral("%1-%2").arg(numbers.at(i)).arg(numbers.at(j)) : QString::number(numbers.at(i)));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// Builds the name from test mark, prefix, kind and number, for example "TEST_" + prefix +
// "Invoice_Orig_00000123.xml" for number 123 in a test role. The kind is found by words in the
// type text, and a later test replaces the result of an earlier one. run() compares this name with
// the names already sent, so changing its form would hide earlier sendings from that comparison.
QString XmlCreation::fileName(int number, const QString &prefixSetting, const QString &role, const QString &type)
{
    // Eight digits are the least, not the most: a longer number is written in full and not cut.
    const QString digits = QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
    const QString prefix = cleanPrefix(prefixSetting);
    const QString t = type.toLower();
    QString kind = QStringLiteral("Invoice_Orig_");
    // Both words are needed for a copy of an invoice. "kopie" without "original" keeps the kind of
    // an original, unless the type is a reminder, which looks at "kopie" alone.
    if (t.contains(QLatin1String("kopie")) && t.contains(QLatin1String("original")))
        kind = QStringLiteral("Invoice_Copy_");
    // A reminder needs its level digit together with "mahn": "2. Mahnung" gives "Reminder2_Orig_",
    // and with "Kopie" in the text "Reminder2_Copy_".
    for (const char *level : {"1", "2", "3"}) {
        if (t.contains(QLatin1String(level)) && t.contains(QLatin1String("mahn")))
            kind = QStringLiteral("Reminder") + QLatin1String(level)
                   + (t.contains(QLatin1String("kopie")) ? QStringLiteral("_Copy_") : QStringLiteral("_Orig_"));
    }
    // Tested last, so an annulment wins over the copy and reminder kinds found above.
    if (t.contains(QLatin1String("annul")))
        kind = QStringLiteral("Anuller_Orig_");
    // Every file of a test run is marked, so that sending it never counts as a production sending.
    const QString testMark = role.toLower().contains(QLatin1String("test")) ? QStringLiteral("TEST_") : QString();
    return testMark + prefix + kind + digits + QStringLiteral(".xml");
}

// Runs the check digit test over the numbers of the sender, the intermediary, the recipient and
// the parties, and returns one text per doubtful number. These are warnings only: run() asks for
// them after the file has been written and reports that it was created all the same.
QStringList XmlCreation::glnWarnings(const XmlValueMap &map)
{
    static const struct
    {
        const char *section, *key, *label;
    } fields[] = {{"intro", "atFrom", "EAN Sender"},
                  {"intro", "atVia_1", "EAN Intermediär"},
                  {"intro", "atTo", "EAN Empfänger"},
                  {"tiers", "atBillerEan_party", "EAN Rechnungssteller"},
                  {"tiers", "atProviderEan_party", "EAN Leistungserbringer"},
                  {"tiers", "atInsuranceEan_party", "EAN Versicherer"},
                  {"tiers", "atReferrerEan_party", "EAN Zuweiser"},
                  {"tiers", "atEmployerEan_party", "EAN Arbeitgeber"}};
    QStringList warnings;
    for (const auto &f : fields) {
        const QString warning = Platform::glnCheckDigitWarning(
            lookup(map, QString::fromLatin1(f.section), QString::fromLatin1(f.key)).trimmed(),
            QString::fromUtf8(f.label));
        if (!warning.isEmpty())
            warnings << warning;
    }
    return warnings;
}

// Combines each party with each field to a key of the "tiers" section, such as "chPatientStreet"
// or "atBillerTitle", and lists the values longer than the field allows. Nothing is shortened
// here. One entry in the list is enough for run() to leave the invoice out. The value itself goes
// into the text unescaped, so the caller has to escape it for HTML.
QStringList XmlCreation::overlongFields(const XmlValueMap &map)
{
    static const struct
    {
        const char *word, *label;
    } parties[] = {{"Patient", "des Patienten"},
                   {"Guarantor", "des Garanten (Rechnungsempfänger)"},
                   {"Provider", "des Leistungserbringers"},
                   {"Biller", "des Rechnungsstellers"},
                   {"Insurance", "des Versicherers"},
                   {"Referrer", "des Zuweisers"}};
    static const struct
    {
        const char *prefix, *field, *label;
        int most;
    } fields[] = {{"at", "Salutation", "Anrede", 35},      {"at", "Title", "Titel", 35},
                  {"ch", "Familyname", "Name", 35},         {"ch", "Givenname", "Vorname", 35},
                  {"ch", "Companyname", "Firmenname", 35},  {"ch", "Department", "Abteilung", 35},
                  {"ch", "Subaddressing", "Kontaktperson", 35}, {"ch", "PoBox", "Postfach", 35},
                  {"ch", "Street", "Strasse", 35},          {"ch", "Zip", "Postleitzahl", 9},
                  {"ch", "City", "Ort", 35}};
    QStringList found;
    for (const auto &party : parties) {
        for (const auto &field : fields) {
            const QString key = QLatin1String(field.prefix) + QLatin1String(party.word) + QLatin1String(field.field);
            const QString value = lookup(map, QStringLiteral("tiers"), key);
            // Characters as the schema counts them.
            const int length = value.toUcs4().size();
            // The limit itself is allowed: 35 characters pass and 36 are reported. A character
            // outside the basic Unicode plane counts once here, where QString::size() would count
            // it twice.
            if (length <= field.most)
                continue;
            found << QString::fromUtf8(field.label) + QLatin1Char(' ') + QString::fromUtf8(party.label)
                         + QStringLiteral(": %1 Zeichen, höchstens %2 erlaubt («").arg(length).arg(field.most)
                         + value + QStringLiteral("»)");
        }
    }
    return found;
}

// Collects the words that commentLine() puts into the comment at the end of each file. They depend
// on the target and the dialog only, so run() builds them once for all invoices. A MediData run
// with printing by B-Post, "Nein" for the TrustCenter and role "Produktion" gives medidata_Print,
// medidata_BPost, medidata_NotSendToTrust and medidata_Production. The blanks around each word
// keep neighbours apart.
QString XmlCreation::markerText(const DialogValues &dialog) const
{
    QString markers;
    const QString target = m_context.targetName.toLower();
    if (target.contains(QLatin1String("medidata"))) {
        const QString print = dialog.printMedidata.toLower();
        // Only a text with "nein" turns printing off. Any other text, also an empty one, means
        // printing, and then A-Post unless "b-post" is named.
        if (print.contains(QLatin1String("nein"))) {
            markers += QStringLiteral(" medidata_NotPrint ");
        } else {
            markers += QStringLiteral(" medidata_Print ");
            markers += print.contains(QLatin1String("b-post")) ? QStringLiteral(" medidata_BPost ")
                                                               : QStringLiteral(" medidata_APost ");
        }
        if (dialog.sentTrustcenter.toLower().contains(QLatin1String("nein"))) {
            markers += QStringLiteral(" medidata_NotSendToTrust ");
        } else {
            QString name = dialog.trustcenter;
            if (name.isEmpty()) {
                // Without a name from the dialog the seventh line of the file "pmargins" in the
                // base folder is used. The size is checked first because at(6) needs at least
                // seven lines. If the file is shorter, the name stays empty and goes to
                // trustCenterEan() like that.
                const QStringList margins = readTextLines(m_context.baseFolder + QStringLiteral("/pmargins"));
                if (margins.size() > 6)
                    name = margins.at(6);
            }
            markers += QStringLiteral(" medidata_SendToTrust ") + QStringLiteral(" trustcenter_ean_")
                       + trustCenterEan(name) + QLatin1Char(' ');
        }
    }
    // The whole word has to match, in any case. Every other role text, also an empty one, gets the
    // TEST marker.
    const bool production = dialog.role.toLower() == QLatin1String("produktion");
    if (target.contains(QLatin1String("trustcenter")))
        markers += production ? QStringLiteral(" trustcenter_Production ") : QStringLiteral(" trustcenter_TEST ");
    if (target.contains(QLatin1String("medidata")))
        markers += production ? QStringLiteral(" medidata_Production ") : QStringLiteral(" medidata_TEST ");
    return markers;
}

// Builds the comment that run() appends to the XML of each file: version, time to the millisecond,
// markers and output path. Only the inner text is made safe. The opening and closing signs are
// added afterwards, since that step would otherwise change them too.
QString XmlCreation::commentLine(const QString &version, const QString &markers, const QString &path)
{
    // The output path and the markers come from the user's settings: made safe for a comment
    // (no "--", no "-" at its end, no line end or control character).
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = QStringLiteral(" generated by VESK v") + version + QStringLiteral(" (")
                         + QLatin1String(kProductWebAddress) + QStringLiteral("): ")
                         + now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
                         + now.toString(QStringLiteral("hh:mm:ss:zzz")) + QLatin1Char(' ') + markers
                         + QStringLiteral("FilePathName_") + path;
    return QStringLiteral("<!--") + xmlCommentSafeText(text) + QStringLiteral(" -->");
}

namespace {

// The settings file is never written with a character its encoding lacks: the run goes on with
// the chosen values, and the report says that they were not kept.
QString settingsNotSaved(const P5::IniFile &ini)
{
    // Path and error text are escaped because the result goes into the error text of the run,
    // which is shown as HTML.
    return QStringLiteral("<br>") + ini.path().toHtmlEscaped() + QStringLiteral(": ")
           + ini.errorString().toHtmlEscaped() + QStringLiteral("<br>");
}

} // namespace

// Reads all rows of one invoice from the tables the value map is filled from. The database must be
// open and error must point to an empty string, since any text in it stops the reads. A row that
// does not exist is no error and gives an empty map. If error is filled on return, the rows are
// incomplete and must not be used, which is why run() skips the invoice.
InvoiceRows XmlCreation::readRows(P5::Database *db, int number, QString *error)
{
    InvoiceRows rows;
    const QString n = QString::number(number);
    // Returns the first row and, when a list is given, appends every row to it. Each condition
    // must hold exactly one placeholder, because the invoice number is the only value bound.
    auto read = [&](const QString &table, const QString &condition, QList<RowMap> *all) -> RowMap {
        // After one failed read the invoice is not written: no further reads.
        if (!error->isEmpty())
            return RowMap();
        // The columns are named one by one and not with an asterisk: columnValueMap() gets just
        // the table name and the values, so it relies on the order asked for here.
        const QString sql = QStringLiteral("SELECT ") + tableColumnList(table) + QStringLiteral(" FROM ") + table
                            + QStringLiteral(" WHERE ") + condition + QLatin1Char(';');
        if (!db->execBound(sql, {n})) {
            qDebug().noquote() << QStringLiteral("Fehler: ") + db->lastError();
            *error = db->lastError().trimmed();
            // An empty error means success to the caller, so a failure without a driver text must
            // still get one. Otherwise the invoice would be written from empty rows.
            if (error->isEmpty())
                *error = QStringLiteral("Die Tabelle ") + table + QStringLiteral(" konnte nicht gelesen werden.");
            return RowMap();
        }
        const QList<QStringList> result = db->resultRows();
        if (all) {
            for (const QStringList &row : result)
                all->append(columnValueMap(table, row));
        }
        return result.isEmpty() ? RowMap() : columnValueMap(table, result.first());
    };
    rows.patient = read(QStringLiteral("r_patienten_1_vesk"), QStringLiteral("r_nr = ?"), nullptr);
    // Biller and provider lie in the same table and are told apart by the text in tel2P. A row
    // where tel2P is NULL matches neither condition in SQL, but it is still among the therapists
    // read below.
    rows.biller = read(QStringLiteral("r_therapeuten_1_vesk"),
                       QStringLiteral("r_nr = ? AND tel2P != 'Leistungserbringer'"), nullptr);
    rows.provider = read(QStringLiteral("r_therapeuten_1_vesk"),
                         QStringLiteral("r_nr = ? AND tel2P = 'Leistungserbringer'"), nullptr);
    // Here and for the positions only the list matters, so the returned first row is dropped.
    read(QStringLiteral("r_therapeuten_1_vesk"), QStringLiteral("r_nr = ?"), &rows.therapists);
    rows.payer = read(QStringLiteral("r_zahler_1_vesk"), QStringLiteral("r_nr = ?"), nullptr);
    rows.invoice = read(QStringLiteral("r_vesk"), QStringLiteral("nr = ?"), nullptr);
    rows.option = read(QStringLiteral("r_opt_vesk"), QStringLiteral("nr = ?"), nullptr);
    read(QStringLiteral("r_rechpos_1_vesk"), QStringLiteral("r_nr = ?"), &rows.positions);
    rows.options = parseOptions(rows.option.value(QStringLiteral("opt")));
    return rows;
}

// The order of the steps matters: all input is checked and the existing invoices are known before
// the first file is written. The end value tells how far the run came. InputError, NothingToWrite
// and Cancelled return without a report, although errorText may already hold something. Written
// means that the loop was finished, even if every invoice was refused, so the files really created
// are those in writtenFiles.
CreationOutcome XmlCreation::run(const DialogValues &input)
{
    CreationOutcome out;
    auto message = [&](const QString &title, const QString &text, int ms) {
        if (showMessage)
            showMessage(title, text, ms);
    };
    const QString target = m_context.targetName.toLower();
    const bool medidata = target.contains(QLatin1String("medidata"));

    // 1. Drug codes
    bool drugCodes = false;
    {
        // The setting counts as off when the file cannot be loaded, when the entry is missing and
        // for every text but "ein" in any case. The result is handed to fillValueMap() for each
        // invoice.
        P5::IniFile ini(m_context.settingsFile, false);
        QString setting = QStringLiteral("Aus");
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("Medikamente"));
            setting = ini.readEntry(QStringLiteral("EAN"), QStringLiteral("Aus"));
        }
        drugCodes = setting.toLower() == QLatin1String("ein");
    }
    // A provisional range for the checkpoints before the writing, which report small values from 1
    // to 6. It is set again to the number of invoices when the files are written.
    if (setRange)
        setRange(0, 100);
    if (setText)
        setText(QStringLiteral("  Bitte warten ...  "));

    // 3. Files already sent: the names the record of sendings in the practice database holds, and
    // the copies in every folder of sent files, of both roads, that hold this database's invoice
    // of their number. A record that cannot be read is no record of nothing sent: without it no
    // file is written. Asked for a run for MediData only; a run for the TrustCenter reads it
    // where there is a practice database, for the one question below.
    const SentRecord::SentFiles existing(medidata || QFileInfo(m_context.databaseFile).isFile()
                                             ? m_context.databaseFile
                                             : QString(),
                                         m_context.baseFolder);
    if (medidata) {
        QString recordError = existing.error();
        if (m_context.databaseFile.isEmpty())
            recordError = QStringLiteral("keine Datenbank");
        // Either sign is enough to stop: an error text, or a record that was not read even though
        // no text explains it.
        if (!recordError.isEmpty() || !existing.read()) {
            message(QString(),
                    QStringLiteral("<warning>Fehler! Die Liste der versandten Rechnungen in der Datenbank kann nicht "
                                   "gelesen werden; es wird keine XML-Datei erstellt.<br>")
                        + recordError.toHtmlEscaped(),
                    30000);
            out.end = CreationOutcome::NothingToWrite;
            return out;
        }
    }
    // Cancelling here leaves the settings file untouched, since the options are only written in
    // the next step.
    if (cancelled(1)) {
        out.end = CreationOutcome::Cancelled;
        return out;
    }

    // 4. The chosen options
    {
        P5::IniFile ini(m_context.settingsFile, false);
        // A settings file that cannot be loaded is passed over without a word, and the run uses
        // the dialog's values. Only a failed save is added to the error text.
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("XML-Dateien"));
            ini.writeEntry(QStringLiteral("Prefix"), input.prefix.trimmed());
            ini.writeEntry(QStringLiteral("PrefixXML"),
                           input.setPrefix.toLower().contains(QLatin1String("xml")) ? QStringLiteral("Ja") : QStringLiteral("Nein"));
            const QString print = input.printMedidata.toLower();
            // Without "ja" the entry is "Nein". With it, any "b" in the text selects "Ja_B", so
            // "Ja, B-Post" is kept as "Ja_B" and "Ja, A-Post" as "Ja".
            ini.writeEntry(QStringLiteral("MedidataPrint"),
                           !print.contains(QLatin1String("ja")) ? QStringLiteral("Nein")
                           : print.contains(QLatin1Char('b'))   ? QStringLiteral("Ja_B")
                                                                : QStringLiteral("Ja"));
            ini.writeEntry(QStringLiteral("MedidataTrustcenter"),
                           input.sentTrustcenter.toLower().contains(QLatin1String("ja")) ? QStringLiteral("Ja")
                                                                                         : QStringLiteral("Nein"));
            if (!ini.save())
                out.errorText += settingsNotSaved(ini);
        }
    }

    // 5. Values
    DialogValues dialog = input;
    // The word is taken off in three spellings and the blanks left over go with simplified(): "NIF
    // 12345" becomes "12345". simplified() keeps single blanks inside a value, so an ESR number
    // typed in groups still has them and fails the digit test below.
    dialog.nif.remove(QStringLiteral("NIF")).remove(QStringLiteral("nif")).remove(QStringLiteral("Nif"));
    dialog.nif = dialog.nif.simplified();
    dialog.esrNumber = dialog.esrNumber.simplified();
    dialog.eanTransmitter = dialog.eanTransmitter.simplified();
    dialog.eanIntermediate = dialog.eanIntermediate.simplified();

    // 6. ESR participant number
    if (!dialog.esrNumber.isEmpty()) {
        // The number may be left empty. If there is one, the tests go from the simple to the
        // strict, so that the user gets the message that fits: wrong beginning, too short, then
        // wrong digits or check digit.
        if (!dialog.esrNumber.startsWith(QLatin1String("01"))) {
            message(QString(), QStringLiteral("<info>Fehler! Bei ESR-Nr am Anfang '01' setzen."), 10000);
            out.end = CreationOutcome::InputError;
            return out;
        }
        if (dialog.esrNumber.size() <= 8) {
            message(QString(), QStringLiteral("<info>Fehler! ESR-Teilnehmer-Nr zu kurz."), 10000);
            out.end = CreationOutcome::InputError;
            return out;
        }
        // Nine digits ending in their check digit: every payment to a mistyped number is refused.
        const QByteArray digits = dialog.esrNumber.toLatin1();
        // A character that Latin-1 lacks does not become a digit in the conversion above, so it
        // fails here as well.
        const bool allDigits = std::all_of(digits.begin(), digits.end(),
                                           [](char c) { return c >= '0' && c <= '9'; });
        // The order of the conditions protects the last one: at(8) is reached only with exactly
        // nine characters, and esrCheckDigit() gets eight characters known to be digits.
        // Subtracting '0' turns the last character into its value, for example '7' into 7.
        if (digits.size() != 9 || !allDigits
            || esrCheckDigit(digits.left(8)) != digits.at(8) - '0') {
            message(QString(),
                    QStringLiteral("<info>Fehler! ESR-Teilnehmer-Nr ungültig (Prüfziffer falsch)."),
                    10000);
            out.end = CreationOutcome::InputError;
            return out;
        }
    }

    // 7. Marker words
    const QString markers = markerText(dialog);

    // 9. Invoice numbers
    QList<int> numbers;
    QString typed = dialog.numbers;
    typed.remove(QRegExp(QStringLiteral("\\s+")));
    // parseRanges() refuses an empty text too. It is caught before that so the user reads that
    // nothing was typed and not that the numbers are wrong.
    if (typed.isEmpty()) {
        message(QString(), QStringLiteral("<warning>Fehler! Keine Rechnungsnummern eingegeben."), 6000);
        out.end = CreationOutcome::InputError;
        return out;
    }
    if (cancelled(2)) {
        out.end = CreationOutcome::Cancelled;
        return out;
    }
    QList<QPair<int, int>> ranges;
    if (!parseRanges(typed, &ranges)) {
        message(QString(), QStringLiteral("<warning>Fehler! Rechnungsnummern nicht korrekt eingegeben."), 6000);
        out.end = CreationOutcome::InputError;
        return out;
    }
    // Needed for the row count below: with "5,3-7" unmerged, invoice 5 would be found by two
    // queries, count as two rows and be left out.
    ranges = mergedRanges(ranges);
    if (cancelled(3)) {
        out.end = CreationOutcome::Cancelled;
        return out;
    }

    // 10. Which invoices exist, which are cancelled: one query for each range typed, however
    // wide, so that a mistyped "1-1000000" costs no more than the invoices that exist. A number
    // with more than one invoice row is left out.
    std::unique_ptr<P5::Database> db(P5::createDatabase(QStringLiteral("sqlite2"), m_context.databaseFile));
    QList<int> cancelledNumbers;
    if (db && db->open(true)) {
        if (setText)
            setText(QStringLiteral("  Rechnungen werden gesucht ...  "));
        // Both containers collect over all ranges. The map also keeps the numbers in ascending
        // order.
        QMap<int, int> rowsOf;
        QSet<int> cancelledSet;
        for (const QPair<int, int> &r : qAsConst(ranges)) {
            // The casts make the database compare numbers; as text "10" would come before "9". An
            // invoice with an amount of zero or less is not selected and so counts as one that
            // does not exist.
            const bool ok = db->execBound(
                QStringLiteral("SELECT CAST(nr AS INTEGER),%1 FROM r_vesk WHERE "
                               "CAST(nr AS INTEGER) BETWEEN ? AND ? "
                               "AND CAST(gesamt_betrag AS REAL) > 0;")
                    .arg(Platform::invoiceCancelledSql(QStringLiteral("r_vesk"))),
                {r.first, r.second});
            // Asked before the result is looked at, so a cancel during a long query ends the run
            // as cancelled, even if the query also failed.
            if (cancelled(3)) {
                db->close();
                out.end = CreationOutcome::Cancelled;
                return out;
            }
            if (!ok) {
                // Not "no invoices": the database could not be read (locked by another program
                // for longer than the driver waits, damaged).
                const QString error = db->lastError().trimmed();
                db->close();
                message(QString(),
                        QStringLiteral("<warning>Fehler! Die Rechnungen konnten nicht aus der Datenbank gelesen werden:<br>")
                            + error.toHtmlEscaped(),
                        30000);
                out.end = CreationOutcome::NothingToWrite;
                return out;
            }
            for (const QStringList &row : db->resultRows()) {
                const int n = row.value(0).toInt();
                ++rowsOf[n];
                if (!Platform::invoiceCounts(row.value(1)))
                    cancelledSet.insert(n);
            }
        }
        db->close();
        for (auto it = rowsOf.cbegin(); it != rowsOf.cend(); ++it) {
            if (it.value() != 1)
                continue;
            // A cancelled number is put into both lists. The comparison of their sizes below
            // relies on cancelledNumbers being a part of numbers.
            numbers << it.key();
            if (cancelledSet.contains(it.key()))
                cancelledNumbers << it.key();
        }
    } else {
        // Without the database every number typed stays (each invoice then reports what is
        // missing).
        for (const QPair<int, int> &r : qAsConst(ranges))
            for (qint64 n = r.first; n <= r.second && numbers.size() < kMaxListedNumbers; ++n)
                numbers << int(n);
    }
    if (cancelled(4)) {
        out.end = CreationOutcome::Cancelled;
        return out;
    }

    // 11. Nothing left (cancelled invoices are never written)
    if (numbers.size() == cancelledNumbers.size()) {
        // Equal sizes have two causes. Both lists are empty when nothing was found, and with 4 and
        // 5 found and both cancelled the sizes are 2 and 2. The message tells these cases apart.
        if (cancelledNumbers.isEmpty())
            message(QStringLiteral("Keine Rechnungen vorhanden"),
                    QStringLiteral("<info>\nDie Rechnungen sind in der Datenbank nicht vorhanden.\n"), 10000);
        else
            message(QString(),
                    QStringLiteral("<info>Nur stornierte Rechnungen ausgewählt, die nicht als XML-Dateien erstellt werden. "),
                    10000);
        out.end = CreationOutcome::NothingToWrite;
        return out;
    }

    // 12. Cancelled invoices
    std::sort(numbers.begin(), numbers.end());
    // From here on numbers holds only invoices to be written. The cancelled ones are named in a
    // message and the run goes on with the rest.
    for (int n : qAsConst(cancelledNumbers))
        numbers.removeAll(n);
    if (!cancelledNumbers.isEmpty()) {
        std::sort(cancelledNumbers.begin(), cancelledNumbers.end());
        message(QString(),
                QStringLiteral("<info>")
                    + (cancelledNumbers.size() > 1
                           ? QStringLiteral("Die Rechnungen ") + numberList(cancelledNumbers)
                                 + QStringLiteral(" sind storniert\n und werden daher nicht als XML-Dateien erstellt.")
                           : QStringLiteral("Die Rechnung ") + QString::number(cancelledNumbers.first())
                                 + QStringLiteral(" ist storniert\n und wird daher nicht als XML-Datei erstellt.")),
                300000);
    }

    // 14.
    if (cancelled(6)) {
        out.end = CreationOutcome::Cancelled;
        return out;
    }
    if (numbers.isEmpty()) {
        message(QString(),
                QStringLiteral("<info>Keine Rechnungen ausgewählt, die in der Datenbank existieren oder deren Betrag grösser Null ist."),
                30000);
        out.end = CreationOutcome::NothingToWrite;
        return out;
    }
    // The prefix for the file names comes back from the settings file, where step 4 stored the
    // trimmed one from the dialog. If that file cannot be loaded, the setting stays empty.
    QString prefixSetting;
    {
        P5::IniFile ini(m_context.settingsFile, false);
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("XML-Dateien"));
            // The first three letters decide what is kept: "pro" in any case is stored as
            // "Produktion", everything else as "TEST".
            ini.writeEntry(QStringLiteral("Rolle"), dialog.role.toLower().left(3) == QLatin1String("pro")
                                                        ? QStringLiteral("Produktion")
                                                        : QStringLiteral("TEST"));
            ini.writeEntry(QStringLiteral("EAN_Sender"), dialog.eanTransmitter);
            // The key begins with the partner, for example "MediData_EAN_Intermediate", so a run
            // for one partner does not overwrite the number used for the other.
            ini.writeEntry(partnerWord(m_context.targetName) + QStringLiteral("_EAN_Intermediate"), dialog.eanIntermediate);
            if (!ini.save())
                out.errorText += settingsNotSaved(ini);
            prefixSetting = ini.readEntry(QStringLiteral("Prefix"));
        }
    }

    // 15./16. The invoices
    if (setRange)
        setRange(0, numbers.size());
    Platform::makeOwnerOnlyPath(m_context.createdFolder);
    // These are the invoices the run sets out to write. Those refused or already sent stay in this
    // list, so it is not the list of files created.
    out.numbers = numbers;
    // From here every way out has to call afterWriting and close the database. The cancel inside
    // the loop and the normal end both do so, and a new return in between must do the same.
    if (beforeWriting)
        beforeWriting();
    // One connection for all invoices of the run: the database is only read.
    const bool open = db && db->open(true);
    // Each file written is recorded in the journal of sendings with the invoice's stamp of now,
    // which the sending compares with the invoice as it is then.
    std::unique_ptr<SentRecord::Journal> journal;
    // Without a database file there is no journal. The pointer is then null, which the code below
    // tests, and each file written gets a warning that it was not recorded.
    if (QFileInfo(m_context.databaseFile).isFile())
        journal.reset(new SentRecord::Journal(m_context.databaseFile));
    for (int i = 0; i < numbers.size(); ++i) {
        const int number = numbers.at(i);
        // Cancelling works between two invoices, not within one. Files written so far stay and are
        // listed in writtenFiles, but the report is not put together.
        if (cancelled(i)) {
            if (open)
                db->close();
            if (afterWriting)
                afterWriting();
            out.end = CreationOutcome::Cancelled;
            return out;
        }
        if (setText)
            setText(QStringLiteral("  Rechnung Nr ") + QString::number(number) + QStringLiteral(" wird erstellt ..."));

        // Settled before any of the checks, because most refusals below name the file that was not
        // created.
        const QString name = fileName(number, prefixSetting, dialog.role, dialog.type);
        // An invoice whose rows could not be read (the database locked by another program for
        // longer than the driver waits, a damaged file) is not written from empty rows.
        InvoiceRows rows;
        QString readError;
        // The invoice's stamp as it is read: a change made by another workstation between the
        // reading and the writing holds the file at the sending.
        bool stamped = false;
        const QString stampAtRead = journal ? journal->stampNow(number, &stamped) : QString();
        // There are three cases. An open database is read, and one that could not be opened gives
        // an error for every invoice. If no database object could be made at all, there is no
        // error here and the empty rows go on to the checks below.
        if (open)
            rows = readRows(db.get(), number, &readError);
        else if (db)
            readError = db->lastError().trimmed().isEmpty() ? QStringLiteral("Die Datenbank konnte nicht geöffnet werden.")
                                                            : db->lastError().trimmed();
        if (!readError.isEmpty()) {
            out.errorText += QStringLiteral("<br>Rechnungsnummer ") + QString::number(number)
                             + QStringLiteral(": Die Daten der Rechnung konnten nicht aus der Datenbank gelesen werden: ")
                             + readError.toHtmlEscaped() + QStringLiteral(" Die Datei ") + name
                             + QStringLiteral(" wurde nicht erstellt.<br>");
            continue;
        }
        // A reminder of an invoice paid in full (or with nothing left open) is not written; the run
        // goes on with the others.
        if (isReminderType(dialog.type)) {
            const QString refusal = reminderRefusalOf(rows, number);
            if (!refusal.isEmpty()) {
                out.errorText += QStringLiteral("<br>") + refusal.toHtmlEscaped() + QStringLiteral("<br>");
                continue;
            }
        }
        // Everything from the mandatory data to the XML works on this map and no longer on the
        // rows, apart from the positions and notices, which are taken from the rows directly.
        XmlValueMap map = fillValueMap(rows, dialog, m_context, drugCodes, open ? db.get() : nullptr);

        if (medidata) {
            // Whole names: a test transmission or another file whose name begins alike is none.
            bool sent = false;
            for (const QString &path : existing.names(number))
                sent = sent || SentRecord::isSentName(path, name);
            // Not an error: the number goes into the information part of the report. This test
            // applies to MediData runs only, while the question after it is asked for both roads.
            if (sent) {
                out.alreadySent << QString::number(number);
                continue;
            }
        }
        // The one question whether a file of the invoice may go now by this run's road: not while
        // a file of it waits in a TrustCenter input folder (TrustX sends it at its next start; one
        // file per invoice waits there), nor while the same document is handed to a MediData
        // client without a report, nor as a second original.
        const SentRecord::GoAhead go = existing.mayGo(m_context.createdFolder + QLatin1Char('/') + name,
                                                      medidata ? SentRecord::Road::MediData
                                                               : SentRecord::Road::TrustCenter);
        if (!go.goes()) {
            out.errorText += QStringLiteral("<br>Rechnungsnummer ") + QString::number(number) + QStringLiteral(": ")
                             + go.text.toHtmlEscaped() + QStringLiteral(" Die Datei ") + name
                             + QStringLiteral(" wurde nicht erstellt.<br>");
            continue;
        }
        // A position whose stored numbers do not give its amount with a blank scale factor
        // counted 1, or that bills without a text, leaves its invoice out, named; the run goes on
        // with the others.
        QStringList unwritable;
        for (const RowMap &p : qAsConst(rows.positions)) {
            // Both text columns are joined to one argument, so a position with either of them
            // filled has a text.
            const QString reason = Platform::unwritableRow(
                {p.value(QStringLiteral("liste")), p.value(QStringLiteral("anzahl")),
                 p.value(QStringLiteral("preis")), p.value(QStringLiteral("tpal")),
                 p.value(QStringLiteral("tptl")), p.value(QStringLiteral("tpw")),
                 p.value(QStringLiteral("tpw_tl")), p.value(QStringLiteral("is_al")),
                 p.value(QStringLiteral("is_tl")), p.value(QStringLiteral("total")),
                 p.value(QStringLiteral("mwst"))},
                p.value(QStringLiteral("pos_text2")) + p.value(QStringLiteral("pos_text")),
                p.value(QStringLiteral("pos_nr")), p.value(QStringLiteral("datum")));
            // All positions are looked at before the invoice is refused, so the user sees every
            // faulty one in a single run. Each reason is escaped by itself, because the line
            // breaks that join them must stay HTML.
            if (!reason.isEmpty())
                unwritable << reason.toHtmlEscaped();
        }
        if (!unwritable.isEmpty()) {
            out.errorText += QStringLiteral("<br>Rechnungsnummer ") + QString::number(number) + QStringLiteral(": ")
                             + unwritable.join(QStringLiteral("<br>"))
                             + QStringLiteral("<br>Bitte die Position im Leistungserfassungsfenster mit "
                                              "'Rech. ändern' prüfen und neu erfassen. Die Datei ")
                             + name + QStringLiteral(" wurde nicht erstellt.<br>");
            continue;
        }
        const QString path = m_context.createdFolder + QLatin1Char('/') + name;
        // An empty report means that nothing is missing. Otherwise its lines are turned into HTML
        // breaks for the error text.
        const QString missing = MandatoryDataCheck(map).report();
        if (!missing.isEmpty()) {
            // An invoice without its mandatory data is not written: it could not be accepted.
            out.errorText += QString(missing).replace(QLatin1Char('\n'), QStringLiteral("<br>"))
                             + QStringLiteral("Die Datei ") + name + QStringLiteral(" wurde nicht erstellt.<br>");
            continue;
        }
        const QStringList overlong = overlongFields(map);
        if (!overlong.isEmpty()) {
            // Cut, the value would name another person or address: the user shortens it.
            QStringList named;
            for (const QString &line : overlong)
                named << line.toHtmlEscaped();
            out.errorText += QStringLiteral("<br>Rechnungsnummer ") + QString::number(number)
                             + QStringLiteral(": Zu lange Angaben, bitte kürzen:<br>") + named.join(QStringLiteral("<br>"))
                             + QStringLiteral("<br>Die Datei ") + name + QStringLiteral(" wurde nicht erstellt.<br>");
            continue;
        }
        XmlInvoice writer(map);
        // Asked before the schema test, so that a character XML does not allow is named as such
        // and not hidden behind a general schema message.
        if (!writer.invalidCharacter().isEmpty()) {
            // The file would not be XML: not written until the value is corrected.
            out.errorText += QStringLiteral("<br>Rechnungsnummer ") + QString::number(number)
                             + QStringLiteral(": ") + writer.invalidCharacter().toHtmlEscaped()
                             + QStringLiteral(" Die Datei ") + name
                             + QStringLiteral(" wurde nicht erstellt.<br>");
            continue;
        }
        if (!writer.isValid()) {
            // A file the schema refuses is never put among the files to send: it would be
            // refused there or block the sending of the others. Named, not written.
            out.errorText += QStringLiteral("<br>Rechnungsnummer ") + QString::number(number) + QStringLiteral(": Die Datei ")
                             + name + QStringLiteral(" entspricht nicht dem Schema: ")
                             + writer.validationError().toHtmlEscaped() + QStringLiteral("<br>Die Datei ") + name
                             + QStringLiteral(" wurde nicht erstellt.<br>");
            continue;
        }
        QString writeError;
        // The comment is placed after the end of the document, where XML allows it. The same bytes
        // go to the file and to the journal, so both speak of identical content.
        const QByteArray bytes = writer.xml().toUtf8() + commentLine(m_context.versionText, markers, path).toUtf8();
        const bool written = Platform::writeFileAtomically(path, bytes, &writeError);
        if (written) {
            out.writtenFiles << path;
            // With a stamp from the time of reading, the file is noted with exactly that stamp and
            // then recorded. Recording is tried only if noting worked. Without a stamp,
            // recordWritten() is called, which is given none. A missing journal makes the whole
            // expression false.
            const bool recorded = journal
                                  && (stamped ? journal->noteWritten(path, bytes, number, stampAtRead)
                                                    && journal->recordNoted()
                                              : journal->recordWritten(path, bytes, number));
            // The file stays in place and in writtenFiles even if it could not be recorded. This
            // is a warning and not an error, as the invoice was created.
            if (!recorded)
                out.warningText += QStringLiteral("<br>Rechnungsnummer ") + QString::number(number)
                                   + QStringLiteral(": Die Datei ") + name
                                   + QStringLiteral(" wurde erstellt, aber nicht im Journal der Sendungen "
                                                    "vermerkt (")
                                   + (journal ? journal->error() : QStringLiteral("keine Praxisdatenbank")).toHtmlEscaped()
                                   + QStringLiteral("). Beim Versand wird sie nur nach Betrag und Stand "
                                                    "der Rechnung geprüft.<br>");
            // Notices and number warnings are reported for written files only. A refused invoice
            // already has its reason in the error text.
            for (const QString &notice : qAsConst(rows.notices))
                out.warningText += QStringLiteral("<br>Rechnungsnummer ") + QString::number(number)
                                   + QStringLiteral(": ") + notice.toHtmlEscaped() + QStringLiteral("<br>");
            for (const QString &warning : glnWarnings(map))
                out.warningText += QStringLiteral("<br>Rechnungsnummer ") + QString::number(number)
                                   + QStringLiteral(": ") + warning.toHtmlEscaped()
                                   + QStringLiteral(" (die Datei ") + name
                                   + QStringLiteral(" wurde trotzdem erstellt)<br>");
        }
        else
            out.errorText += QStringLiteral("<br>Rechnungsnummer ") + QString::number(number)
                             + QStringLiteral(": ") + writeError.toHtmlEscaped() + QStringLiteral("<br>");
    }
    if (open)
        db->close();
    // The loop last reported the index of the final invoice, one less than their number, so the
    // progress is brought to its end here.
    if (setValue)
        setValue(numbers.size());
    if (afterWriting)
        afterWriting();

    // 18. Report
    if (!out.alreadySent.isEmpty()) {
        // One number gives a sentence in the singular, several are listed with commas in the order
        // the run met them, which is ascending.
        out.informationText += (out.alreadySent.size() > 1
                                    ? QStringLiteral("Die Rechnungen ") + out.alreadySent.join(QStringLiteral(", "))
                                          + QStringLiteral(" sind bereits versandt worden\n und wurden daher nicht als XML-Dateien erstellt.")
                                    : QStringLiteral("Die Rechnung ") + out.alreadySent.first()
                                          + QStringLiteral(" ist bereits versandt worden\n und wurde daher nicht als XML-Datei erstellt."))
                               + QStringLiteral("<br>");
    }
    // Errors come first, then warnings, then information, and an empty part is left out with its
    // heading. If there is nothing to say, the report stays empty. The error part can appear
    // although all files were written, because a settings file that could not be saved is also
    // noted there.
    if (!out.errorText.isEmpty())
        out.report += QStringLiteral("<b>FEHLER</b>:<br>") + out.errorText + QStringLiteral("<hr><br>");
    if (!out.warningText.isEmpty())
        out.report += QStringLiteral("<b>WARNUNG</b>:<br>") + out.warningText + QStringLiteral("<hr><br>");
    if (!out.informationText.isEmpty())
        out.report += QStringLiteral("<b>INFORMATION</b>:<br><br>") + out.informationText + QStringLiteral("<br><br>");
    out.end = CreationOutcome::Written;
    return out;
}

} // namespace Z5
