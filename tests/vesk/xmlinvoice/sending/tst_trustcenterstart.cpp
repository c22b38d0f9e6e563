// TrustX sends whatever lies in its input folders when it is started: the start checks every
// waiting file through the journal's one check and the one question whether a file may go now,
// and starts nothing while one of them no longer holds (its invoice undone, cancelled or changed
// since, its original sent or handed to a MediData client, a second file of it waiting), naming
// each such file.
#include "medidatasending.h"
#include "messagewindow.h"
#include "pinifile.h"
#include "programfolder.h"
#include "sendingfixtures.h"
#include "sendjournal.h"
#include "sentrecord.h"
#include "testregistry.h"

#include <QMainWindow>
#include <QtTest>

using namespace SendingFixtures;

class TestTrustCenterStart : public QObject
{
    Q_OBJECT
private slots:
    void waitingFilesAreCheckedBeforeTrustXStarts_data()
    {
        QTest::addColumn<QString>("chosen");    // [XML-Dateien] Pfad under the program folder; "" for none
        QTest::addColumn<QString>("waiting");   // where the file of invoice 4711 waits
        QTest::addColumn<QString>("total");     // the invoice's amount now; "" for no invoice (undone)
        QTest::addColumn<QString>("cancelled");
        QTest::addColumn<QString>("held");      // a fragment of the refusal; "" when TrustX starts
        QTest::addColumn<QString>("before");    // "sent", "handed" through MediData, "second" file waiting
        QTest::newRow("as written") << "" << "xml" << "17.76" << "" << "" << "";
        QTest::newRow("undone") << "" << "xml" << "" << "" << "4711" << "";
        QTest::newRow("cancelled") << "" << "xml" << "17.76" << "1" << "storniert" << "";
        QTest::newRow("changed amount") << "" << "xml" << "22.70" << "" << "4711" << "";
        QTest::newRow("chosen folder, cancelled")
            << "TrustX/Rechnungen" << "TrustX/Rechnungen" << "17.76" << "1" << "storniert" << "";
        QTest::newRow("chosen folder, as written") << "TrustX/Rechnungen" << "TrustX/Rechnungen" << "17.76" << "" << "" << "";
        // The MediData road first: TrustX never sends the invoice a second time.
        QTest::newRow("sent through MediData") << "" << "xml" << "17.76" << "" << "bereits als Original versandt" << "sent";
        QTest::newRow("handed to MediData") << "" << "xml" << "17.76" << "" << "ohne dass eine Meldung zurückkam"
                                            << "handed";
        // Two TrustCenter runs with the prefix changed between: one file per invoice waits.
        QTest::newRow("a second file waits") << "" << "xml" << "17.76" << "" << "wartet bereits" << "second";
    }

    void waitingFilesAreCheckedBeforeTrustXStarts()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, waiting);
        QFETCH(QString, total);
        QFETCH(QString, cancelled);
        QFETCH(QString, held);
        QFETCH(QString, before);
        Folder folder;
        const QString p = folder.path();
        qputenv("VESK_COMPONENTS", (p + "components/").toUtf8());
        qputenv("VESK_TRUSTX_PROGRAM", QByteArray(RECORDER));
        qputenv("RECORDER_LOG", (p + "recorder.log").toUtf8());
        QVERIFY(folder.temp.write("components/trustx/component.ini",
                                  "[Properties]\n[TrustCenters]\nCount=1\nItem0=Tc\n"));
        if (!chosen.isEmpty()) {
            QVERIFY(QDir().mkpath(p + chosen));
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("XML-Dateien"));
            ini.writeEntry(QStringLiteral("Pfad"), p + chosen);
            QVERIFY(ini.save());
        }
        const QString file = waiting + QStringLiteral("/Invoice_Orig_00004711.xml");
        QVERIFY(folder.temp.write(file, invoiceXml(QStringLiteral("4711"))));
        QVERIFY(folder.addInvoice(total.isEmpty() ? 1 : 4711, total.isEmpty() ? QStringLiteral("1.00") : total,
                                  QString(), QString(), cancelled));
        if (before == QLatin1String("sent")) {
            QVERIFY(folder.temp.write("medidata/XMLinvoices/transmitted/Invoice_Orig_00004711_77.xml",
                                      invoiceXml(QStringLiteral("4711"))));
        } else if (before == QLatin1String("handed")) {
            QVERIFY(folder.temp.write("medidata/XMLinvoices/created/Invoice_Orig_00004711.xml",
                                      invoiceXml(QStringLiteral("4711"))));
            QList<SentRecord::HandedFile> handed{{p + "medidata/temp/send-1/Invoice_Orig_00004711.xml",
                                                  p + "medidata/XMLinvoices/created/Invoice_Orig_00004711.xml",
                                                  invoiceXml(QStringLiteral("4711")), 4711, QStringLiteral("vesk"),
                                                  QString(), QString()}};
            // Handed over before the TrustCenter's file was written (the hand-over refuses
            // while one waits).
            QVERIFY(QFile::remove(p + file));
            SentRecord::Journal journal(p + QStringLiteral("praxis.db"));
            QVERIFY2(journal.handOver(handed), qPrintable(journal.error()));
            QVERIFY(folder.temp.write(file, invoiceXml(QStringLiteral("4711"))));
        } else if (before == QLatin1String("second")) {
            QVERIFY(folder.temp.write(waiting + QStringLiteral("/Alt_Invoice_Orig_00004711.xml"),
                                      invoiceXml(QStringLiteral("4711"))));
        }

        QStringList shown;
        static QStringList *seen = nullptr;
        seen = &shown;
        auto *previous = MediDataSending::criticalBox;
        MediDataSending::criticalBox = [](QWidget *, const QString &caption, const QString &text) {
            *seen << caption + QLatin1Char('|') + text;
        };
        QMainWindow main;
        MediDataSending sending(&main, nullptr);
        MessageWindow::Recorder recorder;
        sending.transferTrustCenter();
        MediDataSending::criticalBox = previous;
        if (held.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
            QTRY_VERIFY(folder.temp.read("recorder.log").endsWith('\n'));
            return;
        }
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("TrustX wird nicht gestartet")), qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(QDir::toNativeSeparators(QDir::cleanPath(p + file))), qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(held), qPrintable(shown.first()));
        QVERIFY(!QFileInfo::exists(p + "recorder.log"));
        QVERIFY(QFileInfo::exists(p + file)); // held where it is, nothing lost
    }
};

VESK_TEST(TestTrustCenterStart)
#include "tst_trustcenterstart.moc"
