// The fill reads only the columns of the stored rows that it uses: a column it uses but that is
// missing from that list would read as empty. With every empty stored value set, the model filled
// from the listed columns must equal the one filled from every column.
#include "xmlbatchfixture.h"

#include "invoicerequestfill.h"
#include "pinvoicereq.h"
#include "programfolder.h"

#include "testregistry.h"

#include <QBuffer>
#include <QDir>
#include <QtTest>

#include <memory>

namespace {

// Fills the same stored invoice twice, once from the listed columns and once from every column,
// and compares the two results. The test first writes a marker text into the empty columns of the
// invoice's rows, then fillOnce runs each fill and copies what it gave into a Filled, so the
// comparison needs no live model. Which columns are read is a static switch of the fill, so the
// two fills must run one after the other.
struct Filled {
    bool made = false;
    QMap<QString, QString> values;
    QString missing;
    QByteArray protocol;
};

// Runs one fill with a filler of its own and returns its model values, missing-data text and
// protocol. The inner block ends the filler, buffer and model before the result is returned.
Filled fillOnce(int number, bool everyColumn)
{
    InvoiceRequestFill::setReadEveryStoredColumn(everyColumn);
    RecordingUi ui;
    Filled f;
    {
        InvoiceRequestFill filler(XmlBatchFixture::context(), &ui, nullptr);
        filler.setUpcomingInvoices({number});
        // The buffer writes straight into f.protocol, so f has to outlive it.
        QBuffer protocol(&f.protocol);
        protocol.open(QIODevice::WriteOnly);
        filler.setProtocolDevice(&protocol);
        QMap<QString, QStringList> checks;
        bool cancelled = false;
        // fill hands over a plain pointer that is owned here; null means that no model was made,
        // and values then stays empty.
        std::unique_ptr<PInvoiceReq> model(filler.fill(number, QStringLiteral("Original"), QString(), true, &checks,
                                                       &cancelled, XmlBatchFixture::settings()));
        f.made = model != nullptr;
        if (model)
            f.values = model->values();
        f.missing = filler.missingDataText();
        // The buffer is declared after the filler and so destroyed before it; detaching it keeps
        // the filler from holding a dangling device.
        filler.setProtocolDevice(nullptr);
    }
    // The switch is static and would otherwise stay set for later fills in the same process.
    InvoiceRequestFill::setReadEveryStoredColumn(false);
    return f;
}

} // namespace

class TestFillColumns : public QObject
{
    Q_OBJECT

private slots:
    void listedColumnsMissNone_data()
    {
        QTest::addColumn<int>("kind");
        // Without names of firms ("..._bez") guarantor and referrer are persons.
        QTest::addColumn<bool>("firms");
        QTest::newRow("tiers garant, KVG, firms") << int(XmlBatchFixture::Kind::TgKvg) << true;
        QTest::newRow("tiers garant, KVG, persons") << int(XmlBatchFixture::Kind::TgKvg) << false;
        QTest::newRow("tiers payant, UVG, firms") << int(XmlBatchFixture::Kind::TpUvg) << true;
    }

    void listedColumnsMissNone()
    {
        QFETCH(int, kind);
        QFETCH(bool, firms);
        XmlBatchFixture fx;
        QString error;
        QVERIFY2(fx.makeInvoice(3, XmlBatchFixture::Kind(kind), &error), qPrintable(error));
        // Every stored value of the invoice that is empty gets a text of its own, so that each
        // column the fill looks at has something to find.
        const QList<QPair<QString, QString>> tables{{QStringLiteral("r_patienten_1_vesk"), QStringLiteral("r_nr")},
                                                    {QStringLiteral("r_therapeuten_1_vesk"), QStringLiteral("r_nr")},
                                                    {QStringLiteral("r_vesk"), QStringLiteral("nr")},
                                                    {QStringLiteral("r_opt_vesk"), QStringLiteral("nr")},
                                                    {QStringLiteral("r_rechpos_1_vesk"), QStringLiteral("r_nr")}};
        int set = 0;
        for (const auto &table : tables) {
            QVERIFY(fx.db()->exec(QStringLiteral("PRAGMA table_info(") + table.first + QStringLiteral(");")) > 0);
            // The names are copied out first, because the updates below run on the same database
            // object. Field 1 of a table_info row is the column name.
            QStringList columns;
            for (const QStringList &row : fx.db()->rows())
                columns << row.value(1);
            for (const QString &column : columns) {
                // The key column must keep its value, since the WHERE clause finds the row by it.
                if (column == table.second || (!firms && column.endsWith(QLatin1String("_bez"))))
                    continue;
                // Only NULL or empty values are replaced, so stored dates, numbers and codes keep
                // their form. A column name cannot be bound as a parameter and is joined into the
                // text; the marker is bound.
                const QString sql = QStringLiteral("UPDATE ") + table.first + QStringLiteral(" SET ") + column
                                    + QStringLiteral(" = ? WHERE ") + table.second + QStringLiteral(" = 3 AND (")
                                    + column + QStringLiteral(" IS NULL OR ") + column + QStringLiteral(" = '');");
                fx.db()->exec(sql, QVariantList{QVariant(QStringLiteral("M_") + column)});
                QVERIFY2(fx.db()->lastError().isEmpty(), qPrintable(fx.db()->lastError()));
                ++set;
            }
        }
        // Guards against a test that passes because hardly any column was marked. It counts the
        // updates run, not the rows they changed.
        QVERIFY(set > 100);

        const QString saved = QDir::currentPath();
        QDir::setCurrent(programFolder());
        const Filled listed = fillOnce(3, false);
        const Filled every = fillOnce(3, true);
        QDir::setCurrent(saved);
        // Checked first, since two failed fills would also be equal.
        QVERIFY(every.made);
        QCOMPARE(listed.made, every.made);
        QCOMPARE(listed.missing, every.missing);
        QCOMPARE(listed.protocol, every.protocol);
        // Goes key by key so that a failure names the entry and shows both values. The comparison
        // of the whole maps afterwards also catches keys that only the listed fill has.
        for (auto it = every.values.constBegin(); it != every.values.constEnd(); ++it)
            QVERIFY2(listed.values.value(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(": \"") + listed.values.value(it.key())
                                + QStringLiteral("\" read from the listed columns, \"") + it.value()
                                + QStringLiteral("\" from all")));
        QCOMPARE(listed.values, every.values);
    }
};

VESK_TEST(TestFillColumns)
#include "tst_fillcolumns.moc"
