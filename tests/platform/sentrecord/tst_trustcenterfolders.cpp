// The TrustCenter's folders, found as its window finds them: the default folder, the folder
// chosen in the batch dialog ([XML-Dateien] Pfad of vesk.ini) and TrustX's own folders. Every
// folder the window shows as sent is in the one list of folders of sent files, so a file there
// tells its invoice went out; a file in an input folder waits for TrustX.
#include "sentrecord.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QtTest>

#include <sqlite3.h>

class TestTrustCenterFolders : public QObject
{
    Q_OBJECT
private slots:
    void everyFolderShownAsSentCounts_data()
    {
        QTest::addColumn<QByteArray>("ini");       // vesk.ini; "<p>" stands for the program folder
        QTest::addColumn<QByteArray>("trustx");    // the TrustX component's settings; "" when not installed
        QTest::addColumn<QString>("sentFolder");   // under the program folder
        QTest::addColumn<QString>("inputFolder");  // under the program folder
        QTest::newRow("default folder") << QByteArray() << QByteArray() << "xml/output" << "xml";
        QTest::newRow("chosen folder, output beside it")
            << QByteArray("[XML-Dateien]\nPfad = <p>TrustX/Rechnungen\n") << QByteArray() << "TrustX/output"
            << "TrustX/Rechnungen";
        QTest::newRow("chosen folder, output below it")
            << QByteArray("[XML-Dateien]\nPfad = <p>TrustX/Rechnungen   # Zielordner\n") << QByteArray()
            << "TrustX/Rechnungen/output" << "TrustX/Rechnungen";
        QTest::newRow("TrustX's output")
            << QByteArray() << QByteArray("[Properties]\ninputDirectory=<p>work/in\nworkDirectory=<p>work\n")
            << "work/output" << "work/in";
        QTest::newRow("TrustX's archive")
            << QByteArray() << QByteArray("[Properties]\nworkDirectory=<p>work\n") << "work/archive"
            << "work/Rechnungen";
    }

    void everyFolderShownAsSentCounts()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, trustx);
        QFETCH(QString, sentFolder);
        QFETCH(QString, inputFolder);
        TestSupport::TempProgramFolder folder;
        const QString p = folder.path();
        qputenv("VESK_COMPONENTS", (p + "components/").toUtf8());
        const QByteArray programFolder = p.toUtf8();
        if (!ini.isEmpty())
            QVERIFY(folder.write(QStringLiteral("vesk.ini"), QByteArray(ini).replace("<p>", programFolder)));
        if (!trustx.isEmpty())
            QVERIFY(folder.write(QStringLiteral("components/trustx/component.ini"),
                                 QByteArray(trustx).replace("<p>", programFolder)));
        const SentRecord::TrustCenterFolders tc = SentRecord::trustCenterFolders(p);
        QVERIFY2(tc.sent.contains(QDir::cleanPath(p + sentFolder)), qPrintable(tc.sent.join(QLatin1Char('|'))));
        QVERIFY2(tc.input.contains(QDir::cleanPath(p + inputFolder)), qPrintable(tc.input.join(QLatin1Char('|'))));
        QVERIFY(SentRecord::sentFolders(p).contains(QDir::cleanPath(p + sentFolder)));
        for (const QString &input : tc.input)
            QVERIFY2(!SentRecord::sentFolders(p).contains(input), qPrintable(input));

        // Waiting in the input folder: not sent, but waiting.
        QVERIFY(folder.write(inputFolder + QStringLiteral("/Invoice_Orig_00000012.xml"), "<x/>"));
        QCOMPARE(SentRecord::trustCenterWaitingFile(QString(), p, 12), QDir::cleanPath(p + inputFolder) + QStringLiteral("/Invoice_Orig_00000012.xml"));
        QVERIFY(SentRecord::trustCenterWaitingFile(QString(), p, 13).isEmpty());
        QVERIFY(!SentRecord::isResentOriginal(QStringLiteral("Invoice_Orig_00000012.xml"),
                                              SentRecord::SentFiles(QString(), p).names(12)));
        // Sent by TrustX: its file in the folder shown as sent.
        QVERIFY(folder.write(sentFolder + QStringLiteral("/Invoice_Orig_00000012.xml"), "<x/>"));
        const SentRecord::SentFiles sent(QString(), p);
        QVERIFY(sent.read());
        QVERIFY(SentRecord::isResentOriginal(QStringLiteral("Invoice_Orig_00000012.xml"), sent.names(12)));
        qunsetenv("VESK_COMPONENTS");
    }

    // SentFiles::isResentOriginal, which reads the record's names through an index made once,
    // answers for every kind of name as isResentOriginal over names() of the file's invoice.
    void indexedNamesAnswerAsTheList()
    {
        TestSupport::TempProgramFolder folder;
        const QString p = folder.path();
        const QString db = folder.file(QStringLiteral("praxis.db"));
        {
            sqlite3 *h = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &h), SQLITE_OK);
            sqlite3_exec(h, "CREATE TABLE r_vesk (nr INT4);", nullptr, nullptr, nullptr);
            sqlite3_close(h);
        }
        {
            SentRecord::Store record(db);
            for (const char *name : {"Invoice_Orig_00000012.xml", "Praxis_Invoice_Orig_00000013.xml",
                                     "Invoice_Orig_00000014_4711.xml", "Rechnung_00000015.xml",
                                     "Invoice_Orig_00000016_a.b-c.xml", "TEST_Invoice_Orig_00000017.xml",
                                     "Reminder1_Orig_00000020.xml"})
                QVERIFY2(record.add({SentRecord::digestOf(name), QString::fromLatin1(name), QStringLiteral("1")}),
                         qPrintable(record.error()));
        }
        QVERIFY(folder.write(QStringLiteral("medidata/XMLinvoices/transmitted/Invoice_Orig_00000018_99.xml"), "<x/>"));
        const SentRecord::SentFiles sent(db, p);
        QVERIFY(sent.read());
        const QStringList asked{
            "Invoice_Orig_00000012.xml",   "Neu_Invoice_Orig_00000012.xml", "/c/Invoice_Orig_00000012.xml",
            "Invoice_Copy_00000012.xml",   "Invoice_Orig_00000013.xml",     "Invoice_Orig_00000014.xml",
            "Invoice_Orig_00000016.xml",   "Invoice_Orig_00000016_a.xml",   "Invoice_Orig_00000017.xml",
            "TEST_Invoice_Orig_00000017.xml", "Invoice_Orig_00000018.xml",  "Invoice_Orig_00000019.xml",
            "Rechnung_Orig_00000015.xml",  "Reminder1_Orig_00000020.xml",   "Reminder2_Orig_00000020.xml"};
        QStringList resent;
        for (const QString &name : asked) {
            const bool listed
                = SentRecord::isResentOriginal(name, sent.names(SentRecord::invoiceNumberNamed(name)));
            QVERIFY2(sent.isResentOriginal(name) == listed, qPrintable(name));
            if (listed)
                resent << name;
        }
        QCOMPARE(resent, (QStringList{"Invoice_Orig_00000012.xml", "Neu_Invoice_Orig_00000012.xml",
                                      "/c/Invoice_Orig_00000012.xml", "Invoice_Orig_00000013.xml",
                                      "Invoice_Orig_00000014.xml", "Invoice_Orig_00000016.xml",
                                      "Invoice_Orig_00000018.xml",
                                      "Reminder1_Orig_00000020.xml"}));
    }
};

VESK_TEST(TestTrustCenterFolders)
#include "tst_trustcenterfolders.moc"
