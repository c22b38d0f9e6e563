// Service position record: filling from a result row and the listing order.
#include "serviceposition.h"
#include "testregistry.h"

#include <QtTest>

#include <algorithm>

// Checks how a ServicePosition is filled from a result row and how operator< ranks two of them.
// The filling tests hand rows to setFromList and read the outcome from the fields and from toList.
// The ordering tests build their records with position(): ordering_data supplies pairs that
// ordering compares in both directions, and sortingMixedList lets std::sort apply the same
// comparison to a whole list. The metatype declaration lets QTest carry complete records in data
// columns, so it must stand before the addColumn and QFETCH calls that use the type.
Q_DECLARE_METATYPE(ServicePosition)

namespace {

// Sets just the fields the ordering cases vary. Without bezif the reference number stays null, so
// it cannot decide between two such records.
ServicePosition position(const QString &datum, int session, const QString &liste,
                         const QString &posNr, const QString &bezif = QString())
{
    ServicePosition p;
    p.datum = datum;
    p.session = session;
    p.liste = liste;
    p.pos_nr = posNr;
    p.bezif = bezif;
    return p;
}

} // namespace

class TstServicePosition : public QObject
{
    Q_OBJECT

private slots:
    void setFromListNormalises();
    void setFromListOfShortRow();
    void ordering_data();
    void ordering();
    void sortingMixedList();
};

// Each column holds its own index ("v0" to "v34"), so a field read from a shifted column shows up
// as a wrong value.
void TstServicePosition::setFromListNormalises()
{
    QStringList row;
    for (int c = 0; c < 35; ++c)
        row.append(QStringLiteral("v%1").arg(c));
    // A "0" in these two number columns means no number and becomes an empty string, while session
    // 0 becomes 1.
    row[3] = "0";  // r_nr
    row[4] = "0";  // th_nr
    row[17] = "0"; // session
    ServicePosition p;
    p.setFromList(row);
    QCOMPARE(p.i, QStringLiteral("v0"));
    QCOMPARE(p.r_nr, QString());
    QCOMPARE(p.th_nr, QString());
    QCOMPARE(p.session, 1);
    QCOMPARE(p.liste, QStringLiteral("v16"));
    QCOMPARE(p.koerper, QStringLiteral("v18"));
    QCOMPARE(p.bezif, QStringLiteral("v23"));
    QCOMPARE(p.val, QStringLiteral("v34"));

    // The list comes back in column order, with the normalised values.
    QStringList expected = row;
    expected[3] = QString();
    expected[4] = QString();
    expected[17] = "1";
    QCOMPARE(p.toList(), expected);

    // Refilling the same record shows that real numbers pass unchanged and replace the emptied
    // values.
    row[3] = "4711";
    row[17] = "3";
    p.setFromList(row);
    QCOMPARE(p.r_nr, QStringLiteral("4711"));
    QCOMPARE(p.session, 3);
}

// Columns missing from a short row are treated as empty: the old pos_text is cleared, the session
// falls back to 1, and toList still gives the full 35 columns.
void TstServicePosition::setFromListOfShortRow()
{
    ServicePosition p;
    p.pos_text = "alt";
    p.setFromList({"1", "12", "2"});
    QCOMPARE(p.k_nr, QStringLiteral("12"));
    QCOMPARE(p.pos_text, QString());
    QCOMPARE(p.session, 1);
    QCOMPARE(p.toList().size(), 35);
}

// Keys rank as date, session, list (descending), position number, reference number. Both
// directions are stated, so a tie is visible as false in both.
void TstServicePosition::ordering_data()
{
    QTest::addColumn<ServicePosition>("a");
    QTest::addColumn<ServicePosition>("b");
    QTest::addColumn<bool>("aBeforeB");
    QTest::addColumn<bool>("bBeforeA");

    QTest::newRow("earlier date") << position("20240105", 5, "TarM", "1")
                                  << position("20240106", 1, "TarM", "1") << true << false;
    // Compared as raw text "05.01.2024" would come first; as dates, 5 January follows 4 January.
    QTest::newRow("date forms mixed") << position("05.01.2024", 1, "TarM", "1")
                                      << position("20240104", 1, "TarM", "1") << false << true;
    QTest::newRow("day beats month in text order")
        << position("02.03.2024", 1, "TarM", "1") << position("10.02.2024", 1, "TarM", "1")
        << false << true;
    QTest::newRow("year decides") << position("31.12.2023", 1, "TarM", "1")
                                  << position("01.01.2024", 1, "TarM", "1") << true << false;
    // The session outranks the list: within one session TarM would precede Medi.
    QTest::newRow("session") << position("20240105", 1, "Medi", "1")
                             << position("20240105", 2, "TarM", "1") << true << false;
    QTest::newRow("session as number") << position("20240105", 2, "TarM", "1")
                                       << position("20240105", 10, "TarM", "1") << true << false;
    QTest::newRow("list descending") << position("20240105", 1, "TarM", "9")
                                     << position("20240105", 1, "Medi", "1") << true << false;
    // 'r' sorts after 'l', so in descending order TarM precedes Talt.
    QTest::newRow("list descending, as text") << position("20240105", 1, "Talt", "1")
                                              << position("20240105", 1, "TarM", "1") << false << true;
    QTest::newRow("position number as integer")
        << position("20240105", 1, "TarM", "00.0010") << position("20240105", 1, "TarM", "00.0005")
        << false << true;
    QTest::newRow("position digits, not text")
        << position("20240105", 1, "TarM", "9") << position("20240105", 1, "TarM", "10")
        << true << false;
    // Without its comma "1,5" is 15 and follows 14; read as a decimal it would come first.
    QTest::newRow("comma removed") << position("20240105", 1, "Lab", "1,5")
                                   << position("20240105", 1, "Lab", "14") << false << true;
    // Both codes exceed 2147483647 and differ by 1, so the comparison needs a 64-bit value.
    QTest::newRow("long code beyond int")
        << position("20240105", 1, "Medi", "7680123456789") << position("20240105", 1, "Medi", "7680123456790")
        << true << false;
    QTest::newRow("reference number") << position("20240105", 1, "TarM", "00.0010", "39.0020")
                                      << position("20240105", 1, "TarM", "00.0010", "39.0015")
                                      << false << true;
    // Both dates are 5 January and both position numbers are 10, so neither record is less
    // although their texts differ.
    QTest::newRow("equal") << position("20240105", 1, "TarM", "00.0010", "1")
                           << position("05.01.2024", 1, "TarM", "000010", "1") << false << false;
}

void TstServicePosition::ordering()
{
    QFETCH(ServicePosition, a);
    QFETCH(ServicePosition, b);
    QFETCH(bool, aBeforeB);
    QFETCH(bool, bBeforeA);
    QCOMPARE(a < b, aBeforeB);
    QCOMPARE(b < a, bBeforeA);
}

void TstServicePosition::sortingMixedList()
{
    QList<ServicePosition> list = {
        position("06.01.2024", 1, "TarM", "00.0010"),
        position("20240105", 2, "TarM", "00.0010"),
        position("20240105", 1, "Medi", "1234567"),
        position("20240105", 1, "TarM", "00.0020"),
        position("20240105", 1, "TarM", "00.0010", "00.0020"),
        position("20240105", 1, "TarM", "00.0010", "00.0015"),
    };
    // The result is read back with the dates as stored: 06.01.2024 lands last as the latest day
    // and keeps its dotted form, since sorting compares dates without rewriting them.
    std::sort(list.begin(), list.end());
    QStringList order;
    for (const ServicePosition &p : list)
        order.append(p.datum + '/' + QString::number(p.session) + '/' + p.liste + '/' + p.pos_nr
                     + '/' + p.bezif);
    QCOMPARE(order, QStringList({"20240105/1/TarM/00.0010/00.0015",
                                 "20240105/1/TarM/00.0010/00.0020",
                                 "20240105/1/TarM/00.0020/",
                                 "20240105/1/Medi/1234567/",
                                 "20240105/2/TarM/00.0010/",
                                 "06.01.2024/1/TarM/00.0010/"}));
}

VESK_TEST(TstServicePosition)
#include "tst_serviceposition.moc"
