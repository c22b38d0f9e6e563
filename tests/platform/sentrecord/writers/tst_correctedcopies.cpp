// A file the 4.40 creation wrote, then the stored invoice's payer EAN corrected (as the XML
// tools' correction of a stored invoice does): the file still names the former insurer, so the
// check before the sending holds it as changed; written anew, it carries the corrected EAN.
#include "psqlitedatabase.h"
#include "sendjournal.h"
#include "storedinvoicecorrection.h"
#include "xmlcreation.h"
#include "xmlfixture.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QFile>
#include <QtTest>

class TestCorrectedCopies : public QObject
{
    Q_OBJECT

private slots:
    void payerEanCorrectedAfterTheFile()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice(XmlFixture::Invoice()));
        Z5::DialogValues dialog = XmlFixture::dialog();
        dialog.role = QStringLiteral("production");
        Z5::XmlCreation creation(f.context());
        creation.showMessage = [](const QString &, const QString &, int) {};
        const Z5::CreationOutcome out = creation.run(dialog);
        QCOMPARE(out.writtenFiles.size(), 1);
        const QString path = out.writtenFiles.first();
        const QByteArray bytes = XmlFixture::fileText(path);
        {
            SentRecord::Journal journal(f.context().databaseFile);
            const SentRecord::Hold hold = journal.check(path, bytes);
            QVERIFY2(hold.reason == SentRecord::Hold::None, qPrintable(hold.text));
        }
        const QByteArray corrected("7601003000078");
        QVERIFY(!bytes.contains(corrected));

        PSQLiteDatabase db(f.context().databaseFile);
        QVERIFY(db.open());
        const StoredInvoiceCorrection::ReadInvoice shown = StoredInvoiceCorrection::read(&db, 1);
        QVERIFY(shown.ok);
        QMap<QString, QString> values;
        values.insert(QStringLiteral("12202"), QString::fromLatin1(corrected)); // the payer's EAN
        const StoredInvoiceCorrection::Result r = StoredInvoiceCorrection::write(&db, 1, values, shown);
        QVERIFY2(r.outcome == StoredInvoiceCorrection::Outcome::Written, qPrintable(r.error));
        db.close();

        SentRecord::Journal journal(f.context().databaseFile);
        const SentRecord::Hold hold = journal.check(path, bytes);
        QCOMPARE(int(hold.reason), int(SentRecord::Hold::Changed));
        QVERIFY2(hold.text.contains(QStringLiteral("wurde geändert, seit die Datei erstellt wurde")), qPrintable(hold.text));

        // Written anew, the file names the corrected payer and may go.
        Z5::XmlCreation second(f.context());
        second.showMessage = [](const QString &, const QString &, int) {};
        const Z5::CreationOutcome again = second.run(dialog);
        QCOMPARE(again.writtenFiles.size(), 1);
        const QByteArray rewritten = XmlFixture::fileText(again.writtenFiles.first());
        QVERIFY(rewritten.contains(corrected));
        const SentRecord::Hold now = SentRecord::Journal(f.context().databaseFile).check(again.writtenFiles.first(), rewritten);
        QVERIFY2(now.reason == SentRecord::Hold::None, qPrintable(now.text));
    }
};

VESK_TEST(TestCorrectedCopies)
#include "tst_correctedcopies.moc"
