// The folder import: statements, advices, ESR payment files and settlements in one list.
#include "financeimport.h"
#include "receiptrenaming.h"
#include "pdfadvice.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

#include <algorithm>
#include <numeric>

namespace {

void importWrite(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray importGroup(const QByteArray &amount, const QByteArray &date, const QByteArray &text,
                       bool credit, const QByteArray &id)
{
    return "<SG6><D_5025 Value=\"" + QByteArray(credit ? "210" : "211") + "\"/><D_5004>" + amount
           + "</D_5004><D_2380>" + date + "</D_2380><PF:D_4754>" + id + "</PF:D_4754><D_4440>"
           + text + "</D_4440></SG6>";
}

QByteArray importStatement(const QByteArray &groups)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KONAUS xmlns:PF=\"urn:pf\">" + groups
           + "</KONAUS>";
}

// Statement lines: an "orange einzahlung" credit on the ESR sample's credit date, a collective
// order ("Transaktion") on 02.10.2017 and a payment of "Kasse" with a settlement's total.
void writeImportFolder(const QString &dir)
{
    importWrite(
        dir + "/konaus/2017-10.xml",
        importStatement(
            importGroup("4656.20", "20171009", "GUTSCHRIFT ORANGE EINZAHLUNG", true, "PF.1")
            + importGroup("300.00", "20171002", "Transaktion Sammelauftrag", false, "SA.77.1")
            + importGroup("250.00", "20171005", "Gutschrift Kasse 250.00", true, "PF.3")));
    importWrite(dir + "/konaus/2017-10b.htm",
                "<html><tbody>\n<tr><td>0</td><td><a>03.10.2017</a></td><td>Bareinzahlung</td><td "
                "class=\"r\">40.00</td>"
                "<td class=\"r\">&nbsp;</td><td>-</td><td>-</td></tr>\n</tbody></html>");
    importWrite(
        dir + "/avis/a1.xml",
        "<AVIS><SG4><D_1154 Desc=\"Sammelauftrag\">SA771</D_1154></SG4>"
        "<SG6><D_2380>20171002</D_2380><D_5004>100.00</D_5004><D_3124>Lieferant A</D_3124></SG6>"
        "<SG6><D_5004>200.00</D_5004><D_3124>Lieferant B</D_3124></SG6></AVIS>");
    importWrite(dir + "/abrech/kasse.txt",
                "Kasse\t05.10.2017\t250.00\r\n123\t200.00\r\n124\t50.00\r\n\r\n");
}

} // namespace

class TestFinanceImport : public QObject
{
    Q_OBJECT

private slots:
    void folderImport()
    {
        QTemporaryDir dir;
        writeImportFolder(dir.path());
        QVERIFY(QFile::copy(TestSupport::sharedDir() + "/samples/esr/Testfile1_0.v11",
                            dir.filePath("esr/Testfile1_0.v11"))
                || (QDir().mkpath(dir.filePath("esr"))
                    && QFile::copy(TestSupport::sharedDir() + "/samples/esr/Testfile1_0.v11",
                                   dir.filePath("esr/Testfile1_0.v11"))));
        Bookkeeping::ImportSettings settings;
        settings.categories = {{319, QString(), "Praxis: "}, {20000, QString(), "Tagesklinik: "}};
        Bookkeeping::ImportReport report;
        const Bookkeeping::Rows rows = Bookkeeping::importFolder(dir.path(), settings, {}, &report);
        QVERIFY2(report.notes.isEmpty(), qPrintable(report.notes.join('\n')));

        QStringList kinds;
        for (const Bookkeeping::Row &r : rows) {
            QCOMPARE(r.size(), 13);
            kinds.append(r.at(Bookkeeping::Datum) + ' ' + r.at(Bookkeeping::Bemerkung));
        }
        QStringList expected{"02.10.2017 Avis",
                             "02.10.2017 Avis",
                             "02.10.2017 Avis Total",
                             "02.10.2017 Auszug",
                             "03.10.2017 Auszug",
                             "Abr",
                             "Abr",
                             "Abr",
                             "05.10.2017 Auszug"};
        expected[5] = "05.10.2017 Abr.beleg";
        expected[6] = "05.10.2017 Abr.beleg";
        expected[7] = "05.10.2017 Abr.beleg Total";
        for (int i = 0; i < 19; ++i)
            expected.append("09.10.2017 ESR");
        expected << "09.10.2017 ESR Total"
                 << "09.10.2017 Auszug";
        QCOMPARE(kinds, expected);

        const Bookkeeping::Row esrTotal = rows.at(rows.size() - 2);
        QCOMPARE(esrTotal.at(Bookkeeping::Text), QString("Total (von 19 Einzahlungen)"));
        QCOMPARE(esrTotal.at(Bookkeeping::BetragAvis), QString("4656.20 +"));
        const Bookkeeping::Row firstEsr = rows.at(9);
        QCOMPARE(firstEsr.at(Bookkeeping::Text),
                 QString("Rechnung Nr. 8502158 (EZ Verarbeitung: 09.10.2017)"));
        QCOMPARE(firstEsr.at(Bookkeeping::BetragAvis), QString("219.00 +"));
        QCOMPARE(firstEsr.at(Bookkeeping::Identifier), QString("970599013600000001850215856"));
        QCOMPARE(firstEsr.at(Bookkeeping::EinzBearb), QString("06.10.2017"));
        QCOMPARE(firstEsr.at(Bookkeeping::Dateiname), QString("Testfile1_0.v11"));

        QCOMPARE(rows.at(2).at(Bookkeeping::BetragAvis), QString("300.00 -"));
        QCOMPARE(rows.at(2).at(Bookkeeping::Dateiname), QString("a1.xml"));
        QCOMPARE(rows.at(5).at(Bookkeeping::Text), QString("Praxis: Rechnung Nr. 123"));
        QCOMPARE(rows.at(5).at(Bookkeeping::Dateiname), QString("kasse20171005_250.00.pdf"));
        QCOMPARE(rows.at(7).at(Bookkeeping::BetragAvis), QString("250.00 +"));
        QCOMPARE(rows.at(4).at(Bookkeeping::Gutschrift), QString("40.00"));
    }

    // The same ESR file twice (renamed) and a statement that stops half-way: the payments are
    // listed once, the broken statement is left out, and the report says both.
    void duplicatesAndBrokenFiles()
    {
        QTemporaryDir dir;
        writeImportFolder(dir.path());
        const QString sample = TestSupport::sharedDir() + "/samples/esr/Testfile1_0.v11";
        QDir().mkpath(dir.filePath("esr"));
        QVERIFY(QFile::copy(sample, dir.filePath("esr/a.v11")));
        QFile in(sample);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray records = in.readAll();
        // Same payments, another file (a first line of another record type in front).
        importWrite(dir.filePath("esr/b.v11"), QByteArray(128, ' ') + "\r\n" + records);
        importWrite(dir.filePath("konaus/zz.xml"),
                    importStatement(importGroup("1.00", "20171001", "x", true, "Z")).left(120));
        importWrite(
            dir.filePath("konaus/zz-copy.xml"),
            importStatement(
                importGroup("4656.20", "20171009", "GUTSCHRIFT ORANGE EINZAHLUNG", true, "PF.1")
                + importGroup("300.00", "20171002", "Transaktion Sammelauftrag", false, "SA.77.1")
                + importGroup("250.00", "20171005", "Gutschrift Kasse 250.00", true, "PF.3")));

        Bookkeeping::ImportReport report;
        const Bookkeeping::Rows rows = Bookkeeping::importFolder(dir.path(), {}, {}, &report);
        int esr = 0;
        for (const Bookkeeping::Row &r : rows)
            esr += r.at(Bookkeeping::Bemerkung) == "ESR";
        QCOMPARE(esr, 19);
        const QString notes = report.notes.join('\n');
        QVERIFY2(notes.contains("möglicherweise zweite Zahlungen: 19 Zahlungen der Datei b.v11"),
                 qPrintable(notes));
        QVERIFY2(notes.contains("Die Datei zz-copy.xml ist gleich wie 2017-10.xml"),
                 qPrintable(notes));
        QVERIFY2(notes.contains("Die Datei zz.xml konnte nicht vollständig gelesen werden"),
                 qPrintable(notes));
    }

    // The bank's camt.054 twin of the v11 sample gives the same rows; both in one folder are
    // the same payments, listed once.
    void esrRecordsAndCamtTwin()
    {
        auto esrRows = [](const QStringList &files, QStringList *notes) {
            QTemporaryDir dir;
            writeImportFolder(dir.path());
            QDir().mkpath(dir.filePath("esr"));
            for (const QString &f : files)
                QFile::copy(TestSupport::sharedDir() + "/samples/esr/" + f,
                            dir.filePath("esr/" + f));
            Bookkeeping::ImportReport report;
            Bookkeeping::Rows esr;
            for (Bookkeeping::Row r : Bookkeeping::importFolder(dir.path(), {}, {}, &report)) {
                if (r.at(Bookkeeping::Bemerkung).startsWith("ESR")) {
                    r[Bookkeeping::Dateiname].clear();
                    esr.append(r);
                }
            }
            *notes = report.notes;
            return esr;
        };
        QStringList notes;
        const Bookkeeping::Rows v11 = esrRows({"Testfile1_0.v11"}, &notes);
        QVERIFY2(notes.isEmpty(), qPrintable(notes.join('\n')));
        const Bookkeeping::Rows camt = esrRows({"Testfile1_1.xml"}, &notes);
        QVERIFY2(notes.isEmpty(), qPrintable(notes.join('\n')));
        QCOMPARE(v11.size(), 20);
        QCOMPARE(v11.last().at(Bookkeeping::BetragAvis), QString("4656.20 +"));
        QCOMPARE(
            v11.first(),
            (Bookkeeping::Row{"09.10.2017", "Rechnung Nr. 8502158 (EZ Verarbeitung: 09.10.2017)",
                              "219.00 +", "", "", "", "970599013600000001850215856", "", "", "ESR",
                              "0.00", "06.10.2017", ""}));
        // The bank lists the payments of the twin in another order.
        auto sorted = [](Bookkeeping::Rows rows) {
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        QCOMPARE(sorted(camt), sorted(v11));

        const Bookkeeping::Rows both = esrRows({"Testfile1_0.v11", "Testfile1_1.xml"}, &notes);
        QCOMPARE(both, v11);
        QVERIFY2(notes.join('\n').contains("19 Zahlungen der Datei Testfile1_1.xml waren schon"),
                 qPrintable(notes.join('\n')));
    }

    // A camt amount with a sign behind a thousands mark is refused like a plain sign: the file
    // gives no rows and is named in the report.
    void quotedSignInCamt()
    {
        QFile sample(TestSupport::sharedDir() + "/samples/esr/Testfile1_1.xml");
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QByteArray data = sample.readAll();
        QVERIFY(data.contains(">123.05<"));
        data.replace(">123.05<", ">'-123.05<");
        QTemporaryDir dir;
        writeImportFolder(dir.path());
        QDir().mkpath(dir.filePath("esr"));
        importWrite(dir.filePath("esr/signed.xml"), data);
        Bookkeeping::ImportReport report;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report))
            QVERIFY(!r.at(Bookkeeping::Bemerkung).startsWith("ESR"));
        QVERIFY2(report.notes.join('\n').contains("signed.xml")
                     && report.notes.join('\n').contains("Vorzeichen"),
                 qPrintable(report.notes.join('\n')));
    }

    // A payer who pays the same slip twice on one day: two records of one file, both booked.
    // A second file with records equal in every field, where the bank gives no number of its
    // own (microfilm 999999995), may hold second payments: not listed, but named prominently
    // with each payment. With the bank's own microfilm number a second file's record is the same
    // payment, read once; another number is a second payment.
    void doublePaymentInOneFile()
    {
        QTemporaryDir dir;
        writeImportFolder(dir.path());
        const QByteArray record = "00201006218297059901360000000185021585600000219000000  0000"
                                  "17100617100917100999999999500000000000000";
        const QByteArray total
            = "999010062182" + QByteArray(27, '9') + "000000043800" + "000000000002" + "171009";
        importWrite(dir.filePath("esr/a.v11"), record + "\r\n" + record + "\r\n" + total + "\r\n");
        importWrite(dir.filePath("esr/b.v11"), record + "\n" + record + "\n");
        Bookkeeping::ImportReport report;
        QStringList amounts;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report)) {
            if (r.at(Bookkeeping::Bemerkung).startsWith("ESR"))
                amounts.append(r.at(Bookkeeping::BetragAvis));
        }
        QCOMPARE(amounts, (QStringList{"219.00 +", "219.00 +", "438.00 +"}));
        // b.v11 lacks its 999 total: it is named as cut short, and its payments as possibly
        // second ones, each with reference, amount and day.
        QCOMPARE(report.notes.size(), 2);
        QCOMPARE(report.notes.first(),
                 QString("b.v11: Die Datei hat keinen lesbaren Totalrecord (999), gelesen "
                         "wurden CHF 438.00 (2 Zahlungen)."));
        QVERIFY2(report.notes.last().startsWith(
                     "ACHTUNG, möglicherweise zweite Zahlungen: 2 Zahlungen der Datei b.v11"),
                 qPrintable(report.notes.last()));
        QCOMPARE(report.notes.last().count("Ref. 970599013600000001850215856, CHF 219.00, "
                                           "09.10.2017"),
                 2);

        // The bank's own microfilm numbers: the record of a second download is the same payment;
        // one with another number is a second payment.
        QTemporaryDir numbered;
        writeImportFolder(numbered.path());
        auto filmed = [&record](const QByteArray &film) -> QByteArray {
            return record.left(77) + film + record.mid(86);
        };
        const QByteArray one = "999010062182" + QByteArray(27, '9') + "000000021900"
                               + "000000000001" + "171009\r\n";
        importWrite(numbered.filePath("esr/a.v11"), filmed("000012345") + "\r\n" + one);
        importWrite(numbered.filePath("esr/b.v11"), filmed("000012345") + "\n" + one);
        importWrite(numbered.filePath("esr/c.v11"), filmed("000012346") + "\r\n" + one);
        Bookkeeping::ImportReport second;
        QStringList files;
        for (const Bookkeeping::Row &r :
             Bookkeeping::importFolder(numbered.path(), {}, {}, &second)) {
            if (r.at(Bookkeeping::Bemerkung) == "ESR")
                files.append(r.at(Bookkeeping::Dateiname));
        }
        QCOMPARE(files, (QStringList{"a.v11", "c.v11"}));
        QCOMPARE(second.notes, QStringList{"1 Zahlungen der Datei b.v11 waren schon eingelesen "
                                           "und wurden ausgelassen."});
    }

    // A camt notification delivered again under a new message id, without the bank's
    // transaction references: its notification Id names it, its payment is read once. A
    // notification marked as a duplicate adds nothing; what it holds that no file had is named.
    void camtNotificationDeliveredAgain()
    {
        auto notification = [](const QByteArray &messageId, const QByteArray &notificationId,
                               const QByteArray &copy, const QByteArray &reference,
                               const QByteArray &amount) -> QByteArray {
            return "<?xml version=\"1.0\"?><Document "
                   "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\">"
                   "<BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>"
                   + messageId + "</MsgId></GrpHdr><Ntfctn><Id>" + notificationId + "</Id>"
                   + (copy.isEmpty() ? QByteArray() : "<CpyDplctInd>" + copy + "</CpyDplctInd>")
                   + "<Ntry><Amt Ccy=\"CHF\">" + amount
                   + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><ValDt><Dt>2017-10-09</Dt>"
                     "</ValDt><NtryDtls><Btch><NbOfTxs>1</NbOfTxs></Btch><TxDtls><Amt Ccy=\"CHF\">"
                   + amount + "</Amt><RmtInf><Strd><CdtrRefInf><Ref>" + reference
                   + "</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry></Ntfctn>"
                     "</BkToCstmrDbtCdtNtfctn></Document>";
        };
        const QByteArray x = "970599013600000001850215856", y = "970599013600000006950211027";
        QTemporaryDir dir;
        writeImportFolder(dir.path());
        importWrite(dir.filePath("esr/a.xml"), notification("MSG-1", "NTF-1", "", x, "219.00"));
        importWrite(dir.filePath("esr/b.xml"), notification("MSG-2", "NTF-1", "", x, "219.00"));
        importWrite(dir.filePath("esr/c.xml"), notification("MSG-3", "NTF-1", "DUPL", x, "219.00"));
        importWrite(dir.filePath("esr/d.xml"), notification("MSG-4", "NTF-9", "CODU", y, "50.00"));
        importWrite(dir.filePath("esr/e.xml"), notification("MSG-5", "NTF-2", "", x, "219.00"));
        Bookkeeping::ImportReport report;
        QStringList files;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report)) {
            if (r.at(Bookkeeping::Bemerkung) == "ESR")
                files << r.at(Bookkeeping::Dateiname);
        }
        // e.xml is another notification with a payment alike in every field: an overlapping
        // download or a second payment, named for the user, not listed again.
        QCOMPARE(files, (QStringList{"a.xml"}));
        QCOMPARE(report.notes.size(), 4);
        QCOMPARE(report.notes.at(0), QString("1 Zahlungen der Datei b.xml waren schon eingelesen "
                                             "und wurden ausgelassen."));
        QCOMPARE(report.notes.at(1), QString("1 Zahlungen der Datei c.xml waren schon eingelesen "
                                             "und wurden ausgelassen."));
        QVERIFY2(
            report.notes.at(2).startsWith("ACHTUNG, Kopie einer früheren Meldung: 1 "
                                          "Zahlungen der Datei d.xml")
                && report.notes.at(2).contains(QString("Ref. " + y + ", CHF 50.00, 09.10.2017")),
            qPrintable(report.notes.at(2)));
        QVERIFY2(report.notes.at(3).startsWith("ACHTUNG, möglicherweise zweite Zahlungen: 1 "
                                               "Zahlungen der Datei e.xml"),
                 qPrintable(report.notes.at(3)));
        // The finance folder's import alike.
        Bookkeeping::ImportReport simple;
        QStringList simpleFiles;
        for (const Bookkeeping::Row &r : Bookkeeping::importFinanceFolder(
                 dir.path(), Bookkeeping::FinanceStatements::Xml, {}, &simple)) {
            if (r.at(Bookkeeping::Bemerkung) == "ESR")
                simpleFiles << r.at(Bookkeeping::Dateiname);
        }
        QCOMPARE(simpleFiles, (QStringList{"a.xml"}));
    }

    // The same payment in two overlapping camt downloads, in either order, in the ESR folder
    // and in the finance folder's import: listed once, the other named for the user. Where the
    // bank gives each download one AcctSvcrRef (a one-payment download cannot tell it from the
    // payment's own), where it numbers the payments of one download and the other shares one
    // number, and where only one download gives the booking day. Where both give the payment
    // the bank's same own number, the second is named as read before, with or without the
    // participant, as the payments window books it once.
    void overlappingEsrDownloads_data()
    {
        QTest::addColumn<QByteArrayList>("first");
        QTest::addColumn<QByteArrayList>("second");
        QTest::addColumn<QByteArray>("firstParticipant"); // the NtryRef of the first download
        QTest::addColumn<bool>("readBefore"); // the second named as read before, not as alike
        // Each credit: amount, AcctSvcrRef ("" none), booking day ("" none), charges ("" none).
        QTest::newRow("participant in one download only")
            << QByteArrayList{"219.00", "", "", ""} << QByteArrayList{"219.00", "", "", ""}
            << QByteArray("010062182") << false;
        QTest::newRow("participant in one download only, same bank numbers")
            << QByteArrayList{"219.00", "20171009000001", "", "", "50.00", "20171009000002", "", ""}
            << QByteArrayList{"219.00", "20171009000001", "", "", "50.00", "20171009000002", "", ""}
            << QByteArray("010062182") << true;
        QTest::newRow("one number a download")
            << QByteArrayList{"219.00", "20171009000001", "", ""}
            << QByteArrayList{"219.00", "20171010000077", "", ""} << QByteArray() << false;
        QTest::newRow("numbered payments, then a download's number")
            << QByteArrayList{"219.00", "R-1", "", "", "50.00", "R-2", "", ""}
            << QByteArrayList{"219.00", "F-9", "", "", "30.00", "F-9", "", ""} << QByteArray()
            << false;
        QTest::newRow("booking day in one download only")
            << QByteArrayList{"219.00", "", "", ""}
            << QByteArrayList{"219.00", "", "2017-10-09", ""} << QByteArray() << false;
        // Charges of nothing are charges not given, as in the payments window.
        QTest::newRow("charges 0.00 in one download only")
            << QByteArrayList{"219.00", "", "", ""} << QByteArrayList{"219.00", "", "", "0.00"}
            << QByteArray() << false;
    }
    void overlappingEsrDownloads()
    {
        QFETCH(QByteArrayList, first);
        QFETCH(QByteArrayList, second);
        QFETCH(QByteArray, firstParticipant);
        QFETCH(bool, readBefore);
        const QByteArray x = "970599013600000001850215856", y = "970599013600000006950211027";
        auto download = [&](const QByteArray &id, const QByteArrayList &credits,
                            const QByteArray &participant = QByteArray()) -> QByteArray {
            QByteArray entries;
            for (int i = 0; i + 3 < credits.size(); i += 4) {
                const QByteArray amount = credits.at(i);
                entries += "<Ntry>"
                           + (participant.isEmpty() ? QByteArray() : "<NtryRef>" + participant + "</NtryRef>")
                           + "<Amt Ccy=\"CHF\">" + amount
                           + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                           + (credits.at(i + 2).isEmpty()
                                  ? QByteArray()
                                  : "<BookgDt><Dt>" + credits.at(i + 2) + "</Dt></BookgDt>")
                           + "<ValDt><Dt>2017-10-09</Dt></ValDt><NtryDtls><TxDtls>"
                           + (credits.at(i + 1).isEmpty()
                                  ? QByteArray()
                                  : "<Refs><AcctSvcrRef>" + credits.at(i + 1)
                                        + "</AcctSvcrRef></Refs>")
                           + "<Amt Ccy=\"CHF\">" + amount
                           + "</Amt>"
                           + (credits.at(i + 3).isEmpty()
                                  ? QByteArray()
                                  : "<Chrgs><TtlChrgsAndTaxAmt Ccy=\"CHF\">" + credits.at(i + 3)
                                        + "</TtlChrgsAndTaxAmt></Chrgs>")
                           + "<RmtInf><Strd><CdtrRefInf><Ref>" + (i == 0 ? x : y)
                           + "</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>";
            }
            return "<?xml version=\"1.0\"?><Document "
                   "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.08\">"
                   "<BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>MSG-"
                   + id + "</MsgId></GrpHdr><Ntfctn><Id>NTF-" + id + "</Id>" + entries
                   + "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>";
        };
        for (const bool secondFirst : {false, true}) {
            QTemporaryDir dir;
            writeImportFolder(dir.path());
            importWrite(dir.filePath(secondFirst ? "esr/b.xml" : "esr/a.xml"), download("1", first, firstParticipant));
            importWrite(dir.filePath(secondFirst ? "esr/a.xml" : "esr/b.xml"), download("2", second));
            for (const bool financeFolder : {false, true}) {
                Bookkeeping::ImportReport report;
                int of219 = 0;
                const QList<Bookkeeping::Row> rows
                    = financeFolder ? Bookkeeping::importFinanceFolder(
                                          dir.path(), Bookkeeping::FinanceStatements::Xml, {}, &report)
                                    : Bookkeeping::importFolder(dir.path(), {}, {}, &report);
                for (const Bookkeeping::Row &r : rows) {
                    if (r.at(Bookkeeping::Bemerkung) == "ESR" && r.at(Bookkeeping::Identifier) == x)
                        ++of219;
                }
                const QString notes = report.notes.join('\n');
                QCOMPARE(of219, 1);
                if (readBefore) {
                    QVERIFY2(notes.contains("2 Zahlungen der Datei b.xml waren schon eingelesen"),
                             qPrintable(notes));
                    QVERIFY2(!notes.contains("ACHTUNG"), qPrintable(notes));
                    continue;
                }
                QVERIFY2(notes.contains("ACHTUNG, möglicherweise zweite Zahlungen: 1 Zahlungen der "
                                        "Datei b.xml"),
                         qPrintable(notes));
            }
        }
    }

    // Two payments of 50.00 to one slip on one day, downloaded three times: with the bank's
    // numbers, without, and with them again; or the day's file after a download holding one of
    // them. A payment listed before stands for one payment of a later file at most, and one
    // listed as maybe a second payment counts as read: the slip's money is listed as 100.00 in
    // every order of the files, in the ESR folder and in the finance folder's import.
    void paymentsOfOneSlipInAnyOrderOfDownloads_data()
    {
        // Each download: the AcctSvcrRef of each payment of 50.00, "other ..." one of 27.20 to
        // another slip.
        QTest::addColumn<QList<QByteArrayList>>("downloads");
        QTest::newRow("numbered, bare, numbered again")
            << QList<QByteArrayList>{{"other 20240301000101", "20240301000102"},
                                     {"", ""},
                                     {"20240301000100", "20240301000102"}};
        QTest::newRow("one payment, then the day's file")
            << QList<QByteArrayList>{{"20240301000102"}, {"20240301000100", "20240301000102"}};
    }
    void paymentsOfOneSlipInAnyOrderOfDownloads()
    {
        QFETCH(QList<QByteArrayList>, downloads);
        const QByteArray slip = "970599013600000001850215856", other = "970599013600000006950211027";
        auto download = [&](int n, const QByteArrayList &numbers) -> QByteArray {
            QByteArray entries;
            for (QByteArray number : numbers) {
                const bool toOther = number.startsWith("other ");
                const QByteArray amount = toOther ? "27.20" : "50.00";
                number = toOther ? number.mid(6) : number;
                entries += "<Ntry><Amt Ccy=\"CHF\">" + amount + "</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                           "<Sts>BOOK</Sts><ValDt><Dt>2024-03-01</Dt></ValDt><NtryDtls><TxDtls>"
                           + (number.isEmpty() ? QByteArray()
                                               : "<Refs><AcctSvcrRef>" + number + "</AcctSvcrRef></Refs>")
                           + "<Amt Ccy=\"CHF\">" + amount + "</Amt><RmtInf><Strd><CdtrRefInf><Ref>"
                           + (toOther ? other : slip)
                           + "</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>";
            }
            return "<?xml version=\"1.0\"?><Document "
                   "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\">"
                   "<BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>MSG-" + QByteArray::number(n)
                   + "</MsgId></GrpHdr><Ntfctn><Id>NTF-" + QByteArray::number(n) + "</Id>" + entries
                   + "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>";
        };
        QVector<int> order(downloads.size());
        std::iota(order.begin(), order.end(), 0);
        do {
            QTemporaryDir dir;
            writeImportFolder(dir.path());
            // The files are read in the order of their names.
            for (int at = 0; at < order.size(); ++at)
                importWrite(dir.filePath(QStringLiteral("esr/%1.xml").arg(at + 1)),
                            download(order.at(at), downloads.at(order.at(at))));
            for (const bool financeFolder : {false, true}) {
                Bookkeeping::ImportReport report;
                const QList<Bookkeeping::Row> rows
                    = financeFolder ? Bookkeeping::importFinanceFolder(
                                          dir.path(), Bookkeeping::FinanceStatements::Xml, {}, &report)
                                    : Bookkeeping::importFolder(dir.path(), {}, {}, &report);
                QStringList listed;
                for (const Bookkeeping::Row &r : rows) {
                    if (r.at(Bookkeeping::Bemerkung) == "ESR" && r.at(Bookkeeping::Identifier) == slip)
                        listed << r.at(Bookkeeping::BetragAvis);
                }
                QVERIFY2(listed == (QStringList{"50.00 +", "50.00 +"}),
                         qPrintable(listed.join(", ") + " / " + report.notes.join('\n')));
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }

    // One slip paid on other days is other payments, in one file and in the next; each row keeps
    // its own credit and payment day while the days change from record to record.
    void paymentsOnOtherDays()
    {
        QTemporaryDir dir;
        writeImportFolder(dir.path());
        const QByteArray x = "970599013600000001850215856", y = "970599013600000006950211027";
        auto record = [](const QByteArray &ref, const QByteArray &paid,
                         const QByteArray &credited) -> QByteArray {
            return "002010062182" + ref + "0000021900" + "0000  0000" + paid + credited + credited
                   + QByteArray(23, '0') + "\r\n";
        };
        auto total = [](int count) -> QByteArray {
            return "999010062182" + QByteArray(27, '9')
                   + QByteArray::number(count * 21900).rightJustified(12, '0')
                   + QByteArray::number(count).rightJustified(12, '0') + "171011\r\n";
        };
        importWrite(dir.filePath("esr/a.v11"), record(x, "171006", "171009")
                                                   + record(y, "171007", "171010")
                                                   + record(x, "171008", "171010") + total(3));
        importWrite(dir.filePath("esr/b.v11"),
                    record(x, "171006", "171009") + record(x, "171009", "171011") + total(2));
        Bookkeeping::ImportReport report;
        QStringList esr;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report)) {
            if (r.at(Bookkeeping::Bemerkung) == "ESR")
                esr << r.at(Bookkeeping::Datum) + ' ' + r.at(Bookkeeping::EinzBearb) + ' '
                           + r.at(Bookkeeping::Identifier).right(4) + ' '
                           + r.at(Bookkeeping::Dateiname);
        }
        // b.v11's first record agrees in every field with one of a.v11 and the bank gives no
        // number of its own: named for the user to check.
        QCOMPARE(esr, (QStringList{
                          "09.10.2017 06.10.2017 5856 a.v11", "10.10.2017 07.10.2017 1027 a.v11",
                          "10.10.2017 08.10.2017 5856 a.v11", "11.10.2017 09.10.2017 5856 b.v11"}));
        QCOMPARE(report.notes.size(), 1);
        QVERIFY2(report.notes.first().startsWith(
                     "ACHTUNG, möglicherweise zweite Zahlungen: 1 Zahlungen der Datei b.v11"),
                 qPrintable(report.notes.first()));

        // Monday's and Tuesday's file each pay the slip once with one credit day, submitted on
        // two days: two payments, both listed.
        QTemporaryDir week;
        writeImportFolder(week.path());
        importWrite(week.filePath("esr/monday.v11"), record(x, "171006", "171009") + total(1));
        importWrite(week.filePath("esr/tuesday.v11"), record(x, "171007", "171009") + total(1));
        Bookkeeping::ImportReport days;
        QStringList both;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(week.path(), {}, {}, &days)) {
            if (r.at(Bookkeeping::Bemerkung) == "ESR")
                both << r.at(Bookkeeping::Dateiname);
        }
        QCOMPARE(both, (QStringList{"monday.v11", "tuesday.v11"}));
        QVERIFY2(days.notes.isEmpty(), qPrintable(days.notes.join('\n')));
    }

    // Files cut short in the import folder are named, none is passed over in silence; an HTML
    // statement in Latin-1 keeps its umlauts.
    void cutFilesAreNamed()
    {
        QTemporaryDir dir;
        const QByteArray row = "<tr><td>0</td><td><a>03.10.2017</a></td><td>\xdc"
                               "berweisung</td>"
                               "<td class=\"r\">40.00</td><td class=\"r\">&nbsp;</td><td>-</td>"
                               "<td>-</td></tr>\n";
        importWrite(dir.filePath("konaus/ganz.htm"), "<html><tbody>\n" + row + "</tbody></html>");
        importWrite(dir.filePath("konaus/kurz.htm"), "<html><tbody>\n" + row.left(60));
        importWrite(dir.filePath("avis/kurz.pdf"), "%PDF-1.4\n1 0 obj");
        importWrite(dir.filePath("avis/kurz.xml"), "<AVIS><SG6><D_5004>9.00</D_5004>");
        importWrite(dir.filePath("esr/kurz.xml"), "<Document xmlns=\"camt.054\"><Ntry><Amt>1");
        Bookkeeping::ImportReport report;
        const Bookkeeping::Rows rows = Bookkeeping::importFolder(
            dir.path(), {}, [](const QString &) { return QString(); }, &report);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().at(Bookkeeping::Text), QString("\u00dcberweisung"));
        const QString notes = report.notes.join('\n');
        for (const char *name : {"kurz.htm", "kurz.pdf", "avis/kurz.xml", "esr/kurz.xml"}) {
            const QString file = QString(name).section('/', -1);
            QVERIFY2(notes.contains("Die Datei " + file), qPrintable(name + ("\n" + notes)));
        }
        QCOMPARE(report.notes.size(), 4);
    }

    // The same month downloaded twice (another header, so not the same bytes): its lines are
    // listed once, and a line of its own in the second file is kept.
    void statementDownloadedTwice()
    {
        QTemporaryDir dir;
        writeImportFolder(dir.path());
        importWrite(
            dir.filePath("konaus/2017-10_zweiter_download.xml"),
            "<?xml version=\"1.0\"?>\n<KONAUS xmlns:PF=\"urn:pf\">\n"
                + importGroup("4656.20", "20171009", "GUTSCHRIFT ORANGE EINZAHLUNG", true, "PF.1")
                + importGroup("300.00", "20171002", "Transaktion Sammelauftrag", false, "SA.77.1")
                + importGroup("12.00", "20171031", "Kontof\xc3\xbchrung", false, "PF.9")
                + "</KONAUS>");
        Bookkeeping::ImportReport report;
        QStringList statements;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report)) {
            if (r.at(Bookkeeping::Bemerkung) == "Auszug")
                statements.append(r.at(Bookkeeping::Datum) + ' ' + r.at(Bookkeeping::Identifier));
        }
        QCOMPARE(statements, (QStringList{"02.10.2017 SA.77.1", "03.10.2017 ", "05.10.2017 PF.3",
                                          "09.10.2017 PF.1", "31.10.2017 PF.9"}));
        QVERIFY2(report.notes.join('\n').contains(
                     "2 Zeilen der Datei 2017-10_zweiter_download.xml waren schon eingelesen"),
                 qPrintable(report.notes.join('\n')));
    }

    // Lines without an identifier of a month downloaded twice: listed once. Two equal ones in one
    // file are two bookings, and a later file repeats as many of them as it holds.
    void statementLinesWithoutIdentifierDownloadedTwice()
    {
        QTemporaryDir dir;
        const QByteArray fee = importGroup("2.00", "20171012", "Geb\xc3\xbchr", false, "");
        importWrite(dir.filePath("konaus/2017-10.xml"),
                    importStatement(fee + fee
                                    + importGroup("5.00", "20171013", "Zins", true, "")));
        importWrite(dir.filePath("konaus/2017-10_nochmals.xml"),
                    importStatement(fee + importGroup("5.00", "20171013", "Zins", true, "")
                                    + importGroup("7.00", "20171014", "Zins", true, "")));
        Bookkeeping::ImportReport report;
        QStringList statements;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report)) {
            if (r.at(Bookkeeping::Bemerkung) == "Auszug")
                statements.append(r.at(Bookkeeping::Datum) + ' ' + r.at(Bookkeeping::Gutschrift)
                                  + '/' + r.at(Bookkeeping::Lastschrift));
        }
        statements.sort();
        QCOMPARE(statements, (QStringList{"12.10.2017 /2.00", "12.10.2017 /2.00",
                                          "13.10.2017 5.00/", "14.10.2017 7.00/"}));
        QVERIFY2(report.notes.join('\n').contains(
                     "2 Zeilen der Datei 2017-10_nochmals.xml waren schon eingelesen"),
                 qPrintable(report.notes.join('\n')));
    }

    void unmatchedRowsAreKept()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("avis/x.xml"),
                    "<AVIS><SG6><D_2380>20240301</D_2380><D_5004>9.00</D_5004></SG6></AVIS>");
        Bookkeeping::ImportReport report;
        const Bookkeeping::Rows rows = Bookkeeping::importFolder(dir.path(), {}, {}, &report);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().at(Bookkeeping::BetragAvis), QString("9.00 -"));
        QVERIFY(report.notes.join('\n').contains("x.xml: 01.03.2024 9.00 -"));
    }

    // Settlement entries are amounts that add up to the settlement's total: one that is no number
    // or a sum that differs keeps the settlement out of the list, named in the note, instead of
    // a bookable 0.00 row.
    void settlementCodesAndBadAmounts()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("konaus/k.xml"),
                    importStatement(
                        importGroup("1030.00", "20240105", "Gutschrift Kasse 1'030.00", true, "K1")
                        + importGroup("30.00", "20240106", "Gutschrift Kasse 30.00", true, "K2")
                        + importGroup("20.00", "20240107", "Gutschrift Kasse 20.00", true, "K3")));
        importWrite(dir.filePath("abrech/a.txt"),
                    "Kasse\t05.01.2024\t1'030.00\ntk_12\t1'000.00\n5\t30.00\n\n"
                    "Kasse\t06.01.2024\t30.00\n6\t20.00\n7\tzehn\n\n"
                    "Kasse\t07.01.2024\t20.00\n8\t15.00\n9\t4.00\n");
        Bookkeeping::ImportSettings settings;
        settings.categories = {{20000, QString(), "Praxis: "}};
        Bookkeeping::ImportReport report;
        const Bookkeeping::Rows rows = Bookkeeping::importFolder(dir.path(), settings, {}, &report);
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.at(0).at(Bookkeeping::Text), QString("Rechnung Nr. tk_12"));
        QCOMPARE(rows.at(0).at(Bookkeeping::BetragAvis), QString("1000.00 +"));
        QCOMPARE(rows.at(1).at(Bookkeeping::Text), QString("Praxis: Rechnung Nr. 5"));
        QCOMPARE(rows.at(2).at(Bookkeeping::BetragAvis), QString("1030.00 +"));
        QCOMPARE(rows.at(3).at(Bookkeeping::Identifier), QString("K1"));
        QCOMPARE(rows.at(4).at(Bookkeeping::Identifier), QString("K2"));
        QCOMPARE(rows.at(5).at(Bookkeeping::Identifier), QString("K3"));
        QCOMPARE(report.notes.size(), 1);
        QCOMPARE(report.notes.first(),
                 QString("Abrechnungen mit fehlerhaften Beträgen, nicht in der Liste:<br>"
                         "a.txt: Kasse 06.01.2024 30.00 (der Betrag &quot;zehn&quot; der "
                         "Rechnung 7 ist keine Zahl)<br>"
                         "a.txt: Kasse 07.01.2024 20.00 (die Rechnungen ergeben 19.00, nicht das "
                         "Total)"));
    }

    // A settlement goes above the credit line that names its payer as a word and shows its total
    // as a number, not above one whose amount merely contains it, nor above a debit of that
    // amount or the line of a payer whose name contains it; each line takes one settlement, the
    // nearest by date.
    void settlementsFindTheirLine()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("konaus/k.xml"),
                    importStatement(
                        importGroup("1250.00", "20240103", "KASSE 1250.00", true, "K0")
                        + importGroup("250.00", "20240108", "KASSE Bezug", false, "D1")
                        + importGroup("250.00", "20240109", "KRANKENKASSE 250.00", true, "KK")
                        + importGroup("250.00", "20240110", "KASSE 250.00", true, "K1")
                        + importGroup("250.00", "20240212", "KASSE 250.00", true, "K2")
                        + importGroup("250.00", "20240301", "KASSE Abrechnung", true, "K3")));
        // February first in the file: each still lands on the line of its own month.
        importWrite(dir.filePath("abrech/a.txt"),
                    "Kasse\t10.02.2024\t250.00\n2\t250.00\n\n"
                    "Kasse\t08.01.2024\t250.00\n1\t250.00\n\n"
                    "Kasse\t28.02.2024\t250.-\n3\t250.00\n\n"
                    "Kasse\t04.01.2024\t250.00\n4\t250.00\n\n"
                    "Kasse\t02.01.2024\t1250.00\n5\t1250.00\n");
        Bookkeeping::ImportReport report;
        const Bookkeeping::Rows rows = Bookkeeping::importFolder(dir.path(), {}, {}, &report);
        QStringList order;
        for (const Bookkeeping::Row &r : rows)
            order << (r.at(Bookkeeping::Bemerkung) == "Auszug" ? r.at(Bookkeeping::Identifier)
                                                                : r.at(Bookkeeping::Text));
        QCOMPARE(order, (QStringList{"Rechnung Nr. 5", "K0", "D1", "KK", "Rechnung Nr. 1", "K1",
                                     "Rechnung Nr. 2", "K2", "Rechnung Nr. 3", "K3"}));
        QCOMPARE(report.notes,
                 QStringList{"Abrechnungen ohne passende Zeile im Kontoauszug (eine Gutschrift "
                             "des Zahlers mit dem Total, höchstens 14 Tage vor oder nach der "
                             "Abrechnung), nicht in der Liste:<br>a.txt: Kasse 04.01.2024 250.00"});
    }

    // Two settlements of one payer, date and total: each row names a receipt of its own, as the
    // receipt renaming gives them.
    void equalSettlementsNameTheirOwnReceipts()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("konaus/k.xml"),
                    importStatement(importGroup("250.00", "20240205", "KASSE 250.00", true, "K1")
                                    + importGroup("250.00", "20240206", "KASSE 250.00", true,
                                                  "K2")));
        importWrite(dir.filePath("abrech/a.txt"), "Kasse\t05.02.2024\t250.00\n2\t250.00\n\n"
                                                  "Kasse\t05.02.2024\t250.00\n3\t250.00\n");
        Bookkeeping::ImportReport report;
        const Bookkeeping::Rows rows = Bookkeeping::importFolder(dir.path(), {}, {}, &report);
        QStringList receipts;
        for (const Bookkeeping::Row &r : rows) {
            if (r.at(Bookkeeping::Bemerkung) == "Abr.beleg")
                receipts << r.at(Bookkeeping::Text) + " " + r.at(Bookkeeping::Dateiname);
        }
        QCOMPARE(receipts, (QStringList{"Rechnung Nr. 2 kasse20240205_250.00.pdf",
                                        "Rechnung Nr. 3 kasse20240205_250.00-2.pdf"}));
    }

    // A settlement file added later whose name sorts first: the receipts named before stay with
    // their settlements, in the renaming and in the import, and the new settlement takes the next
    // name.
    void laterSettlementFileKeepsTheReceiptNames()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("konaus/k.xml"),
                    importStatement(importGroup("250.00", "20240205", "KASSE 250.00", true, "K1")
                                    + importGroup("250.00", "20240206", "KASSE 250.00", true, "K2")
                                    + importGroup("250.00", "20240207", "KASSE 250.00", true,
                                                  "K3")));
        importWrite(dir.filePath("abrech/b.txt"), "Kasse\t05.02.2024\t250.00\n2\t250.00\n");
        const QString belege = dir.filePath("belege");
        importWrite(belege + "/Scan001.pdf", "%PDF-1.4 2");
        const auto noText = [](const QString &) { return QString(); };
        Bookkeeping::renameReceipts(dir.filePath("abrech"), belege, noText);
        // The next settlement of the same payer, date and total, with its scan: the only scan
        // left for it (two plain scans for two such settlements are not paired by order).
        importWrite(dir.filePath("abrech/b.txt"), "Kasse\t05.02.2024\t250.00\n2\t250.00\n\n"
                                                  "Kasse\t05.02.2024\t250.00\n3\t250.00\n");
        importWrite(belege + "/Scan002.pdf", "%PDF-1.4 3");
        Bookkeeping::renameReceipts(dir.filePath("abrech"), belege, noText);
        importWrite(dir.filePath("abrech/a.txt"), "Kasse\t05.02.2024\t250.00\n4\t250.00\n");
        importWrite(belege + "/Scan003.pdf", "%PDF-1.4 4");
        Bookkeeping::renameReceipts(dir.filePath("abrech"), belege, noText);
        const auto content = [&belege](const QString &name) {
            QFile f(belege + "/" + name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QCOMPARE(content("kasse20240205_250.00.pdf"), QByteArray("%PDF-1.4 2"));
        QCOMPARE(content("kasse20240205_250.00-2.pdf"), QByteArray("%PDF-1.4 3"));
        QCOMPARE(content("kasse20240205_250.00-3.pdf"), QByteArray("%PDF-1.4 4"));

        Bookkeeping::ImportReport report;
        QStringList receipts;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report)) {
            if (r.at(Bookkeeping::Bemerkung) == "Abr.beleg")
                receipts << r.at(Bookkeeping::Text) + " " + r.at(Bookkeeping::Dateiname);
        }
        receipts.sort();
        QCOMPARE(receipts, (QStringList{"Rechnung Nr. 2 kasse20240205_250.00.pdf",
                                        "Rechnung Nr. 3 kasse20240205_250.00-2.pdf",
                                        "Rechnung Nr. 4 kasse20240205_250.00-3.pdf"}));
    }

    // A settlement file saved twice (only the line ends differ): its settlement is placed once,
    // on its own line, the copy named for the user; the renaming counts it once.
    // The copy of a settlement file, saved with other line ends or written by hand with the
    // total as "250.-" or the date as "5.10.2024": the settlement is placed once, the copy named
    // with the settlement it repeats, and the November scan never takes the October name.
    void settlementFileSavedTwice_data()
    {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<QString>("copyHead");
        QTest::newRow("line ends") << QByteArray("Kasse\t05.10.2024\t250.00\r\n7\t250.00\r\n")
                                   << "Kasse 05.10.2024 250.00";
        QTest::newRow("total 250.-") << QByteArray("Kasse\t05.10.2024\t250.-\n7\t250.00\n")
                                     << "Kasse 05.10.2024 250.-";
        QTest::newRow("date 5.10.2024") << QByteArray("Kasse\t5.10.2024\t250.00\n7\t250.-\n")
                                        << "Kasse 5.10.2024 250.00";
        QTest::newRow("invoice 007") << QByteArray("Kasse\t05.10.2024\t250.00\n007\t250.00\n")
                                     << "Kasse 05.10.2024 250.00";
    }
    void settlementFileSavedTwice()
    {
        QFETCH(QByteArray, copy);
        QFETCH(QString, copyHead);
        QTemporaryDir dir;
        importWrite(dir.filePath("konaus/k.xml"),
                    importStatement(importGroup("250.00", "20241005", "KASSE 250.00", true, "K1")
                                    + importGroup("250.00", "20241105", "KASSE 250.00", true,
                                                  "K2")));
        importWrite(dir.filePath("abrech/a.txt"), "Kasse\t05.10.2024\t250.00\n7\t250.00\n");
        importWrite(dir.filePath("abrech/b.txt"), copy);
        Bookkeeping::ImportReport report;
        QStringList order;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report))
            order << (r.at(Bookkeeping::Bemerkung) == "Auszug"
                          ? r.at(Bookkeeping::Identifier)
                          : r.at(Bookkeeping::Text) + " " + r.at(Bookkeeping::Dateiname));
        QCOMPARE(order, (QStringList{"Rechnung Nr. 7 kasse20241005_250.00.pdf", "K1", "K2"}));
        QVERIFY2(report.notes.join('\n').contains("ACHTUNG: Die Abrechnung " + copyHead
                                                  + " in b.txt gleicht in allen Angaben einer "
                                                    "aus a.txt (Kasse 05.10.2024 250.00)"),
                 qPrintable(report.notes.join('\n')));
        const QString belege = dir.filePath("belege");
        importWrite(belege + "/Scan001.pdf", "%PDF-1.4 oktober");
        importWrite(belege + "/Scan002.pdf", "%PDF-1.4 november");
        const QString renamed = Bookkeeping::renameReceipts(
            dir.filePath("abrech"), belege, [](const QString &) { return QString(); });
        // One settlement, two scans: the counts differ, nothing is renamed; the November scan
        // never takes the October settlement's name.
        QVERIFY2(!QFileInfo::exists(belege + "/kasse20241005_250.00-2.pdf"), qPrintable(renamed));
        QVERIFY(QFileInfo::exists(belege + "/Scan001.pdf"));
        QVERIFY(QFileInfo::exists(belege + "/Scan002.pdf"));
        QVERIFY2(renamed.contains("ACHTUNG: Die Abrechnung"), qPrintable(renamed));
    }

    // XML advices: two without a collective order number, of one day and amounts but other
    // payees, may be one advice in two formats: the second is named, not listed; the same advice
    // downloaded twice is left out, also by the simpler import of the finance folder.
    void xmlAdvicesTwiceAndWithoutOrder()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("avis/a.xml"),
                    "<AVIS><SG6><D_2380>20171002</D_2380><D_5004>100.00</D_5004>"
                    "<D_3124>Lieferant A</D_3124></SG6></AVIS>");
        importWrite(dir.filePath("avis/b.xml"),
                    "<AVIS><SG6><D_2380>20171002</D_2380><D_5004>100.00</D_5004>"
                    "<D_3124>Lieferant B</D_3124></SG6></AVIS>");
        importWrite(dir.filePath("avis/b(1).xml"),
                    "<AVIS>\n<SG6><D_2380>20171002</D_2380><D_5004>100.00</D_5004>"
                    "<D_3124>Lieferant B</D_3124></SG6></AVIS>\n");
        const auto payees = [](const Bookkeeping::Rows &rows) {
            QStringList found;
            for (const Bookkeeping::Row &r : rows) {
                if (!r.at(Bookkeeping::BetragAvis).isEmpty())
                    found << r.at(Bookkeeping::Text).trimmed();
            }
            found.sort();
            return found;
        };
        // Without an order number nothing of the bank's tells the advice of B apart from the
        // advice of A in another format (whose payment texts differ): B is named, not listed.
        Bookkeeping::ImportReport report;
        QCOMPARE(payees(Bookkeeping::importFolder(dir.path(), {}, {}, &report)),
                 (QStringList{"Lieferant A"}));
        Bookkeeping::ImportReport simple;
        QCOMPARE(payees(Bookkeeping::importFinanceFolder(dir.path(),
                                                         Bookkeeping::FinanceStatements::Xml, {},
                                                         &simple)),
                 (QStringList{"Lieferant A"}));
        for (const Bookkeeping::ImportReport &r : {report, simple}) {
            const QString notes = r.notes.join('\n');
            QVERIFY2(notes.contains("ACHTUNG, möglicherweise schon eingelesen: Das Avis b(1).xml "
                                    "ohne Sammelauftrag vom 02.10.2017 (100.00) gleicht in Datum "
                                    "und Beträgen dem Avis a.xml")
                         && notes.contains("<br>100.00 - Lieferant B")
                         && notes.contains("Das Avis b.xml (Sammelauftrag  vom 02.10.2017, "
                                           "100.00) stand schon in b(1).xml"),
                     qPrintable(notes));
        }
    }

    // A typing slip corrected in a settlement whose receipt is named: the settlement keeps its
    // receipt, in the import and in the next renaming, which renames a new receipt as before.
    void correctedSettlementKeepsItsReceipt()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("konaus/k.xml"),
                    importStatement(importGroup("250.00", "20240305", "KASSE 250.00", true, "K1")
                                    + importGroup("80.00", "20240405", "KASSE 80.00", true, "K2")));
        importWrite(dir.filePath("abrech/a.txt"),
                    "Kasse\t05.03.2024\t250.00\n1001\t200.00\tMeier Hnas\n1002\t50.00\n");
        const QString belege = dir.filePath("belege");
        importWrite(belege + "/Scan001.pdf", "%PDF-1.4 1");
        const auto noText = [](const QString &) { return QString(); };
        Bookkeeping::renameReceipts(dir.filePath("abrech"), belege, noText);
        QVERIFY(QFileInfo::exists(belege + "/kasse20240305_250.00.pdf"));
        importWrite(dir.filePath("abrech/a.txt"),
                    "Kasse\t05.03.2024\t250.00\n1001\t200.00\tMeier Hans\n1002\t50.00\n");
        Bookkeeping::ImportReport report;
        QStringList receipts;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report)) {
            if (r.at(Bookkeeping::Bemerkung) == "Abr.beleg")
                receipts << r.at(Bookkeeping::Dateiname);
        }
        QCOMPARE(receipts, (QStringList{"kasse20240305_250.00.pdf", "kasse20240305_250.00.pdf"}));
        // The next month: one new settlement, one new scan, renamed.
        importWrite(dir.filePath("abrech/b.txt"), "Kasse\t05.04.2024\t80.00\n1003\t80.00\n");
        importWrite(belege + "/Scan002.pdf", "%PDF-1.4 2");
        const QString text = Bookkeeping::renameReceipts(dir.filePath("abrech"), belege, noText);
        QVERIFY2(!text.contains("NICHT umbenannt"), qPrintable(text));
        QVERIFY(QFileInfo::exists(belege + "/kasse20240405_80.00.pdf"));
        QVERIFY(QFileInfo::exists(belege + "/kasse20240305_250.00.pdf"));
    }

    // HTML pages of one period saved twice: every line once, the repeats named. A page whose
    // rows are not seven cells with a date and amounts is refused by name.
    void htmlStatementsSavedTwice()
    {
        QTemporaryDir dir;
        const auto row = [](const char *id, const char *date, const char *text, const char *credit,
                            const char *debit) -> QByteArray {
            return QByteArray("<tr><td>0</td><td><a href=\"JavaScript:getEinzel('a','b','c','d','")
                   + id + "','f')\">" + date + "</a></td><td>" + text + "</td><td class=\"r\">"
                   + credit + "</td><td class=\"r\">" + debit
                   + "</td><td>-</td><td>-</td></tr>\n";
        };
        const QByteArray pf1 = row("PF1", "05.01.2024", "Miete", "&nbsp;", "1'500.00");
        const QByteArray pf2 = row("PF2", "10.01.2024", "Einzahlung", "250.00", "&nbsp;");
        const QByteArray pf3 = row("PF3", "20.01.2024", "Zins", "1.00", "&nbsp;");
        importWrite(dir.filePath("konaus/a-15.htm"), "<html><tbody>\n" + pf2 + pf1 + "</tbody>");
        importWrite(dir.filePath("konaus/b-31.htm"),
                    "<html><tbody>\n" + pf3 + pf2 + pf1 + "    </tbody>");
        // A balance row of five cells in the middle of a page.
        importWrite(dir.filePath("konaus/c.htm"),
                    "<html><tbody>\n" + pf3
                        + "<tr><td>Saldo</td><td>x</td><td>12'000.00</td><td>-</td><td>-</td>"
                          "</tr>\n"
                        + pf1 + "</tbody>");
        Bookkeeping::ImportReport report;
        const Bookkeeping::Rows rows = Bookkeeping::importFolder(dir.path(), {}, {}, &report);
        QStringList lines;
        for (const Bookkeeping::Row &r : rows)
            lines << r.at(Bookkeeping::Identifier) + " " + r.at(Bookkeeping::Gutschrift) + "/"
                         + r.at(Bookkeeping::Lastschrift);
        QCOMPARE(lines, (QStringList{"PF1 /1500.00", "PF2 250.00/", "PF3 1.00/"}));
        QCOMPARE(report.notes,
                 (QStringList{"2 Zeilen der Datei b-31.htm waren schon eingelesen und wurden "
                              "ausgelassen.",
                              "Die Datei c.htm wurde nicht eingelesen: die 2. Zeile der Tabelle "
                              "hat 5 statt 7 Zellen wird nicht verstanden."}));
    }

    // A month saved once as XML and once as HTML holds the same bookings: each is listed once,
    // in either order of the files, whatever the page writes for the text (entities, a line
    // break in any form, a cell with attributes).
    void monthAsXmlAndAsHtml_data()
    {
        QTest::addColumn<QByteArray>("xmlText");
        QTest::addColumn<QByteArray>("htmlCell");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("Miete") << QByteArray("<td>Miete") << "Miete";
        QTest::newRow("entity") << QByteArray("Meier &amp; Co AG Miete")
                                << QByteArray("<td>Meier &amp; Co AG Miete") << "Meier & Co AG Miete";
        QTest::newRow("line break") << QByteArray("Meier &amp; Co AG Miete")
                                    << QByteArray("<td>Meier &amp; Co AG<br>Miete")
                                    << "Meier & Co AG Miete";
        QTest::newRow("umlaut and attributes")
            << QByteArray("Geb\xc3\xbchr Miete") << QByteArray("<td class=\"t\">Geb&uuml;hr <br />Miete")
            << QString::fromUtf8("Geb\xc3\xbchr Miete");
    }
    void monthAsXmlAndAsHtml()
    {
        QFETCH(QByteArray, xmlText);
        QFETCH(QByteArray, htmlCell);
        QFETCH(QString, text);
        for (const bool htmlFirst : {false, true}) {
            QTemporaryDir dir;
            importWrite(dir.filePath(htmlFirst ? "konaus/b.xml" : "konaus/a.xml"),
                        importStatement(
                            importGroup("1500.00", "20240105", xmlText, false, "PF.1")
                            + importGroup("250.00", "20240110", "Einzahlung", true, "PF.2")));
            const auto row = [](const char *id, const char *date, const QByteArray &cell,
                                const char *credit, const char *debit) -> QByteArray {
                return QByteArray("<tr><td>0</td><td><a href=\"JavaScript:getEinzel('a','b','c',"
                                  "'d','")
                       + id + "','f')\">" + date + "</a></td>" + cell
                       + "</td><td class=\"r\">" + credit + "</td><td class=\"r\">" + debit
                       + "</td><td>-</td><td>-</td></tr>\n";
            };
            importWrite(dir.filePath(htmlFirst ? "konaus/a.htm" : "konaus/b.htm"),
                        "<html><tbody>\n" + row("PF.2", "10.01.2024", "<td>Einzahlung", "250.00", "&nbsp;")
                            + row("PF.1", "05.01.2024", htmlCell, "&nbsp;", "1'500.00")
                            + "</tbody></html>");
            Bookkeeping::ImportReport report;
            QStringList lines;
            for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report)) {
                lines << r.at(Bookkeeping::Datum) + " " + r.at(Bookkeeping::Gutschrift) + "/"
                             + r.at(Bookkeeping::Lastschrift);
                if (r.at(Bookkeeping::Datum) == "05.01.2024")
                    QCOMPARE(r.at(Bookkeeping::Text).simplified(), text);
            }
            QCOMPARE(lines, (QStringList{"05.01.2024 /1500.00", "10.01.2024 250.00/"}));
            QVERIFY2(report.notes.join('\n').contains("2 Zeilen der Datei"),
                     qPrintable(report.notes.join('\n')));
        }
    }

    // A payment whose text holds "Total" does not end the advice's table, and one whose text
    // holds "CHF " and an amount is still one payment: both payments are read, and the payments
    // are checked against the statement line as well.
    void adviceTextWithTotal()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("konaus/k.xml"),
                    importStatement(importGroup("160.00", "20240403",
                                                "Transaktion Sammelauftrag", false, "SA.1")));
        importWrite(dir.filePath("avis/a.pdf"), "%PDF-1.4 a");
        QString text = "Ausführungsdatum: 03.04.2024\nSammelauftrags-ID: 4711\n"
                       "Wäh-\nrung\nWäh-\nrung\n"
                       "CHF 80.00\nVermieter\nZusatzinformationen\nTotal Miete April\n"
                       "CHF 80.00\nGarage\nZusatzinformationen\nGarage April, CHF 80.00 "
                       "wie vereinbart\n"
                       "Total 160.00\n";
        Bookkeeping::ImportReport report;
        Bookkeeping::Rows rows = Bookkeeping::importFolder(
            dir.path(), {}, [&](const QString &) { return text; }, &report);
        QStringList amounts;
        for (const Bookkeeping::Row &r : rows)
            amounts << r.at(Bookkeeping::BetragAvis) + " " + r.at(Bookkeeping::Text).trimmed();
        QCOMPARE(amounts, (QStringList{"80.00 - Total Miete April",
                                       "80.00 - Garage April, CHF 80.00 wie vereinbart",
                                       "160.00 - Total (von 2 Transaktionen)",
                                       " Transaktion Sammelauftrag"}));
        QCOMPARE(report.notes, QStringList());

        // The same advice downloaded again (other bytes, the same payments): read once, named.
        importWrite(dir.filePath("avis/a(1).pdf"), "%PDF-1.4 a, once more");
        report.notes.clear();
        rows = Bookkeeping::importFolder(dir.path(), {}, [&](const QString &) { return text; },
                                         &report);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(report.notes,
                 QStringList{"Das Avis a.pdf (Sammelauftrag 4711 vom 03.04.2024, 160.00) stand "
                             "schon in a(1).pdf; es wurde ausgelassen."});
        QFile::remove(dir.filePath("avis/a(1).pdf"));

        // A payment the reader cannot see: the statement line says so even when the advice's
        // own total is missing.
        text = "Ausführungsdatum: 03.04.2024\nSammelauftrags-ID: 4711\n"
               "Wäh-\nrung\nWäh-\nrung\nCHF 80.00\nVermieter\nZusatzinformationen\nMiete\n";
        report.notes.clear();
        Bookkeeping::importFolder(dir.path(), {}, [&](const QString &) { return text; }, &report);
        QCOMPARE(report.notes.size(), 2);
        QCOMPARE(report.notes.at(1),
                 QString("Die Zahlungen des Avis a.pdf ergeben 80.00, die Zeile des Kontoauszugs "
                         "vom 03.04.2024 zeigt aber 160.00: bitte prüfen."));
    }

    // A PDF advice keeps every payment, also one with a long text, and its payments are checked
    // against the advice's total.
    void pdfAdviceInTheImport()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("konaus/k.xml"),
                    importStatement(importGroup("201.50", "20240403", "Transaktion Sammelauftrag",
                                                false, "SA.1")));
        importWrite(dir.filePath("avis/a.pdf"), "%PDF-1.4 a");
        QString text = "Ausführungsdatum: 03.04.2024\nSammelauftrags-ID: 4711\n"
                       "Wäh-\nrung\nWäh-\nrung\n"
                       "CHF 120.50\nHans Muster\nZusatzinformationen\nRechnung 5\n"
                       "CHF 80.00\n"
                       + QString("Adresse\n").repeated(26) + "Zusatzinformationen\nMiete\n"
                       + "CHF 1.00\nKlein\n" + "Total 200.50\n";
        Bookkeeping::ImportReport report;
        const Bookkeeping::Rows rows = Bookkeeping::importFolder(
            dir.path(), {}, [&](const QString &) { return text; }, &report);
        QStringList amounts;
        for (const Bookkeeping::Row &r : rows)
            amounts << r.at(Bookkeeping::BetragAvis);
        QCOMPARE(amounts, (QStringList{"120.50 -", "80.00 -", "1.00 -", "201.50 -", ""}));
        QCOMPARE(report.notes,
                 (QStringList{"Die Zahlung 2 (80.00) in a.pdf hat mehr als 25 Zeilen Text; sie "
                              "steht in der Liste, bitte prüfen.",
                              "Die Zahlungen des Avis a.pdf ergeben 201.50, das Avis zeigt aber "
                              "ein Total von 200.50: bitte prüfen."}));
    }

    // The PDF and the XML advice of one collective order: listed once, whatever their payment
    // texts; the other named in the report.
    void adviceAsPdfAndAsXml()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("konaus/k.xml"),
                    importStatement(importGroup("300.00", "20240403", "Transaktion Sammelauftrag",
                                                false, "47.11")));
        importWrite(dir.filePath("avis/a.pdf"), "%PDF-1.4 a");
        importWrite(dir.filePath("avis/a.xml"),
                    "<AVIS><SG4><D_1154 Desc=\"Sammelauftrag\">4711</D_1154></SG4>"
                    "<SG6><D_2380>20240403</D_2380><D_5004>100.00</D_5004><D_3124>Lieferant A"
                    "</D_3124></SG6><SG6><D_5004>200.00</D_5004><D_3124>Lieferant B</D_3124>"
                    "</SG6></AVIS>");
        const QString text = "Ausführungsdatum: 03.04.2024\nSammelauftrags-ID: 4711\n"
                             "Wäh-\nrung\nWäh-\nrung\nCHF 100.00\nHans Muster\n"
                             "Zusatzinformationen\nRechnung 5\nCHF 200.00\nEva Graf\n"
                             "Total 300.00\n";
        Bookkeeping::ImportReport report;
        QStringList amounts;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(
                 dir.path(), {}, [&](const QString &) { return text; }, &report))
            amounts << r.at(Bookkeeping::BetragAvis);
        QCOMPARE(amounts, (QStringList{"100.00 -", "200.00 -", "300.00 -", ""}));
        QVERIFY2(report.notes.join('\n').contains("stand schon in a.pdf"),
                 qPrintable(report.notes.join('\n')));
    }

    // An October settlement whose statement line is missing does not take the November credit
    // of the same payer and total: a settlement pairs only with a credit near its date.
    void settlementOnlyNearItsCredit()
    {
        QTemporaryDir dir;
        importWrite(dir.filePath("konaus/k.xml"),
                    importStatement(importGroup("250.00", "20241106", "KASSE 250.00", true, "K2")));
        importWrite(dir.filePath("abrech/a.txt"), "Kasse\t05.10.2024\t250.00\n7\t250.00\n\n"
                                                  "Kasse\t31.12.2024\t250.00\n8\t250.00\n\n"
                                                  "Kasse\tOktober\t250.00\n9\t250.00\n");
        Bookkeeping::ImportReport report;
        QStringList rows;
        for (const Bookkeeping::Row &r : Bookkeeping::importFolder(dir.path(), {}, {}, &report))
            rows << r.at(Bookkeeping::Text).simplified();
        QCOMPARE(rows, QStringList{"KASSE 250.00"});
        const QString notes = report.notes.join('\n');
        QVERIFY2(notes.contains("höchstens 14 Tage vor oder nach der Abrechnung), nicht in der "
                                "Liste:<br>a.txt: Kasse 05.10.2024 250.00<br>a.txt: Kasse "
                                "31.12.2024 250.00")
                     && notes.contains("a.txt: Kasse Oktober 250.00 (das Datum ist kein Datum)"),
                 qPrintable(notes));
    }

    // Each importer of settlements, statement lines and advices through the everyday cases: the
    // record again, in capitals, with an umlaut, from another installation, in another format; a
    // second run (after a restart) gives the same. One record is listed once, and what only may
    // be the same is named, not listed.
    void everydayCases_data()
    {
        QTest::addColumn<QVariantMap>("files");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("note");
        const QByteArray credits
            = importStatement(importGroup("250.00", "20241005", "KASSE 250.00", true, "K1")
                              + importGroup("250.00", "20241105", "KASSE 250.00", true, "K2"));
        const QStringList settled{"Abr.beleg 05.10.2024 250.00 +", "Auszug 05.10.2024 250.00",
                                  "Auszug 05.11.2024 250.00"};
        const QByteArray settlement = "Kasse\t05.10.2024\t250.00\n7\t250.00\tM\xc3\xbcller J\xc3\xbcrg\n";
        const auto settlementCase = [&](const char *name, const QByteArray &copy,
                                        const QString &copyHead) {
            QTest::newRow(name) << QVariantMap{{"konaus/k.xml", credits},
                                               {"abrech/a.txt", settlement},
                                               {"abrech/b.txt", copy}}
                                << settled
                                << "ACHTUNG: Die Abrechnung " + copyHead + " in b.txt gleicht";
        };
        settlementCase("settlement again", QByteArray(settlement + "\n\n"), "Kasse 05.10.2024 250.00");
        settlementCase("settlement in capitals",
                       "KASSE\t05.10.2024\t250.00\n7\t250.00\tM\xc3\x9cLLER J\xc3\x9cRG\n",
                       "KASSE 05.10.2024 250.00");
        settlementCase("settlement with a decomposed umlaut",
                       "Kasse\t05.10.2024\t250.00\n7\t250.00\tMu\xcc\x88ller Ju\xcc\x88rg\n",
                       "Kasse 05.10.2024 250.00");
        settlementCase("settlement from another installation",
                       "Kasse\t5.10.2024\t250.-\r\n7\t250.-\tM\xfcller J\xfcrg\r\n\r\n",
                       "Kasse 5.10.2024 250.-");

        const QByteArray fee = importGroup("2.00", "20241012", "Geb\xc3\xbchr", false, "");
        const QByteArray lines = importStatement(
            fee + importGroup("40.00", "20241003", "Bareinzahlung", true, "PF.5"));
        const QStringList statementRows{"Auszug 03.10.2024 40.00", "Auszug 12.10.2024 2.00"};
        QTest::newRow("statement again")
            << QVariantMap{{"konaus/a.xml", lines},
                           {"konaus/b.xml", QByteArray(lines + "\n")}}
            << statementRows << "2 Zeilen der Datei b.xml waren schon eingelesen";
        QTest::newRow("statement in capitals with an umlaut")
            << QVariantMap{{"konaus/a.xml", lines},
                           {"konaus/b.xml",
                            importStatement(importGroup("2.00", "20241012", "GEB\xc3\x9cHR", false, "")
                                            + importGroup("40.00", "20241003", "BAREINZAHLUNG",
                                                          true, "PF.5"))}}
            << statementRows << "2 Zeilen der Datei b.xml waren schon eingelesen";
        // The HTML page gives the line without its getEinzel link, the XML with its identifier.
        QTest::newRow("statement in another format")
            << QVariantMap{{"konaus/a.xml", lines},
                           {"konaus/b.htm",
                            QByteArray("<html><tbody>\n<tr><td>0</td><td><a>03.10.2024</a></td>"
                                       "<td>Bareinzahlung Schalter</td><td class=\"r\">40.00</td>"
                                       "<td class=\"r\">&nbsp;</td><td>-</td><td>-</td></tr>\n"
                                       "</tbody></html>")}}
            << statementRows
            << "ACHTUNG, möglicherweise schon eingelesen: 1 Zeilen der Datei b.htm gleichen in "
               "Datum und Betrag einer Zeile einer früher eingelesenen Datei, und keine Nummer "
               "der Bank unterscheidet sie. Sie sind nicht in der Liste; bitte prüfen und "
               "allenfalls von Hand erfassen:<br>03.10.2024 40.00 Gutschrift Bareinzahlung "
               "Schalter";

        const QByteArray advice
            = "<AVIS><SG6><D_2380>20240403</D_2380><D_5004>100.00</D_5004><D_3124>Lieferant A"
              "</D_3124></SG6><SG6><D_5004>200.00</D_5004><D_3124>Lieferant B</D_3124></SG6>"
              "</AVIS>";
        const QStringList adviceRows{"Avis 03.04.2024 100.00 -", "Avis 03.04.2024 200.00 -",
                                     "Avis Total 03.04.2024 300.00 -"};
        QTest::newRow("advice again")
            << QVariantMap{{"avis/a.xml", advice}, {"avis/b.xml", QByteArray(advice + "\n")}}
            << adviceRows << "Das Avis b.xml (Sammelauftrag  vom 03.04.2024, 300.00) stand schon in a.xml";
        // The PDF names the payees otherwise than the XML; neither has an order number.
        QTest::newRow("advice in another format")
            << QVariantMap{{"avis/a.pdf", QByteArray("%PDF-1.4 a")}, {"avis/b.xml", advice}}
            << adviceRows
            << "ACHTUNG, möglicherweise schon eingelesen: Das Avis b.xml ohne Sammelauftrag vom "
               "03.04.2024 (300.00) gleicht in Datum und Beträgen dem Avis a.pdf";
    }
    void everydayCases()
    {
        QFETCH(QVariantMap, files);
        QFETCH(QStringList, listed);
        QFETCH(QString, note);
        QTemporaryDir dir;
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            importWrite(dir.filePath(it.key()), it.value().toByteArray());
        const auto pdfText = [](const QString &) {
            return QString("Ausführungsdatum: 03.04.2024\nWäh-\nrung\nWäh-\nrung\n"
                           "CHF 100.00\nHans Muster\nZusatzinformationen\nRechnung 5\n"
                           "CHF 200.00\nEva Graf\nTotal 300.00\n");
        };
        const auto summary = [](const Bookkeeping::Rows &rows) {
            QStringList found;
            for (const Bookkeeping::Row &r : rows) {
                QString amount = r.at(Bookkeeping::Gutschrift);
                if (amount.isEmpty())
                    amount = r.at(Bookkeeping::Lastschrift);
                if (amount.isEmpty())
                    amount = r.at(Bookkeeping::BetragAvis);
                found << r.at(Bookkeeping::Bemerkung) + " " + r.at(Bookkeeping::Datum) + " "
                             + amount.trimmed();
            }
            found.sort();
            return found;
        };
        // The folder import twice (a restart between): the same rows and notes.
        Bookkeeping::ImportReport first, second;
        QCOMPARE(summary(Bookkeeping::importFolder(dir.path(), {}, pdfText, &first)), listed);
        QVERIFY2(first.notes.join('\n').contains(note), qPrintable(first.notes.join('\n')));
        QCOMPARE(summary(Bookkeeping::importFolder(dir.path(), {}, pdfText, &second)), listed);
        QCOMPARE(second.notes, first.notes);

        // The finance folder's import reads XML statements and advices.
        if (!files.contains("konaus/b.htm") && !files.contains("avis/a.pdf")
            && !files.contains("abrech/a.txt")) {
            Bookkeeping::ImportReport simple;
            QStringList simpleListed;
            for (const QString &row : listed) {
                if (!row.startsWith("Avis Total"))
                    simpleListed << row;
            }
            QCOMPARE(summary(Bookkeeping::importFinanceFolder(
                         dir.path(), Bookkeeping::FinanceStatements::Xml, {}, &simple)),
                     simpleListed);
            QVERIFY2(simple.notes.join('\n').contains(note), qPrintable(simple.notes.join('\n')));
        }

        // The receipt renaming reads the settlements: one settlement, one scan, renamed.
        if (files.contains("abrech/a.txt")) {
            const QString belege = dir.filePath("belege");
            importWrite(belege + "/Scan001.pdf", "%PDF-1.4 oktober");
            const QString report = Bookkeeping::renameReceipts(
                dir.filePath("abrech"), belege,
                [](const QString &) { return QString("Kasse, Abrechnung vom 05.10.2024\nTotal CHF 250.00"); });
            QCOMPARE(QDir(belege).entryList(QDir::Files),
                     QStringList{"kasse20241005_250.00.pdf"});
            QVERIFY2(report.contains(note.section(" in b.txt", 0, 0).toHtmlEscaped()),
                     qPrintable(report));
        }
    }

    void categoryLabels_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("label");
        QTest::newRow("below first limit") << qint64(318) << "20100101"
                                           << "A: ";
        QTest::newRow("date rule after its date") << qint64(650) << "20110502"
                                                  << "A: ";
        QTest::newRow("date rule on its date") << qint64(650) << "20110501"
                                               << "T: ";
        QTest::newRow("no rule") << qint64(110000) << "20200101"
                                 << "";
    }
    void categoryLabels()
    {
        QFETCH(qint64, number);
        QFETCH(QString, date);
        QFETCH(QString, label);
        const QList<Bookkeeping::CategoryRule> rules{
            {319, "", "A: "}, {700, "20110501", "A: "}, {20000, "", "T: "}};
        QCOMPARE(Bookkeeping::categoryLabel(rules, number, date), label);
    }

    // Statement texts and receipts are read by one reader: the amounts a text names, and the
    // total a receipt shows (-1: not known, the renaming stops).
    void amountsOfATextAndReceiptTotal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("amounts");
        QTest::addColumn<qint64>("total");
        QTest::newRow("en dash behind blank thousands")
            << QString("Total CHF 1 250.") + QChar(0x2013) << QList<qint64>{125000}
            << qint64(125000);
        QTest::newRow("no-break space in a statement")
            << QString("Gutschrift CSS 1") + QChar(0x00a0) + "250.00 Ref 4711"
            << QList<qint64>{125000, 471100} << qint64(125000);
        QTest::newRow("minus sign")
            << QString("Storno Kasse Total ") + QChar(0x2212) + "250.00"
            << QList<qint64>{-25000} << qint64(-25000);
        QTest::newRow("count column behind a tab")
            << QString("Total\t2\t250.00") << QList<qint64>{200, 25000} << qint64(25000);
        QTest::newRow("count column behind two blanks")
            << QString("Total  2  250.00") << QList<qint64>{200, 25000} << qint64(25000);
        QTest::newRow("count column or thousands behind one blank")
            << QString("Total 2 250.00") << QList<qint64>{225000, 200, 25000} << qint64(-1);
        QTest::newRow("one blank behind a currency")
            << QString("Betrag Fr. 2 250.-") << QList<qint64>{225000} << qint64(225000);
        QTest::newRow("blank between a smaller line and the total")
            << QString("Menge 2 100.00\nTotal CHF 300.00")
            << QList<qint64>{210000, 30000, 200, 10000} << qint64(30000);
        QTest::newRow("dates, broken groups and more decimals")
            << QString("05.03.2027 12'34.00 50.005") << QList<qint64>{} << qint64(-1);
        QTest::newRow("payout under a larger total")
            << QString("Total CHF 400.00\nSelbstbehalt CHF 150.00\nAuszahlungsbetrag CHF 250.00")
            << QList<qint64>{40000, 15000, 25000} << qint64(25000);
    }
    void amountsOfATextAndReceiptTotal()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, amounts);
        QFETCH(qint64, total);
        QCOMPARE(Bookkeeping::textAmounts(text), amounts);
        qint64 shown = -1;
        const bool known = Bookkeeping::receiptTotal(text, &shown);
        QCOMPARE(known ? shown : qint64(-1), total);
    }

    void settlementBlocks()
    {
        const QList<Bookkeeping::Settlement> lf
            = Bookkeeping::settlementsOfText("kasse\t05.03.2013\t250.00\n1\t250.00\n\nsolo\n\n"
                                             "Helsana\t\t01.02.2014\t12.5\n7\t12.5\n");
        QCOMPARE(lf.size(), 2);
        QCOMPARE(Bookkeeping::receiptName(lf.at(0).head), QString("kasse20130305_250.00.pdf"));
        QCOMPARE(Bookkeeping::receiptName(lf.at(1).head), QString("helsana20140201_12.5.pdf"));
        const QList<Bookkeeping::Settlement> crlf = Bookkeeping::settlementsOfText(
            "kasse\t05.03.2013\t250.00\r\n1\t250.00\r\n\r\nB\t01.01.2020\t1.00\r\n2\t1.00\r\n");
        QCOMPARE(crlf.size(), 2);
        QCOMPARE(crlf.at(0).head.value(2), QString("250.00"));
    }

    void pdfAdviceText()
    {
        QString text = "PostFinance\nAusführungsdatum: 03.04.2024\nSammelauftrags-ID: 4711 \nTotal "
                       "Gebühren CHF 1.20\n"
                       "Betrag\nWäh-\nrung\nWäh-\nrung\n"
                       "CHF 120.50\nHans Muster\nZusatzinformationen\nRechnung 5\n"
                       "CHF 80.00\nFirma\nZusatzinformationen\nMiete\n";
        text += "CHF 1.00\n" + QString("x\n").repeated(26);
        text += "Total 200.50\n";
        const Bookkeeping::PdfAdvice a = Bookkeeping::pdfAdviceFromText(text, "avis.pdf");
        QCOMPARE(a.executionDate, QString("03.04.2024"));
        QCOMPARE(a.orderId, QString("4711"));
        QCOMPARE(a.fees, QString("1.20"));
        // The payment with 26 lines is kept and marked.
        QCOMPARE(a.payments.size(), 3);
        QCOMPARE(a.longPayments, QList<int>{2});
        QCOMPARE(a.total, QString("200.50"));
        QCOMPARE(a.payments.at(0), (QStringList{"03.04.2024", "Rechnung 5\n", "120.50", "", "", "",
                                                "4711", "", "", "Avis", "1.20", "", "avis.pdf"}));
        QCOMPARE(a.payments.at(1).at(2), QString("80.00"));
        QCOMPARE(a.payments.at(2).at(2), QString("1.00"));
    }
};

VESK_TEST(TestFinanceImport)
#include "tst_financeimport.moc"
