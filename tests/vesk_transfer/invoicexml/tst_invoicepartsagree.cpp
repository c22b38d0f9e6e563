// One invoice, four outputs: the document the practice program's writer made, the invoice row
// it stored, the XML 4.0 request of the batch and the 4.40 file of the transfer program carry the
// same parts to the Rappen (the main road's invoice, a VAT-free one whose positions add up to
// 21.26, and the mixed one: VAT 0, 2.6 and 8.1 %, a deposit, a "#" and an older "*" row). The
// VAT lines (the document's VAT table, the vat_rate lines of both files) hold, rate by rate, the
// records' sum at that rate with their VAT, with VAT and without alike; only the total is
// rounded to 5 Rappen.
#include "parts_step.h"
#include "xmlbatchui.h"
#include "xmlcreation.h"
#include "xmlfixture.h"
#include "xmlinvoicebatch.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QtTest>

namespace {

class QuietBatchUi : public XmlBatchUi
{
public:
    QStringList errors;
    void showWriteError(const QString &, const QString &html) override { errors << html; }
};

} // namespace

using PartFigures = QMap<QString, QString>;
Q_DECLARE_METATYPE(PartFigures)

class TestInvoicePartsAgree : public QObject
{
    Q_OBJECT
private slots:
    void everyOutputCarriesTheSameParts_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("deposit");
        // part -> the figure every output that carries it shows
        QTest::addColumn<PartFigures>("expected");
        QTest::newRow("main road")
            << QStringLiteral("main road") << QString()
            << PartFigures{{"TARMED AL", "27.82"}, {"TARMED TL", "21.87"},
                                      {"TP AL", "31.26"},     {"TP TL", "24.57"},
                                      {"Medi", "4.70"},       {"Labor", "0.00"},
                                      {"MiGeL", "0.00"},      {"Physio", "0.00"},
                                      {"Übrige", "0.00"},     {"PFL", "54.39"},
                                      {"NPFL", "0.00"},       {"Gesamtbetrag", "54.40"},
                                      {"Fälliger Betrag", "54.40"},
                                      {"Satz 0 Betrag", "54.39"}, {"Satz 0 MwSt", "0.00"},
                                      {"MwSt", "0.00"},       {"MwSt-Tabelle Total", "54.39"}};
        // 16.56 + 4.70: the records' 21.26 on every VAT line, the total 21.25.
        QTest::newRow("VAT-free, not on 5 Rappen")
            << QStringLiteral("VAT-free") << QString()
            << PartFigures{{"TARMED AL", "9.27"},     {"TARMED TL", "7.29"},
                           {"Medi", "4.70"},          {"PFL", "21.26"},
                           {"Gesamtbetrag", "21.25"}, {"Fälliger Betrag", "21.25"},
                           {"Satz 0 Betrag", "21.26"}, {"Satz 0 MwSt", "0.00"},
                           {"MwSt", "0.00"},          {"MwSt-Tabelle Total", "21.26"}};
        QTest::newRow("mixed")
            << QStringLiteral("mixed") << QStringLiteral("50.00")
            << PartFigures{{"TARMED AL", "27.82"}, {"TARMED TL", "21.87"},
                                      {"TP AL", "31.26"},     {"TP TL", "24.57"},
                                      {"Medi", "4.82"},       {"Labor", "25.00"},
                                      {"MiGeL", "0.00"},      {"Physio", "0.00"},
                                      {"Übrige", "54.05"},    {"PFL", "89.62"},
                                      {"NPFL", "43.94"},      {"Gesamtbetrag", "133.55"},
                                      {"Fälliger Betrag", "83.55"},
                                      {"Satz 0 Betrag", "74.69"}, {"Satz 0 MwSt", "0.00"},
                                      {"Satz 8.1 Betrag", "54.05"}, {"Satz 8.1 MwSt", "4.05"},
                                      {"Satz 2.6 Betrag", "4.82"}, {"Satz 2.6 MwSt", "0.12"},
                                      {"MwSt", "4.17"},       {"MwSt-Tabelle Total", "133.56"}};
    }
    void everyOutputCarriesTheSameParts()
    {
        QFETCH(QString, set);
        QFETCH(QString, deposit);
        QFETCH(PartFigures, expected);
        XmlFixture f;
        QVERIFY(f.isValid());
        QFile::copy(TestSupport::sharedDir() + QStringLiteral("/xsd/MDInvoiceRequest_400.xsd"),
                    f.folder().file(QStringLiteral("MDInvoiceRequest_400.xsd")));
        XmlFixture::Invoice invoice;
        invoice.positions = set == QLatin1String("mixed") ? InvoiceFixture::mixedPositions()
                                                          : InvoiceFixture::mainRoadPositions();
        if (set == QLatin1String("VAT-free"))
            invoice.positions.removeAt(1); // 00.0010 and the medicament
        for (ServicePosition &p : invoice.positions) {
            if (p.tpw.isEmpty())
                p.tpw = QStringLiteral("1.00"); // as the service window stores a medicament
        }
        invoice.deposit = deposit;
        QVERIFY(f.makeInvoice(invoice));

        // XML 4.0 by the practice program's batch.
        XmlFillContext context;
        context.programVersion = QStringLiteral("1.070.08");
        context.esrParticipant = QStringLiteral("010012341");
        context.bankLine1 = QStringLiteral("Berner Bank");
        context.bankLine2 = QStringLiteral("3000 Bern");
        XmlBatchRequest r;
        r.invoiceNumbers = {1};
        r.targetFolder = f.folder().file(QStringLiteral("medidata/XMLinvoices/created"));
        QDir().mkpath(r.targetFolder);
        r.documentKind = QStringLiteral("Original");
        r.settings = QStringList{QStringLiteral("Nicht eingestellt"), QStringLiteral("Nicht eingestellt"),
                                 QString(), QString(), QStringLiteral("test"), QString(),
                                 QStringLiteral("7601001304307"), QStringLiteral("false"),
                                 QStringLiteral("MediData")};
        r.markerWords = QStringLiteral(" medidata_NotPrint  medidata_TEST ");
        QuietBatchUi ui;
        XmlInvoiceBatch batch(&ui, context, nullptr);
        const QString saved = QDir::currentPath();
        QDir::setCurrent(f.folder().path());
        const XmlInvoiceBatch::End end = batch.run(r);
        QDir::setCurrent(saved);
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.value(0)));
        QCOMPARE(int(end), int(XmlInvoiceBatch::End::Finished));
        QCOMPARE(batch.writtenFiles().size(), 1);
        const QString xml40 = batch.writtenFiles().first();
        QVERIFY2(!xml40.contains(QLatin1String("fehlerhaft")), qPrintable(xml40));
        const TestSupport::RunResult lint = TestSupport::runProgram(
            QStringLiteral(VESK_XMLLINT),
            {QStringLiteral("--noout"), QStringLiteral("--schema"),
             TestSupport::sharedDir() + QStringLiteral("/xsd/MDInvoiceRequest_400.xsd"), xml40});
        QVERIFY2(lint.exitCode == 0, lint.err.constData());

        // 4.40 by the transfer program.
        Z5::XmlCreation creation(f.context());
        creation.showMessage = [](const QString &, const QString &, int) {};
        const Z5::CreationOutcome out = creation.run(XmlFixture::dialog());
        QCOMPARE(out.writtenFiles.size(), 1);
        const QString xml440 = out.writtenFiles.first();
        QCOMPARE(XmlFixture::xmllint(xml440), QString());

        const PartsTable table = partsOfOutputs(f.folder().file(QStringLiteral("praxis.db")),
                                                QStringLiteral("1"), xml40, xml440);
        QStringList wrong = disagreeingParts(table);
        for (auto part = expected.begin(); part != expected.end(); ++part) {
            const QMap<QString, QString> cells = table.value(part.key());
            if (cells.isEmpty())
                wrong << part.key() + QStringLiteral(": carried nowhere");
            for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
                if (cell.value() != part.value())
                    wrong << QStringLiteral("%1 %2: %3, expected %4")
                                 .arg(part.key(), cell.key(), cell.value(), part.value());
            }
        }
        // Every output is read: the document, the row and both files; every VAT line is read from
        // the document and both files, beside their records' sums at its rate.
        for (const char *output : {"pdf", "row", "xml40", "xml440"})
            QVERIFY2(table.value(QStringLiteral("Gesamtbetrag")).contains(QLatin1String(output)), output);
        for (auto part = expected.begin(); part != expected.end(); ++part) {
            if (!part.key().startsWith(QLatin1String("Satz ")))
                continue;
            QStringList outputs{"pdf", "xml40", "xml440"};
            if (part.key().endsWith(QLatin1String(" Betrag")))
                outputs << QStringLiteral("xml40 records") << QStringLiteral("xml440 records");
            for (const QString &output : qAsConst(outputs)) {
                if (!table.value(part.key()).contains(output))
                    wrong << part.key() + QStringLiteral(": not in ") + output;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestInvoicePartsAgree)
#include "tst_invoicepartsagree.moc"
