#include "sentrecord.h"

#include "practicesqlite.h"
#include "reminderstate.h"
#include "sendjournal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QVector>
#include <QXmlStreamReader>

#include "atomicwriter.h"
#include "comobject.h"
#include "inilines.h"
#include "textimport.h"

#include <openssl/evp.h>
#include <sqlite3.h>

namespace SentRecord {

namespace {

const char kCreate[] = "CREATE TABLE IF NOT EXISTS versand_xml_vesk (pruefsumme CHAR(64) NOT NULL, "
                       "datei VARCHAR(255) NOT NULL, mdid VARCHAR(64), datum_uhr CHAR(19));";
const char kIndex[] = "CREATE INDEX IF NOT EXISTS versand_xml_vesk_pruefsumme ON versand_xml_vesk (pruefsumme);";

using PracticeSqlite::bindText;
using PracticeSqlite::Statement;

// The sendings that could not be written, per database file (its absolute path), for the rest of
// the program's run.
QMutex unrecordedLock;
QHash<QString, QVector<Sending>> &unrecorded()
{
    static QHash<QString, QVector<Sending>> sendings;
    return sendings;
}

QVector<Sending> unrecordedOf(const QString &file)
{
    QMutexLocker lock(&unrecordedLock);
    return unrecorded().value(file);
}

// A name without its folder and its practice prefix: "TEST_" (the mark of a test run) and the part
// from the kind of document on ("Invoice_Orig_...", "Reminder1_Copy_...", "Corr001_Orig_..."), so
// that an invoice sent before the prefix text was changed is still known as sent. A name that is
// none of these stays whole.
QString withoutPrefix(const QString &path)
{
    static const QRegularExpression ours(QStringLiteral(
        "^(TEST_)?.*?((?:Invoice|Reminder[123]|Anuller|Corr\\d{3})_(?:Orig|Copy)_\\d.*)$"));
    const QString file = path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    const QRegularExpressionMatch m = ours.match(file);
    return m.hasMatch() ? m.captured(1) + m.captured(2) : file;
}

} // namespace

namespace {

// Whether text may be the MediData id between a sent file's base name and ".xml": not empty,
// letters, digits, "-", "_" and ".", as the programs accept it.
bool isIdInName(QStringView id)
{
    if (id.isEmpty())
        return false;
    for (const QChar c : id) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.')
            && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

} // namespace

bool isSentName(const QString &sentName, const QString &fileName)
{
    const QString name = withoutPrefix(sentName);
    const QString own = withoutPrefix(fileName);
    if (name == own)
        return true;
    const QString base = own.endsWith(QLatin1String(".xml")) ? own.chopped(4) : own;
    if (base.isEmpty() || !name.startsWith(base + QLatin1Char('_')) || !name.endsWith(QLatin1String(".xml")))
        return false;
    // The MediData id between.
    return isIdInName(QStringView(name).mid(base.size() + 1, name.size() - base.size() - 5));
}

int invoiceNumberOfBaseName(const QString &baseName)
{
    int start = baseName.size();
    while (start > 0 && baseName.at(start - 1).isDigit() && baseName.at(start - 1).unicode() < 128)
        --start;
    bool ok = false;
    const int n = baseName.mid(start).toInt(&ok, 10);
    return ok && n > 0 ? n : 0;
}

bool isSafeDocumentId(const QString &id)
{
    if (id.isEmpty() || id.size() > 64 || id.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                        || u == '-' || u == '_' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

QString documentIdForName(const QString &id)
{
    if (isSafeDocumentId(id))
        return id;
    QString name;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        const bool safe = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.'
                          || u == '_' || u == '-';
        name += safe ? c : QLatin1Char('_');
    }
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    name = name.left(40);
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return name + QLatin1Char('-') + QString::fromLatin1(digest);
}

QStringList sentFolders(const QString &programFolder)
{
    QString p = programFolder;
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    // The practice program's XML 4.0 send, then the transfer program's 4.40 send.
    static const char *const kFolders[] = {"medidata/XMLinvoices/transmitted", "medidata/XMLinvoices/archive",
                                           "medidata440/XMLinvoices/transmitted", "medidata440/XMLinvoices/archive"};
    QStringList folders;
    for (const char *sub : kFolders)
        folders << p + QLatin1String(sub);
    folders << trustCenterFolders(programFolder).sent;
    return folders;
}

namespace {

// [XML-Dateien] Pfad of the program folder's vesk.ini, as both settings classes read it; "" when
// the file or the key is missing.
QString chosenTrustCenterFolder(const QString &programFolder)
{
    QString p = programFolder;
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    QFile f(p + QStringLiteral("vesk.ini"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    bool inGroup = false;
    for (QString line : IniLine::logicalLines(TextImport::decodeEightBitFile(f.readAll()))) {
        while (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inGroup = line.mid(1, line.size() - 2).trimmed() == QLatin1String("XML-Dateien");
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (inGroup && eq > 0 && line.left(eq).trimmed() == QLatin1String("Pfad"))
            return IniLine::split(line.mid(eq + 1)).value;
    }
    return QString();
}

void addFolder(QStringList *folders, const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return;
    QString f = folder.trimmed();
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    f = QDir::cleanPath(QFileInfo(f).absoluteFilePath());
    if (!folders->contains(f))
        folders->append(f);
}

} // namespace

TrustCenterFolders trustCenterFolders(const QString &programFolder)
{
    TrustCenterFolders folders;
    const QString standard = trustCenterFolder(programFolder);
    addFolder(&folders.input, standard);
    addFolder(&folders.sent, standard + QStringLiteral("/output"));
    // The folder chosen in the batch dialog: the window lists the "output" beside it, or the one
    // below it when there is none beside.
    const QString chosen = chosenTrustCenterFolder(programFolder);
    if (!chosen.trimmed().isEmpty()) {
        addFolder(&folders.input, chosen);
        addFolder(&folders.sent, QFileInfo(QDir::cleanPath(chosen.trimmed())).absolutePath() + QStringLiteral("/output"));
        addFolder(&folders.sent, chosen.trimmed() + QStringLiteral("/output"));
    }
    // TrustX's own folders, when it is installed (asked only then: the question is part of every
    // "was it sent").
    Platform::ComObject trustx;
    if (QFileInfo(Platform::ComRegistry::componentDataFolder(QStringLiteral("trustx")) + QStringLiteral("component.ini"))
            .isFile()
        && trustx.setControl(QStringLiteral("{A40A4257-972B-4D62-80EB-ABA22D9283CD}"))) {
        addFolder(&folders.input, trustx.property("inputDirectory").toString());
        addFolder(&folders.sent, trustx.property("outputDirectory").toString());
        const QString work = trustx.property("workDirectory").toString().trimmed();
        if (!work.isEmpty()) {
            addFolder(&folders.input, work + QStringLiteral("/Rechnungen"));
            addFolder(&folders.sent, work + QStringLiteral("/output"));
            addFolder(&folders.sent, work + QStringLiteral("/archive"));
        }
    }
    // A folder both handed to and sent from would hide waiting files as sent: it stays an input.
    for (const QString &input : qAsConst(folders.input))
        folders.sent.removeAll(input);
    return folders;
}

namespace {

// The files in the TrustCenter's input folders and in the folders of sent files, each with its
// folder: the raw listings, handed to ownCopiesOnly alone (with `containing`, only the names
// holding that text: a narrowing for a question about one invoice, its digits).
QStringList listedFiles(const QStringList &folders, const QStringList &patterns, QDir::Filters filters)
{
    QStringList files;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(patterns, filters, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}

QStringList listedWaiting(const QString &programFolder)
{
    return listedFiles(trustCenterFolders(programFolder).input, {QStringLiteral("*.xml"), QStringLiteral("*.XML")},
                       QDir::Files);
}

QStringList listedCopies(const QString &programFolder, const QString &containing = QString())
{
    return listedFiles(sentFolders(programFolder), containing.isEmpty() ? QStringList()
                                                                        : QStringList{QLatin1Char('*') + containing
                                                                                      + QLatin1Char('*')},
                       QDir::Files | QDir::Hidden);
}

} // namespace

QString invoiceDigitsOf(qint64 number)
{
    return number < 100000000 ? QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')) : QString::number(number);
}

bool isAmongSentCopies(const QStringList &copies, const QString &fileName, const QByteArray &bytes)
{
    const QString name = QFileInfo(fileName).fileName();
    for (const QString &copy : copies) {
        if (!isSentName(QFileInfo(copy).fileName(), name))
            continue;
        QFile f(copy);
        if (f.size() == bytes.size() && f.open(QIODevice::ReadOnly) && f.readAll() == bytes)
            return true;
    }
    return false;
}

QString trustCenterFolder(const QString &programFolder)
{
    QString p = programFolder;
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p + QStringLiteral("xml");
}

int sentInvoiceNumber(const QString &fileName)
{
    const QString name = fileName.mid(qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (name.startsWith(QLatin1String("TEST_"), Qt::CaseInsensitive))
        return 0;
    QString base = name;
    if (base.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        base.chop(4);
    // A copy of a sent file carries "_<id>" after the invoice's digits. A name that ends in digits
    // is such a copy only when the part before its last "_" ends in digits too (an id of digits
    // alone); else the digits at its end are the invoice's, whatever the practice prefix holds.
    // The invoice's digits are eight or more (the number with leading zeros).
    auto invoiceDigits = [](const QString &text) {
        int digits = 0;
        while (digits < text.size() && text.at(text.size() - 1 - digits).isDigit()
               && text.at(text.size() - 1 - digits).unicode() < 128)
            ++digits;
        return digits >= 8 ? invoiceNumberOfBaseName(text) : 0;
    };
    const int whole = invoiceDigits(base);
    if (whole > 0) {
        const int last = base.lastIndexOf(QLatin1Char('_'));
        const int before = last > 0 ? invoiceDigits(base.left(last)) : 0;
        return before > 0 ? before : whole;
    }
    // An id with letters (it may hold "_" itself): the last split with the digits before it.
    for (int i = base.lastIndexOf(QLatin1Char('_')); i > 0; i = base.lastIndexOf(QLatin1Char('_'), i - 1)) {
        const int n = invoiceDigits(base.left(i));
        if (n > 0 && isSafeDocumentId(base.mid(i + 1)))
            return n;
    }
    return 0;
}

namespace {

// An invoice as a sent file or the database names it: its time stamp, its date and time
// ("yyyy-MM-ddThh:mm:ss", as the files carry it), its patient's family name and birth date
// ("yyyyMMdd").
struct InvoiceIdentity
{
    bool read = false;
    QString id; // the invoice's id in a file (the number, perhaps after a prefix)
    QString stamp;
    QString date;
    QString familyName;
    QString birthDate;
};

// The invoice a sent file holds: the attributes of its invoice element (4.0: invoice_*, 4.40:
// request_*; a 4.0 reminder carries the invoice's on its reminder element) and its patient. Not
// read when the file cannot be read or parsed up to its patient.
InvoiceIdentity identityOfCopy(const QString &path)
{
    InvoiceIdentity c;
    QFile f(path);
    // A sent file is a few hundred kilobytes; anything far larger is no invoice of ours.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024 * 1024)
        return c;
    QXmlStreamReader xml(&f);
    bool invoiceSeen = false;
    bool inPatient = false;
    bool patientSeen = false;
    while (!xml.atEnd() && !patientSeen) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && inPatient && xml.name() == QLatin1String("patient")) {
            patientSeen = true;
            break;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        if (!invoiceSeen && name == QLatin1String("invoice")) {
            const bool v440 = a.hasAttribute(QLatin1String("request_timestamp"));
            const QString kind = v440 ? QStringLiteral("request_") : QStringLiteral("invoice_");
            c.stamp = a.value(kind + QStringLiteral("timestamp")).toString().trimmed();
            c.date = a.value(kind + QStringLiteral("date")).toString().trimmed();
            c.id = a.value(kind + QStringLiteral("id")).toString().trimmed();
            invoiceSeen = true;
        } else if (!invoiceSeen && name == QLatin1String("reminder")
                   && a.hasAttribute(QLatin1String("invoice_timestamp"))) {
            c.stamp = a.value(QLatin1String("invoice_timestamp")).toString().trimmed();
            c.date = a.value(QLatin1String("invoice_date")).toString().trimmed();
            c.id = a.value(QLatin1String("invoice_id")).toString().trimmed();
            invoiceSeen = true;
        } else if (!inPatient && name == QLatin1String("patient")) {
            inPatient = true;
            c.birthDate = a.value(QLatin1String("birthdate")).toString().left(10).remove(QLatin1Char('-'));
        } else if (inPatient && c.familyName.isEmpty() && name == QLatin1String("familyname")) {
            c.familyName = xml.readElementText(QXmlStreamReader::SkipChildElements);
        }
    }
    c.read = invoiceSeen && patientSeen && !xml.hasError();
    return c;
}

// The invoice `number` as databaseFile archived it; not read when it cannot be read or is not
// there (then no copy can be told apart from it).
InvoiceIdentity identityInDatabase(const QString &databaseFile, qint64 number)
{
    InvoiceIdentity d;
    QString error;
    sqlite3 *db = PracticeSqlite::openReadOnly(databaseFile, &error);
    if (!db)
        return d;
    {
        Statement invoice;
        if (invoice.prepare(db, "SELECT ref, datum_uhr FROM r_vesk WHERE nr = ? ORDER BY rowid LIMIT 1;")
            && sqlite3_bind_int64(invoice.stmt, 1, number) == SQLITE_OK && sqlite3_step(invoice.stmt) == SQLITE_ROW) {
            d.stamp = PracticeSqlite::columnText(invoice.stmt, 0).trimmed();
            // Stored "dd.MM.yyyy hh:mm:ss"; the writers of both versions turn it into this.
            const QString t = PracticeSqlite::columnText(invoice.stmt, 1).trimmed();
            d.date = t.mid(6, 4) + QLatin1Char('-') + t.mid(3, 2) + QLatin1Char('-') + t.mid(0, 2) + QLatin1Char('T')
                     + t.mid(11, 8);
            Statement patient;
            if (patient.prepare(db, "SELECT name, geb FROM r_patienten_1_vesk WHERE r_nr = ? ORDER BY rowid LIMIT 1;")
                && sqlite3_bind_int64(patient.stmt, 1, number) == SQLITE_OK) {
                const int rc = sqlite3_step(patient.stmt);
                if (rc == SQLITE_ROW) {
                    d.familyName = PracticeSqlite::columnText(patient.stmt, 0);
                    d.birthDate = PracticeSqlite::columnText(patient.stmt, 1).trimmed();
                }
                d.read = rc == SQLITE_ROW || rc == SQLITE_DONE;
            }
        }
    }
    sqlite3_close(db);
    return d;
}

// A name as both sides may carry it: folded, blanks simplified, at most the 35 characters the
// files keep.
QString comparableName(const QString &name)
{
    return name.simplified().toCaseFolded().left(35);
}

SentCopy compareCopy(const InvoiceIdentity &copy, const InvoiceIdentity &ours, qint64 number)
{
    if (!copy.read || !ours.read)
        return SentCopy::Unreadable;
    // The id names the number after a prefix the practice may have set; a file naming another
    // number in its content is no plain other invoice of this number.
    if (invoiceNumberOfBaseName(copy.id) != number)
        return SentCopy::Unreadable;
    auto same = [](const QString &a, const QString &b) { return !a.isEmpty() && a == b; };
    // The date without a time where the database keeps none.
    const QString ourDate = ours.date.size() >= 19 ? ours.date.left(19) : ours.date.left(10);
    if (same(copy.stamp, ours.stamp) || same(copy.date.left(ourDate.size()), ourDate))
        return SentCopy::Ours;
    auto differ = [](const QString &a, const QString &b) { return !a.isEmpty() && !b.isEmpty() && a != b; };
    const bool otherPatient = differ(copy.birthDate, ours.birthDate)
                              || differ(comparableName(copy.familyName), comparableName(ours.familyName));
    // Only what both sides name can differ: a copy or an invoice without its stamp and date, or
    // without a patient to tell apart, stays this invoice's.
    const bool oursDated = !ours.stamp.isEmpty() && ourDate.size() >= 10;
    if (copy.stamp.isEmpty() || copy.date.isEmpty() || !oursDated || !otherPatient)
        return SentCopy::Ours;
    return SentCopy::OtherDatabase;
}

} // namespace

SentCopy sentCopyOf(const QString &copyPath, const QString &databaseFile, qint64 number)
{
    return compareCopy(identityOfCopy(copyPath), identityInDatabase(databaseFile, number), number);
}

namespace {

// "vom 07.11.2014, Patient Muster" for a notice, of what is known.
QString describedInvoice(const InvoiceIdentity &i)
{
    QString date;
    if (i.date.size() >= 10)
        date = i.date.mid(8, 2) + QLatin1Char('.') + i.date.mid(5, 2) + QLatin1Char('.') + i.date.left(4);
    else if (!i.stamp.isEmpty())
        date = QDateTime::fromSecsSinceEpoch(i.stamp.toLongLong()).toString(QStringLiteral("dd.MM.yyyy"));
    QStringList parts;
    if (!date.isEmpty())
        parts << QStringLiteral("vom ") + date;
    if (!i.familyName.trimmed().isEmpty())
        parts << QStringLiteral("Patient ") + i.familyName.simplified();
    return parts.join(QStringLiteral(", "));
}

} // namespace

FileOwner whoseInvoice(const QString &path, const QString &databaseFile)
{
    FileOwner owner;
    const QString name = QFileInfo(path).fileName();
    const InvoiceIdentity file = identityOfCopy(path);
    QByteArray bytes;
    QFile f(path);
    if (f.size() <= 64 * 1024 * 1024 && f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    const FileInvoice balance = readFileInvoice(path, bytes);
    // A request (invoice, reminder, annulment) carries its patient and amount; a response names
    // its invoice by number, date and time stamp alone. What a file carries is compared.
    owner.number = invoiceNumberOfBaseName(file.id);
    const bool amountGiven = balance.readable && !balance.amount.isEmpty();
    const QString unreadable = QStringLiteral("Die Datei %1 lässt sich keiner Rechnung zuordnen: sie nennt keine "
                                              "lesbare Rechnungsnummer, kein Datum und keinen Patienten.")
                                   .arg(name);
    if (owner.number <= 0) {
        owner.text = unreadable;
        return owner;
    }

    // The invoice of that number as it is now, its row and its patient in one reading.
    QString error;
    sqlite3 *db = PracticeSqlite::openReadOnly(databaseFile, &error);
    InvoiceIdentity ours;
    QString total, prepaid, codingLine;
    bool found = false;
    bool read = db && PracticeSqlite::exec(db, "BEGIN;", &error);
    if (read) {
        Statement invoice;
        read = invoice.prepare(db, "SELECT ref, datum_uhr, gesamt_betrag, anz_betrag, esr FROM r_vesk WHERE nr = ? "
                                   "ORDER BY rowid LIMIT 1;")
               && sqlite3_bind_int64(invoice.stmt, 1, owner.number) == SQLITE_OK;
        const int rc = read ? sqlite3_step(invoice.stmt) : SQLITE_ERROR;
        found = rc == SQLITE_ROW;
        read = found || rc == SQLITE_DONE;
        if (found) {
            ours.stamp = PracticeSqlite::columnText(invoice.stmt, 0).trimmed();
            // Stored "dd.MM.yyyy hh:mm:ss"; the files carry "yyyy-MM-ddThh:mm:ss".
            const QString t = PracticeSqlite::columnText(invoice.stmt, 1).trimmed();
            if (t.size() >= 10)
                ours.date = t.mid(6, 4) + QLatin1Char('-') + t.mid(3, 2) + QLatin1Char('-') + t.left(2);
            total = PracticeSqlite::columnText(invoice.stmt, 2).trimmed();
            prepaid = PracticeSqlite::columnText(invoice.stmt, 3);
            codingLine = PracticeSqlite::columnText(invoice.stmt, 4);
            Statement patient;
            read = patient.prepare(db, "SELECT name, geb FROM r_patienten_1_vesk WHERE r_nr = ? ORDER BY rowid LIMIT 1;")
                   && sqlite3_bind_int64(patient.stmt, 1, owner.number) == SQLITE_OK;
            const int prc = read ? sqlite3_step(patient.stmt) : SQLITE_ERROR;
            read = prc == SQLITE_ROW || prc == SQLITE_DONE;
            if (prc == SQLITE_ROW) {
                ours.familyName = PracticeSqlite::columnText(patient.stmt, 0);
                ours.birthDate = PracticeSqlite::columnText(patient.stmt, 1).trimmed();
            }
        }
        if (!read)
            error = PracticeSqlite::errorOf(db);
    }
    if (db)
        sqlite3_close(db);
    if (!read) {
        owner.kind = FileOwner::NoDatabase;
        owner.text = QStringLiteral("Die Praxisdatenbank kann nicht gelesen werden (%1).").arg(error);
        return owner;
    }
    const QString invoice = QStringLiteral("Die Rechnung Nr %1").arg(owner.number);
    if (!found) {
        owner.kind = FileOwner::NoInvoice;
        owner.text = invoice + QStringLiteral(" der Datei %1 gibt es in der Praxisdatenbank nicht mehr: sie wurde "
                                              "rückgängig gemacht oder gelöscht.")
                                   .arg(name);
        return owner;
    }
    owner.stamp = ours.stamp;

    // The time stamp tells one invoice from another (every invoice of a database is made at a
    // second of its own); a file or an invoice without it, the day. A corrected patient (name or
    // birth date) keeps the invoice; both other, or another patient where no time tells, do not.
    auto known = [](const QString &a, const QString &b) { return !a.isEmpty() && !b.isEmpty(); };
    auto differ = [&](const QString &a, const QString &b) { return known(a, b) && a != b; };
    const QString fileName = comparableName(file.familyName);
    const QString ourName = comparableName(ours.familyName);
    bool other = false;
    if (known(file.stamp, ours.stamp) || known(file.date.left(10), ours.date)) {
        const bool sameTime = known(file.stamp, ours.stamp) ? file.stamp == ours.stamp
                                                            : file.date.left(10) == ours.date;
        other = !sameTime || (differ(file.birthDate, ours.birthDate) && differ(fileName, ourName));
    } else if (known(file.birthDate, ours.birthDate) || known(fileName, ourName)) {
        other = differ(file.birthDate, ours.birthDate) || differ(fileName, ourName);
    } else {
        owner.text = unreadable;
        return owner;
    }
    if (other) {
        owner.kind = FileOwner::OtherInvoice;
        const QString theirs = describedInvoice(file);
        const QString now = describedInvoice(ours);
        owner.text = QStringLiteral("Die Datei %1 hält die Rechnung Nr %2%3, die Praxisdatenbank unter dieser Nummer "
                                    "aber eine andere Rechnung%4: die Rechnung der Datei wurde rückgängig gemacht und "
                                    "ihre Nummer neu vergeben, oder die Datei gehört zu einer anderen Datenbank.")
                         .arg(name, QString::number(owner.number),
                              theirs.isEmpty() ? QString() : QStringLiteral(" (") + theirs + QLatin1Char(')'),
                              now.isEmpty() ? QString() : QStringLiteral(" (") + now + QLatin1Char(')'));
        return owner;
    }

    if (amountGiven && !fileAmountAgrees(balance.amount, total, prepaid, codingLine)) {
        owner.kind = FileOwner::Changed;
        owner.text = invoice
                     + QStringLiteral(" wurde geändert, seit die Datei %1 erstellt wurde (Betrag %2 in der Datei, %3 "
                                      "gespeichert).")
                           .arg(name, balance.amount, total.isEmpty() ? QStringLiteral("kein Betrag") : total);
        return owner;
    }
    owner.kind = FileOwner::ThisInvoice;
    return owner;
}

bool fileAmountAgrees(const QString &fileAmount, const QString &total, const QString &prepaid,
                      const QString &codingLine)
{
    const qint64 inFile = Platform::storedRappen(fileAmount);
    const qint64 stored = Platform::storedRappen(total);
    const qint64 slip = Platform::codingLineRappen(codingLine);
    return inFile == stored || inFile == Platform::roundedTo5Rappen(stored)
           || (slip >= 0 && inFile == Platform::storedRappen(prepaid) + slip);
}

int invoiceNumberNamed(const QString &fileName)
{
    const int slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    QString name = fileName.mid(slash + 1);
    if (name.startsWith(QLatin1String("TEST_"), Qt::CaseInsensitive))
        name = name.mid(5);
    return sentInvoiceNumber(name);
}

namespace {

// Files named for invoice `number` (with kEveryInvoice, every file, each against the invoice its
// name gives), sorted by whose invoice they hold: this database's (or unreadable, or none to tell
// apart) and another database's.
struct SortedCopies
{
    QStringList own;
    QStringList others;
};

constexpr qint64 kEveryInvoice = -1;

SortedCopies sortByInvoice(const QStringList &files, const QString &databaseFile, qint64 number)
{
    SortedCopies sorted;
    // Each invoice of the database read once, and only when a file of its number is there.
    QHash<qint64, InvoiceIdentity> ours;
    for (const QString &file : files) {
        const qint64 named = invoiceNumberNamed(file);
        if (number != kEveryInvoice && named != number)
            continue;
        if (named <= 0 || databaseFile.isEmpty()) {
            sorted.own << file;
            continue;
        }
        auto invoice = ours.find(named);
        if (invoice == ours.end())
            invoice = ours.insert(named, identityInDatabase(databaseFile, named));
        if (compareCopy(identityOfCopy(file), invoice.value(), named) == SentCopy::OtherDatabase)
            sorted.others << file;
        else
            sorted.own << file;
    }
    return sorted;
}

} // namespace

QStringList ownCopiesOnly(const QStringList &files, const QString &databaseFile, qint64 number)
{
    return sortByInvoice(files, databaseFile, number).own;
}

namespace {

// The files by the invoice number each is named for (invoiceNumberNamed), each group in the
// files' order: the first step of the question whose invoice a file holds, taken by the names
// alone and once for a listing asked about many invoices. A group is read through ownCopiesOnly
// alone, which keeps the files of one number.
QHash<qint64, QStringList> byInvoiceNumber(const QStringList &files)
{
    QHash<qint64, QStringList> groups;
    for (const QString &file : files)
        groups[invoiceNumberNamed(file)] << file;
    return groups;
}

} // namespace

QString trustCenterWaitingFile(const QString &databaseFile, const QString &programFolder, qint64 number)
{
    if (number <= 0)
        return QString();
    // A test transmission waiting there never reaches an insurer.
    for (const QString &path : ownCopiesOnly(listedWaiting(programFolder), databaseFile, number)) {
        if (sentInvoiceNumber(path) == number)
            return path;
    }
    return QString();
}

SentFiles::SentFiles(const QString &databaseFile, const QString &programFolder)
    : m_database(databaseFile)
    , m_programFolder(programFolder)
{
    if (databaseFile.isEmpty())
        return;
    Store record(databaseFile, true);
    m_read = false;
    if (record.isOpen())
        m_recordNames = record.fileNames(&m_read);
    if (!m_read) {
        m_error = record.error().isEmpty() ? QStringLiteral("der Versandnachweis kann nicht gelesen werden")
                                           : record.error();
        m_recordNames.clear();
    }
}

QStringList SentFiles::copies(qint64 number) const
{
    if (!m_copiesListed) {
        m_copiesByNumber = byInvoiceNumber(listedCopies(m_programFolder));
        m_copiesListed = true;
    }
    return ownCopiesOnly(m_copiesByNumber.value(number), m_database, number);
}

QStringList SentFiles::names(qint64 number) const
{
    return QStringList(m_recordNames) << copies(number);
}

bool SentFiles::isResentOriginal(const QString &fileName) const
{
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.startsWith(QLatin1String("TEST_")) || !name.contains(QLatin1String("_Orig_")))
        return false;
    // The record's names as isSentName compares them: whole (without their prefix), and the
    // base names a name "<base>_<id>.xml" is a sending of.
    if (!m_recordIndexed) {
        for (const QString &sent : qAsConst(m_recordNames)) {
            const QString whole = withoutPrefix(sent);
            m_recordWhole.insert(whole);
            if (!whole.endsWith(QLatin1String(".xml")))
                continue;
            for (int at = whole.indexOf(QLatin1Char('_'), 1); at > 0; at = whole.indexOf(QLatin1Char('_'), at + 1)) {
                if (isIdInName(QStringView(whole).mid(at + 1, whole.size() - at - 5)))
                    m_recordBases.insert(whole.left(at));
            }
        }
        m_recordIndexed = true;
    }
    const QString own = withoutPrefix(name);
    const QString base = own.endsWith(QLatin1String(".xml")) ? own.chopped(4) : own;
    if (m_recordWhole.contains(own) || (!base.isEmpty() && m_recordBases.contains(base)))
        return true;
    return SentRecord::isResentOriginal(name, copies(invoiceNumberNamed(name)));
}

QStringList SentFiles::waiting(qint64 number) const
{
    if (!m_waitingListed) {
        m_listedWaiting = listedWaiting(m_programFolder);
        m_waitingListed = true;
    }
    return ownCopiesOnly(m_listedWaiting, m_database, number);
}

QStringList SentFiles::waiting() const
{
    if (!m_waitingListed) {
        m_listedWaiting = listedWaiting(m_programFolder);
        m_waitingListed = true;
    }
    return sortByInvoice(m_listedWaiting, m_database, kEveryInvoice).own;
}

QString documentKindOfName(const QString &name)
{
    static const QRegularExpression reminder(QStringLiteral("(?:^|[^A-Za-z])Reminder([1-3])_(?:Orig|Copy)_[0-9]+(?:\\.xml)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString file = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    const QString test = file.startsWith(QLatin1String("TEST_"), Qt::CaseInsensitive) ? QStringLiteral("T")
                                                                                       : QStringLiteral("P");
    const QRegularExpressionMatch m = reminder.match(file);
    if (m.hasMatch())
        return test + QStringLiteral("R") + m.captured(1);
    if (file.contains(QLatin1String("Anuller_")))
        return test + QStringLiteral("A");
    return test + QStringLiteral("I");
}

namespace {

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

SentFiles SentFiles::withWaitingReadAgain() const
{
    // Both are read again when first asked, in place of what this reading holds.
    SentFiles again(*this);
    again.m_handedRead = false;
    again.m_waitingListed = false;
    return again;
}

GoAhead SentFiles::mayGo(const QString &path, Road road) const
{
    GoAhead a;
    const QString name = path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (!m_read) {
        a.reason = GoAhead::NoRecord;
        a.text = QStringLiteral("Was bereits versandt wurde, kann nicht gelesen werden (%1); es wird nichts "
                                "erstellt oder versandt.")
                     .arg(m_error);
        return a;
    }
    // A test transmission never reaches an insurer: only files of an invoice are asked about.
    const int number = sentInvoiceNumber(name);
    if (number <= 0)
        return a;
    const QString invoice = QStringLiteral("Die Rechnung Nr ") + QString::number(number);
    const QString kind = documentKindOfName(name);
    // The files handed over without a report, read when first asked (most of those who read
    // what was sent never ask this).
    if (!m_handedRead && !m_database.isEmpty()) {
        Store record(m_database, true);
        bool ok = false;
        m_handed = record.isOpen() ? record.handedFiles(&ok) : QList<QPair<QString, int>>();
        if (!ok) {
            a.reason = GoAhead::NoRecord;
            a.text = QStringLiteral("Was bereits versandt wurde, kann nicht gelesen werden (%1); es wird nichts "
                                    "erstellt oder versandt.")
                         .arg(record.error().isEmpty() ? QStringLiteral("das Journal der Versände") : record.error());
            return a;
        }
        m_handedRead = true;
    }
    for (const QPair<QString, int> &handed : m_handed) {
        if (handed.second != number || documentKindOfName(handed.first) != kind)
            continue;
        a.reason = GoAhead::Handed;
        a.file = handed.first;
        a.text = invoice
                 + QStringLiteral(" wurde dem MediData-Client übergeben (%1), ohne dass eine Meldung zurückkam; "
                                  "%2 geht nicht hinaus, bis beim nächsten Versand geklärt ist, ob sie angekommen "
                                  "ist.")
                       .arg(handed.first, name);
        return a;
    }
    // Through the record's index and the copies of this invoice alone: a sending asks this of
    // every file, and a year holds tens of thousands of names.
    if (isResentOriginal(name)) {
        const QStringList sent = names(number);
        for (const QString &s : sent) {
            if (isSentName(s, name)) {
                a.file = QFileInfo(s).fileName();
                break;
            }
        }
        a.reason = GoAhead::Sent;
        a.text = invoice
                 + QStringLiteral(" wurde bereits als Original versandt (%1); %2 geht nicht noch einmal hinaus. "
                                  "Erstellen Sie die Rechnung als Kopie oder als Korrektur neu.")
                       .arg(a.file, name);
        return a;
    }
    const QString own = cleanAbsolute(path);
    for (const QString &file : waiting(number)) {
        if (sentInvoiceNumber(file) != number)
            continue;
        // For the TrustCenter road, one file of each document of an invoice waits: a reminder
        // of an invoice whose file waits there is another document.
        if (road == Road::TrustCenter && (cleanAbsolute(file) == own || documentKindOfName(file) != kind))
            continue;
        a.reason = GoAhead::Waiting;
        a.file = file;
        a.text = road == Road::MediData
                     ? QStringLiteral("Die Datei %1 der Rechnung Nr %2 liegt im Ordner des TrustCenters und wird "
                                      "beim nächsten Start von TrustX versandt; %3 geht nicht auch über MediData "
                                      "hinaus. Entfernen Sie zuerst die Datei des TrustCenters, wenn die Rechnung "
                                      "über MediData versandt werden soll.")
                           .arg(QDir::toNativeSeparators(file), QString::number(number), name)
                     : QStringLiteral("Im Ordner des TrustCenters wartet bereits die Datei %1 der Rechnung Nr %2; "
                                      "von jedem Dokument einer Rechnung wartet dort nur eine Datei, %3 geht nicht "
                                      "auch hinaus. Entfernen Sie zuerst die andere Datei.")
                           .arg(QDir::toNativeSeparators(file), QString::number(number), name);
        return a;
    }
    return a;
}

QString otherDatabaseNote(const SentTrace &trace, qint64 number)
{
    if (trace.sent || trace.otherDatabase.isEmpty())
        return QString();
    return QStringLiteral("Die Datei %1 trägt dieselbe Rechnungsnummer %2, gehört aber zu einer anderen Datenbank "
                          "(anderes Rechnungsdatum, anderer Patient); sie zählt nicht als Versand dieser Rechnung.")
        .arg(QDir::toNativeSeparators(trace.otherDatabase))
        .arg(number);
}

SentTrace findSending(const QString &databaseFile, const QString &programFolder, qint64 number)
{
    SentTrace t;
    if (databaseFile.isEmpty()) {
        t.error = QStringLiteral("keine Datenbank");
        return t;
    }
    // Read only: a caller's transaction may hold the write lock.
    // Only the names holding the invoice's digits can name it (sentInvoiceNumber reads eight
    // digits or more): the record and the folders are asked for those alone.
    const QString digits = number > 0 ? invoiceDigitsOf(number) : QString();
    Store record(databaseFile, true);
    bool ok = false;
    const QStringList names = record.isOpen() ? record.fileNames(&ok, digits) : QStringList();
    if (!ok) {
        t.error = record.error().isEmpty() ? QStringLiteral("der Versandnachweis kann nicht gelesen werden")
                                           : record.error();
        return t;
    }
    t.read = true;
    if (number <= 0)
        return t;
    // The record of sendings is this database's own: a name of the invoice there is its sending.
    for (const QString &name : names) {
        if (sentInvoiceNumber(name) == number) {
            t.sent = true;
            t.fileName = name;
            return t;
        }
    }
    // A copy in the folders counts unless it plainly holds another database's invoice; a test
    // transmission never counts.
    const SortedCopies copies = sortByInvoice(listedCopies(programFolder, digits), databaseFile, number);
    for (const QString &copy : copies.own) {
        if (sentInvoiceNumber(copy) == number) {
            t.sent = true;
            t.fileName = QFileInfo(copy).fileName();
            return t;
        }
    }
    for (const QString &copy : copies.others) {
        if (sentInvoiceNumber(copy) == number) {
            t.otherDatabase = copy;
            break;
        }
    }
    return t;
}

bool isResentOriginal(const QString &fileName, const QStringList &sentNames)
{
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.startsWith(QLatin1String("TEST_")) || !name.contains(QLatin1String("_Orig_")))
        return false;
    // A sending of this file (isSentName) holds the file's name from its kind of document on,
    // without ".xml" and "TEST_": the other names are passed over without reading their prefix,
    // so that a sending that asks about each of its files compares few of a year's names.
    QString core = withoutPrefix(name);
    if (core.endsWith(QLatin1String(".xml")))
        core.chop(4);
    if (core.startsWith(QLatin1String("TEST_")))
        core = core.mid(5);
    for (const QString &sent : sentNames) {
        if (sent.contains(core) && isSentName(sent, name))
            return true;
    }
    return false;
}

QString digestOf(const QByteArray &bytes)
{
    // SHA-256 through libcrypto, which uses the processor's SHA instructions where it has them:
    // several times quicker than QCryptographicHash on a whole invoice file, the same digest.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), out, &size, EVP_sha256(), nullptr)
        != 1)
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(out), int(size)).toHex());
}

QString digestOfFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

Store::Store(const QString &databaseFile, bool readOnly)
{
    if (databaseFile.isEmpty()) {
        m_error = QStringLiteral("keine Datenbank");
        return;
    }
    m_file = QFileInfo(databaseFile).absoluteFilePath();
    m_readOnly = readOnly;
    sqlite3 *db = nullptr;
    // Never created: a missing file (a wrong path, a drive not yet there) stays missing. A
    // database the guard refuses to write to (warned about at start, a journal of another state
    // beside it, empty, damaged) is only read: a restore may still save it, and a sending is
    // kept in memory instead.
    if (!m_readOnly) {
        db = PracticeSqlite::openForWriting(databaseFile, &m_refusal);
        m_readOnly = !db;
    }
    if (!db) {
        db = PracticeSqlite::openReadOnly(databaseFile, &m_error);
        if (!db) {
            if (!m_refusal.isEmpty())
                m_error = m_refusal;
            return;
        }
    }
    // Nothing is written on opening: a database without the table holds no sending, and the
    // table is made when the first sending is recorded.
    bool read = false;
    const bool hasTable = PracticeSqlite::tableExists(db, "versand_xml_vesk", &read);
    if (!read) {
        m_error = PracticeSqlite::errorOf(db);
        sqlite3_close(db);
        return;
    }
    m_noTable = !hasTable;
    m_db = db;
    storeUnrecorded();
}

void Store::storeUnrecorded()
{
    for (const Sending &sending : unrecordedOf(m_file)) {
        if (!insert(sending))
            return;
        QMutexLocker lock(&unrecordedLock);
        QVector<Sending> &left = unrecorded()[m_file];
        for (int i = 0; i < left.size(); ++i) {
            if (left.at(i).digest == sending.digest && left.at(i).fileName == sending.fileName) {
                left.remove(i);
                break;
            }
        }
        if (left.isEmpty())
            unrecorded().remove(m_file);
    }
}

Store::~Store()
{
    sqlite3_close(m_db);
}

bool Store::contains(const QString &digest, bool *ok)
{
    for (const Sending &sending : unrecordedOf(m_file)) {
        if (!digest.isEmpty() && sending.digest == digest) {
            if (ok)
                *ok = true;
            return true;
        }
    }
    if (ok)
        *ok = false;
    if (!m_db)
        return false;
    if (m_noTable) {
        if (ok)
            *ok = true;
        return false;
    }
    Statement s;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM versand_xml_vesk WHERE pruefsumme = ? LIMIT 1;", -1, &s.stmt,
                           nullptr)
            != SQLITE_OK
        || !bindText(s.stmt, 1, digest)) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    const int rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    if (ok)
        *ok = true;
    return rc == SQLITE_ROW;
}

QStringList Store::fileNames(bool *ok, const QString &containing)
{
    if (ok)
        *ok = false;
    QStringList names;
    if (!m_db)
        return names;
    if (m_noTable) {
        for (const Sending &sending : unrecordedOf(m_file))
            if (sending.fileName.contains(containing))
                names << sending.fileName;
        if (ok)
            *ok = true;
        return names;
    }
    Statement s;
    const char *sql = containing.isEmpty() ? "SELECT DISTINCT datei FROM versand_xml_vesk;"
                                           : "SELECT DISTINCT datei FROM versand_xml_vesk WHERE instr(datei, ?) > 0;";
    if (sqlite3_prepare_v2(m_db, sql, -1, &s.stmt, nullptr) != SQLITE_OK
        || (!containing.isEmpty() && !bindText(s.stmt, 1, containing))) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return names;
    }
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 0)));
    if (rc != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return QStringList();
    }
    for (const Sending &sending : unrecordedOf(m_file))
        if (sending.fileName.contains(containing))
            names << sending.fileName;
    if (ok)
        *ok = true;
    return names;
}

bool Store::add(const Sending &sending)
{
    if (insert(sending))
        return true;
    if (!m_file.isEmpty()) {
        QMutexLocker lock(&unrecordedLock);
        unrecorded()[m_file].append(sending);
    }
    return false;
}

bool Store::insert(const Sending &sending)
{
    if (!m_db)
        return false;
    if (m_readOnly) {
        m_error = m_refusal.isEmpty() ? QStringLiteral("Die Datenbank wird nur gelesen.") : m_refusal;
        return false;
    }
    if (m_noTable) {
        for (const char *sql : {kCreate, kIndex}) {
            if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
                m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
                return false;
            }
        }
        m_noTable = false;
    }
    Statement s;
    if (sqlite3_prepare_v2(m_db,
                           "INSERT INTO versand_xml_vesk (pruefsumme, datei, mdid, datum_uhr) VALUES (?, ?, ?, ?);",
                           -1, &s.stmt, nullptr)
            != SQLITE_OK
        || !bindText(s.stmt, 1, sending.digest) || !bindText(s.stmt, 2, sending.fileName)
        || !bindText(s.stmt, 3, sending.documentId)
        || !bindText(s.stmt, 4, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    if (sqlite3_step(s.stmt) != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

namespace {

// The names a kept copy may take: target itself, then "<base>-2.xml", "<base>-3.xml" and so on
// beside it.
QString candidateName(const QString &target, int attempt)
{
    if (attempt <= 1)
        return target;
    const int dot = target.lastIndexOf(QLatin1Char('.'));
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    const bool extension = dot > slash + 1;
    return (extension ? target.left(dot) : target) + QLatin1Char('-') + QString::number(attempt)
           + (extension ? target.mid(dot) : QString());
}

} // namespace

bool placeSentFile(const QString &source, const QByteArray &bytes, const QString &target, bool *renamed,
                   QString *placedAt)
{
    if (renamed)
        *renamed = false;
    if (placedAt)
        placedAt->clear();
    auto holds = [&bytes](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.size() == bytes.size() && f.readAll() == bytes;
    };
    auto placed = [placedAt](const QString &path) {
        if (placedAt)
            *placedAt = path;
        return true;
    };
    // A kept copy is never written over: a name that holds other bytes (an earlier acceptance
    // under the same name, as every acceptance without an id has) keeps them, and this one takes
    // the next free name, made by a rename that fails where the name is taken meanwhile.
    // The copy is written and read back under a name of its own first.
    const QString folder = QFileInfo(target).absolutePath();
    const QString temp = folder + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".")
                         + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".kopie");
    const bool copied = Platform::writeFileAtomically(temp, bytes) && holds(temp);
    if (!copied)
        QFile::remove(temp);
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString name = candidateName(target, attempt);
        if (QFileInfo::exists(name)) {
            if (holds(name)) {
                // This acceptance is kept there already.
                QFile::remove(temp);
                return placed(name);
            }
            continue;
        }
        if (copied) {
            if (Platform::renameOwnerOnly(temp, name))
                return placed(name);
            if (QFileInfo::exists(name)) {
                --attempt; // taken meanwhile: asked again
                continue;
            }
            QFile::remove(temp);
            return false;
        }
        // No room for a copy: the file itself goes, if it is still the one sent.
        if (!holds(source))
            return false;
        if (Platform::renameOwnerOnly(source, name)) {
            if (renamed)
                *renamed = true;
            return placed(name);
        }
        if (!QFileInfo::exists(name))
            return false;
        --attempt;
    }
    QFile::remove(temp);
    return false;
}

} // namespace SentRecord
