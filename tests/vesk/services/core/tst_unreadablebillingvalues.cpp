// Every path that prices a service with a VAT rate or the own tax-point value: while rwerte could
// not be read at start it refuses by name and makes no row; read, it prices with the stored values.
#include "billingsettings.h"
#include "cppsource.h"
#include "positionadding.h"
#include "positionprice.h"
#include "practiceglobals.h"
#include "rowcalculation.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "tarmedadding.h"
#include "testregistry.h"

#include <QtTest>

using namespace ServiceColumn;

namespace {

// rwerte as read: own value 0.90, services and MiGeL 8.1 %, medicaments 2.5 %, lab and physio 2.6 %.
QStringList readValues()
{
    return {"0.900", "0.970", "8.100", "2.500", "8.100", "2.600", "2.600", "1.000", "1.000", "1.000"};
}

// What the start leaves when rwerte exists and cannot be read: ten lines without a value.
QStringList unreadValues()
{
    QStringList values;
    for (int i = 0; i < 10; ++i)
        values << QString();
    return values;
}

QStringList gridRow(const QString &list, const QString &number, const QString &quantity, const QString &tpAl,
                    const QString &price)
{
    QStringList r;
    for (int i = 0; i < Count; ++i)
        r << QString();
    r[Date] = QStringLiteral("15.01.2024");
    r[Quantity] = quantity;
    r[Number] = number;
    r[List] = list;
    r[TpAl] = tpAl;
    r[Price] = price;
    return r;
}

// The outcome of one path: the row it made (empty when refused) and what it said.
struct Outcome
{
    QStringList row;
    QString message;
};

Outcome runPath(const QString &path)
{
    const QString date = QStringLiteral("20240115");
    Outcome out;
    if (path == "lab added") {
        out.row = catalogueServiceRow(CatalogueKind::Laboratory, {"4707.10", "Präsenztaxe C", "10"}, date, "1", "1", "D");
    } else if (path == "physio added") {
        out.row = catalogueServiceRow(CatalogueKind::Physiotherapy, {"7301", "Sitzung", "48"}, date, "1", "1", "D");
    } else if (path == "medicament added") {
        out.row = catalogueServiceRow(CatalogueKind::Medicament, {"Dafalgan", "", "5.00", "1234567"}, date, "2", "1", "D");
    } else if (path == "migel added") {
        out.row = catalogueServiceRow(CatalogueKind::Migel, {"01.01.01.00.1", "Binde", "", "", "3.00"}, date, "1", "1", "D");
    } else if (path == "own tariff added, points") {
        out.row = ownTariffServiceRow({"T9", "Gutachten", "10.00", ""}, date, "2");
    } else if (path == "own tariff added, francs") {
        out.row = ownTariffServiceRow({"T9", "Gutachten", "", "100.00"}, date, "1");
    } else if (path == "own tariff priced") {
        out.row = lookupPositionPrice("D", &out.message, "Talt", date, "2", "T9", "", "10.00", "", "", "", "KVG");
    } else if (path == "lab priced") {
        out.row = lookupPositionPrice("D", &out.message, "Lab", date, "1", "4707.10", "", "", "", "", "", "KVG");
    } else if (path == "service window row") {
        QList<QStringList> rows{gridRow("Talt", "T9", "2", "10.00", "")};
        const RowPricing pricing = priceServiceRow(rows, 0, {}, {"D", "KVG", false});
        if (pricing.priced)
            out.row = rows.at(0);
        out.message = pricing.notices.join(QLatin1Char(' '));
    } else if (path == "typed own price row") {
        // A new row no catalogue prices (an own medicament typed with its price): its own price
        // with the VAT rate of its date.
        QList<QStringList> rows{gridRow("Medi", "", "2", "", "5.00")};
        const RowPricing pricing = priceServiceRow(rows, 0, {}, {"D", "KVG", false});
        if (pricing.priced)
            out.row = rows.at(0);
        out.message = pricing.notices.join(QLatin1Char(' '));
    } else if (path == "invoice, row stored without total") {
        // The invoice runs bill stored rows through billedRows: one stored without a total is
        // priced there, and one that stays without a total is refused by every run (rowBills).
        QList<bool> priced;
        QStringList messages;
        const QList<QStringList> billed
            = billedRows({gridRow("Talt", "T9", "2", "10.00", "")}, {"D", "KVG", false}, &priced, &messages);
        if (priced.value(0) && rowBills(billed.value(0)))
            out.row = billed.value(0);
        out.message = messages.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

class TestUnreadableBillingValues : public QObject
{
    Q_OBJECT

    QStringList m_saved;

private slots:
    void init() { m_saved = billingValues; }
    void cleanup() { billingValues = m_saved; }

    void everyPricePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("says"); // whether the path hands its refusal back as text
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lab added") << "lab added" << false << int(Vat) << "2.600";
        QTest::newRow("physio added") << "physio added" << false << int(Vat) << "2.600";
        QTest::newRow("medicament added") << "medicament added" << false << int(Vat) << "2.500";
        QTest::newRow("migel added") << "migel added" << false << int(Vat) << "8.100";
        QTest::newRow("own tariff added, points") << "own tariff added, points" << false << int(TpwAl) << "0.900";
        QTest::newRow("own tariff added, francs") << "own tariff added, francs" << false << int(Vat) << "8.100";
        QTest::newRow("own tariff priced") << "own tariff priced" << true << int(Total) << "19.46";
        QTest::newRow("lab priced") << "lab priced" << true << int(Total) << "10.26";
        QTest::newRow("service window row") << "service window row" << true << int(Total) << "19.46";
        QTest::newRow("invoice, row stored without total") << "invoice, row stored without total" << true << int(Total) << "19.46";
        QTest::newRow("typed own price row") << "typed own price row" << true << int(Total) << "10.25";
    }

    void everyPricePath()
    {
        QFETCH(QString, path);
        QFETCH(bool, says);
        QFETCH(int, column);
        QFETCH(QString, stored);

        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("tarife_vesk", {"nr", "text", "tp", "sfr"}, {{"T9", "Gutachten", "10.00", ""}}));
        QVERIFY(f.insertPractice("tpw_labor_vesk", {"wert", "datum_von", "datum_bis", "nr"},
                                 {{"1.00", "20200101", "99999999", "1"}}));
        QVERIFY(f.insertPractice("tpw_physiotherapie_vesk", {"wert", "datum_von", "datum_bis", "nr"},
                                 {{"1.00", "20200101", "99999999", "1"}}));
        QVERIFY(f.insert("tariffs/tariffs.db", "LABOR", {"CODE", "NAME", "TP", "LANGUAGE", "VALID_FROM", "VALID_TO"},
                         {{"4707.10", "Präsenztaxe C", "10", "D", "20200101", "99991231"}}));

        billingValues = unreadValues();
        const Outcome refused = runPath(path);
        QVERIFY2(refused.row.isEmpty(), qPrintable(refused.row.join('|')));
        if (says) {
            QVERIFY2(refused.message.contains(QLatin1String("rwerte")), qPrintable(refused.message));
            QVERIFY(refused.message.contains(QLatin1String("nicht gelesen")));
        }

        billingValues = readValues();
        const Outcome read = runPath(path);
        QVERIFY2(!read.row.isEmpty(), qPrintable(read.message));
        QCOMPARE(read.row.value(column), stored);
    }

    // The one reader hands out the value or the refusal naming the file and the value.
    void readerRefusesByName()
    {
        billingValues = unreadValues();
        const KnownBillingValue vat = vatRateAt(BillingValue::VatServices, "20240115");
        QVERIFY(!vat.known());
        QVERIFY(vat.refusal.contains(QLatin1String("'rwerte'")));
        QVERIFY(vat.refusal.contains(QStringLiteral("Mehrwertsteuersatz für AL/TL")));
        QVERIFY(billingValue(BillingValue::OwnTariffTaxPoint).refusal.contains(QLatin1String("Eigene Tarife")));

        billingValues = readValues();
        QCOMPARE(vatRateAt(BillingValue::VatServices, "20231215").value, QStringLiteral("7.700"));
        QCOMPARE(billingValue(BillingValue::OwnTariffTaxPoint).value, QStringLiteral("0.900"));
        QVERIFY(billingValue(BillingValue::OwnTariffTaxPoint).known());
    }

    // The billing values as loaded are read in one place for pricing (billingValue and vatRateAt)
    // and the Tarmed tax-point defaults (defaultTaxPointValue, which refuses alike); besides
    // them only the settings that load, show and save rwerte touch them. Any other code naming
    // the global reads a VAT rate or tax-point value around the refusal.
    void noOtherReaderOfTheRawValues()
    {
        const QStringList allowed{
            QStringLiteral("vesk/database/core/practiceglobals.h"),
            QStringLiteral("vesk/database/core/practiceglobals.cpp"),
            QStringLiteral("vesk/catalogue/core/billingsettings.cpp"),
            QStringLiteral("vesk/database/core/taxpoints.cpp"),
            QStringLiteral("vesk/settings/mainsettings.cpp"),
            QStringLiteral("vesk/settings/billingvalues.cpp"),
            QStringLiteral("vesk/settings/widgets/billingvaluesdialog.cpp"),
        };
        QStringList readers;
        int scanned = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            ++scanned;
            if (allowed.contains(file.name))
                continue;
            for (const CppSource::Token &t : CppSource::tokens(CppSource::read(file))) {
                if (t.kind == CppSource::Token::Word && t.text == QLatin1String("billingValues"))
                    readers << file.name + QLatin1Char(':') + QString::number(t.line);
            }
        }
        QVERIFY(scanned > 100);
        QVERIFY2(readers.isEmpty(), qPrintable(readers.join(QLatin1Char('\n'))));
        // The scan finds the reader where it is.
        int inReader = 0;
        for (const CppSource::File &file : CppSource::files({QStringLiteral("vesk/catalogue/core")})) {
            if (file.name != QLatin1String("vesk/catalogue/core/billingsettings.cpp"))
                continue;
            for (const CppSource::Token &t : CppSource::tokens(CppSource::read(file)))
                inReader += t.kind == CppSource::Token::Word && t.text == QLatin1String("billingValues");
        }
        QVERIFY(inReader > 0);
    }

    // The TARMED add dialog's row: a tax-point value that is not known is no 0, and no row is made.
    void tarmedDialogRowRefusesUnknownValue()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        TarmedEntry entry;
        entry.number = "00.0010";
        entry.date = "20240115";
        entry.count = "1";
        entry.session = "1";
        entry.tpAl = "9.57";
        entry.tpTl = "8.19";

        billingValues = unreadValues();
        QString refusal;
        QVERIFY(tarmedTaxPointValueText(entry.date, "KVG", &refusal).isNull());
        QVERIFY2(refusal.contains(QLatin1String("rwerte")), qPrintable(refusal));
        refusal.clear();
        QVERIFY(tarmedServiceRow(entry, "D", "KVG", &refusal).isEmpty());
        QVERIFY2(refusal.contains(QLatin1String("rwerte")), qPrintable(refusal));

        billingValues = readValues();
        QCOMPARE(tarmedTaxPointValueText(entry.date, "KVG"), QStringLiteral("0.97"));
        // Another law is priced at one franc a point and needs no value of rwerte.
        billingValues = unreadValues();
        QCOMPARE(tarmedTaxPointValueText(entry.date, "Andere"), QStringLiteral("1"));
    }

    // Invoice making bills stored rows as stored: it reads no billing value, so an unreadable
    // rwerte changes none of them.
    void storedRowsBillAsStored()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QStringList storedRow = gridRow("Talt", "T9", "2", "10.00", "");
        storedRow[TpwAl] = "0.900";
        storedRow[Vat] = "8.100";
        storedRow[Total] = "19.46";
        billingValues = unreadValues();
        const QList<QStringList> billed = billedRows({storedRow}, {"D", "KVG", false});
        QCOMPARE(billed.value(0).value(Total), QStringLiteral("19.46"));
        QCOMPARE(billed.value(0).value(Vat), QStringLiteral("8.100"));
    }
};

VESK_TEST(TestUnreadableBillingValues)
#include "tst_unreadablebillingvalues.moc"
