// The XML 4.0 batch bills what the invoice's document bills: positions without a stored total
// computed by the same rule, VAT rounded the same way, credits written so that the schema takes
// them, and each record's quantity x unit x unit factor gives its amount, VAT included.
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

// Builds invoices from hand-made positions, runs the XML batch on them and compares its trace and
// its file with what computeInvoiceAmounts gives for the same positions. batchPosition makes one
// position from a fixture template, and positionSet groups them into named sets. The tests store a
// set as invoice 7, run the batch with the program folder as current folder, and then read the
// captured messages or the written XML. The current folder and the message handler belong to the
// whole process, so both are put back before any check can leave the test.
ServicePosition batchPosition(const char *liste, const char *nr, const char *anzahl,
                              const char *preis, const char *tpal, const char *tpwTl,
                              const char *total, const char *mwst)
{
    // The template supplies the fields not set here. Comparing with a QLatin1String compares the
    // text, not the pointers.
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
    // With a point value of 1.00 the points are the price in francs; a TarM position keeps the
    // template's value.
    if (p.liste != QLatin1String("TarM"))
        p.tpw = QStringLiteral("1.00");
    return p;
}

// The positions of a test invoice.
QList<ServicePosition> positionSet(const QString &name)
{
    // The second added row is the credit: -46.25 with 8.1 % VAT is -49.996, stored as -50.00.
    if (name == QLatin1String("credit"))
        return InvoiceFixture::mainRoadPositions()
               << batchPosition("Talt", "9999", "1", "100.00", "100.00", "", "108.10", "8.1")
               << batchPosition("Talt", "9998", "1", "-46.25", "-46.25", "", "-50.00", "8.1");
    // The totals are empty, so each amount has to be computed: 2 x 2.35 = 4.70, 2 x 12.50 = 25.00
    // and 4.60 + 0.12 = 4.72. Of the expected 51.47 that leaves 17.05 for the TarM position.
    if (name == QLatin1String("no stored totals"))
        return {// a drug by its price, an own service by its points, TL by its own value
                batchPosition("Medi", "2321636", "2", "2.35", "", "", "", "0"),
                batchPosition("Talt", "9997", "2", "", "12.50", "", "", "0"),
                batchPosition("TarM", "00.0010", "1", "", "10.42", "0.95", "", "0"),
                // 4.60 at 2.5 %: 0.115 of VAT, 0.12 half up
                batchPosition("Medi", "2321637", "2", "2.30", "2.30", "", "", "2.5")};
    if (name == QLatin1String("VAT on the positions"))
        return {batchPosition("Medi", "2321636", "2", "2.35", "2.35", "", "4.82", "2.5"),
                batchPosition("Talt", "9997", "3", "12.35", "12.35", "", "40.05", "8.1"),
                batchPosition("MiGe", "99.01.01.00.1", "7", "1.00", "1.00", "", "7.57", "8.1")};
    // Reached by any name not matched above, a mistyped one included. "4,82" must be read as 4.82.
    // A count of 0 bills its stored total of 2.41, and without a stored total it bills nothing:
    // 7.23 together.
    return {batchPosition("Medi", "2321636", "2", "2.35", "2.35", "", "4,82", "2,5"),
            batchPosition("Medi", "2321637", "0", "2.35", "2.35", "", "2.41", "2.5"),
            batchPosition("Medi", "2321638", "0", "2.35", "2.35", "", "", "2.5")};
}

} // namespace

class TestXmlBatchAmounts : public QObject
{
    Q_OBJECT

private slots:
    // The run's trace of an invoice sums the positions its file can carry: all of them where
    // they are the balance's, without a row the file cannot carry (no text) where they are not.
    void traceSumsThePositionsWritten_data()
    {
        QTest::addColumn<bool>("rowWithoutText");
        QTest::newRow("every row written") << false;
        QTest::newRow("a row without text") << true;
    }
    void traceSumsThePositionsWritten()
    {
        QFETCH(bool, rowWithoutText);
        QList<ServicePosition> written = positionSet(QStringLiteral("credit"));
        QList<ServicePosition> positions = written;
        if (rowWithoutText) {
            ServicePosition blank = batchPosition("Talt", "9996", "1", "20.00", "20.00", "",
                                                  "21.60", "8.1");
            // Both texts have to be empty for the row to count as one without text.
            blank.pos_text.clear();
            blank.pos_text2.clear();
            positions << blank;
        }
        XmlBatchFixture fx;
        QVERIFY(fx.isValid());
        QString error;
        QVERIFY2(fx.makeInvoice(7, XmlBatchFixture::Kind::TgKvg, &error, positions),
                 qPrintable(error));
        RecordingUi ui;
        XmlBatchRequest r;
        r.invoiceNumbers = {7};
        r.targetFolder = programFolder() + QStringLiteral("medidata/XMLinvoices/created");
        QDir().mkpath(r.targetFolder);
        r.documentKind = QStringLiteral("Original");
        r.settings = XmlBatchFixture::settings();
        XmlInvoiceBatch batch(&ui, XmlBatchFixture::context(), nullptr);
        // The handler is a lambda without captures, as a plain function pointer is needed, so it
        // can reach only a static list. That list outlives a data row and is therefore cleared
        // before each run.
        static QStringList traced;
        traced.clear();
        const QtMessageHandler before
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
                  traced << m;
              });
        const QString saved = QDir::currentPath();
        QDir::setCurrent(programFolder());
        batch.run(r);
        QDir::setCurrent(saved);
        // Restored before the comparisons, because a failing QCOMPARE returns from the test at
        // once.
        qInstallMessageHandler(before);
        // The trace's lines, one each.
        const QStringList sums = traced.join(QLatin1Char('\n')).split(QLatin1Char('\n'))
                                     .filter(QStringLiteral("Summe Positionen: "));
        // One invoice gives exactly one sum line.
        QCOMPARE(sums.size(), 1);
        // Computed from written, not from positions: if the row without text were counted, the sum
        // would be 21.60 higher.
        const InvoiceAmounts expected = computeInvoiceAmounts(written, QString());
        QCOMPARE(sums.first(), QStringLiteral("Summe Positionen: ") + expected.totalText());
    }

    void recordsBillWhatTheDocumentBills_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("total"); // what the document and the request bill
        // The two added rows give 108.10 - 50.00 = 58.10; the other 54.39 comes from the main road
        // positions.
        QTest::newRow("credit") << QStringLiteral("credit") << QStringLiteral("112.49");
        QTest::newRow("no stored totals")
            << QStringLiteral("no stored totals") << QStringLiteral("51.47");
        QTest::newRow("decimal comma and count 0")
            << QStringLiteral("decimal comma and count 0") << QStringLiteral("7.23");
        // 2 x 2.35 at 2.5 % bills 4.82, 3 x 12.35 at 8.1 % 40.05, 7 x 1.00 at 8.1 % 7.57.
        QTest::newRow("VAT on the positions") << QStringLiteral("VAT on the positions") << QStringLiteral("52.44");
    }
    // Checks one set from end to end: the document's total against the fixed number, then the run,
    // the schema, the records, the balance, the VAT and the units. The fixed total comes first, so
    // an error shared by document and batch cannot pass unseen.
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
        // Tested before the end state, so that a failure shows the first message the run reported.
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
        // Every position the document bills is a record of the same amount.
        QStringList records;
        // The word boundary keeps out attributes whose names merely end in "_amount", since an
        // underscore is a word character.
        QRegularExpressionMatchIterator it
            = QRegularExpression(
                  QStringLiteral("<invoice:record_\\w+ [^>]*\\bamount=\"([-0-9.]+)\""))
                  .globalMatch(text);
        while (it.hasNext())
            records << it.next().captured(1);
        QStringList billed;
        for (double amount : document.amount)
            billed << QString::number(amount, 'f', 2);
        // The order of the records in the file is not part of this check, so both lists are sorted
        // as text. Equal amounts still have to occur equally often.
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
        // Each record's quantity x unit x unit factor gives its amount, VAT included: with VAT
        // the unit is the unit price with its VAT. (A count of 0 with a stored total bills that
        // total, as the document does.)
        auto attribute = [](const QString &record, const char *name) {
            // The equals sign right after the name keeps "unit" from matching "unit_factor". An
            // absent attribute gives an empty text.
            return QRegularExpression(QStringLiteral("\\b") + QLatin1String(name) + QStringLiteral("=\"([-0-9.]+)\""))
                .match(record)
                .captured(1);
        };
        QStringList units;
        // The lookahead leaves out the tarmed records, which this check of a single unit does not
        // cover. The match ends before the closing bracket, so it holds the attributes of one
        // record.
        for (auto m = QRegularExpression(QStringLiteral("<invoice:record_(?!tarmed)\\w+ [^>]*")).globalMatch(text);
             m.hasNext();) {
            const QString record = m.next().captured(0);
            units << attribute(record, "unit");
            // Zero times a unit cannot give a stored total such as 2.41. The unit has already been
            // collected at this point.
            if (attribute(record, "quantity").toDouble() == 0.0)
                continue;
            // A missing factor counts as 1. For example 7 x 1.081 = 7.567, rounded to 7.57, which
            // must be the amount as written.
            const QString factor = attribute(record, "unit_factor");
            QVERIFY2(QString::number(roundToCents(attribute(record, "quantity").toDouble()
                                                  * attribute(record, "unit").toDouble()
                                                  * (factor.isEmpty() ? 1.0 : factor.toDouble())),
                                     'f', 2)
                         == attribute(record, "amount"),
                     qPrintable(record));
        }
        if (set == QLatin1String("VAT on the positions")) {
            // Units in file order, VAT included: 4.82 / 2 = 2.41 and 40.05 / 3 = 13.35. The third
            // needs three decimals, since 7 x 1.08 = 7.56 would miss the amount of 7.57 by a cent.
            QCOMPARE(units, QStringList({"2.41", "13.35", "1.081"}));
            // The positions at 8.1 % add up to 40.05 + 7.57 = 47.62, with 3.00 + 0.57 = 3.57 of
            // VAT, each rounded on its own position.
            QVERIFY2(text.contains(QStringLiteral("vat_rate=\"8.1\" amount=\"47.62\" vat=\"3.57\"")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("vat_rate=\"2.5\" amount=\"4.82\" vat=\"0.12\"")), qPrintable(text));
        }
        // A credit: a negative quantity of a non-negative unit.
        const QRegularExpression credit(
            QStringLiteral("<invoice:record_\\w+ [^>]*code=\"9998\"[^>]*"));
        const QString creditRecord = credit.match(text).captured(0);
        // Works both ways: the credit set must have a record with code 9998, and the other sets
        // must not.
        QCOMPARE(creditRecord.isEmpty(), set != QLatin1String("credit"));
        if (!creditRecord.isEmpty()) {
            QVERIFY2(creditRecord.contains(QLatin1String("quantity=\"-1\"")),
                     qPrintable(creditRecord));
            // The minus sign moves to the quantity, and the unit includes the VAT: -1 x 50.00
            // gives the stored -50.00.
            QVERIFY2(creditRecord.contains(QLatin1String("unit=\"50.00\"")),
                     qPrintable(creditRecord));
        }
    }
};

VESK_TEST(TestXmlBatchAmounts)
#include "tst_xmlbatchamounts.moc"
