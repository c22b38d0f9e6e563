// A services file names each service by its row key (the first field of a line) within the source
// that wrote it (the biller and provider of its header). A line the same source gave before is
// the service it became here: given again unchanged it is there already; corrected at the source
// (count, date, position) it is named and asked about, taken into the open service or left as it
// is, never stored beside it; a billed one is only named. Files without row keys or without a
// source keep comparing the services by their content. Read back from the database, then billed by
// the window's run and the generator.
#include "billingfixture.h"
#include "billingruns.h"

#include "billingsettings.h"
#include "generatorrun.h"
#include "invoicerun.h"
#include "lewindow.h"
#include "listboxes.h"
#include "messagesink.h"
#include "opencases.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "serviceexchange.h"
#include "serviceexchangeui.h"
#include "servicegrid.h"
#include "basetext.h"

#include "testregistry.h"

#include <QFile>
#include <QtTest>

namespace {

// File A: 00.0010 once, 00.0020 twice and a medicament twice on 03.11.2026, row keys 1 to 3.
const QStringList kFileA{QStringLiteral("1\t1\t1\t20261103\t1\t00.0010\tTarM\t1\t\t"),
                         QStringLiteral("2\t1\t1\t20261103\t2\t00.0020\tTarM\t1\t\t"),
                         QStringLiteral("3\t1\t1\t20261103\t2\t2321636\tMedi\t1\t\t")};
const QStringList kBilledA{"20261103 1 00.0010", "20261103 2 00.0020", "20261103 2 2321636"};

// A services file of the given lines written at the given time by the practice's own therapist
// (the source), or by a program that names no biller or provider.
QByteArray sourceKeysFile(const QString &stamp, const QStringList &lines, bool source = true)
{
    const ServiceExchange::Party party = source ? ServiceExchange::Party{QStringLiteral("7601000000001"),
                                                                        QStringLiteral("Z123456"),
                                                                        QStringLiteral("Beispiel"),
                                                                        QStringLiteral("Hans")}
                                                : ServiceExchange::Party{};
    return ServiceExchange::fileBytes(
        ServiceExchange::fileHeader(QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmss")),
                                    QStringLiteral("1.070.08"), party, party)
        + lines);
}

// The services file leistungen.txt in the program folder, which the file question of reading
// services answers from now on.
QString answeredServicesFile()
{
    const QString path = programFolder() + QStringLiteral("leistungen.txt");
    ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
    return path;
}

// The file at path written anew with bytes; false when it could not be written whole.
bool writeServicesFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

// "date count number" of each row, sorted.
QStringList sourceKeyServices(const QList<QStringList> &rows)
{
    QStringList out;
    for (const QStringList &r : rows)
        out << r.join(QLatin1Char(' '));
    out.sort();
    return out;
}

} // namespace

class TestServiceSourceKeys : public QObject
{
    Q_OBJECT

    QStringList m_notices;
    QStringList m_asked;
    bool m_take = true;
    std::optional<KeptBillingSettings> m_kept;

private slots:
    void init()
    {
        // The window's run writes the slip and its coding line as the generator does.
        m_kept.emplace();
        useTestSlip();
        m_notices.clear();
        m_asked.clear();
        m_take = true;
        Messages::setSink([this](const Messages::Notice &n) { m_notices << n.text; });
        ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
        // The questions about changes of services the source gave before, about a position the
        // case holds that day already and about unusual lines are answered as the row says;
        // every other question (the file read before) goes on.
        ServiceExchangeUi::setAsker([this](const QString &, const QString &text) {
            m_asked << text;
            return !(text.contains(QStringLiteral("seither geändert")) || text.contains(QStringLiteral("am selben Tag"))
                     || text.contains(QStringLiteral("ungewöhnlich")))
                   || m_take;
        });
    }
    void cleanup()
    {
        ServiceExchangeUi::setAsker({});
        ServiceExchangeUi::setFileAsker({});
        m_kept.reset();
    }

    void aServiceCorrectedAtItsSourceIsThatService_data()
    {
        QTest::addColumn<QString>("then");     // a line of file B, in place of file A's of its row key
        QTest::addColumn<bool>("keys");        // the files give row keys
        QTest::addColumn<bool>("source");      // the files name their biller and provider
        QTest::addColumn<QString>("before");   // what happens between the two files
        QTest::addColumn<bool>("take");        // the answer to the question about the changes
        QTest::addColumn<QString>("billing");  // "window run" or "generator"
        QTest::addColumn<QStringList>("billed"); // what the case's invoices bill, "date count number"
        QTest::addColumn<QString>("told");     // in the question or the closing message

        const QString count = QString(kFileA.at(1)).replace("\t2\t00.0020", "\t3\t00.0020");
        const auto with = [](const QString &from, const QString &to) {
            QStringList billed = kBilledA;
            billed.replaceInStrings(from, to);
            return billed;
        };
        QTest::newRow("same again") << kFileA.at(1) << true << true << "" << true << "generator" << kBilledA
                                    << "bereits gespeichert";
        QTest::newRow("other count, taken") << count << true << true << "" << true << "generator"
                                            << with("2 00.0020", "3 00.0020") << "Anzahl 2 → 3";
        QTest::newRow("other count, taken, window run") << count << true << true << "" << true << "window run"
                                                        << with("2 00.0020", "3 00.0020") << "Anzahl 2 → 3";
        QTest::newRow("other count, left") << count << true << true << "" << false << "generator" << kBilledA
                                           << "Anzahl 2 → 3";
        QTest::newRow("other date, taken")
            << QString(kFileA.at(2)).replace("20261103", "20261104") << true << true << "" << true << "window run"
            << with("20261103 2 2321636", "20261104 2 2321636") << "Datum 03.11.2026 → 04.11.2026";
        QTest::newRow("other position, taken")
            << QString(kFileA.at(1)).replace("00.0020", "00.0030") << true << true << "" << true << "generator"
            << with("00.0020", "00.0030") << "Position 00.0020 → 00.0030";
        // The source numbers its services anew as it sorts them: after a service was deleted
        // there (00.0010), or one added before the others, the same row key names another.
        QTest::newRow("renumbered, one deleted at the source and one corrected")
            << QString(count).replace(0, 1, "1") + "\n" + QString(kFileA.at(2)).replace(0, 1, "2") << true << true
            << "" << true << "generator" << with("2 00.0020", "3 00.0020") << "Anzahl 2 → 3";
        QTest::newRow("renumbered, one added before the others")
            << "1\t1\t1\t20261102\t1\t00.0010\tTarM\t1\t\t\n" + QString(kFileA.at(0)).replace(0, 1, "2") + "\n"
                   + QString(kFileA.at(1)).replace(0, 1, "3") + "\n" + QString(kFileA.at(2)).replace(0, 1, "4")
            << true << true << "" << true << "generator" << kBilledA + QStringList{"20261102 1 00.0010"} << "";
        QTest::newRow("renumbered, a date corrected before the others")
            << "1\t1\t1\t20261102\t2\t2321636\tMedi\t1\t\t\n" + QString(kFileA.at(0)).replace(0, 1, "2") + "\n"
                   + QString(kFileA.at(1)).replace(0, 1, "3")
            << true << true << "" << true << "generator" << with("20261103 2 2321636", "20261102 2 2321636")
            << "Datum 03.11.2026 → 02.11.2026";
        QTest::newRow("a row key given again to another service")
            << kFileA.at(0) + "\n2\t1\t1\t20261110\t1\t47505046\tMedi\t1\t\t\n" + kFileA.at(2) << true << true << ""
            << true << "generator" << kBilledA + QStringList{"20261110 1 47505046"} << "";
        QTest::newRow("corrected twice") << count << true << true << "corrected before" << true << "generator"
                                         << with("2 00.0020", "3 00.0020") << "Anzahl 4 → 3";
        QTest::newRow("billed before the change") << count << true << true << "billed" << true << "generator"
                                                  << kBilledA << "verrechnet mit Rechnung 1, nicht geändert";
        QTest::newRow("billed, read into the invoice changed")
            << count << true << true << "Rech. ändern" << true << "Rech. ändern" << kBilledA
            << "hier aber nicht geändert";
        QTest::newRow("the same file twice") << kFileA.at(1) << true << true << "same file" << true << "generator"
                                             << kBilledA << "bereits gespeichert";
        // Without row keys, or without a source they belong to, nothing tells which service a
        // line is: a line of a position the case holds that day under another count is named and
        // added only when the user says so.
        const QString sameDay = QStringLiteral("Patient 1/1, 03.11.2026, TarM 00.0020, Anzahl 3: am selben Tag bereits "
                                               "erfasst: offen (Anzahl 2)");
        QTest::newRow("without row keys") << count << false << true << "" << false << "generator" << kBilledA
                                          << sameDay;
        QTest::newRow("without row keys, added as asked")
            << count << false << true << "" << true << "generator" << kBilledA + QStringList{"20261103 3 00.0020"}
            << sameDay;
        QTest::newRow("without a source") << count << true << false << "" << false << "window run" << kBilledA
                                          << sameDay;
        QTest::newRow("without row keys, billed") << count << false << true << "billed" << false << "generator"
                                                  << kBilledA << "verrechnet mit Rechnung 1 (Anzahl 2)";
        QTest::newRow("without row keys, read into the invoice changed")
            << count << false << true << QString::fromUtf8("Rech. ändern") << false << QString::fromUtf8("Rech. ändern")
            << kBilledA << "am selben Tag bereits erfasst";
    }

    void aServiceCorrectedAtItsSourceIsThatService()
    {
        QFETCH(QString, then);
        QFETCH(bool, keys);
        QFETCH(bool, source);
        QFETCH(QString, before);
        QFETCH(bool, take);
        QFETCH(QString, billing);
        QFETCH(QStringList, billed);
        QFETCH(QString, told);
        billed.sort();
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        m_take = take;
        const QString path = answeredServicesFile();
        const auto keyed = [keys](QString line) {
            return keys ? line : line.mid(line.indexOf(QLatin1Char('\t')));
        };
        QStringList linesA;
        QStringList linesB;
        for (const QString &line : kFileA) {
            linesA << keyed(line);
            linesB << keyed(line.section(QLatin1Char('\t'), 0, 0) == then.section(QLatin1Char('\t'), 0, 0) ? then : line);
        }
        // File B given whole.
        if (then.contains(QLatin1Char('\n'))) {
            linesB.clear();
            for (const QString &line : then.split(QLatin1Char('\n')))
                linesB << keyed(line);
        }
        const QByteArray first = sourceKeysFile(QStringLiteral("20261103180000"), linesA, source);
        const QString openSql = QStringLiteral("SELECT datum,anzahl,pos_nr FROM rechpos_1_vesk;");

        // File A, read in the service window of the case.
        QVERIFY(writeServicesFile(path, first));
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(w.isBuilt());
            w.addLEfromFile();
        }
        QCOMPARE(sourceKeyServices(f.rows(openSql)), kBilledA);
        if (before == QLatin1String("billed") || before == QString::fromUtf8("Rech. ändern"))
            QCOMPARE(runGenerator(f).created.size(), 1);
        if (before == QLatin1String("corrected before")) {
            // The source corrected the count to 4 first: taken.
            QStringList lines = linesA;
            lines[1].replace("\t2\t00.0020", "\t4\t00.0020");
            QVERIFY(writeServicesFile(
                path, sourceKeysFile(QStringLiteral("20261103190000"), lines, source)));
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            w.addLEfromFile();
            QCOMPARE(sourceKeyServices(f.rows(openSql)),
                     (QStringList{"20261103 1 00.0010", "20261103 2 2321636", "20261103 4 00.0020"}));
        }

        // File B of the same source the next day, the service of row key 2 as the source gives
        // it now (or file A once more).
        QVERIFY(writeServicesFile(
            path, before == QLatin1String("same file")
                      ? first
                      : sourceKeysFile(QStringLiteral("20261104180000"), linesB, source)));
        m_asked.clear();
        m_notices.clear();
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            if (before == QString::fromUtf8("Rech. ändern")) {
                // Read into the grid of the invoice under change, which is then made anew.
                w.billDefChange(QStringLiteral("1"));
                QVERIFY(w.isChangeMode());
                w.addWinLEfromFile();
                QCOMPARE(w.gridWidget()->numRows(), 3);
                w.billDef();
                QVERIFY(!w.isChangeMode());
            } else {
                w.addLEfromFile();
            }
            if (billing == QLatin1String("window run") && w.gridWidget()->numRows() > 0)
                w.billDef();
        }
        const QString said = (m_asked + m_notices).join(QLatin1Char('\n'));
        if (!told.isEmpty())
            QVERIFY2(said.contains(told), qPrintable(said));
        else if (keys && source)
            QVERIFY2(!said.contains(QStringLiteral("seither geändert")), qPrintable(said));
        // A service is never said to have become another one because the source numbered anew.
        QVERIFY2(!said.contains(QStringLiteral("Position 00.0010 →")), qPrintable(said));
        if (billing == QLatin1String("generator"))
            runGenerator(f);

        // Every service once, billed as the case holds it.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
        QCOMPARE(sourceKeyServices(f.rows(QStringLiteral("SELECT datum,anzahl,pos_nr FROM r_rechpos_1_vesk;"))), billed);
        // A service that changed its position bills the text and points of the new one.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE pos_nr = '00.0030' AND "
                                        "(pos_text NOT LIKE '%letzte 5 Min%' OR tpal <> '5.21');")),
                 QStringLiteral("0"));
        for (const QStringList &invoice : f.rows(QStringLiteral("SELECT nr FROM r_vesk;")))
            QCOMPARE(f.amountDisagreement(invoice.value(0)), QString());
    }

    // The source numbers its services anew as it deletes them: a row key may name another
    // service of the same position in the next file. A line is the service of its position on its
    // date before the one under its row key; of two lines that both point there, the one whose row
    // key names it too takes it, and the other its own.
    void aRenumberedLineIsTheServiceOfItsPositionOnItsDay_data()
    {
        QTest::addColumn<QStringList>("fileB");
        QTest::addColumn<QStringList>("open"); // "date count number" after "Ja, übernehmen"
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("notTold");
        // File A: row key 1 = 03.11. Medi 2321636 × 1, row key 2 = 04.11. × 2.
        QTest::newRow("the first deleted at the source, the second corrected and numbered 1")
            << QStringList{"1\t1\t1\t20261104\t3\t2321636\tMedi\t1\t\t"}
            << QStringList{"20261103 1 2321636", "20261104 3 2321636"}
            << QStringList{"Patient 1/1, 04.11.2026, Medi 2321636, Anzahl 2: Anzahl 2 → 3"} << "Datum";
        QTest::newRow("the first moved onto the day of the second, both corrected")
            << QStringList{"1\t1\t1\t20261104\t1\t2321636\tMedi\t1\t\t", "2\t1\t1\t20261104\t5\t2321636\tMedi\t1\t\t"}
            << QStringList{"20261104 1 2321636", "20261104 5 2321636"}
            << QStringList{"Datum 03.11.2026 → 04.11.2026", "Patient 1/1, 04.11.2026, Medi 2321636, Anzahl 2: Anzahl 2 → 5"}
            << "Anzahl 2 → 1";
    }

    void aRenumberedLineIsTheServiceOfItsPositionOnItsDay()
    {
        QFETCH(QStringList, fileB);
        QFETCH(QStringList, open);
        QFETCH(QStringList, told);
        QFETCH(QString, notTold);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        const QString path = answeredServicesFile();
        const auto read = [&path](const QString &stamp, const QStringList &lines) {
            if (!writeServicesFile(path, sourceKeysFile(stamp, lines)))
                return false;
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            w.addLEfromFile();
            return true;
        };
        QVERIFY(read(QStringLiteral("20261104180000"), {"1\t1\t1\t20261103\t1\t2321636\tMedi\t1\t\t",
                                                        "2\t1\t1\t20261104\t2\t2321636\tMedi\t1\t\t"}));
        const QString openSql = QStringLiteral("SELECT datum,anzahl,pos_nr FROM rechpos_1_vesk;");
        QCOMPARE(sourceKeyServices(f.rows(openSql)), (QStringList{"20261103 1 2321636", "20261104 2 2321636"}));
        m_asked.clear();
        QVERIFY(read(QStringLiteral("20261105180000"), fileB));
        const QString said = m_asked.join(QLatin1Char('\n'));
        for (const QString &t : told)
            QVERIFY2(said.contains(t), qPrintable(said));
        QVERIFY2(!said.contains(notTold), qPrintable(said));
        QCOMPARE(sourceKeyServices(f.rows(openSql)), open);
        // The medicament bills its own price on each day: 2.35 per pack.
        QCOMPARE(f.rows(QStringLiteral("SELECT DISTINCT preis FROM rechpos_1_vesk;")), (QList<QStringList>{{"2.35"}}));
    }

    // A services file's line dated far ahead (a slip "2062") or with a count far above the usual
    // (999999 packs: some 2.3 million francs) is named and asked about before anything is stored:
    // "Nein" leaves those lines out and names them (no "erfolgreich"), "Ja" stores them. The same
    // for the lines read into the grid of an invoice under change.
    void unusualLinesOfAFileAreAskedAbout_data()
    {
        QTest::addColumn<bool>("take");
        QTest::addColumn<bool>("grid");
        QTest::newRow("Nein") << false << false;
        QTest::newRow("Ja") << true << false;
        QTest::newRow("Nein, into the invoice changed") << false << true;
    }

    void unusualLinesOfAFileAreAskedAbout()
    {
        QFETCH(bool, take);
        QFETCH(bool, grid);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        if (grid)
            QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.gridRows())).ok);
        else
            QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        m_take = take;
        const QString path = answeredServicesFile();
        QVERIFY(writeServicesFile(path,
                                  sourceKeysFile(QStringLiteral("20261104180000"),
                                                 {"1\t1\t1\t20621102\t1\t00.0010\tTarM\t1\t\t",
                                                  "2\t1\t1\t20261105\t999999\t2321636\tMedi\t1\t\t",
                                                  "3\t1\t1\t20261106\t1\t2321636\tMedi\t1\t\t"})));
        QStringList gridRows;
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(w.isBuilt());
            if (grid) {
                w.show();
                QVERIFY(QTest::qWaitForWindowExposed(&w));
                w.billDefChange(QStringLiteral("1"));
                QVERIFY(w.isChangeMode());
                w.addWinLEfromFile();
                for (const QStringList &r : w.gridRows())
                    gridRows << dateToStored(r.value(ServiceColumn::Date)) + QLatin1Char(' ') + r.value(ServiceColumn::Quantity)
                                    + QLatin1Char(' ') + r.value(ServiceColumn::Number);
            } else {
                w.addLEfromFile();
            }
        }
        const QString asked = m_asked.join(QLatin1Char('\n'));
        QVERIFY2(asked.contains(QStringLiteral("Patient 1/1, 02.11.2062, TarM 00.0010, Anzahl 1: Das Datum 02.11.2062 "
                                               "liegt mehr als ein Jahr in der Zukunft."))
                     && asked.contains(QStringLiteral("Patient 1/1, 05.11.2026, Medi 2321636, Anzahl 999999: Die Anzahl "
                                                      "999999 für 2321636 ist ungewöhnlich hoch")),
                 qPrintable(asked));
        const QString said = m_notices.join(QLatin1Char('\n'));
        if (grid) {
            gridRows.sort();
            QCOMPARE(gridRows, (QStringList{"20261102 1 00.0010", "20261102 2 00.0020", "20261102 2 2321636",
                                            "20261106 1 2321636"}));
            return;
        }
        QVERIFY2(take != said.contains(QStringLiteral("02.11.2062")), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("erfolgreich")) || take, qPrintable(said));
        const QStringList open = sourceKeyServices(f.rows(QStringLiteral("SELECT datum,anzahl,pos_nr FROM rechpos_1_vesk;")));
        QCOMPARE(open, take ? (QStringList{"20261105 999999 2321636", "20261106 1 2321636", "20621102 1 00.0010"})
                            : QStringList{"20261106 1 2321636"});
    }

    // A services file read while another program or workstation holds the database stores
    // nothing and says the database is locked, as the service window says it; once free, the
    // same file is stored.
    void aFileReadUnderALockNamesTheLock_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("writing (its transaction begun)") << "BEGIN IMMEDIATE;";
        QTest::newRow("committing (nothing readable)") << "BEGIN EXCLUSIVE;";
    }

    void aFileReadUnderALockNamesTheLock()
    {
        QFETCH(QString, lock);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        const QString path = answeredServicesFile();
        QVERIFY(writeServicesFile(path, sourceKeysFile(QStringLiteral("20261104180000"), kFileA)));
        const QString openSql = QStringLiteral("SELECT datum,anzahl,pos_nr FROM rechpos_1_vesk;");
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(w.isBuilt());
        {
            PSQLiteDatabase other(f.file());
            QVERIFY(other.open());
            other.exec(lock);
            QCOMPARE(other.lastError(), QString());
            m_notices.clear();
            w.addLEfromFile();
            other.exec(QStringLiteral("ROLLBACK;"));
            other.close();
        }
        const QString said = m_notices.join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("Die Datenbank ist gesperrt")) && !said.contains(QStringLiteral("erfolgreich")),
                 qPrintable(said));
        QCOMPARE(f.rows(openSql), QList<QStringList>());
        w.addLEfromFile();
        QCOMPARE(sourceKeyServices(f.rows(openSql)), kBilledA);
    }
};

VESK_TEST(TestServiceSourceKeys)
#include "tst_servicesourcekeys.moc"
