// The XML 4.0 batch bills what the invoice's document bills: positions without a stored total
// computed by the same rule, VAT rounded the same way, credits written so that the schema takes
// them.
#include "xmlbatchfixture.h"

#include "invoiceamounts.h"
#include "numbers.h"
#include "programfolder.h"
#include "xmlinvoicebatch.h"

#include "testregistry.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

ServicePosition batchPosition(const char *liste, const char *nr, const char *anzahl,
                              const char *preis, const char *tpal, const char *tpwTl,
                              const char *total, const char *mwst)
{
    ServicePosition p
        = InvoiceFixture::mainRoadPositions().at(liste == QLatin1String("TarM") ? 0 : 2);
    p.liste = QLatin1String(liste);
    p.pos_nr = QLatin1String(nr);
    p.anzahl = QLatin1String(anzahl);
    p.preis = QLatin1String(preis);
    p.tpal = QLatin1String(tpal);
    p.tpw_tl = QLatin1String(tpwTl);
    p.total = QLatin1String(total);
    p.mwst = QLatin1String(mwst);
    if (p.liste != QLatin1String("TarM"))
        p.tpw = QStringLiteral("1.00");
    return p;
}

// The positions of a test invoice.
QList<ServicePosition> positionSet(const QString &name)
{
    if (name == QLatin1String("credit"))
        return InvoiceFixture::mainRoadPositions()
               << batchPosition("Talt", "9999", "1", "100.00", "100.00", "", "108.10", "8.1")
               << batchPosition("Talt", "9998", "1", "-46.25", "-46.25", "", "-50.00", "8.1");
    if (name == QLatin1String("no stored totals"))
        return {// a drug by its price, an own service by its points, TL by its own value
                batchPosition("Medi", "2321636", "2", "2.35", "", "", "", "0"),
                batchPosition("Talt", "9997", "2", "", "12.50", "", "", "0"),
                batchPosition("TarM", "00.0010", "1", "", "10.42", "0.95", "", "0"),
                // 4.60 at 2.5 %: 0.115 of VAT, 0.12 half up
                batchPosition("Medi", "2321637", "2", "2.30", "2.30", "", "", "2.5")};
    if (name == QLatin1String("VAT on the positions"))
        return {batchPosition("Medi", "2321636", "2", "2.35", "2.35", "", "4.82", "2.5"),
                batchPosition("Talt", "9997", "3", "12.35", "12.35", "", "40.05", "8.1")};
    return {batchPosition("Medi", "2321636", "2", "2.35", "2.35", "", "4,82", "2,5"),
            batchPosition("Medi", "2321637", "0", "2.35", "2.35", "", "2.41", "2.5"),
            batchPosition("Medi", "2321638", "0", "2.35", "2.35", "", "", "2.5")};
}

} // namespace

class TestXmlBatchAmounts : public QObject
{
    Q_OBJECT

private slots:
    void recordsBillWhatTheDocumentBills_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("total"); // what the document and the request bill
        QTest::newRow("credit") << QStringLiteral("credit") << QStringLiteral("112.49");
        QTest::newRow("no stored totals")
            << QStringLiteral("no stored totals") << QStringLiteral("51.47");
        QTest::newRow("decimal comma and count 0")
            << QStringLiteral("decimal comma and count 0") << QStringLiteral("7.23");
        // 2 x 2.35 at 2.5 % bills 4.82, 3 x 12.35 at 8.1 % bills 40.05.
        QTest::newRow("VAT on the positions") << QStringLiteral("VAT on the positions") << QStringLiteral("44.87");
    }
    void recordsBillWhatTheDocumentBills()
    {
        QFETCH(QString, set);
        QFETCH(QString, total);
        const QList<ServicePosition> positions = positionSet(set);
        XmlBatchFixture fx;
        QVERIFY(fx.isValid());
        QString error;
        QVERIFY2(fx.makeInvoice(7, XmlBatchFixture::Kind::TgKvg, &error, positions),
                 qPrintable(error));
        const InvoiceAmounts document = computeInvoiceAmounts(positions, QString());
        QCOMPARE(QString::number(document.total, 'f', 2), total);

        RecordingUi ui;
        XmlBatchRequest r;
        r.invoiceNumbers = {7};
        r.targetFolder = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
        QDir().mkpath(r.targetFolder);
        r.documentKind = QStringLiteral("Original");
        r.settings = XmlBatchFixture::settings();
        r.markerWords = QStringLiteral(" medidata_Print  medidata_Production ");
        XmlInvoiceBatch batch(&ui, XmlBatchFixture::context(), nullptr);
        const QString saved = QDir::currentPath();
        QDir::setCurrent(programFolder());
        const XmlInvoiceBatch::End end = batch.run(r);
        QDir::setCurrent(saved);
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.value(0)));
        QCOMPARE(int(end), int(XmlInvoiceBatch::End::Finished));
        QCOMPARE(batch.writtenFiles().size(), 1);
        const QString file = batch.writtenFiles().first();
        QVERIFY2(!file.contains(QLatin1String("fehlerhaft")), qPrintable(file));
        const QString lint = XmlBatchFixture::lint(file);
        QVERIFY2(lint.isEmpty(), qPrintable(lint));

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Every position the document bills is a record of its amount before VAT: its unit x unit
        // factor x quantity; its VAT is in the balance.
        QStringList records;
        QRegularExpressionMatchIterator it
            = QRegularExpression(
                  QStringLiteral("<invoice:record_\\w+ [^>]*\\bamount=\"([-0-9.]+)\""))
                  .globalMatch(text);
        while (it.hasNext())
            records << it.next().captured(1);
        QStringList billed;
        for (int i = 0; i < document.amount.size(); ++i)
            billed << QString::number(document.amount.at(i) - document.parts.amounts.value(i).vat, 'f', 2);
        records.sort();
        billed.sort();
        QCOMPARE(records, billed);
        QCOMPARE(
            QRegularExpression(QStringLiteral("<invoice:balance [^>]*\\bamount=\"([-0-9.]+)\""))
                .match(text)
                .captured(1),
            document.totalText());
        const QRegularExpression vat(QStringLiteral("<invoice:vat vat=\"([-0-9.]+)\""));
        QCOMPARE(vat.match(text).captured(1).toDouble(), document.vat);
        double net = 0;
        for (const QString &record : qAsConst(records))
            net += record.toDouble();
        QCOMPARE(roundTo5CentsText(net + document.vat), document.totalText());
        auto number = [](const QString &record, const char *name) {
            return QRegularExpression(QStringLiteral("\\b") + QLatin1String(name) + QStringLiteral("=\"([-0-9.]+)\""))
                .match(record)
                .captured(1);
        };
        // (A position stored with a total and a count of 0 bills its total as it always did.)
        for (auto m = QRegularExpression(QStringLiteral("<invoice:record_(?!tarmed)\\w+ [^>]*")).globalMatch(text);
             m.hasNext() && set != QLatin1String("decimal comma and count 0");) {
            const QString record = m.next().captured(0);
            const double factor = number(record, "unit_factor").isEmpty() ? 1.0 : number(record, "unit_factor").toDouble();
            QCOMPARE(number(record, "amount"),
                     QString::number(roundToCents(number(record, "unit").toDouble() * factor
                                                  * number(record, "quantity").toDouble()),
                                     'f', 2));
        }
        // The balance, as the document: the parts and the VAT lines with the VAT.
        if (set == QLatin1String("VAT on the positions")) {
            QVERIFY2(text.contains(QStringLiteral("vat_rate=\"8.1\" amount=\"40.05\" vat=\"3.00\"")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("vat_rate=\"2.5\" amount=\"4.82\" vat=\"0.12\"")), qPrintable(text));
            QCOMPARE(QRegularExpression(QStringLiteral("<invoice:balance [^>]*\\bamount_drug=\"([-0-9.]+)\"")).match(text).captured(1),
                     QStringLiteral("4.82"));
            QVERIFY(text.contains(QStringLiteral("amount=\"4.70\"")) && text.contains(QStringLiteral("amount=\"37.05\"")));
        }
        // A credit: a negative quantity of a non-negative unit.
        const QRegularExpression credit(
            QStringLiteral("<invoice:record_\\w+ [^>]*code=\"9998\"[^>]*"));
        const QString creditRecord = credit.match(text).captured(0);
        QCOMPARE(creditRecord.isEmpty(), set != QLatin1String("credit"));
        if (!creditRecord.isEmpty()) {
            QVERIFY2(creditRecord.contains(QLatin1String("quantity=\"-1\"")),
                     qPrintable(creditRecord));
            QVERIFY2(creditRecord.contains(QLatin1String("unit=\"46.25\"")),
                     qPrintable(creditRecord));
        }
    }
};

VESK_TEST(TestXmlBatchAmounts)
#include "tst_xmlbatchamounts.moc"
