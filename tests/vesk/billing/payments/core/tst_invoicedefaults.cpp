// The invoice date and number settings: proposal, writing, and an unreadable settings file.
#include "invoicedefaults.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "testsupport.h"

#include "testregistry.h"

#include <QtTest>

class TestInvoiceDefaults : public QObject
{
    Q_OBJECT

private slots:
    void proposalAndKeys()
    {
        TestSupport::TempProgramFolder folder;
        const QString saved = programFolder();
        setProgramFolder(folder.path());
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        QCOMPARE(InvoiceDefaults::proposedNumber(&db), QStringLiteral("1"));
        db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr,seiten) VALUES (1234,'1');"));
        db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr,seiten) VALUES (999,'1');"));
        QCOMPARE(InvoiceDefaults::proposedNumber(&db), QStringLiteral("1235"));
        db.close();

        QCOMPARE(InvoiceDefaults::storedNumber(), QStringLiteral("auto"));
        QVERIFY(!InvoiceDefaults::storedDate().isValid());
        QVERIFY(InvoiceDefaults::writeDate(QStringLiteral("2026-12-01")));
        QVERIFY(InvoiceDefaults::writeNumber(QString()));
        QVERIFY(InvoiceDefaults::writeTariffStart(QStringLiteral("manuell")));
        QCOMPARE(InvoiceDefaults::storedDate(), QDate(2026, 12, 1));
        QCOMPARE(InvoiceDefaults::storedNumber(), QString());
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("Tariflisten"));
        QCOMPARE(ini.readEntry(QStringLiteral("Anzeige")), QStringLiteral("manuell"));

        // A settings file that cannot be read is left alone.
        QVERIFY(QFile::remove(veskIniPath()));
        QVERIFY(QDir().mkpath(veskIniPath()));
        QVERIFY(!InvoiceDefaults::writeNumber(QStringLiteral("5")));
        QVERIFY(QFileInfo(veskIniPath()).isDir());
        setProgramFolder(saved);
    }
};

VESK_TEST(TestInvoiceDefaults)
#include "tst_invoicedefaults.moc"
