/*
 * Builds the sample documents and the temporary program folder on which the tests of the sending
 * windows run. A Folder points the process at its own directory, fills it with folders, schemas
 * and a database, and undoes the redirection when it goes; a window that is to see it must be
 * created afterwards. The document makers return bytes, which writeCreated and writeTransmitted
 * put where the windows look. addInvoice and archiveAs write database rows that agree with the
 * samples' time stamps, so that an invoice file and its database record can be matched. The
 * hostile rows feed data-driven tests, each with a document and the refusal expected for it.
 */
#include "sendingfixtures.h"
#include "hostilexml.h"

#include "pdatatree.h"
#include "platformconfig.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QDir>
#include <QFile>

namespace SendingFixtures {

// Everything but the id stays as in the sample, including the time stamp and the patient;
// archiveAs(number, kind) relies on that. The id goes in unescaped, so it must not hold characters
// special to XML.
QByteArray invoiceXml(const QString &invoiceId, Kind kind)
{
    const QString sample = kind == Kind::TiersGarant ? QStringLiteral("existing4_1.xml") : QStringLiteral("readReq400.xml");
    QFile f(TestSupport::sharedDir() + QStringLiteral("/samples/xml/") + sample);
    // An unreadable sample gives empty bytes instead of a failure, so a caller has to check for
    // them.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QString text = QString::fromUtf8(f.readAll());
    // The searched text is 12 characters long, so at + 12 is the first character of the value.
    // With at = 100 and the id 4711 the closing quote is at 116, and 116 - 100 - 12 = 4 characters
    // are replaced. The first match in the file is the one changed.
    const int at = text.indexOf(QLatin1String("invoice_id=\""));
    const int end = text.indexOf(QLatin1Char('"'), at + 12);
    text.replace(at + 12, end - at - 12, invoiceId);
    return text.toUtf8();
}

// The arguments are joined in as they are, so body can be markup using the invoice prefix declared
// on the root. An empty body gives a pending status. The response stamp is 86400 seconds, one day,
// after the invoice stamp.
QByteArray responseXml(const QString &invoiceId, const QString &responseId, const QString &role, const QString &body)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<invoice:response xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\" role=\"")
            + role + QStringLiteral("\">\n<invoice:invoice invoice_id=\"") + invoiceId
            + QStringLiteral("\" invoice_date=\"2010-01-05T00:00:00\" invoice_timestamp=\"1262646000\" response_id=\"")
            + responseId + QStringLiteral("\" response_timestamp=\"1262732400\"/>\n")
            + (body.isEmpty() ? QStringLiteral("<invoice:status><invoice:pending/></invoice:status>") : body)
            + QStringLiteral("\n</invoice:response>\n"))
        .toUtf8();
}

// Children are left out and the order is the one shown, so a comparison with this list checks the
// sorting too.
QStringList topTexts(const PDataTree *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

// The two folder settings belong to the process, not to this object, so two Folders alive at once
// would disturb each other.
Folder::Folder()
{
    setProgramFolder(temp.path());
    Platform::setConfigFolder(temp.path());
    // mkpath creates the missing parent folders as well. The names are appended without a slash,
    // so temp.path() has to end in one.
    for (const char *sub : {"medidata/XMLinvoices/created", "medidata/XMLinvoices/transmitted",
                            "medidata/XMLinvoices/archive", "medidata/XMLresponses/received"})
        QDir().mkpath(temp.path() + QLatin1String(sub));
    QFile::copy(TestSupport::sharedDir() + QStringLiteral("/xsd/MDInvoiceRequest_400.xsd"),
                temp.path() + QStringLiteral("MDInvoiceRequest_400.xsd"));
    QFile::copy(QStringLiteral(STANDIN_REMINDER_XSD),
                temp.path() + QStringLiteral("InvoiceReminderRequest_400.xsd"));
    // A practice database (one table): the record of sendings lives in it.
    PSQLiteDatabase db(temp.path() + QStringLiteral("praxis.db"));
    // The invoice tables are not made here: a test without addInvoice has a database in which
    // r_vesk does not exist, and archiveAs then returns false.
    if (db.open())
        db.exec(QStringLiteral("CREATE TABLE patienten_1_vesk (nr INT4);"));
}

// The members are destroyed after this body, so the process has stopped pointing at the temporary
// folder before temp itself goes.
Folder::~Folder()
{
    setProgramFolder(QString());
    Platform::setConfigFolder(QString());
}

// The row is inserted without ref and datum_uhr; the closing archiveAs fills them and adds the
// patient. The table has no unique key, so a second call with the same number adds a second row.
bool Folder::addInvoice(int number, const QString &total, const QString &paid, const QString &paidOk,
                        const QString &cancelled, const QString &deposit) const
{
    PSQLiteDatabase db(temp.path() + QStringLiteral("praxis.db"));
    if (!db.open())
        return false;
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS r_vesk (nr INT4, storno CHAR(1), gesamt_betrag CHAR(10), "
                           "bezahlt_betrag CHAR(10), bezahlt_ok CHAR(1), anz_betrag CHAR(10), esr VARCHAR(60), "
                           "ref INT8, datum_uhr CHAR(19));"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS r_patienten_1_vesk (r_nr INT4, name VARCHAR(35), geb CHAR(8));"));
    // The values are bound in the order of the columns, which is not the order of the parameters:
    // cancelled comes right after the number.
    db.exec(QStringLiteral("INSERT INTO r_vesk (nr, storno, gesamt_betrag, bezahlt_betrag, bezahlt_ok, anz_betrag) "
                           "VALUES (?, ?, ?, ?, ?, ?);"),
            {number, cancelled, total, paid, paidOk, deposit});
    // The error is read before close, and the connection is closed before archiveAs opens its own
    // on the same file.
    const bool ok = db.lastError().isEmpty();
    db.close();
    return ok && archiveAs(number, Kind::TiersGarant);
}

// The stamp and the date text are the same moment in Swiss winter time: 1415349992 is 08:46:32 UTC
// on 7 November 2014, hence 09:46:32. Changing one without the other would make the record
// contradict itself.
bool Folder::archiveAs(int number, Kind kind) const
{
    // The samples' invoices: their time stamp and patient.
    return kind == Kind::TiersGarant
               ? archiveAs(number, QStringLiteral("1415349992"), QStringLiteral("07.11.2014 09:46:32"),
                           QStringLiteral("Spitzkiel"), QStringLiteral("19570414"))
               : archiveAs(number, QStringLiteral("1426759765"), QStringLiteral("19.03.2015 11:09:25"),
                           QStringLiteral("Adlerauge"), QStringLiteral("19660720"));
}

// Each statement's error is collected at once, because the next exec may replace it. An UPDATE
// that matches no row is no SQL error, so true does not prove that the invoice number exists.
bool Folder::archiveAs(int number, const QString &stamp, const QString &date, const QString &familyName,
                       const QString &birthDate) const
{
    PSQLiteDatabase db(temp.path() + QStringLiteral("praxis.db"));
    if (!db.open())
        return false;
    db.exec(QStringLiteral("UPDATE r_vesk SET ref = ?, datum_uhr = ? WHERE nr = ?;"), {stamp, date, number});
    bool ok = db.lastError().isEmpty();
    // Removing the old patient row first keeps one row per invoice when a test archives the same
    // number again with another patient.
    db.exec(QStringLiteral("DELETE FROM r_patienten_1_vesk WHERE r_nr = ?;"), QVariantList{number});
    ok = ok && db.lastError().isEmpty();
    db.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, name, geb) VALUES (?, ?, ?);"),
            {number, familyName, birthDate});
    ok = ok && db.lastError().isEmpty();
    db.close();
    return ok;
}

bool Folder::writeCreated(const QString &name, const QByteArray &data) const
{
    return temp.write(QStringLiteral("medidata/XMLinvoices/created/") + name, data);
}

bool Folder::writeTransmitted(const QString &name, const QByteArray &data) const
{
    return temp.write(QStringLiteral("medidata/XMLinvoices/transmitted/") + name, data);
}

// The owner's execute bit is added to whatever permissions the copy has, since a program file
// without it cannot be started. The medidata folder exists already from the constructor.
void Folder::installClient() const
{
    const QString client = temp.path() + QStringLiteral("medidata/mediPortAppl_R");
    QFile::copy(QStringLiteral(FAKE_MEDIPORT), client);
    QFile(client).setPermissions(QFile(client).permissions() | QFileDevice::ExeOwner);
}

// The root is the first level, so the loop starts at 1 and adds 59,999 more. The namespace is
// declared on the root alone and inherited by the rest.
QByteArray deeplyNestedXml(const QByteArray &name)
{
    QByteArray deep = "<?xml version=\"1.0\"?>\n<invoice:" + name
                      + " xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\">";
    for (int i = 1; i < 60000; ++i)
        deep += "<invoice:" + name + '>';
    return deep;
}

// To be called from a test's _data function, which may add further rows with the same two columns
// afterwards. open carries the namespace declaration; close is the bare name, because an end tag
// cannot hold attributes.
void addHostileFileRows(const QByteArray &name)
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("refusal");
    const QByteArray open
        = "invoice:" + name + " xmlns:invoice=\"http://www.xmlData.ch/xmlInvoice/XSD\"";
    const QByteArray close = "invoice:" + name;
    QTest::newRow("60,000 levels") << deeplyNestedXml(name)
                                   << QStringLiteral("tiefer als 256 Ebenen");
    // 254 levels stay just under the depth limit of 256, so the size is what the refusal must
    // name.
    QTest::newRow("17 MB at 254 levels") << HostileXml::largeDeepDocument(open, close, 254, 1700000)
                                         << QStringLiteral("größer als 16 MB");
    // Small enough to pass the size limit and shallow enough to pass the depth limit, which leaves
    // the amount of deeply nested elements as the reason.
    QTest::newRow("2 MB at 254 levels")
        << HostileXml::largeDeepDocument(open, close, 254, 200000)
        << QStringLiteral("zu viele Elemente in zu tiefer Verschachtelung");
    QTest::newRow("500 namespace declarations per level")
        << HostileXml::namespacesInScope(open, close, 254, 500, 200000)
        << QStringLiteral("mehr als 64 Namensraum-Deklarationen");
    // 511 times 2000 is 1,022,000 attributes, just over the limit of 1,000,000, while each single
    // element stays moderate.
    QTest::newRow("511 attributes on each of 2000 elements")
        << HostileXml::attributesOnMany(open, close, 511, 2000)
        << QStringLiteral("mehr als 1000000 Elemente und Attribute");
    QTest::newRow("attribute default copied into every element")
        << HostileXml::attributeLists(open, close, 0, 100000, 2000)
        << HostileXml::kAttributeListRefusal;
}

} // namespace SendingFixtures
