// The fill operation of the XML 4.0 batch.
#include "invoicerequestfill.h"
#include "invoicecount.h"
#include "invoicenif.h"
#include "medicamentmonths.h"
#include "ownerfiles.h"
#include "positionamount.h"
#include "recordunit.h"
#include "scalefactor.h"
#include "xmlbatchui.h"
#include "xmlfilenaming.h"

#include "billedamount.h"
#include "cantons.h"
#include "gln.h"
#include "invoiceparts.h"
#include "invoicesettings.h"
#include "mainsettings.h"
#include "medicamentean.h"
#include "messagesink.h"
#include "numbers.h"
#include "pinifile.h"
#include "pinvoicereq.h"
#include "platformnames.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "reminderstate.h"
#include "sendjournal.h"
#include "serviceperformer.h"
#include "sqltransaction.h"

#include <algorithm>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const QString kBlankOnly = QStringLiteral(" ");

// Blanks (not other white space) removed at both ends.
QString trimBlanks(const QString &text)
{
    int b = 0, e = text.size();
    while (b < e && text.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && text.at(e - 1) == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

// The protocol's code page, found once.
QTextCodec *latin1Codec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("ISO-8859-1");
    return codec;
}

double number(const QString &text)
{
    // A plain decimal text ("12", "-3.50", what the stored rows hold) is converted directly: a
    // whole number below 10^15 divided by a power of ten up to 10^15 is, in double arithmetic,
    // the correctly rounded value that toDouble gives as well.
    {
        static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const QChar *c = text.constData();
        const QChar *const end = c + text.size();
        const bool negative = c != end && *c == QLatin1Char('-');
        if (negative)
            ++c;
        qint64 mantissa = 0;
        int digits = 0, fraction = -1;
        bool plain = c != end;
        for (; plain && c != end; ++c) {
            const ushort u = c->unicode();
            if (u >= '0' && u <= '9') {
                mantissa = mantissa * 10 + (u - '0');
                ++digits;
                if (fraction >= 0)
                    ++fraction;
            } else if (u == '.' && fraction < 0 && digits > 0) {
                fraction = 0;
            } else {
                plain = false;
            }
        }
        if (plain && digits > 0 && digits <= 15 && fraction != 0) {
            const double v = double(mantissa) / kPowers[fraction < 0 ? 0 : fraction];
            return negative ? -v : v;
        }
    }
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// A stored count or unit as a record writes it without its sign: "." as the decimal mark.
QString unsignedRecordText(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.startsWith(QLatin1Char('-')))
        t.remove(0, 1);
    return t;
}

QString removeChars(QString text, const QString &chars)
{
    for (const QChar c : chars)
        text.remove(c);
    return text;
}

// The record type of a stored position's list, "" for a list that gives no record.
QString recordTypeOfList(const QString &liste)
{
    if (liste == QLatin1String("TarM"))
        return QStringLiteral("Tarmed");
    if (liste == QLatin1String("Medi"))
        return QStringLiteral("Drug");
    if (liste == QLatin1String("Lab"))
        return QStringLiteral("Lab");
    if (liste == QLatin1String("Phy"))
        return QStringLiteral("Physio");
    if (liste == QLatin1String("MiGe"))
        return QStringLiteral("Migel");
    if (liste == QLatin1String("Talt"))
        return QStringLiteral("Unclassified");
    return QString();
}

} // namespace

// The position rows of an invoice: their values one row after the other, each row in the order
// of the position columns.
struct InvoiceRequestFill::PositionRows
{
    int columns = 0;
    QVector<QString> values;
    int size() const { return columns ? values.size() / columns : 0; }
};

struct InvoiceRequestFill::Maps
{
    StoredRow patient, biller, provider, invoice;
    // EAN and ZSR of biller and provider, from the invoice's own copies only.
    Platform::InvoicePartyNumbers numbers;
    // The EAN of every therapist the invoice keeps a copy of (delegated ones too), by number.
    QHash<QString, QString> therapistEans;
    QMap<QString, QString> options;
    // The payment terms the invoice's document printed (today's for an invoice of an older version).
    Platform::InvoiceTerms terms;
    PositionRows positions;
    // The positions the balance added up, and their total: the services' trace takes that total
    // where it adds up the very same positions.
    QVector<Platform::InvoicePosition> balancePositions;
    double balanceTotal = 0;
    bool tiersPayant() const { return invoice.value(QStringLiteral("vergart")) == QLatin1String("TP"); }
};

XmlFillContext XmlFillContext::fromProgram()
{
    // The trust centre, participant and bank lines pmargins and pkonto hold now, not as the
    // program started: another workstation may have saved new ones meanwhile.
    refreshSharedSettings();
    XmlFillContext c;
    c.programVersion = ::programVersion;
    c.trustCenterSetting = slipLayout.trustCentre;
    c.esrParticipant = slipLayout.esrParticipant;
    c.bankLine1 = bankAccount.address1.trimmed();
    c.bankLine2 = bankAccount.address2.trimmed();
    c.bankLine3 = bankAccount.address3.trimmed();
    c.medicamentEanOn = ::medicamentEanOn;
    c.rfeCodesOn = ::rfeCodesOn;
    return c;
}

InvoiceRequestFill::InvoiceRequestFill(const XmlFillContext &context, XmlBatchUi *ui,
                                       const bool *xmlCancel)
    : m_context(context)
    , m_ui(ui)
    , m_cancel(xmlCancel)
{
}

InvoiceRequestFill::~InvoiceRequestFill() = default;

// The archive rows of one invoice as the fill reads them: the first row of each table by column
// name, and all its position rows.
struct InvoiceRequestFill::StoredRows
{
    StoredRow patient, biller, provider, invoice, options;
    // The EAN of every therapist the invoice keeps a copy of, by his number.
    QHash<QString, QString> therapistEans;
    PositionRows positions;
    Stamp stamp;
};

void InvoiceRequestFill::setUpcomingInvoices(const QList<int> &numbers)
{
    m_upcoming = numbers;
}

const InvoiceRequestFill::PostalTable &InvoiceRequestFill::postalTable()
{
    if (!m_postalTable) {
        auto t = std::make_unique<PostalTable>();
        const QString path = programFolder() + QStringLiteral("plz_kt.txt");
        t->exists = QFileInfo::exists(path);
        QFile file(path);
        if (t->exists && file.open(QIODevice::ReadOnly)) {
            t->readable = true;
            t->text = Platform::fromAnsi(file.readAll());
        }
        m_postalTable = std::move(t);
    }
    return *m_postalTable;
}

QString InvoiceRequestFill::cantonOf(const QString &postalCode)
{
    // As cantonForPostalCode finds it, in the table read once per run.
    const PostalTable &table = postalTable();
    return table.readable ? cantonInPostalTable(table.text, postalCode) : QString();
}

QString InvoiceRequestFill::stateCodeOf(const QString &postalCode)
{
    if (postalCode.size() != 4)
        return QString();
    const QString canton = cantonOf(postalCode);
    return canton.size() == 2 ? canton : QString();
}

const QStringList &InvoiceRequestFill::columnsOf(const QString &table)
{
    auto it = m_columns.find(table);
    if (it == m_columns.end()) {
        const QString list = tableColumnList(table);
        it = m_columns.insert(table, list.isEmpty() ? QStringList() : list.split(QLatin1Char(',')));
    }
    return it.value();
}

void InvoiceRequestFill::readAhead(PSQLiteDatabase *db, const QList<int> &numbers)
{
    // One statement per table for all the numbers; the rows of each invoice keep the order in
    // which the database returns them (the order a statement for that invoice alone gives), and
    // an invoice's row of a table is its first one, as with a statement per invoice.
    if (!m_readAhead)
        m_readAhead = std::make_unique<QHash<int, StoredRows>>();
    QVariantList params;
    QString marks;
    for (const int n : numbers) {
        params << QString::number(n);
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
    }
    // The rows and their stamps are read in one transaction: one state of the database, whatever
    // another workstation commits meanwhile, so that a stamp names what its file is made of.
    SqlTransaction reading(db);
    if (!m_stamps && db->handle())
        m_stamps = std::make_unique<SentRecord::StampReading>(db->handle());
    bool stamped = false;
    const QStringList stamps = reading.isActive() && m_stamps ? m_stamps->stamps(numbers, &stamped) : QStringList();
    const QString stampError = !reading.isActive() ? db->lastError()
                               : !m_stamps         ? QStringLiteral("keine Datenbank")
                               : stamped           ? QString()
                                                   : m_stamps->error();
    for (int i = 0; i < numbers.size(); ++i) {
        Stamp &stamp = m_readAhead->insert(numbers.at(i), StoredRows()).value().stamp;
        stamp.read = stamped;
        stamp.text = stamps.value(i);
        stamp.error = stampError;
    }
    enum Part { Patient, Biller, Provider, Therapists, Invoice, Options, Positions };
    auto read = [&](const QString &table, const QString &keyColumn, const QString &extra, Part part) {
        const QStringList &columns = part == Positions ? positionColumns() : readColumns(table, keyColumn);
        const int keyIndex = columns.indexOf(keyColumn);
        if (keyIndex < 0)
            return;
        // The statement's columns are those of the list, so a row has a value for each of them.
        const auto places = std::make_shared<const StoredRow::Columns>(columns);
        // The rows go to the invoices only when the whole statement succeeded, as with a result
        // read in one piece.
        QHash<int, PositionRows> positions;
        QHash<int, QHash<QString, QString>> therapistEans;
        QHash<int, StoredRow> firstRows;
        const int count = db->forEachRow(
            QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + table
                + QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" IN (") + marks + QLatin1Char(')') + extra
                + QLatin1Char(';'),
            params, [&](const PSQLiteDatabase::Row &row) {
                bool ok = false;
                const int n = row.value(keyIndex).toInt(&ok);
                if (!ok || !m_readAhead->contains(n))
                    return;
                if (part == Therapists) {
                    therapistEans[n].insert(row.value(columns.indexOf(QStringLiteral("nr"))).trimmed(),
                                            row.value(columns.indexOf(QStringLiteral("ean"))));
                    return;
                }
                if (part == Positions) {
                    PositionRows &rows = positions[n];
                    rows.columns = row.columnCount();
                    const int at = rows.values.size();
                    rows.values.resize(at + rows.columns);
                    for (int c = 0; c < rows.columns; ++c)
                        rows.values[at + c] = row.value(c);
                    return;
                }
                if (firstRows.contains(n))
                    return; // the first row counts
                QVector<QString> values(columns.size());
                for (int c = 0; c < values.size(); ++c)
                    values[c] = row.value(c);
                firstRows.insert(n, StoredRow(places, std::move(values)));
            });
        if (count <= 0)
            return;
        for (auto it = positions.begin(); it != positions.end(); ++it)
            (*m_readAhead)[it.key()].positions = std::move(it.value());
        for (auto it = therapistEans.begin(); it != therapistEans.end(); ++it)
            (*m_readAhead)[it.key()].therapistEans = std::move(it.value());
        for (auto it = firstRows.begin(); it != firstRows.end(); ++it) {
            StoredRows &s = (*m_readAhead)[it.key()];
            StoredRow &first = part == Patient    ? s.patient
                               : part == Biller   ? s.biller
                               : part == Provider ? s.provider
                               : part == Invoice  ? s.invoice
                                                  : s.options;
            first = std::move(it.value());
        }
    };
    const QString rNr = QStringLiteral("r_nr"), nr = QStringLiteral("nr");
    read(QStringLiteral("r_patienten_1_vesk"), rNr, QString(), Patient);
    read(QStringLiteral("r_therapeuten_1_vesk"), rNr, QStringLiteral(" AND tel2P != 'Leistungserbringer'"), Biller);
    read(QStringLiteral("r_therapeuten_1_vesk"), rNr, QStringLiteral(" AND tel2P = 'Leistungserbringer'"), Provider);
    read(QStringLiteral("r_therapeuten_1_vesk"), rNr, QString(), Therapists);
    read(QStringLiteral("r_vesk"), nr, QString(), Invoice);
    read(QStringLiteral("r_opt_vesk"), nr, QString(), Options);
    read(QStringLiteral("r_rechpos_1_vesk"), rNr, QString(), Positions);
    // Nothing was written: a failed end of the reading changes none of the rows read.
    reading.commit();
}

namespace {

// The columns of a table that are named in the list (or are the key column), in the table's order.
template<size_t N>
QStringList listedColumns(const QStringList &columns, const char *const (&names)[N], const QString &keyColumn)
{
    QStringList listed;
    for (const QString &column : columns) {
        bool wanted = column == keyColumn;
        for (size_t i = 0; i < N && !wanted; ++i)
            wanted = column == QLatin1String(names[i]);
        if (wanted)
            listed << column;
    }
    return listed;
}

bool readEveryStoredColumn = false;
} // namespace

void InvoiceRequestFill::setReadEveryStoredColumn(bool on)
{
    readEveryStoredColumn = on;
}

const QStringList &InvoiceRequestFill::readColumns(const QString &table, const QString &keyColumn)
{
    if (readEveryStoredColumn)
        return columnsOf(table);
    // The columns of the invoice's stored rows that the fill reads, by name, whatever the table
    // (a name read from one map is fetched from every table that has it), with the key column, in
    // the table's order: the values of the other columns are never turned into text. A column
    // the fill comes to read must be added here, or its map reads "".
    auto it = m_readColumns.find(table);
    if (it != m_readColumns.end())
        return it.value();
    static const char *const kRead[] = {
        // invoice (r_vesk) and its options
        "anz_betrag", "datum_uhr", "esr", "kantonal_betrag", "labor_betrag", "medi_betrag", "migel_betrag",
        "npfl_betrag", "nr", "opt", "physio_betrag", "ref", "tarmed_al_betrag", "tarmed_al_tpsum",
        "tarmed_tl_betrag", "tarmed_tl_tpsum", "uebrige_betrag", "vergart",
        // therapists (biller, provider) and patient addresses
        "ean", "gname", "kanton", "land", "mwst_nr", "name", "ort", "plz", "postf", "strasse", "titel", "vorname",
        "zsr",
        // patient
        "geb", "geschlecht", "gesetz_kanton", "zahl_ean", "zahl_firma_abt", "zahl_firma_bez", "zahl_ort",
        "zahl_plz", "zahl_postf", "zahl_strasse", "diag_code", "diag_katalog", "diag_text", "erb_spital",
        "gesetz_ahv", "gesetz_datum", "gesetz_fallnr", "gesetz_grund", "gesetz_id", "gesetz_ivg", "gesetz_nr",
        "gesetz_vertrag", "zahl_gesetz",
        // guarantor and referrer of the patient row
        "gar_bez", "gar_land", "gar_name", "gar_ort", "gar_plz", "gar_postf", "gar_sach", "gar_strasse",
        "gar_titel", "gar_vorname", "aufg_bez", "aufg_ean", "aufg_land", "aufg_name", "aufg_ort", "aufg_plz",
        "aufg_postf", "aufg_sach", "aufg_strasse", "aufg_titel", "aufg_vorname", "aufg_zsr"};
    return m_readColumns.insert(table, listedColumns(columnsOf(table), kRead, keyColumn)).value();
}

const QStringList &InvoiceRequestFill::positionColumns()
{
    if (readEveryStoredColumn)
        return columnsOf(QStringLiteral("r_rechpos_1_vesk"));
    // The columns of a position row that the service records are made of, with the invoice
    // number the rows are sorted by, in the table's order (the other columns are never read, so
    // their values are not turned into text).
    if (m_positionColumns.isEmpty()) {
        static const char *const kRead[]
            = {"r_nr",    "datum", "anzahl",  "total", "liste",   "pos_text", "pos_text2",
               "session", "id_nr", "pflicht", "tpw",   "tpal",    "preis",    "pos_nr",
               "is_al",   "is_tl", "tpw_tl",  "tptl",  "koerper", "bezif",    "mwst",
               "th_nr"};
        m_positionColumns = listedColumns(columnsOf(QStringLiteral("r_rechpos_1_vesk")), kRead, QString());
    }
    return m_positionColumns;
}

InvoiceRequestFill::StoredRows InvoiceRequestFill::takeStoredRows(PSQLiteDatabase *db, int invoiceNumber)
{
    if (!m_readAhead || !m_readAhead->contains(invoiceNumber)) {
        // Read this invoice and the next ones of the list that are not read yet.
        constexpr int kWindow = 100;
        QList<int> numbers{invoiceNumber};
        const int at = m_upcoming.indexOf(invoiceNumber);
        for (int i = at + 1; at >= 0 && i < m_upcoming.size() && numbers.size() < kWindow; ++i) {
            const int n = m_upcoming.at(i);
            if (!numbers.contains(n) && !(m_readAhead && m_readAhead->contains(n)))
                numbers << n;
        }
        readAhead(db, numbers);
    }
    return m_readAhead->take(invoiceNumber);
}

QString InvoiceRequestFill::dateToXml(const QString &stored)
{
    // dd.MM.yyyy (also d.M.yyyy, a time may follow) or exactly yyyyMMdd; a date the calendar
    // lacks ("20260231") or a text of another length is none. Read by hand: every position of a
    // batch has a date, and a parse through a format costs more than the rest of its values.
    const QString s = stored.trimmed();
    const auto number = [](const QStringRef &digits, int least, int most, int *value) {
        if (digits.size() < least || digits.size() > most)
            return false;
        int n = 0;
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            n = n * 10 + (c.unicode() - '0');
        }
        *value = n;
        return true;
    };
    int year = 0;
    int month = 0;
    int day = 0;
    bool read = false;
    if (s.contains(QLatin1Char('.'))) {
        // Exactly two dots before a blank: day, month, year.
        const int blank = s.indexOf(QLatin1Char(' '));
        const QStringRef date = s.leftRef(blank < 0 ? -1 : blank);
        const int first = date.indexOf(QLatin1Char('.'));
        const int second = first < 0 ? -1 : date.indexOf(QLatin1Char('.'), first + 1);
        read = second > 0 && date.indexOf(QLatin1Char('.'), second + 1) < 0
               && number(date.left(first), 1, 2, &day)
               && number(date.mid(first + 1, second - first - 1), 1, 2, &month)
               && number(date.mid(second + 1), 4, 4, &year);
    } else if (s.size() == 8) {
        read = number(s.midRef(0, 4), 4, 4, &year) && number(s.midRef(4, 2), 2, 2, &month)
               && number(s.midRef(6, 2), 2, 2, &day);
    }
    if (!read || !QDate::isValid(year, month, day))
        return QString();
    // yyyy-MM-ddT00:00:00, the digits written by hand.
    QString out = QStringLiteral("0000-00-00T00:00:00");
    QChar *const o = out.data();
    const auto put = [o](int at, int value, int width) {
        for (int k = at + width - 1; k >= at; --k, value /= 10)
            o[k] = QLatin1Char(char('0' + value % 10));
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
    return out;
}

QString InvoiceRequestFill::latin1Html(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        if (c <= 0xFF)
            out += QChar(c);
        else
            out += QStringLiteral("&#") + QString::number(c) + QLatin1Char(';');
    }
    return out;
}

QString InvoiceRequestFill::cutAtCharacter(const QString &text, int units)
{
    if (text.size() <= units)
        return text;
    // A character outside the Basic Multilingual Plane takes two units: cut before it, never
    // through it (half of it is no character, and the schema refuses the document).
    const bool splits = units > 0 && text.at(units - 1).isHighSurrogate() && text.at(units).isLowSurrogate();
    return text.left(splits ? units - 1 : units);
}

QString InvoiceRequestFill::groupedReference(const QString &reference)
{
    // The reference of the slip: 27 digits as 2 + 5 groups of 5, a 16-digit one as 1 + 3 groups
    // of 5 (the form the schema's pattern accepts).
    const bool short16 = reference.size() == 16;
    const int head = short16 ? 1 : 2;
    const int groups = short16 ? 3 : 5;
    QString out = reference.left(head);
    for (int g = 0; g < groups; ++g)
        out += QLatin1Char(' ') + reference.mid(head + 5 * g, 5);
    return out;
}

QString InvoiceRequestFill::formattedParticipant(const QString &digits)
{
    if (digits.size() < 3)
        return digits;
    QString middle = digits.mid(2, digits.size() - 3);
    while (middle.startsWith(QLatin1Char('0')))
        middle.remove(0, 1);
    return digits.left(2) + QLatin1Char('-') + middle + QLatin1Char('-') + digits.right(1);
}

QString InvoiceRequestFill::amountDueOfCodingLine(const QString &esr)
{
    const int gt = esr.indexOf(QLatin1Char('>'));
    QString amount = esr.left(qMax(0, gt - 1)).right(10);
    if (amount.size() < 3)
        return amount;
    amount.insert(amount.size() - 2, QLatin1Char('.'));
    while (amount.size() > 1 && amount.at(0) == QLatin1Char('0') && amount.at(1) != QLatin1Char('.'))
        amount.remove(0, 1);
    return amount;
}

QString InvoiceRequestFill::cleanZsr(const QString &text)
{
    QString z = removeChars(text, QStringLiteral(" .,_-")).trimmed();
    if (z.size() == 7 && z.at(0) == QLatin1Char('0'))
        z[0] = QLatin1Char('O');
    return z;
}

QString InvoiceRequestFill::diagnosisType(const QString &c)
{
    if (c == QLatin1String("0") || c.contains(QLatin1String("ICD")))
        return QStringLiteral("ICD10");
    if (c == QLatin1String("1") || c.contains(QLatin1String("antonal")))
        return QStringLiteral("cantonal");
    if (c == QLatin1String("2") || c.contains(QLatin1String("ertrag")))
        return QStringLiteral("by_contract");
    if (c == QLatin1String("3") || c.contains(QLatin1String("reitext")))
        return QStringLiteral("freetext");
    if (c == QLatin1String("4") || c.contains(QLatin1String("eburt")))
        return QStringLiteral("birthdefect");
    if (c == QLatin1String("5") || c.contains(QLatin1String("ICPC")))
        return QStringLiteral("ICPC");
    return QStringLiteral("freetext");
}

void InvoiceRequestFill::row(const QString &label, const QString &value)
{
    if (m_writeProtocol)
        m_stream << QStringLiteral("<tr><td>") << latin1Html(label.toHtmlEscaped()) << QStringLiteral("</td><td>")
                 << latin1Html(value.toHtmlEscaped()) << QStringLiteral("</td></tr>");
}

void InvoiceRequestFill::glnRow(const QString &label, const QString &value)
{
    row(label, value);
    const QString warning = Platform::glnCheckDigitWarning(value.trimmed(), label);
    if (m_writeProtocol && !warning.isEmpty())
        m_stream << QStringLiteral("<tr><td bgcolor=#ffdd99 colspan=2><b>Warnung</b>: ")
                 << latin1Html(warning.toHtmlEscaped()) << QStringLiteral("</td></tr>");
}

void InvoiceRequestFill::check(const QString &key, const QString &label, const QString &value)
{
    if (m_check)
        m_check->insert(key, {label, value});
}

PSQLiteDatabase *InvoiceRequestFill::database()
{
    // One connection for the whole run; a failed connection is tried again at the next invoice
    // (and reported each time, as before).
    if (m_db && m_db->isOpen())
        return m_db.get();
    auto db = std::make_unique<PSQLiteDatabase>();
    if (!connectDatabase(db.get()))
        return nullptr;
    m_stamps.reset(); // its statements belong to the connection replaced
    m_db = std::move(db);
    return m_db.get();
}

const InvoiceRequestFill::RunSettings &InvoiceRequestFill::runSettings()
{
    if (m_runSettings)
        return *m_runSettings;
    // The invoice settings of vesk.ini, read once per run.
    auto r = std::make_unique<RunSettings>();
    PIniFile ini(veskIniPath());
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("XML-Dateien"));
        r->prefix = XmlFileNaming::cleanPrefix(ini.readEntry(QStringLiteral("Prefix"), QString()));
        r->prefixInId = ini.readEntry(QStringLiteral("PrefixXML"), QStringLiteral("Nein")).toLower().contains(QLatin1String("ja"));
        const QString unset = QStringLiteral("\x01");
        const QString remark = ini.readEntry(QStringLiteral("Bemerkung"), unset);
        r->remarkSet = remark != unset;
        if (r->remarkSet)
            r->remark = remark;
    }
    r->todaysTerms = todaysInvoiceTerms(m_context.bankLine1, m_context.bankLine2, m_context.bankLine3, QString(), QString());
    m_runSettings = std::move(r);
    return *m_runSettings;
}

PInvoiceReq *InvoiceRequestFill::fill(int invoiceNumber, const QString &documentKind,
                                      const QString &protocolFile, bool writeProtocol,
                                      QMap<QString, QStringList> *checkEntries, bool *cancelled,
                                      QStringList settings)
{
    while (settings.size() < 9)
        settings << QString();
    settings[5] = settings.at(5).simplified();
    settings[6] = settings.at(6).simplified();
    m_settings = settings;
    m_nr = QString::number(invoiceNumber);
    m_check = checkEntries;
    m_writeProtocol = writeProtocol;

    // 1. The stored rows, read once.
    Maps d;
    m_stamp = Stamp();
    m_stamp.error = QStringLiteral("keine Praxisdatenbank");
    {
        PSQLiteDatabase *db = database();
        if (!db)
            return nullptr;
        StoredRows stored = takeStoredRows(db, invoiceNumber);
        m_stamp = std::move(stored.stamp);
        d.patient = std::move(stored.patient);
        d.biller = std::move(stored.biller);
        d.provider = std::move(stored.provider);
        d.therapistEans = std::move(stored.therapistEans);
        const bool ownProvider = !d.provider.isEmpty();
        d.numbers = Platform::archivedPartyNumbers(
            m_nr, d.biller.value(QStringLiteral("ean")), cleanZsr(d.biller.value(QStringLiteral("zsr"))),
            ownProvider ? d.provider.value(QStringLiteral("ean")) : QString(),
            ownProvider ? cleanZsr(d.provider.value(QStringLiteral("zsr"))) : QString());
        if (!ownProvider)
            d.provider = d.biller;
        d.invoice = std::move(stored.invoice);
        d.options = Platform::invoiceOptionEntries(stored.options.value(QStringLiteral("opt")));
        d.terms = Platform::invoiceTerms(d.options, runSettings().todaysTerms);
        d.positions = std::move(stored.positions);

        // A reminder asks what is still due after the payments, and none is made for an invoice
        // that is paid, cancelled or has nothing left due.
        m_refusal.clear();
        m_missing.clear();
        m_reminder = documentKind.toLower().contains(QLatin1String("mahnung"));
        if (m_reminder) {
            const QStringList row = db->firstRow(
                QStringLiteral("SELECT %1, bezahlt_ok, bezahlt_betrag, gesamt_betrag FROM r_vesk WHERE nr = ?;")
                    .arg(Platform::invoiceCancelledSql(QStringLiteral("r_vesk"))),
                {m_nr});
            const Platform::ReminderState state
                = row.isEmpty() ? Platform::ReminderState()
                                : Platform::reminderStateOf(row.value(0), row.value(1), row.value(2), row.value(3));
            m_refusal = Platform::reminderRefusal(m_nr, state);
            const Platform::ReminderAmounts amounts = Platform::storedReminderAmounts(
                d.invoice.value(QStringLiteral("anz_betrag")), d.invoice.value(QStringLiteral("esr")), state);
            m_reminderPrepaid = amounts.prepaid;
            m_reminderDue = amounts.due;
            if (m_refusal.isEmpty() && !Platform::anythingDue(m_reminderDue))
                m_refusal = Platform::reminderNothingDue(m_nr);
            if (!m_refusal.isEmpty())
                return nullptr;
        }
    }

    // 2. Stop pressed.
    if (m_cancel && *m_cancel)
        return nullptr;
    m_ui->processEvents(150);

    // 3. ESR participant number and the coding line.
    QString participant = m_context.esrParticipant;
    if (participant.trimmed().size() != 9 && settings.at(3).startsWith(QLatin1String("01"))
        && settings.at(3).size() == 9)
        participant = settings.at(3);
    QString c = d.invoice.value(QStringLiteral("esr"));
    auto afterPlus = [&c]() { return c.mid(c.indexOf(QLatin1Char('+')) + 2); };
    if (afterPlus().trimmed().size() < 10 && participant.trimmed().size() == 9) {
        c = c.left(c.indexOf(QLatin1Char('+'))) + QStringLiteral("+ ") + participant.trimmed()
            + QLatin1Char('>');
    }
    if (afterPlus().trimmed().size() < 10) {
        const int answer = m_ui->ask(
            QStringLiteral("Fehler in Rechnung Nr ") + m_nr,
            QStringLiteral("Sie haben keine korrekte 9-stellige ESR-Teilnehmer-Nummer für diese Rechnung.\n"
                           "Diese ist für den Transfer der Rechnung an das Trustcenter zwingend vorgeschrieben!\n\n"
                           "Soll der Vorgang trotzdem fortgesetzt werden?"),
            {QStringLiteral("Ja, weiter"), QStringLiteral("Nein, abbrechen")});
        if (answer != 0) {
            Messages::show(QStringLiteral(" \nSie können mit Aufruf des Menus \n\n 'Einstellungen'->'Rechnung'->'ESR' \n\n"
                                          " eine 9-stellige ESR-Teilnehmer-Nr eingeben. \n"),
                           40000);
            if (cancelled)
                *cancelled = true;
            return nullptr;
        }
    }
    {
        QString head;
        if (c.indexOf(QLatin1Char('>')) == 11) {
            head = QStringLiteral("01") + c.left(10);
            c = QStringLiteral("01") + c;
        } else {
            head = QStringLiteral("01") + c.mid(2, 10);
        }
        c = head + QString::number(esrCheckDigit(head)) + c.mid(13);
        // The slip of a reminder asks what is still due.
        if (m_reminder)
            c = Platform::codingLineWithAmount(c, m_reminderDue);
    }

    // 4./5. Missing data and the protocol.
    m_missing.clear();
    if (m_protocolDevice) {
        // The run's open protocol: its folder exists, nothing to open.
        if (m_writeProtocol) {
            m_stream.setDevice(m_protocolDevice);
            if (QTextCodec *codec = latin1Codec())
                m_stream.setCodec(codec);
        }
    } else {
        Platform::makeOwnerOnlyPath(programFolder() + QStringLiteral("xml_log"));
        m_protocol.reset(new QFile(protocolFile));
        if (m_writeProtocol && Platform::openOwnerOnly(*m_protocol, QIODevice::WriteOnly | QIODevice::Append)) {
            m_stream.setDevice(m_protocol.get());
            if (QTextCodec *codec = latin1Codec())
                m_stream.setCodec(codec);
        } else {
            m_writeProtocol = false;
        }
    }

    auto model = std::make_unique<PInvoiceReq>();
    fillRoleToHeader(model.get(), d, documentKind);
    fillBalance(model.get(), d, c);
    fillParties(model.get(), d);
    fillGuarantorReferrer(model.get(), d);
    fillDetail(model.get(), d);
    const bool complete = fillServices(model.get(), d);
    if (m_writeProtocol) {
        m_stream.flush();
        if (m_protocol)
            m_protocol->close();
    }
    m_stream.setDevice(nullptr);
    m_protocol.reset();
    if (!complete)
        return nullptr;
    return model.release();
}

void InvoiceRequestFill::fillRoleToHeader(PInvoiceReq *m, Maps &d, const QString &documentKind)
{
    // Role.
    QString tc = m_context.trustCenterSetting;
    const QString chosen = m_settings.at(1).trimmed();
    if (!chosen.isEmpty() && chosen != QLatin1String("Nicht eingestellt"))
        tc = m_settings.at(1);
    tc = tc.toLower();
    if (tc.contains(QLatin1String("tc test")) || m_settings.at(4).toLower() == QLatin1String("test"))
        m->setTestRole();

    // Sender.
    const QString e = d.numbers.billerEan;
    const bool senderFromSettings = Platform::isThirteenDigits(m_settings.at(5).trimmed());
    const QString sender = senderFromSettings ? m_settings.at(5) : e;
    glnRow(QStringLiteral("10051 Sender EAN"), sender);
    check(QStringLiteral("10051_Rechnung"), QStringLiteral("Sender EAN 10051"), sender);
    // The value is not the invoice's own: the correction of stored invoices must not write it
    // into the archived therapist rows (third item "Einstellung", StoredInvoiceCorrection).
    if (senderFromSettings && m_check)
        (*m_check)[QStringLiteral("10051_Rechnung")] << QStringLiteral("Einstellung");
    m->setValue(QStringLiteral("sender.ean_party"), sender);

    // Intermediary.
    QString inter = d.tiersPayant() ? d.patient.value(QStringLiteral("zahl_ean"))
                                    : d.numbers.billerEan;
    inter = inter.simplified();
    if (Platform::isThirteenDigits(m_settings.at(6).trimmed()))
        inter = m_settings.at(6);
    glnRow(QStringLiteral("10052 Intermediär"), inter);
    m->setValue(QStringLiteral("intermediate.ean_party"), inter);

    // Recipient.
    const QString payerEan = d.patient.value(QStringLiteral("zahl_ean"));
    QString r = payerEan;
    if (!d.tiersPayant() && r.trimmed().isEmpty())
        r = QStringLiteral("unknown");
    {
        if (PSQLiteDatabase *db = database()) {
            // The insurer table is not changed by the batch: each EAN and company name is looked
            // up once per run.
            auto lookUp = [db](QHash<QString, QPair<int, QString>> &known, const QString &sql, const QString &key) {
                auto it = known.constFind(key);
                if (it == known.constEnd()) {
                    const int count = db->exec(sql, {key});
                    it = known.insert(key, qMakePair(count, db->rows().value(0).value(0)));
                }
                return it.value();
            };
            const auto byEan = lookUp(m_recipientByEan,
                                      QStringLiteral("SELECT DISTINCT ean_r FROM zahler_2_vesk WHERE ean_r!='' AND ean = ?;"),
                                      payerEan);
            const int n = byEan.first;
            if (n == 1) {
                r = byEan.second;
            } else if (n > 1) {
                const auto byName = lookUp(m_recipientByName,
                                           QStringLiteral("SELECT DISTINCT ean_r FROM zahler_2_vesk WHERE ean_r!='' AND firma_bez LIKE ?;"),
                                           d.patient.value(QStringLiteral("zahl_firma_bez")));
                if (byName.first == 1)
                    r = byName.second;
            }
            if (n > 0) {
                r = r.simplified();
                if (r.isEmpty())
                    r = payerEan;
            }
        }
    }
    r = r.simplified();
    if (!d.tiersPayant() && r.isEmpty())
        r = QStringLiteral("unknown");
    glnRow(QStringLiteral("10053 Empfänger"), r);
    m->setValue(QStringLiteral("recipient.ean_party"), r);

    // Prolog.
    auto plain = [](const QString &t) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    const int a = plain(m_context.programVersion.left(1));
    const int b = plain(m_context.programVersion.mid(1, 2));
    m->setPackage(QStringLiteral("VESK"));
    m->setPackageVersion(a, b);
    m->setPackageId(0);
    m->setGeneratorSoftware(QStringLiteral("VESK"));
    m->setGeneratorSoftwareVersion(a, b);
    m->setGeneratorSoftwareId(0);

    // Invoice header.
    const QString stamp = d.invoice.value(QStringLiteral("datum_uhr"));
    const QString date = stamp.mid(6, 4) + QLatin1Char('-') + stamp.mid(3, 2) + QLatin1Char('-')
                         + stamp.mid(0, 2) + QLatin1Char('T') + stamp.mid(11, 8);
    QString id = d.invoice.value(QStringLiteral("nr"));
    QString remark = d.options.value(QStringLiteral("bemerkung"));
    const RunSettings &run = runSettings();
    if (!run.prefix.isEmpty() && run.prefixInId)
        id = run.prefix + QLatin1Char('_') + id;
    if (run.remarkSet)
        remark = run.remark;
    if (d.terms.supplementTL)
        remark += QStringLiteral("Bei dieser Rechnung wurde die technische Leistung um 8,5% gekürzt. Falls diese "
                                 "Kürzung ab 1. Oktober 2014 gerichtlich als unrechtmässig betrachtet wird, bleibt "
                                 "die Nachforderung der Differenz vorbehalten.");
    remark = cutAtCharacter(remark, 350);
    // An invoice of an older version keeps no terms: today's are written, and the protocol says so.
    if (!d.terms.archived && m_writeProtocol)
        m_stream << QStringLiteral("<tr><td bgcolor=#ffdd99 colspan=2><b>Warnung</b>: ")
                 << latin1Html(Platform::invoiceTermsNotice(m_nr, d.terms).toHtmlEscaped())
                 << QStringLiteral("</td></tr>");
    const QString kind = documentKind.toLower();
    const QString resend = kind.contains(QLatin1String("kopie")) && kind.contains(QLatin1String("original"))
                               ? QStringLiteral("true")
                               : QStringLiteral("false");
    const QString ref = d.invoice.value(QStringLiteral("ref"));
    m->setInvoice({QString(), date, id, ref, resend, remark});
    row(QStringLiteral("10152 Zeitstempel"), ref);
    row(QStringLiteral("10153 Rechnungsnummer"), id);
    row(QStringLiteral("10154 Rechnungsdatum"), date);
    row(QStringLiteral("10170 Rechnungskopie"), resend);
    check(QStringLiteral("10170_Rechnung"), QStringLiteral("Kopie 10170"), resend);
}

void InvoiceRequestFill::fillBalance(PInvoiceReq *m, Maps &d, const QString &c)
{
    const auto &in = d.invoice;
    auto n = [&in](const char *column) { return number(in.value(QLatin1String(column))); };
    const QString due = amountDueOfCodingLine(in.value(QStringLiteral("esr")));
    const QString amount = QString::number(n("anz_betrag") + number(due), 'f', 2);
    // The balance's parts are the invoice's parts (Platform::invoiceParts) over the positions
    // that become records (fillServices), as the document and the invoice row carry them: each
    // part over the records of its kind, non-obligatory ones ("#") included, to the Rappen, so
    // that every part agrees exactly with its records, the document and the invoice row. The
    // amounts carry the VAT as the records' amounts do (fillServices), and each VAT line's amount
    // holds its VAT; the medical and technical parts and their tax points are before VAT, as in
    // the records. Tax points are no money: their sums keep two decimals. Only `amount`, the
    // invoice's total, is rounded to 5 Rappen.
    const QStringList &columns = positionColumns();
    auto place = [&columns](const char *name) { return columns.lastIndexOf(QLatin1String(name)); };
    const int cDatum = place("datum"), cListe = place("liste");
    // The columns' places found once, not per position and value.
    const int cAnzahl = place("anzahl"), cPreis = place("preis"), cTpal = place("tpal"),
              cTptl = place("tptl"), cTpw = place("tpw"), cTpwTl = place("tpw_tl"),
              cIsAl = place("is_al"), cIsTl = place("is_tl"), cTotal = place("total"),
              cMwst = place("mwst"), cPflicht = place("pflicht");
    QVector<Platform::InvoicePosition> records;
    for (int i = 0; i < d.positions.size(); ++i) {
        const QString *values = d.positions.values.constData() + i * d.positions.columns;
        auto value = [values](int k) { return k < 0 ? QString() : values[k]; };
        const QString datum = cDatum < 0 ? QString() : values[cDatum].trimmed();
        const QString liste = cListe < 0 ? QString() : values[cListe].trimmed();
        const Platform::PositionNumbers numbers{liste,          value(cAnzahl), value(cPreis),
                                                value(cTpal),   value(cTptl),   value(cTpw),
                                                value(cTpwTl),  value(cIsAl),   value(cIsTl),
                                                value(cTotal),  value(cMwst)};
        if (recordTypeOfList(liste).isEmpty() || dateToXml(datum).isEmpty()
            || !Platform::positionBills(numbers))
            continue;
        records.append({numbers, value(cPflicht)});
    }
    const Platform::InvoiceParts parts = Platform::invoiceParts(records);
    d.balancePositions = records;
    d.balanceTotal = parts.total;
    QString prepaid = roundTo5CentsText(n("anz_betrag"));
    QString dueNow = due;
    if (m_reminder) {
        prepaid = QString::number(m_reminderPrepaid / 100.0, 'f', 2);
        dueNow = QString::number(m_reminderDue / 100.0, 'f', 2);
    }
    m->setBalance({QString(), amount, roundTo5CentsText(0.0), roundToCentsText(parts.drug),
                   dueNow, roundToCentsText(parts.lab), roundToCentsText(parts.migel),
                   roundToCentsText(parts.physio), prepaid, roundToCentsText(parts.tarmed),
                   roundToCentsText(parts.other), Platform::pointsText(parts.pointsAl),
                   roundToCentsText(parts.tarmedAl), Platform::pointsText(parts.pointsTl),
                   roundToCentsText(parts.tarmedTl), roundToCentsText(parts.obligations)});
    // One vat_rate line per rate the records bill (rate 0 first, then from the highest down), each
    // the records' sum at that rate with their VAT, as the document's VAT table and the 4.40 file
    // carry them: a VAT-free invoice's one line at rate 0 holds its records' sum (21.26), not the
    // total rounded to 5 Rappen (21.25), which is `amount`'s alone.
    for (const Platform::InvoiceParts::VatLine &r : parts.writtenVatLines())
        m->addVat({roundToCentsText(parts.vat), QString(), roundToCentsText(r.vat),
                   vatRateText(r.rate), roundToCentsText(r.amount)});

    // ESR data.
    const int plus = c.indexOf(QLatin1Char('+'));
    QString t = c.mid(plus + 2);
    t.chop(1);
    const int gt = c.indexOf(QLatin1Char('>'));
    const QString reference = c.mid(gt + 1, c.indexOf(QLatin1Char('+'), gt + 1) - gt - 1);
    const QString grouped = groupedReference(reference);
    row(QStringLiteral("10475 esr9-Kodierzeile"), c);
    row(QStringLiteral("10451 9-stellige ESR-Teilnehmer-Nr"), t);
    check(QStringLiteral("10451_ESR"), QStringLiteral("9-stellige ESR-Teilnehmer-Nr 10451"), t);
    row(QStringLiteral("10470 ESR-Referenz-Nr"), grouped);
    QStringList esr{c, formattedParticipant(t), grouped, QStringLiteral("16or27")};
    m->setEsr(QStringLiteral("esr9"), esr);

    // Bank.
    // The bank the invoice was made with.
    const QString name = d.terms.bankLine1.trimmed();
    if (name.isEmpty())
        return;
    const QString line3 = d.terms.bankLine3.trimmed();
    const QString l3 = line3.toLower();
    const bool useLine3 = !line3.isEmpty() && !l3.contains(QLatin1String("zugunsten von"))
                          && !l3.contains(QLatin1String("en faveur de")) && !l3.contains(QLatin1String("a favore di"));
    const QString from = useLine3 ? line3 : d.terms.bankLine2.trimmed();
    const QString zip = trimBlanks(from.left(4));
    const QString city = trimBlanks(from.mid(5));
    const QString bank = trimBlanks(name);
    if (bank.isEmpty() || zip.isEmpty() || city.isEmpty())
        return;
    row(QStringLiteral("10510 Bankenbezeichnung"), bank);
    row(QStringLiteral("10516 Bank PLZ"), zip);
    row(QStringLiteral("10517 Bank Ort"), city);
    m->setCompany(QStringLiteral("bank"), {bank, QString(), QString(), QString(), zip,
                                           QStringLiteral("CH"), QString(), city});
}

void InvoiceRequestFill::fillParties(PInvoiceReq *m, Maps &d)
{
    const auto &p = d.patient;
    // Kind of reimbursement, birth date and sex.
    const bool payant = d.tiersPayant();
    QString first;
    if (payant) {
        first = m_settings.at(7);
    } else {
        int days = d.terms.paymentDays;
        if (days <= 3)
            days = 30;
        first = QStringLiteral("P%1D").arg(days);
    }
    const QString geb = trimBlanks(p.value(QStringLiteral("geb")));
    if (geb.isEmpty())
        m_missing += QStringLiteral("Geburtsdatum des Patienten fehlt<br>");
    const QString birth = geb.isEmpty() ? QStringLiteral("--T00:00:00") : dateToXml(geb);
    if (!geb.isEmpty() && birth.isEmpty())
        m_missing += QStringLiteral("Geburtsdatum des Patienten (\"") + geb.toHtmlEscaped()
                     + QStringLiteral("\") ist kein gültiges Datum<br>");
    row(QStringLiteral("12615 Patient Geburtsdatum"), birth);
    check(QStringLiteral("12615_Patient"), QStringLiteral("Geburtsdatum 12615"), geb);
    // "1" female, "2" male; no other value is guessed.
    const QString sexCode = p.value(QStringLiteral("geschlecht")).trimmed();
    const QString sex = sexCode == QLatin1String("1")   ? QStringLiteral("female")
                        : sexCode == QLatin1String("2") ? QStringLiteral("male")
                                                        : QString();
    if (sex.isEmpty())
        m_missing += QStringLiteral("Geschlecht des Patienten fehlt<br>");
    row(QStringLiteral("12605 Patient Geschlecht"), sex);
    check(QStringLiteral("12605_Patient"), QStringLiteral("Geschlecht 12605"), sex);
    const QString kindText = payant ? QStringLiteral("Tiers Payant") : QStringLiteral("Tiers Garant");
    row(QStringLiteral("11010 Vergütungsart"), kindText);
    check(QStringLiteral("11010_Rechnung"), QStringLiteral("Vergütungsart 11010"), kindText);
    QStringList tiers{first, birth, sex, QString(), QString()};
    if (payant) {
        tiers << QStringLiteral("invoice");
        m->setTiersPayant(tiers);
    } else {
        m->setTiersGarant(tiers);
    }

    // EAN and ZSR of biller and provider.
    // As the invoice keeps them; a number it lacks is named and never taken from today's
    // therapists.
    const QString a = d.numbers.billerEan, b = d.numbers.providerEan;
    const QString z = d.numbers.billerZsr, y = d.numbers.providerZsr;
    d.biller[QStringLiteral("ean")] = a;
    d.biller[QStringLiteral("zsr")] = z;
    d.provider[QStringLiteral("ean")] = b;
    d.provider[QStringLiteral("zsr")] = y;
    for (const QString &line : d.numbers.missing)
        m_missing += line.toHtmlEscaped() + QStringLiteral("<br>");
    m->setValue(QStringLiteral("biller.ean_party"), a);
    m->setValue(QStringLiteral("provider.ean_party"), b);
    m->setValue(QStringLiteral("biller.zsr"), z);
    m->setValue(QStringLiteral("provider.zsr"), y);
    glnRow(QStringLiteral("11402 EAN Rechnungssteller"), a);
    glnRow(QStringLiteral("11802 EAN Leistungserbringer"), b);
    row(QStringLiteral("11403 ZSR Rechnungssteller"), z);
    row(QStringLiteral("11803 ZSR Leistungserbringer"), y);

    // Addresses of biller and provider.
    auto party = [this, m](const StoredRow &map, const QString &prefix) {
        auto v = [&map](const char *c) { return trimBlanks(map.value(QLatin1String(c))); };
        if (v("name").isEmpty() || v("ort").isEmpty() || v("plz").isEmpty())
            return;
        const QString state = stateCodeOf(v("plz"));
        if (!v("vorname").isEmpty())
            m->setPerson(prefix, {v("titel"), v("name"), v("vorname"), v("postf"), v("strasse"), v("plz"),
                                  QStringLiteral("CH"), state, v("ort")});
        else
            m->setCompany(prefix, {v("name"), QString(), v("postf"), v("strasse"), v("plz"),
                                   QStringLiteral("CH"), state, v("ort")});
    };
    party(d.biller, QStringLiteral("biller"));
    party(d.provider, QStringLiteral("provider"));

    // Insurance.
    const QString zahlEan = p.value(QStringLiteral("zahl_ean"));
    m->setValue(QStringLiteral("insurance.ean_party"), zahlEan);
    glnRow(QStringLiteral("12202 EAN Kostenträger"), zahlEan.simplified());
    check(QStringLiteral("12202_Kostenträger"), QStringLiteral("EAN 12202"), zahlEan.simplified());
    auto cut = [&p](const char *c, int n) { return cutAtCharacter(trimBlanks(p.value(QLatin1String(c))), n); };
    const QString firm = cut("zahl_firma_bez", 35), zzip = cut("zahl_plz", 9), zcity = cut("zahl_ort", 35);
    if (!firm.isEmpty() && !zzip.isEmpty() && !zcity.isEmpty())
        m->setCompany(QStringLiteral("insurance"), {firm, cut("zahl_firma_abt", 35), cut("zahl_postf", 35),
                                                    cut("zahl_strasse", 35), zzip, QStringLiteral("CH"),
                                                    stateCodeOf(zzip), zcity});

    // Patient.
    QString family = p.value(QStringLiteral("name"));
    if (trimBlanks(family).isEmpty())
        family = p.value(QStringLiteral("gname"));
    if (family.isEmpty())
        m_missing += QStringLiteral("Name des Patienten fehlt<br>");
    const QString given = trimBlanks(p.value(QStringLiteral("vorname")));
    if (given.isEmpty())
        m_missing += QStringLiteral("Vorname des Patienten fehlt<br>");
    const QString zip = p.value(QStringLiteral("plz")).simplified().remove(QLatin1Char(' '));
    if (zip.isEmpty()) {
        m_missing += QStringLiteral("PLZ der Patientenadresse fehlt<br>");
    } else if (postalTable().exists && cantonOf(zip).isEmpty()) {
        // Without the canton table no postal code can be judged: no box then.
        m_ui->inform(QStringLiteral("Achtung"),
                     QStringLiteral("Die Postleitzahl ") + zip
                         + QStringLiteral(" der Patientenadresse scheint falsch zu sein. Bitte korrigieren Sie diese "
                                          "allenfalls bei der Rechnung Nr. ")
                         + m_nr + QLatin1Char('.'));
    }
    QString country = trimBlanks(p.value(QStringLiteral("land")));
    if (country.isEmpty())
        country = QStringLiteral("CH");
    const QString state = zip.size() == 4 ? cantonOf(zip) : QString();
    const QString city = trimBlanks(p.value(QStringLiteral("ort")));
    if (city.isEmpty())
        m_missing += QStringLiteral("Ortsname der Patientenadresse fehlt<br>");
    m_patientValues = QStringList{p.value(QStringLiteral("titel")), family, given, trimBlanks(p.value(QStringLiteral("postf"))),
                       trimBlanks(p.value(QStringLiteral("strasse"))), zip, country, state, city};
    m->setPerson(QStringLiteral("patient"), m_patientValues);
    row(QStringLiteral("12803 Patient Nachname"), QString(family.size(), QLatin1Char('X')));
    row(QStringLiteral("12804 Patient Vorname"), QString(given.size(), QLatin1Char('X')));
    row(QStringLiteral("12809 Patient PLZ"), zip);
    row(QStringLiteral("12810 Patient Ort"), city);
    row(QStringLiteral("12811 Patient Land"), country);
    check(QStringLiteral("12803_Patient"), QStringLiteral("Nachname 12803"), family);
    check(QStringLiteral("12804_Patient"), QStringLiteral("Vorname 12804"), given);
    check(QStringLiteral("12809_Patient"), QStringLiteral("PLZ 12809"), zip);
    check(QStringLiteral("12810_Patient"), QStringLiteral("Ort 12810"), city);
    check(QStringLiteral("12811_Patient"), QStringLiteral("Land 12811"), country);
}

void InvoiceRequestFill::fillGuarantorReferrer(PInvoiceReq *m, Maps &d)
{
    const auto &p = d.patient;
    auto col = [&p](const QString &c) { return p.value(c); };
    auto country = [&col](const QString &c) {
        const QString v = col(c).left(3);
        return v.trimmed().isEmpty() ? QStringLiteral("CH") : v;
    };
    struct Field { int index; const char *literal; const char *number; const char *label; const char *column; };
    auto heading = [this](const QString &text) {
        if (m_writeProtocol)
            m_stream << QStringLiteral("<tr><td colspan=2>") << latin1Html(text)
                     << QStringLiteral("</td></tr>");
    };
    // Writes the group when its deciding fields are complete; otherwise reports the empty ones.
    auto decide = [&](const QStringList &values, const QList<Field> &fields, const QString &group,
                      const QString &okHeading, const QString &missingHeading, const QString &missingEnd,
                      bool checkAlways) {
        bool complete = true;
        for (const Field &f : fields)
            complete = complete && !values.at(f.index).isEmpty();
        if (complete) {
            heading(okHeading);
            for (const Field &f : fields)
                row(QLatin1String(f.number) + QLatin1Char(' ') + QLatin1String(f.literal), values.at(f.index));
        } else {
            heading(missingHeading);
            for (const Field &f : fields) {
                if (values.at(f.index).isEmpty())
                    row(QLatin1String(f.number) + QLatin1Char(' ') + QLatin1String(f.literal), QString());
            }
            heading(missingEnd);
        }
        if (!complete || checkAlways) {
            for (const Field &f : fields)
                check(QLatin1String(f.number) + QLatin1Char('_') + group,
                      QLatin1String(f.label) + QLatin1Char(' ') + QLatin1String(f.number), values.at(f.index));
        }
        return complete;
    };

    // Guarantor.
    const QString gBez = col(QStringLiteral("gar_bez")).trimmed();
    const bool gCompany = !(gBez.isEmpty() || gBez.left(3) == QLatin1String("760"));
    const QString taken = gCompany ? gBez : col(QStringLiteral("gar_name")).trimmed();
    const QString guarantor = QStringLiteral("Gesetzl.Vertreter");
    const QString missingG = QStringLiteral("Folgende Angaben des Gesetzlichen Vertreters würden fehlen:");
    const QString endG = QStringLiteral("Deshalb wurde der Patient ohne gesetzlichen Vertreter gesetzt!");
    if (taken.isEmpty() || taken.startsWith(QLatin1String("760"))) {
        m->setPerson(QStringLiteral("guarantor"), m_patientValues);
    } else if (gCompany) {
        const QStringList v{gBez, col(QStringLiteral("gar_sach")).trimmed(), col(QStringLiteral("gar_postf")).trimmed(),
                            col(QStringLiteral("gar_strasse")).trimmed(), col(QStringLiteral("gar_plz")).trimmed(),
                            col(QStringLiteral("gar_land")).trimmed().isEmpty() ? QStringLiteral("CH")
                                                                               : col(QStringLiteral("gar_land")).trimmed(),
                            QString(), col(QStringLiteral("gar_ort")).trimmed()};
        const QList<Field> fields{{0, "Bezeichnung", "13051", "Bezeichnung", "gar_bez"},
                                  {4, "PLZ", "13057", "PLZ", "gar_plz"},
                                  {7, "Ort", "13058", "Ort", "gar_ort"},
                                  {5, "Land", "13059", "Land", "gar_land"}};
        if (decide(v, fields, guarantor, QStringLiteral("Patient hat einen Gesetzlichen Vertreter(Firma):"), missingG,
                   endG, false))
            m->setCompany(QStringLiteral("guarantor"), v);
        else
            m->setPerson(QStringLiteral("guarantor"), m_patientValues);
    } else {
        const QStringList v{col(QStringLiteral("gar_titel")).trimmed(), cutAtCharacter(col(QStringLiteral("gar_name")).trimmed(), 35),
                            cutAtCharacter(col(QStringLiteral("gar_vorname")).trimmed(), 35),
                            cutAtCharacter(col(QStringLiteral("gar_postf")).trimmed(), 35), col(QStringLiteral("gar_strasse")).trimmed(),
                            cutAtCharacter(col(QStringLiteral("gar_plz")).trimmed(), 9), country(QStringLiteral("gar_land")),
                            QString(), cutAtCharacter(col(QStringLiteral("gar_ort")).trimmed(), 35)};
        const QList<Field> fields{{1, "Name", "13203", "Name", "gar_name"},
                                  {2, "Vorname", "13204", "Vorname", "gar_vorname"},
                                  {5, "PLZ", "13209", "PLZ", "gar_plz"},
                                  {8, "Ort", "13210", "Ort", "gar_ort"},
                                  {6, "Land", "13211", "Land", "gar_land"}};
        if (decide(v, fields, guarantor, QStringLiteral("Patient hat einen Gesetzlichen Vertreter(Person):"), missingG,
                   endG, false))
            m->setPerson(QStringLiteral("guarantor"), v);
        else
            m->setPerson(QStringLiteral("guarantor"), m_patientValues);
    }

    // Referrer.
    const QString ean = col(QStringLiteral("aufg_ean")).simplified();
    if (Platform::isThirteenDigits(ean)) {
        m->setValue(QStringLiteral("referrer.ean_party"), ean);
        glnRow(QStringLiteral("13402 Auftraggeber EAN"), ean);
        const QString zsr = cleanZsr(col(QStringLiteral("aufg_zsr")));
        if (zsr.size() == 7) {
            m->setValue(QStringLiteral("referrer.zsr"), zsr);
            row(QStringLiteral("13403 Auftraggeber ZSR"), zsr);
        }
        return;
    }
    const QString referrer = QStringLiteral("Auftraggeber");
    const QString okR = QStringLiteral("Folgender Auftraggeber wurde gesetzt:");
    const QString missingR = QStringLiteral("Folgende Angaben vom Auftraggeber würden fehlen:");
    const QString endR = QStringLiteral("Daher wird kein Auftraggeber gesetzt.");
    if (!col(QStringLiteral("aufg_bez")).trimmed().isEmpty()) {
        const QStringList v{cutAtCharacter(col(QStringLiteral("aufg_bez")).trimmed(), 35), cutAtCharacter(col(QStringLiteral("aufg_sach")).trimmed(), 35),
                            col(QStringLiteral("aufg_postf")).trimmed(), cutAtCharacter(col(QStringLiteral("aufg_strasse")).trimmed(), 35),
                            cutAtCharacter(col(QStringLiteral("aufg_plz")).trimmed(), 9), country(QStringLiteral("aufg_land")),
                            QString(), cutAtCharacter(col(QStringLiteral("aufg_ort")).trimmed(), 35)};
        const QList<Field> fields{{0, "Bezeichnung", "13451", "Bezeichnung", "aufg_bez"},
                                  {4, "PLZ", "13457", "PLZ", "aufg_plz"},
                                  {7, "Ort", "13458", "Ort", "aufg_ort"},
                                  {5, "Land", "13459", "Land", "aufg_land"}};
        if (decide(v, fields, referrer, okR, missingR, endR, false)) {
            m->setValue(QStringLiteral("referrer.ean_party"), QStringLiteral("unknown"));
            m->setCompany(QStringLiteral("referrer"), v);
        }
    } else {
        const QStringList v{col(QStringLiteral("aufg_titel")).trimmed(), cutAtCharacter(col(QStringLiteral("aufg_name")).trimmed(), 35),
                            cutAtCharacter(col(QStringLiteral("aufg_vorname")).trimmed(), 35),
                            cutAtCharacter(col(QStringLiteral("aufg_postf")).trimmed(), 9), cutAtCharacter(col(QStringLiteral("aufg_strasse")).trimmed(), 35),
                            cutAtCharacter(col(QStringLiteral("aufg_plz")).trimmed(), 9), country(QStringLiteral("aufg_land")),
                            QString(), cutAtCharacter(col(QStringLiteral("aufg_ort")).trimmed(), 35)};
        const QList<Field> fields{{1, "Name", "13603", "Name", "aufg_name"},
                                  {2, "Vorname", "13604", "Vorname", "aufg_vorname"},
                                  {5, "PLZ", "13609", "PLZ", "aufg_plz"},
                                  {8, "Ort", "13610", "Ort", "aufg_ort"},
                                  {6, "Land", "13611", "Land", "aufg_land"}};
        if (decide(v, fields, referrer, okR, missingR, endR, false)) {
            m->setValue(QStringLiteral("referrer.ean_party"), QStringLiteral("unknown"));
            m->setPerson(QStringLiteral("referrer"), v);
        }
    }
}

void InvoiceRequestFill::fillDetail(PInvoiceReq *m, Maps &d)
{
    const auto &p = d.patient;
    auto col = [&p](const char *c) { return p.value(QLatin1String(c)); };

    // Place of service.
    const bool hospital = col("erb_spital") == QLatin1String("1");
    m->setServiceLocality({hospital ? QStringLiteral("hospital") : QString()});
    const QString place = hospital ? QStringLiteral("hospital") : QStringLiteral("practice");
    row(QStringLiteral("15010 Erbringungsort"), place);
    check(QStringLiteral("15010_Leistungserbringung"), QStringLiteral("Ort 15010"), place);

    // Diagnosis.
    QString catalogue = col("diag_katalog");
    QString code = col("diag_code").trimmed();
    QString text = cutAtCharacter(col("diag_text").trimmed(), 350);
    // A case without a diagnosis of its own: the default the invoice was made with.
    if (text.isEmpty() && code.isEmpty())
        invoiceDiagnosis(d.terms, catalogue, code, text, false);
    const QString type = diagnosisType(catalogue);
    check(QStringLiteral("15510_Diagnose"), QStringLiteral("Katalog 15510"), type);
    QString diagnosisText;
    if (type == QLatin1String("freetext")) {
        diagnosisText = text;
        row(QStringLiteral("15540 Diagnose Freitext"), text);
        check(QStringLiteral("15540_Diagnose"), QStringLiteral("Freitext 15540"), text);
    }
    code = code.left(12);
    m->addDiagnosis({diagnosisText, code, type});
    row(QStringLiteral("15510 Diagnosekatalog"), type);
    row(QStringLiteral("15530 Diagnosecode"), code);
    check(QStringLiteral("15530_Diagnose"), QStringLiteral("Code 15530"), code);

    // Law and treatment reason.
    const QString lawCode = col("zahl_gesetz").trimmed();
    const QString law = lawCode == QLatin1String("1")   ? QStringLiteral("uvg")
                        : lawCode == QLatin1String("2") ? QStringLiteral("ivg")
                        : lawCode == QLatin1String("3") ? QStringLiteral("mvg")
                        : lawCode == QLatin1String("4") ? QStringLiteral("vvg")
                                                        : QStringLiteral("kvg");
    static const char *const reasons[] = {"disease", "accident", "maternity", "prevention", "birthdefect"};
    const QString reasonCode = col("gesetz_grund").trimmed();
    QString reason = law == QLatin1String("uvg") ? QStringLiteral("accident") : QStringLiteral("disease");
    if (reasonCode.size() == 1 && reasonCode.at(0) >= QLatin1Char('0') && reasonCode.at(0) <= QLatin1Char('4'))
        reason = QLatin1String(reasons[reasonCode.at(0).unicode() - '0']);
    if (m_writeProtocol)
        m_stream << QStringLiteral("<tr><td>16000 Geltendes Gesetz</td><td><b>") << law.toUpper()
                 << QStringLiteral("</b></td></tr>");
    row(QStringLiteral("16700 Behandlungsgrund"), reason);
    check(QStringLiteral("16000_Gesetz"), QStringLiteral("Geltendes Gesetz 16000"), law);
    check(QStringLiteral("16700_Gesetz"), QStringLiteral("Behandlungsgrund 16700"), reason);
    const QString eventDate = col("gesetz_datum").trimmed();
    const QString caseDate = eventDate.isEmpty() ? QString() : dateToXml(eventDate);
    if (!eventDate.isEmpty() && caseDate.isEmpty())
        m_missing += QStringLiteral("Ereignisdatum (\"") + eventDate.toHtmlEscaped()
                     + QStringLiteral("\") ist kein gültiges Datum<br>");
    if (reason == QLatin1String("accident"))
        row(QStringLiteral("16740 Unfall Ereignisdatum"), caseDate);
    check(QStringLiteral("16740_Gesetz"), QStringLiteral("Ereignisdatum 16740"), eventDate);

    QStringList values{caseDate};
    if (law == QLatin1String("ivg")) {
        const QString caseId = removeChars(col("gesetz_ivg"), QStringLiteral(" _-."));
        values << caseId;
        row(QStringLiteral("16730 Fall-Nummer(IV-Verfügungsnummer)"), caseId);
        check(QStringLiteral("16730_Gesetz"), QStringLiteral("IV-Verfügungsnummer 16730"), caseId);
    } else if (law == QLatin1String("mvg")) {
        const QString caseId = col("gesetz_nr").trimmed();
        values << caseId;
        row(QStringLiteral("16720 VersichertenNummer"), caseId);
        check(QStringLiteral("16720_Gesetz"), QStringLiteral("VersichertenNummer 16720"), caseId);
    } else {
        const QString caseId = col("gesetz_fallnr").trimmed();
        const QString contract = col("gesetz_vertrag").trimmed();
        const QString patientId = col("gesetz_nr").trimmed();
        values << caseId << contract << patientId;
        row(QStringLiteral("16720 VersichertenNummer"), patientId);
        row(QStringLiteral("16730 Fall-Nummer"), caseId);
        check(QStringLiteral("16720_Gesetz"), QStringLiteral("VersichertenNummer 16720"), patientId);
        check(QStringLiteral("16730_Gesetz"), QStringLiteral("Fall-Nummer 16730"), caseId);
        check(QStringLiteral("16750_Gesetz"), QStringLiteral("VertragsNummer 16750"), contract);
    }
    values << reason;
    if (law == QLatin1String("uvg") || law == QLatin1String("ivg") || law == QLatin1String("mvg")) {
        QString ahv = removeChars(checkAhvNumber(col("gesetz_ahv"), true), QStringLiteral("-._ "));
        while (ahv.startsWith(QLatin1Char('0')))
            ahv.remove(0, 1);
        values << (ahv.size() > 10 ? ahv : QString());
        if (law == QLatin1String("ivg")) {
            row(QStringLiteral("16760 AHV-Nummer"), ahv);
            check(QStringLiteral("16760_Gesetz"), QStringLiteral("AHV-Nummer 16760"), ahv);
            // The NIF the invoice was made with, as its archive keeps it (the case's own, else
            // its provider's copy); the run's NIF (today's provider's, as the dialog offers it)
            // only for an invoice archived without one, and the protocol says so.
            // No provider row: the biller provided the services (the fill may have put numbers
            // into the provider's map meanwhile; only a read row has its key).
            const StoredRow &provider = d.provider.value(QStringLiteral("r_nr")).trimmed().isEmpty() ? d.biller : d.provider;
            const Platform::InvoiceNif archived = Platform::invoiceNif(
                col("gesetz_id"), provider.value(QStringLiteral("mwst_nr")), m_settings.at(2));
            if (!archived.archived && m_writeProtocol)
                m_stream << QStringLiteral("<tr><td bgcolor=#ffdd99 colspan=2><b>Warnung</b>: ")
                         << latin1Html(Platform::invoiceNifNotice(p.value(QStringLiteral("r_nr")), archived.nif)
                                           .toHtmlEscaped())
                         << QStringLiteral("</td></tr>");
            const QString nif = removeChars(archived.nif, QStringLiteral("-._ "));
            values << nif;
            row(QStringLiteral("16770 NIF-Nummer"), nif);
            check(QStringLiteral("16770_Gesetz"), QStringLiteral("NIF-Nummer 16770"), nif);
        }
    }
    m->setLaw(law, values);
}

QString InvoiceRequestFill::medicamentTariff(QString &code, const QString &date)
{
    QString tariff = QStringLiteral("403");
    if (!m_tariffsTried) {
        // The catalogue is opened once per run, and its latest date read once: that of the
        // official lists, since the practice's own medicaments are often valid for ever.
        m_tariffsTried = true;
        const QString file = programFolder() + QStringLiteral("tariffs/tariffs.db");
        if (QFileInfo(file).isFile()) {
            auto db = std::make_unique<PSQLiteDatabase>(file);
            if (db->open()) {
                db->exec(newestOfficialMedicamentMonthSql());
                m_tariffsLatest = db->rows().value(0).value(0);
                m_tariffs = std::move(db);
            }
        }
    }
    if (m_tariffs) {
        PSQLiteDatabase *db = m_tariffs.get();
        QString q = date.trimmed();
        if (q.size() > 8 && q.at(2) == QLatin1Char('.'))
            q = q.mid(6, 4) + q.mid(3, 2) + q.left(2);
        const QString latest = m_tariffsLatest;
        // Without official lists the own medicaments are looked up on the service date.
        if (!latest.isEmpty() && latest.toLongLong() < q.toLongLong())
            q = latest;
        QString sql;
        if (code.startsWith(QLatin1String("7680")) && code.size() > 11) {
            code = code.mid(4, 8);
            sql = QStringLiteral("SELECT SM_NR FROM MEDIKAMENTE WHERE SM_NR = ? AND DAT_VON <= ? AND DAT_BIS >= ?;");
        } else if (code.size() >= 3 && code.size() <= 7) {
            sql = QStringLiteral("SELECT PHARMACODE FROM MEDIKAMENTE WHERE PHARMACODE = ? AND DAT_VON <= ? AND DAT_BIS >= ?;");
            tariff = QStringLiteral("400");
        } else {
            sql = QStringLiteral("SELECT SM_NR FROM MEDIKAMENTE WHERE SM_NR = ? AND DAT_VON <= ? AND DAT_BIS >= ?;");
        }
        // The dates are whole numbers in the catalogue; an empty latest date finds nothing.
        if (q.isEmpty() || db->exec(sql, {code, q.toLongLong(), q.toLongLong()}) == 0)
            tariff.clear();
    }
    if (m_context.medicamentEanOn && code.size() == 8 && tariff == QLatin1String("403")) {
        code = completeMedicamentEan(code);
        tariff = QStringLiteral("402");
    }
    return tariff;
}

bool InvoiceRequestFill::fillServices(PInvoiceReq *m, Maps &d)
{
    // A column's value by name, as a map of the row would give it (a name listed twice: its last
    // place; a missing column or value: ""); the places are found once per invoice, not per
    // position and column.
    const QStringList &columns = positionColumns();
    auto place = [&columns](const char *name) { return columns.lastIndexOf(QLatin1String(name)); };
    struct Places
    {
        int anzahl, bezif, datum, id_nr, is_al, is_tl, koerper, liste, pflicht, pos_nr, pos_text,
            pos_text2, preis, session, total, tpal, tptl, tpw, tpw_tl, mwst, th_nr;
    };
    const Places at{place("anzahl"),  place("bezif"),   place("datum"),    place("id_nr"),
                    place("is_al"),   place("is_tl"),   place("koerper"),  place("liste"),
                    place("pflicht"), place("pos_nr"),  place("pos_text"), place("pos_text2"),
                    place("preis"),   place("session"), place("total"),    place("tpal"),
                    place("tptl"),    place("tpw"),     place("tpw_tl"),   place("mwst"),
                    place("th_nr")};
    struct PositionRow
    {
        const QString *values; // of the row's columns
        QString value(int place) const { return place < 0 ? QString() : values[place]; }
    };
    const int count = d.positions.size();
    m_ui->setBusyTotal(count);
    m_ui->setBusyStep(0);
    m_ui->processEvents(150);

    QString begin = QStringLiteral("99999999"), end = QStringLiteral("00000000");
    qlonglong beginValue = 99999999, endValue = 0; // begin and end as numbers
    QStringList remarkKeys;
    QVector<Platform::InvoicePosition> billedPositions;
    for (int i = 0; i < count; ++i) {
        m_ui->setBusyStep(i + 1);
        if (m_cancel && *m_cancel)
            return false;
        m_ui->processEvents(150);
        const PositionRow r{d.positions.values.constData() + i * d.positions.columns};
        const QString datum = r.value(at.datum).trimmed();
        const Platform::PositionNumbers numbers{r.value(at.liste).trimmed(),
                                                r.value(at.anzahl),
                                                r.value(at.preis),
                                                r.value(at.tpal),
                                                r.value(at.tptl),
                                                r.value(at.tpw),
                                                r.value(at.tpw_tl),
                                                r.value(at.is_al),
                                                r.value(at.is_tl),
                                                r.value(at.total),
                                                r.value(at.mwst)};
        if (!Platform::positionBills(numbers))
            continue;
        const QString date = dateToXml(datum);
        if (date.isEmpty()) {
            // The invoice bills it, the file could not: the invoice is not written without it.
            if (!recordTypeOfList(numbers.liste).isEmpty())
                m_missing += QStringLiteral("Datum der Leistung ") + r.value(at.pos_nr).trimmed()
                             + QStringLiteral(" (Position ") + QString::number(i + 1)
                             + (datum.isEmpty() ? QStringLiteral(") fehlt<br>")
                                                : QStringLiteral(") ist kein gültiges Datum (\"")
                                                      + datum.toHtmlEscaped()
                                                      + QStringLiteral("\")<br>"));
            continue;
        }
        const QString text = cutAtCharacter(r.value(at.pos_text) + r.value(at.pos_text2), 350);
        // A row the standard's records cannot carry (no text, a blank factor that does not give
        // its amount): the invoice is not written with it, and not without it either.
        const QString unwritable = Platform::unwritableRow(numbers, text, r.value(at.pos_nr), datum);
        if (!unwritable.isEmpty()) {
            m_missing += unwritable.toHtmlEscaped() + QStringLiteral("<br>");
            continue;
        }
        const BilledAmount billed = Platform::positionAmount(numbers);
        billedPositions.append({numbers, r.value(at.pflicht)});
        const QString type = recordTypeOfList(numbers.liste);
        if (type.isEmpty())
            continue;

        const QString ymd = date.left(10).remove(QLatin1Char('-'));
        const qlonglong ymdValue = ymd.toLongLong();
        if (ymdValue < beginValue) {
            begin = ymd;
            beginValue = ymdValue;
        }
        if (ymdValue > endValue) {
            end = ymd;
            endValue = ymdValue;
        }
        QString session = r.value(at.session).trimmed();
        bool ok = false;
        if (session.toInt(&ok) < 1 || !ok)
            session = QStringLiteral("1");
        // A credit is written as a negative quantity of a non-negative unit.
        const bool credit = billed.total < 0;
        const QString anzahl = credit ? QLatin1Char('-') + unsignedRecordText(r.value(at.anzahl))
                                      : r.value(at.anzahl);
        const QString recordId = QString::number(i + 1);
        QString remark;
        if (m_context.rfeCodesOn) {
            const QString key = r.value(at.datum) + QLatin1Char('_') + session;
            const QString rfe = r.value(at.id_nr).trimmed();
            if (!remarkKeys.contains(key) && rfe.size() > 1) {
                remark = QStringLiteral("551_") + rfe.left(2);
                remarkKeys << key;
            }
        }
        // Who performed the service (the provider or its delegated therapist) and who is
        // responsible for it (the provider), as the invoice's <provider> and its document name them.
        const Platform::ServiceParties parties
            = Platform::serviceParties(r.value(at.th_nr), d.therapistEans, d.numbers.providerEan);
        const QString obligation = Platform::isObligatoryService(r.value(at.pflicht)) ? QStringLiteral("true")
                                                                                       : QStringLiteral("false");
        const QString tpw = r.value(at.tpw), tpal = unsignedRecordText(r.value(at.tpal));
        // The unit of a position priced in francs is its price, else its tax points.
        const QString preis = Platform::decimalNumber(r.value(at.preis)) != 0.0
                                  ? unsignedRecordText(r.value(at.preis))
                                  : tpal;
        QString code = r.value(at.pos_nr);
        const QString one = QStringLiteral("1"), yes = QStringLiteral("true");
        // A record's amount is the position's stored total, VAT included, at its vat_rate (TARMED:
        // amount.mt and amount.tt before VAT, the amount their sum with the VAT).
        const double rate = billed.rate;
        const QString vatRate = rate == 0.0 ? QStringLiteral("0") : vatRateText(rate);

        if (type == QLatin1String("Tarmed")) {
            const QString isAl = Platform::scaleFactorText(r.value(at.is_al));
            const QString isTl = Platform::scaleFactorText(r.value(at.is_tl));
            const QString mt = roundToCentsText(billed.al);
            const QString tt = roundToCentsText(billed.tl);
            QString side = r.value(at.koerper);
            const QChar s = side.isEmpty() ? QChar() : side.at(0).toLower();
            if (s == QLatin1Char('r'))
                side = QStringLiteral("right");
            else if (s == QLatin1Char('l'))
                side = QStringLiteral("left");
            else if (s == QLatin1Char('n'))
                side = QStringLiteral("none");
            m->addRecord(type, {text,
                                roundToCentsText(billed.total),
                                mt,
                                tt,
                                QStringLiteral("both"),
                                side,
                                code,
                                date,
                                QString(),
                                parties.provider,
                                parties.responsible,
                                one,
                                one,
                                QStringLiteral("self_employed"),
                                session,
                                anzahl,
                                recordId,
                                r.value(at.bezif),
                                remark,
                                isAl,
                                isTl,
                                QStringLiteral("001"),
                                QStringLiteral("ambulatory"),
                                tpal,
                                unsignedRecordText(r.value(at.tptl)),
                                tpw,
                                r.value(at.tpw_tl).trimmed().isEmpty() ? tpw : r.value(at.tpw_tl),
                                yes,
                                vatRate,
                                obligation});
            continue;
        }
        QString tariff, unit, unitFactor = tpw;
        if (type == QLatin1String("Drug")) {
            tariff = medicamentTariff(code, datum);
            unit = preis;
            unitFactor = one;
        } else if (type == QLatin1String("Lab")) {
            const QString t = code.trimmed();
            tariff = t.startsWith(QLatin1Char('9')) || t.startsWith(QLatin1Char('8')) ? QStringLiteral("316")
                                                                                      : QStringLiteral("317");
            unit = tpal;
        } else if (type == QLatin1String("Physio")) {
            tariff = QStringLiteral("311");
            unit = tpal;
        } else if (type == QLatin1String("Migel")) {
            tariff = QStringLiteral("452");
            unit = preis;
            unitFactor = one;
        } else {
            tariff = QStringLiteral("999");
            unit = preis;
        }
        // The amount is the stored total, VAT included, and the unit the one that gives it.
        const Platform::RecordUnit written
            = Platform::recordUnit(unit, billed.total, r.value(at.anzahl), unitFactor, one, rate);
        QStringList v{text,     written.amount, code,   date,         QString(),  one, session, anzahl,
                      recordId, remark,         tariff, written.unit, unitFactor, yes, vatRate, obligation};
        if (type == QLatin1String("Physio"))
            v << parties.provider << parties.responsible;
        m->addRecord(type, v);
    }

    // Totals trace.
    const QString esr = d.invoice.value(QStringLiteral("esr"));
    const double total = number(amountDueOfCodingLine(esr)) + number(d.invoice.value(QStringLiteral("anz_betrag")));
    // The same positions as the balance's (most invoices): its total, not a second summation.
    const bool asBalance = Platform::samePricedPositions(billedPositions, d.balancePositions);
    const QString sum = roundTo5CentsText(
        asBalance ? d.balanceTotal : Platform::invoiceParts(billedPositions).total);
    // The trace's lines of an invoice go to the debug log in one message: one write of the log
    // per invoice, not per line.
    QString trace = QStringLiteral("Gesamtbetrag: ") + QString::number(total, 'f', 2) + QStringLiteral("\nSumme Positionen: ")
                    + sum;
    const double difference = std::fabs(number(sum) - total);
    if (difference > 0.001)
        trace += QStringLiteral("\ndifferenz: ") + QString::number(difference, 'g', 6)
                 + QStringLiteral("\n----------------------------\n"
                                  "Nicht alle Positionen wurden in der Rechnung erfasst. Eine alte Rechnung ist "
                                  "geändert worden mit der Zidarivodez vor 1.059.25.\n"
                                  "----------------------------");
    qDebug().noquote() << trace;

    // Canton of service and the treatment period. "Nicht eingestellt" in the options names no
    // canton.
    auto toXml = [](const QString &ymd) -> QString {
        return ymd.left(4) + QLatin1Char('-') + ymd.mid(4, 2) + QLatin1Char('-') + ymd.right(2)
               + QStringLiteral("T00:00:00");
    };
    const bool anyRecord = begin != QLatin1String("99999999");
    const QString b = anyRecord ? toXml(begin) : QString();
    const QString e = anyRecord ? toXml(end) : QString();
    // The canton the invoice was made with: the case's canton of treatment, else its biller's as
    // archived (by the postal code when the canton is blank, as the document prints it); the
    // dialog's (today's provider's) only for an invoice that keeps neither.
    QString canton = cantonCode(d.patient.value(QStringLiteral("gesetz_kanton")));
    if (canton.isEmpty())
        canton = cantonCode(d.biller.value(QStringLiteral("kanton")));
    if (canton.isEmpty())
        canton = stateCodeOf(d.biller.value(QStringLiteral("plz")).trimmed());
    if (canton.isEmpty() && m_settings.at(0).trimmed() != QLatin1String("Nicht eingestellt"))
        canton = cantonCode(m_settings.at(0));
    m->setDetail({canton, b, e});
    row(QStringLiteral("15004 Kanton der Leistungserbringung"), canton);
    row(QStringLiteral("15002 Beginn Kalendarium"), b);
    row(QStringLiteral("15003 Ende Kalendarium"), e);
    check(QStringLiteral("15004_Leistungserbringung"), QStringLiteral("Kanton 15004"), canton);
    return true;
}
