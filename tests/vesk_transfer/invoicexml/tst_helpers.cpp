// Helpers of the creation: ESR check digit, amounts as text, AHV numbers, canton codes, the
// therapist setting, the archive tables' column lists and the stored options.
#include "creationhelpers.h"
#include "invoicevalues.h"
#include "tabletexts.h"

#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Z5;

// Pins the text and number conversions used for invoices to fixed input and output pairs. Qt Test
// runs the private slots as separate test functions. The class has no fields, so no slot relies on
// another, except that rounding_data supplies the rows for rounding. Where a helper reads a file,
// the slot first writes a small one into a temporary folder and passes its path. A failed check
// returns from its slot, so the checks after it there don't run.
class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    void checkDigit()
    {
        // The digits agree with the recursive modulo 10 scheme: "1" leaves carry 9, then 9 + 2 =
        // 11 has units digit 1 and leaves 9 again, so both "1" and "12" end in 10 - 9 = 1. Empty
        // input gives 0.
        const QList<QPair<QByteArray, int>> cases = {{"", 0}, {"0", 0}, {"1", 1}, {"12", 1}, {"123456789", 4}};
        for (const auto &c : cases)
            QCOMPARE(esrCheckDigit(c.first), c.second);
    }

    void rounding_data()
    {
        // Column names and types must match the QFETCH calls in rounding.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("fiveCents");
        QTest::addColumn<QString>("cents");
        // Halves round away from zero: 12.375 is 247.5 steps of 0.05, so 248 steps or 12.40, and
        // 1237.5 cents become 1238.
        QTest::newRow("12.375") << 12.375 << "12.40" << "12.38";
        QTest::newRow("12.37") << 12.37 << "12.35" << "12.37";
        QTest::newRow("0.125") << 0.125 << "0.15" << "0.13";
        QTest::newRow("0.024") << 0.024 << "0.00" << "0.02";
        QTest::newRow("7") << 7.0 << "7.00" << "7.00";
        QTest::newRow("-2.375") << -2.375 << "-2.40" << "-2.38";
        // The minus sign survives even when the amount rounds to zero.
        QTest::newRow("-0.004") << -0.004 << "-0.00" << "-0.00";
        // As a double, 1.005 lies just below the half cent, hence 1.00 and not 1.01.
        QTest::newRow("1.005") << 1.005 << "1.00" << "1.00";
    }
    void rounding()
    {
        QFETCH(double, amount);
        QFETCH(QString, fiveCents);
        QFETCH(QString, cents);
        QCOMPARE(roundTo5CentsText(amount), fiveCents);
        QCOMPARE(roundToCentsText(amount), cents);
    }

    void ahvNumbers()
    {
        // Starts as true so that the check for false proves the call wrote the flag; trimming
        // outer spaces doesn't count as a change.
        bool changed = true;
        QCOMPARE(normaliseAhvNumber(QStringLiteral("  756.1234.5678.97 "), &changed), QStringLiteral("756.1234.5678.97"));
        QVERIFY(!changed);
        QCOMPARE(normaliseAhvNumber(QStringLiteral("7561234567897"), &changed), QStringLiteral("756.1234.5678.97"));
        QVERIFY(changed);
        // Everything but the digits is dropped; 13 digits are grouped 3-4-4-2, and 11 digits, as
        // in the next check, 3-2-3-3.
        QCOMPARE(normaliseAhvNumber(QStringLiteral("756-1234-5678-97 x.")), QStringLiteral("756.1234.5678.97"));
        QCOMPARE(normaliseAhvNumber(QStringLiteral("12345678901")), QStringLiteral("123.45.678.901"));
        QCOMPARE(normaliseAhvNumber(QStringLiteral("   ")), QString());
    }

    void cantons()
    {
        // Names are trimmed, and one without a match comes back as it is: "Basel" isn't taken for
        // Basel-Land.
        const QList<QPair<QString, QString>> cases = {
            {" Zürich ", "ZH"},   {"Basel-Land", "BL"}, {"Basel", "Basel"}, {"Fribourg", "FR"},
            {"Freiburg", "FR"},   {"Graubünden", "GR"}, {"Grisons", "Grisons"}, {"Wallis", "VS"},
            {"Valais", "VS"},     {"Waadt", "VD"},      {"Appenzell Innerrhoden", "AI"},
            {"Liechtenstein", "Liechtenstein"}, {" St. Gallen ", "SG"}, {"", ""}};
        for (const auto &c : cases)
            QCOMPARE(cantonCode(c.first), c.second);
        QCOMPARE(cantonCodes().size(), 27);
        QCOMPARE(cantonCodes().last(), QStringLiteral("LI"));
        QCOMPARE(trustCenterList().size(), 12);

        QTemporaryDir dir;
        QFile plz(dir.filePath(QStringLiteral("plz_kt.txt")));
        QVERIFY(plz.open(QIODevice::WriteOnly));
        plz.write("3000;BE\n8001;ZH\n");
        // Closing flushes the buffered lines to disk before the helper opens the file by its
        // folder.
        plz.close();
        QCOMPARE(cantonForPostalCode(QStringLiteral(" 8001 "), dir.path()), QStringLiteral("ZH"));
        QCOMPARE(cantonForPostalCode(QStringLiteral("9999"), dir.path()), QString());
    }

    void therapistSettingDefaults()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("vesk.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Therapeut]\r\nchefNr=   \r\nchefNrLe=2\r\n");
        f.close();
        // A value of blanks only counts as unset and yields the default, as does an absent key.
        QCOMPARE(therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1"), ini), QStringLiteral("1"));
        QCOMPARE(therapistSetting(QStringLiteral("chefNrLe"), QStringLiteral("1"), ini), QStringLiteral("2"));
        QCOMPARE(therapistSetting(QStringLiteral("other"), QStringLiteral("7"), ini), QStringLiteral("7"));
    }

    void tableTexts()
    {
        const QStringList r = tableColumnNames(QStringLiteral("r_vesk"));
        QCOMPARE(r.size(), 33);
        QCOMPARE(r.first(), QStringLiteral("nr"));
        QCOMPARE(r.last(), QStringLiteral("bezahlt_ok"));
        const QList<QPair<const char *, int>> counts = {{"r_opt_vesk", 4}, {"r_rechpos_1_vesk", 35},
                                                        {"r_patienten_1_vesk", 162}, {"r_therapeuten_1_vesk", 27},
                                                        {"r_zahler_1_vesk", 21}};
        for (const auto &c : counts)
            QCOMPARE(tableColumnNames(QLatin1String(c.first)).size(), c.second);
        QVERIFY(!tableColumnNames(QStringLiteral("r_therapeuten_1_vesk")).contains(QStringLiteral("nif")));
        // Table names match exactly: other case or a leading space gives empty SQL.
        QCOMPARE(createTableSql(QStringLiteral("R_VESK")), QString());
        QCOMPARE(createTableSql(QStringLiteral(" r_vesk")), QString());
        // Values pair with columns by position, so the second value lands under the second column,
        // opt.
        QCOMPARE(columnValueMap(QStringLiteral("r_opt_vesk"), {"5", "text"}).value(QStringLiteral("opt")), QStringLiteral("text"));
    }

    void optionsAndPrefix()
    {
        // Records are separated by a line of three U+00A3 characters; "leer" has a type but no
        // value field and is left out.
        const QString sep = QStringLiteral("\n") + QString(3, QChar(0x00A3)) + QStringLiteral("\n");
        const Z5::RowMap options = Z5::parseOptions(QStringLiteral("auswahl\tcI\t1") + sep + QStringLiteral("leer\tT")
                                                    + sep + QStringLiteral("bemerkung\tT\tText"));
        QCOMPARE(options.value(QStringLiteral("bemerkung")), QStringLiteral("Text"));
        QVERIFY(!options.contains(QStringLiteral("leer")));
        // The ü becomes ue, dot and space vanish, six characters remain and an underscore closes
        // the prefix; with nothing usable left, the result is empty without underscore.
        QCOMPARE(Z5::cleanPrefix(QStringLiteral("Dr. Müller (Bern)")), QStringLiteral("DrMuel_"));
        QCOMPARE(Z5::cleanPrefix(QStringLiteral("../..")), QString());
        QCOMPARE(Z5::cleanPrefix(QStringLiteral("_a_")), QStringLiteral("a_"));
    }

    void dates()
    {
        // Both yyyyMMdd and dd.MM.yyyy are accepted and come out as midnight of that day.
        QCOMPARE(Z5::xmlDate(QStringLiteral("19650302")), QStringLiteral("1965-03-02T00:00:00"));
        QCOMPARE(Z5::xmlDate(QStringLiteral(" 02.03.1965")), QStringLiteral("1965-03-02T00:00:00"));
        QCOMPARE(Z5::xmlDate(QString()), QString());
        QCOMPARE(Z5::xmlDate(QStringLiteral("31.02.1965")), QString());
        // Seven digits are no date (not 2026-11-10), nor is a day the calendar lacks.
        QCOMPARE(Z5::xmlDate(QStringLiteral("2026110")), QString());
        QCOMPARE(Z5::xmlDate(QStringLiteral("20260231")), QString());
    }
};

// The .moc include must follow the class, since Q_OBJECT in a .cpp file needs its meta-object code
// compiled in the same unit.
VESK_TEST(TestHelpers)
#include "tst_helpers.moc"
