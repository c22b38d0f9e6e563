// The invoice date and number settings: proposal, writing, and an unreadable settings file.
#include "bankaccountfile.h"
#include "invoicedefaults.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "testsupport.h"

#include "testregistry.h"

#include <QtTest>

// Checks the stored defaults for invoice date, number and tariff start, the number proposed from
// the invoice archive, and the bank account file "pkonto". Both tests point the global program
// folder at a temporary one before they touch a file, since the settings and "pkonto" are looked
// up there, and set the former folder again at the end.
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
        // With no archived invoice the numbering starts at 1.
        QCOMPARE(InvoiceDefaults::proposedNumber(&db), QStringLiteral("1"));
        db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr,seiten) VALUES (1234,'1');"));
        // The smaller number is inserted last, so 1235 shows that the highest number counts and
        // not the latest row.
        db.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr,seiten) VALUES (999,'1');"));
        QCOMPARE(InvoiceDefaults::proposedNumber(&db), QStringLiteral("1235"));
        db.close();

        QCOMPARE(InvoiceDefaults::storedNumber(), QStringLiteral("auto"));
        QVERIFY(!InvoiceDefaults::storedDate().isValid());
        QVERIFY(InvoiceDefaults::writeDate(QStringLiteral("2026-12-01")));
        QVERIFY(InvoiceDefaults::writeNumber(QString()));
        QVERIFY(InvoiceDefaults::writeTariffStart(QStringLiteral("manuell")));
        QCOMPARE(InvoiceDefaults::storedDate(), QDate(2026, 12, 1));
        // An empty number that was written stays empty; "auto" is given only while nothing is
        // stored.
        QCOMPARE(InvoiceDefaults::storedNumber(), QString());
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("Tariflisten"));
        QCOMPARE(ini.readEntry(QStringLiteral("Anzeige")), QStringLiteral("manuell"));

        // A settings file that cannot be read is left alone.
        QVERIFY(QFile::remove(veskIniPath()));
        // A folder under the name of the settings file cannot be read as a file, so the write must
        // fail and leave it in place.
        QVERIFY(QDir().mkpath(veskIniPath()));
        QVERIFY(!InvoiceDefaults::writeNumber(QStringLiteral("5")));
        QVERIFY(QFileInfo(veskIniPath()).isDir());
        setProgramFolder(saved);
    }

    // "pkonto": three lines read as six; written as typed; a write that fails says so.
    void bankAccountFile()
    {
        TestSupport::TempProgramFolder folder;
        const QString saved = programFolder();
        setProgramFolder(folder.path());
        const QString path = programFolder() + QStringLiteral("pkonto");
        // A missing file reads as empty text, not as an error.
        QVERIFY(!BankAccountFile::read().join(QString()).size());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The line ends are mixed and the last line has none; the reading fills up to six entries.
        f.write("Bank\r\nFiliale\n3000 Bern");
        f.close();
        QCOMPARE(BankAccountFile::read(),
                 (QStringList{"Bank", "Filiale", "3000 Bern", "", "", ""}));
        QVERIFY(BankAccountFile::write(
            {"Bank ", "Filiale", "3000 Bern", "01-12345-6", "042", "12345"}));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The blank after "Bank" is kept, lines end in LF alone, and nothing follows the sixth.
        QCOMPARE(f.readAll(), QByteArray("Bank \nFiliale\n3000 Bern\n01-12345-6\n042\n12345"));
        f.close();
        // A folder in the file's place cannot be replaced.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        QVERIFY(!BankAccountFile::write({"Andere Bank", "", "", "", "", ""}));
        QVERIFY(QFileInfo(path).isDir());
        setProgramFolder(saved);
    }
};

VESK_TEST(TestInvoiceDefaults)
#include "tst_invoicedefaults.moc"
