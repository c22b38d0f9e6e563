/*
 * Prepares a practice database and folder tree in which tests can create XML invoices, and reads
 * back the results. The constructor fills patient 1, case 1 and creates the folders; makeInvoice
 * then writes an invoice's documents and stores its positions and options for that same case.
 * context() and dialog() supply the paths and dialog entries for the creation, with paths matching
 * the folders made at the start. The remaining helpers check a finished file against the schema or
 * load it as bytes or as a DOM tree.
 */
#include "xmlfixture.h"

#include "invoicewriter.h"
#include "psqlitedatabase.h"

#include <QDir>
#include <QFile>

XmlFixture::XmlFixture()
{
    // Without a usable base fixture neither the database nor the folders are touched.
    if (!isValid())
        return;
    // The case's insurance and law data as the patient form stores them.
    exec(QStringLiteral("UPDATE patienten_1_vesk SET anrede = 'Frau', gesetz_ahv = '756.1234.5678.97', "
                        "gesetz_nr = '80756012345678901234', gesetz_kanton = 'BE', gesetz_grund = '0', "
                        "zahl_ean = '7601003000015', zahl_firma_bez = 'Krankenkasse Muster', "
                        "zahl_strasse = 'Kassenweg 5', zahl_plz = '3001', zahl_ort = 'Bern', land = 'CH', "
                        "diag_katalog = '0', diag_code = 'J06.9' WHERE nr = 1 AND f_nr = 1;"));
    QDir().mkpath(folder().file(QStringLiteral("medidata440/XMLinvoices/created")));
    QDir().mkpath(folder().file(QStringLiteral("medidata440/XMLinvoices/transmitted")));
    QDir().mkpath(folder().file(QStringLiteral("medidata440/XMLinvoices/archive")));
}

// Success is judged by the database's error text after the statement, and a failure is logged
// together with its SQL. The values fill the question marks in order.
bool XmlFixture::exec(const QString &sql, const QVariantList &values)
{
    db()->exec(sql, values);
    if (!db()->lastError().isEmpty()) {
        qWarning() << sql << db()->lastError();
        return false;
    }
    return true;
}

// The steps build on each other: law and payment kind go into the case first, then the documents
// are written, then the rows are stored. The first failure ends the method with false, and what
// was stored before it is not taken back here.
bool XmlFixture::makeInvoice(const Invoice &invoice)
{
    // Only "TP" is stored as "1"; any other payment kind becomes "0".
    if (!exec(QStringLiteral("UPDATE patienten_1_vesk SET zahl_gesetz = ?, gesetz_typ = ? WHERE nr = 1 AND f_nr = 1;"),
              {invoice.law, invoice.payment == QLatin1String("TP") ? QStringLiteral("1") : QStringLiteral("0")}))
        return false;
    InvoiceWriteRequest r = request(invoice.number);
    r.positions = invoice.positions;
    r.invoiceData[QStringLiteral("verguetungArt")] = invoice.payment;
    if (!invoice.deposit.isEmpty())
        r.invoiceData[QStringLiteral("anzahlung")] = invoice.deposit;
    const InvoiceWriteResult result = writeInvoiceDocuments(r, settings());
    if (!result.ok) {
        qWarning() << result.error << result.detail;
        return false;
    }
    int i = 0;
    // The loop works on a copy of each position, so the caller's invoice keeps its fields while
    // the row gets its running number from 1, the case keys and the invoice number.
    for (ServicePosition p : invoice.positions) {
        p.i = QString::number(++i);
        p.k_nr = QStringLiteral("1");
        p.k_f_nr = QStringLiteral("1");
        p.r_nr = invoice.number;
        p.th_nr = QStringLiteral("1");
        // The mark as the service window stores it: "1" for an obligatory row, "#" (or an older
        // version's "*") as given.
        if (p.pflicht.trimmed().isEmpty())
            p.pflicht = QStringLiteral("1");
        p.datum = QStringLiteral("20261102");
        // An empty tpw_tl takes over the value of tpw; one that was given stays.
        if (p.tpw_tl.isEmpty())
            p.tpw_tl = p.tpw;
        // The scale factors as the position gives them: rows of other lists, day-clinic flat rates
        // and the laboratory surcharge are stored without any.
        const QStringList values = p.toList();
        // One question mark is made per value, so three values would give "?,?,?". The INSERT
        // names no columns, therefore toList() must deliver as many values as the table has
        // columns, in the table's order.
        QStringList marks;
        QVariantList params;
        for (const QString &v : values) {
            marks << QStringLiteral("?");
            params << v;
        }
        if (!exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(");"),
                  params))
            return false;
    }
    // Option entries are divided by a line of three pound signs, and the fields inside an entry by
    // tabs.
    const QString separator = QStringLiteral("\n") + QString(3, QChar(0x00A3)) + QStringLiteral("\n");
    const QString opt = QStringList{QStringLiteral("auswahl\tcI\t1"), QStringLiteral("bemerkung\tT\tKontrolle in 2 Wochen")}
                            .join(separator);
    return exec(QStringLiteral("INSERT INTO r_opt_vesk (nr,opt,pat_nr,pat_fallnr) VALUES (?,?,1,1);"),
                {invoice.number, opt});
}

Z5::CreationContext XmlFixture::context() const
{
    // folder() is called on a non-const object, hence the cast; this method only reads paths from
    // it.
    auto &f = const_cast<XmlFixture *>(this)->folder();
    Z5::CreationContext c;
    c.baseFolder = QDir(f.path()).absolutePath();
    c.createdFolder = f.file(QStringLiteral("medidata440/XMLinvoices/created"));
    c.transmittedFolder = f.file(QStringLiteral("medidata440/XMLinvoices/transmitted"));
    c.archiveFolder = f.file(QStringLiteral("medidata440/XMLinvoices/archive"));
    c.databaseFile = f.file(QStringLiteral("praxis.db"));
    c.settingsFile = f.file(QStringLiteral("vesk.ini"));
    c.versionText = QStringLiteral("1.70.8");
    return c;
}

// Only the invoice numbers come from the caller; a test that needs other entries changes the
// returned copy.
Z5::DialogValues XmlFixture::dialog(const QString &numbers)
{
    Z5::DialogValues d;
    d.numbers = numbers;
    d.role = QStringLiteral("TEST");
    d.eanTransmitter = QStringLiteral("7601000000001");
    d.eanIntermediate = QStringLiteral("7601001304307");
    d.printMedidata = QStringLiteral("Nein");
    d.sentTrustcenter = QStringLiteral("Nein");
    d.type = QStringLiteral("Original");
    d.canton = QStringLiteral("BE");
    d.setPrefix = QStringLiteral("Präfix nur beim Dateinamen setzen");
    return d;
}

// An empty result means the file is valid. Otherwise the error output comes first, then the
// standard output; --noout keeps the document itself out of that text.
QString XmlFixture::xmllint(const QString &file)
{
    const TestSupport::RunResult r = TestSupport::runProgram(
        QStringLiteral(VESK_XMLLINT),
        {QStringLiteral("--noout"), QStringLiteral("--schema"),
         TestSupport::sharedDir() + QStringLiteral("/xsd/generalInvoiceRequest_440.xsd"), file});
    return r.exitCode == 0 ? QString() : QString::fromUtf8(r.err + r.out);
}

// A file that cannot be opened gives the same empty bytes as an empty file.
QByteArray XmlFixture::fileText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QDomDocument XmlFixture::document(const QString &file)
{
    QDomDocument doc;
    // The second argument turns on namespace processing, so elements can be looked up by namespace
    // and local name. The parse result is not passed on: an unreadable file gives a document
    // without a root element.
    doc.setContent(fileText(file), true);
    return doc;
}
