// The texts of the XML 4.0 batch: long free texts cut between characters, never through an emoji;
// the protocol shows stored values as text, never as markup; the end of a run into the user's
// folder says how many invoices were refused, and that no file was made when every one was.
#include "xmlbatchfixture.h"

#include "invoicerequestfill.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "xmlinvoicebatch.h"

#include "testregistry.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

// Named: the test sources are compiled as one unit.
namespace BatchTexts {

struct Run
{
    XmlInvoiceBatch::End end;
    QStringList files;
    QString protocol;
};

Run runBatch(RecordingUi &ui, const QList<int> &numbers, const QString &targetFolder, const QStringList &settings)
{
    XmlBatchRequest r;
    r.invoiceNumbers = numbers;
    r.targetFolder = targetFolder;
    QDir().mkpath(r.targetFolder);
    r.documentKind = QStringLiteral("Original");
    r.settings = settings;
    r.markerWords = QStringLiteral(" medidata_Print  medidata_Production ");
    XmlInvoiceBatch batch(&ui, XmlBatchFixture::context(), nullptr);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    Run run;
    run.end = batch.run(r);
    QDir::setCurrent(saved);
    run.files = batch.writtenFiles();
    QFile f(batch.protocolFile());
    if (f.open(QIODevice::ReadOnly))
        run.protocol = QString::fromLatin1(f.readAll());
    return run;
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace BatchTexts

class TestXmlBatchTexts : public QObject
{
    Q_OBJECT

private slots:
    void cutBetweenCharacters()
    {
        const QString emoji = QStringLiteral("\U0001F600");
        QCOMPARE(InvoiceRequestFill::cutAtCharacter(QString(349, 'a') + emoji + "b", 350), QString(349, 'a'));
        QCOMPARE(InvoiceRequestFill::cutAtCharacter(QString(348, 'a') + emoji + "b", 350), QString(348, 'a') + emoji);
        QCOMPARE(InvoiceRequestFill::cutAtCharacter(QString(350, 'a') + emoji, 350), QString(350, 'a'));
        QCOMPARE(InvoiceRequestFill::cutAtCharacter(QStringLiteral("kurz"), 350), QStringLiteral("kurz"));
    }

    // The remark, the free diagnosis and a position's text of 350 units whose last character is
    // an emoji: each loses the emoji whole, and the file is written and valid.
    void longTextsKeepWholeCharacters()
    {
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(6, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        const QString emoji = QStringLiteral("\U0001F600");
        const QString remark = QString(349, 'r');
        fx.db()->exec(QStringLiteral("DELETE FROM r_opt_vesk WHERE nr = 6;"));
        fx.db()->exec(QStringLiteral("INSERT INTO r_opt_vesk (nr, opt) VALUES (6, ?);"),
                      QVariantList{QString(QStringLiteral("bemerkung\tT\t") + remark + emoji + QStringLiteral(" danach"))});
        QVERIFY(fx.db()->lastError().isEmpty());
        fx.setPatient(6, QStringLiteral("diag_katalog"), QStringLiteral("3"));
        fx.setPatient(6, QStringLiteral("diag_text"), QString(349, 'd') + emoji);
        fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_text = ?, pos_text2 = '' WHERE r_nr = 6 AND i = 1;"),
                      QVariantList{QString(QString(349, 'p') + emoji + QStringLiteral("x"))});
        QVERIFY(fx.db()->lastError().isEmpty());
        RecordingUi ui;
        const BatchTexts::Run run = BatchTexts::runBatch(ui, {6}, programFolder() + QStringLiteral("medidata/XMLinvoices/created"),
                                 XmlBatchFixture::settings());
        QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join('\n')));
        const QString file = programFolder() + QStringLiteral("medidata/XMLinvoices/created/Invoice_Orig_00000006.xml");
        QCOMPARE(run.files, QStringList{file});
        QCOMPARE(XmlBatchFixture::lint(file), QString());
        const QString xml = BatchTexts::readAll(file);
        QVERIFY2(xml.contains(QStringLiteral("<invoice:remark>") + remark + QStringLiteral("</invoice:remark>")), qPrintable(xml.left(4000)));
        QVERIFY(xml.contains(QStringLiteral(">") + QString(349, 'd') + QStringLiteral("<")));
        QVERIFY(xml.contains(QString(349, 'p') + QStringLiteral("<")));
        QVERIFY(!xml.contains(emoji));
    }

    // A value with markup in it stands in the protocol as the text it is.
    void protocolShowsValuesAsText()
    {
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(6, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        fx.setPatient(6, QStringLiteral("ort"), QStringLiteral("Bern<img src=x>&amp;"));
        RecordingUi ui;
        const BatchTexts::Run run = BatchTexts::runBatch(ui, {6}, programFolder() + QStringLiteral("medidata/XMLinvoices/created"),
                                 XmlBatchFixture::settings());
        QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
        QVERIFY2(run.protocol.contains(QStringLiteral("<td>12810 Patient Ort</td><td>Bern&lt;img src=x&gt;&amp;amp;</td>")),
                 qPrintable(run.protocol));
        QVERIFY(!run.protocol.contains(QStringLiteral("<img")));
    }

    // The TrustCenter road: the words at the end name the invoices refused; when every one was
    // refused, that no file was made.
    void endOfRunSaysWhatWasRefused_data()
    {
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<QString>("text");
        QTest::newRow("none refused") << QList<int>{} << QStringLiteral(" Die xml-Dateien sind im Ordner: \n\n %1 \n\n erstellt worden. ");
        QTest::newRow("one of two") << QList<int>{8}
                                    << QStringLiteral(" Die xml-Dateien sind im Ordner: \n\n %1 \n\n erstellt worden. \n\n 1 von 2 "
                                                      "Rechnungen wurden abgelehnt und nicht als versandbereite xml-Datei "
                                                      "erstellt (siehe Protokoll). ");
        QTest::newRow("all refused") << QList<int>{8, 9}
                                     << QStringLiteral(" Es wurde keine versandbereite xml-Datei erstellt: alle 2 Rechnungen "
                                                       "wurden abgelehnt (siehe Protokoll). ");
    }
    void endOfRunSaysWhatWasRefused()
    {
        QFETCH(QList<int>, refused);
        QFETCH(QString, text);
        XmlBatchFixture fx;
        QString error;
        for (int n : {8, 9})
            QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
        // A character XML does not allow: the writer refuses the invoice, no file.
        for (int n : refused)
            fx.setPatient(n, QStringLiteral("name"), QStringLiteral("Mei\x0B" "er"));
        RecordingUi ui;
        const QString folder = fx.folder().file(QStringLiteral("xml"));
        const BatchTexts::Run run = BatchTexts::runBatch(ui, {8, 9}, folder,
                                 XmlBatchFixture::settings(QStringLiteral("production"), QStringLiteral("TrustCenter")));
        QCOMPARE(int(run.end), int(XmlInvoiceBatch::End::Finished));
        QCOMPARE(run.files.size(), 2 - refused.size());
        QCOMPARE(ui.finishedTexts, QStringList{text.contains(QLatin1String("%1")) ? text.arg(folder) : text});
    }
};

VESK_TEST(TestXmlBatchTexts)
#include "tst_xmlbatchtexts.moc"
