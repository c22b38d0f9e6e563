// The identity of settlements and statement lines: how amounts, dates and names compare, and
// which lines of a later file are the same, alike or new.
#include "statementidentity.h"

#include "testregistry.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using Platform::StatementIdentity;

namespace {

using Files = QVector<QVector<StatementIdentity::Line>>;

// The lines listed, alike and the same when the files are taken in this order.
QVector<int> outcome(const Files &files, const QVector<int> &order)
{
    StatementIdentity taken;
    QVector<int> counts(3, 0);
    for (int f : order) {
        for (StatementIdentity::Match m : taken.takeFile(files.at(f)))
            ++counts[m == StatementIdentity::New ? 0 : m == StatementIdentity::Alike ? 1 : 2];
    }
    return counts;
}

// The outcome of every order of the files, each once.
QSet<QVector<int>> outcomesInEveryOrder(const Files &files)
{
    QVector<int> order;
    for (int f = 0; f < files.size(); ++f)
        order << f;
    QSet<QVector<int>> outcomes;
    do {
        outcomes.insert(outcome(files, order));
    } while (std::next_permutation(order.begin(), order.end()));
    return outcomes;
}

} // namespace

Q_DECLARE_METATYPE(Files)

class TestStatementIdentity : public QObject
{
    Q_OBJECT

private slots:
    void amountsAndDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isAmount");
        QTest::addColumn<qint64>("rappen");
        QTest::newRow("plain") << "250.00" << true << qint64(25000);
        QTest::newRow("dash") << "250.-" << true << qint64(25000);
        QTest::newRow("en dash") << QString::fromUtf8("250.\xe2\x80\x93") << true << qint64(25000);
        QTest::newRow("comma, one decimal") << "12,5" << true << qint64(1250);
        QTest::newRow("apostrophe") << "1'030.00" << true << qint64(103000);
        QTest::newRow("negative") << "-12.50" << true << qint64(-1250);
        QTest::newRow("parts of a Rappen") << "12.505" << false << qint64(0);
        QTest::newRow("wrong groups") << "1'03.00" << false << qint64(0);
        QTest::newRow("no number") << "zweihundert" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("blanks around, plus") << " +0012,05 " << true << qint64(1205);
        QTest::newRow("blank as thousands mark") << "1 250.00" << true << qint64(125000);
        QTest::newRow("fifteen digits") << "123456789012345" << true
                                        << qint64(12345678901234500);
        QTest::newRow("sixteen digits") << "1234567890123456" << false << qint64(0);
        QTest::newRow("point without decimals") << "12." << false << qint64(0);
        QTest::newRow("sign alone") << "-" << false << qint64(0);
    }
    void amountsAndDates()
    {
        QFETCH(QString, text);
        QFETCH(bool, isAmount);
        QFETCH(qint64, rappen);
        qint64 read = 0;
        QCOMPARE(StatementIdentity::rappenOf(text, &read), isAmount);
        if (isAmount)
            QCOMPARE(read, rappen);
        // Dates: each way of writing one day, and what is none.
        const QDate day(2024, 10, 5);
        for (const char *d : {"5.10.2024", "05.10.2024", " 05.10.2024 ", "20241005", "2024-10-05"})
            QCOMPARE(StatementIdentity::dateOf(QString::fromLatin1(d)), day);
        for (const char *d : {"31.02.2024", "05.1O.2024", "Oktober", "5.10.24", ""})
            QVERIFY2(!StatementIdentity::dateOf(QString::fromLatin1(d)).isValid(), d);
        QCOMPARE(StatementIdentity::datesInText("Abrechnung 5.10.2024, Druck 2024-10-12, "
                                                "Nr. 105.10.20245, 05.10.2024"),
                 (QList<QDate>{day, QDate(2024, 10, 12)}));
    }

    // A copy of the settlement Kasse 05.10.2024 250.00 (invoice 7 of 100.00 for Müller, invoice
    // 9 of 150.00), written otherwise: the same settlement or another.
    void settlements_data()
    {
        QTest::addColumn<QStringList>("head");
        QTest::addColumn<QList<QStringList>>("entries");
        QTest::addColumn<bool>("same");
        const QStringList head{"Kasse", "05.10.2024", "250.00"};
        const QStringList seven{"7", "100.00", QString::fromUtf8("Müller")};
        const QStringList nine{"9", "150.00"};
        QTest::newRow("as written") << head << QList<QStringList>{seven, nine} << true;
        QTest::newRow("capitals, date and amounts written otherwise")
            << QStringList{"KASSE", "5.10.2024", "250.-"}
            << QList<QStringList>{{"7", "100.-", QString::fromUtf8("MU\xcc\x88LLER")},
                                  {"9", "150"}}
            << true;
        QTest::newRow("entries in another order") << head << QList<QStringList>{nine, seven}
                                                  << true;
        QTest::newRow("invoice number 007")
            << head << QList<QStringList>{{"007", "100.00", QString::fromUtf8("Müller")}, nine}
            << true;
        QTest::newRow("another date") << QStringList{"Kasse", "05.11.2024", "250.00"}
                                      << QList<QStringList>{seven, nine} << false;
        QTest::newRow("another invoice")
            << head << QList<QStringList>{{"8", "100.00", QString::fromUtf8("Müller")}, nine}
            << false;
        QTest::newRow("invoice number 70")
            << head << QList<QStringList>{{"70", "100.00", QString::fromUtf8("Müller")}, nine}
            << false;
        QTest::newRow("amounts of the invoices swapped")
            << head
            << QList<QStringList>{{"7", "150.00", QString::fromUtf8("Müller")}, {"9", "100.00"}}
            << false;
        QTest::newRow("an entry twice") << head << QList<QStringList>{seven, nine, nine}
                                        << false;
        QTest::newRow("an entry left out") << head << QList<QStringList>{seven} << false;
    }
    void settlements()
    {
        QFETCH(QStringList, head);
        QFETCH(QList<QStringList>, entries);
        QFETCH(bool, same);
        const QString key = StatementIdentity::settlementKey(
            {"Kasse", "05.10.2024", "250.00"},
            {{"7", "100.00", QString::fromUtf8("Müller")}, {"9", "150.00"}});
        QCOMPARE(StatementIdentity::settlementKey(head, entries) == key, same);
    }

    // A later file's lines against the files taken before.
    void statementLines()
    {
        using L = StatementIdentity::Line;
        StatementIdentity taken;
        const L fee{"", "12.10.2024", "", "2.00", QString::fromUtf8("Gebühr")};
        const L cash{"PF.5", "03.10.2024", "40.00", "", "Bareinzahlung"};
        QCOMPARE(taken.takeFile({fee, fee, cash}),
                 (QVector<StatementIdentity::Match>{StatementIdentity::New, StatementIdentity::New,
                                                    StatementIdentity::New}));
        // Again, in capitals, without the identifier (another format), a third fee, a credit of
        // the fee's amount, another identifier of the same content.
        const L feeCapitals{"", "12.10.2024", "", "2.-", QString::fromUtf8("GEBÜHR")};
        const L cashWithout{"", "03.10.2024", "40.00", "", "Bareinzahlung Schalter"};
        const L feeCredit{"", "12.10.2024", "2.00", "", "Zins"};
        const L cashOther{"PF.6", "03.10.2024", "40.00", "", "Bareinzahlung"};
        QCOMPARE(taken.takeFile({feeCapitals, fee, fee, cashWithout, feeCredit, cashOther}),
                 (QVector<StatementIdentity::Match>{
                     StatementIdentity::Same, StatementIdentity::Same, StatementIdentity::New,
                     StatementIdentity::Alike, StatementIdentity::New, StatementIdentity::New}));
        // The identified line after one without: alike, whichever came first.
        StatementIdentity other;
        other.takeFile({cashWithout});
        QCOMPARE(other.takeFile({cash}), QVector<StatementIdentity::Match>{StatementIdentity::Alike});
        // A known identifier with another amount is listed, not dropped.
        QCOMPARE(other.takeFile({L{"PF.5", "03.10.2024", "45.00", "", "Bareinzahlung"}}),
                 QVector<StatementIdentity::Match>{StatementIdentity::New});
    }

    // One line taken before pairs with one line of a later file: the month downloaded twice, the
    // lines of one day in either order on the page, the files in either order, as XML and HTML.
    void statementLinesInEveryOrder_data()
    {
        using L = StatementIdentity::Line;
        QTest::addColumn<Files>("files");
        QTest::addColumn<QVector<int>>("counts"); // listed, alike, same
        const L huber{"", "02.10.2024", "50.00", "", "Gutschrift Zahlung Huber"};
        const L meier{"", "02.10.2024", "50.00", "", "Gutschrift Zahlung Meier"};
        const L huberXml{"PF.1", "02.10.2024", "50.00", "", "Zahlung Huber"};
        const L meierXml{"PF.2", "02.10.2024", "50.00", "", "Zahlung Meier"};
        QTest::newRow("mid-month, then the month") << Files{{huber}, {huber, meier}}
                                                   << QVector<int>{2, 0, 1};
        QTest::newRow("the month with the later credit above")
            << Files{{huber}, {meier, huber}} << QVector<int>{2, 0, 1};
        QTest::newRow("the month as XML, part of it as HTML")
            << Files{{huberXml, meierXml}, {huber}} << QVector<int>{2, 1, 0};
        QTest::newRow("the month as XML and as HTML")
            << Files{{huberXml, meierXml}, {meier, huber}} << QVector<int>{2, 2, 0};
        QTest::newRow("three downloads")
            << Files{{huber}, {meier}, {huber, meier}} << QVector<int>{2, 0, 2};
        // One page, one line with the bank's link and one without: two bookings, whatever their
        // order on the page.
        QTest::newRow("one page, one line without link")
            << Files{{huberXml, meier}} << QVector<int>{2, 0, 0};
        QTest::newRow("one page, the line without link first")
            << Files{{meier, huberXml}} << QVector<int>{2, 0, 0};
        // The earlier download without Huber's link, the later with both links: Huber is alike
        // (it may be the line taken before), Meier is new, in either order on the page.
        QTest::newRow("earlier download without link, later with links")
            << Files{{huber}, {meierXml, huberXml}} << QVector<int>{2, 1, 0};
        QTest::newRow("earlier download without link, later one partly")
            << Files{{huber}, {meier, huberXml}} << QVector<int>{2, 1, 0};
        // The same identifier on two lines of one page tells nothing apart: each page's line is
        // its own booking, named alike where the other page held one of its content.
        const L huberBroken{"x')", "02.10.2024", "50.00", "", "Gutschrift Zahlung Huber"};
        const L meierBroken{"x')", "02.10.2024", "50.00", "", "Gutschrift Zahlung Meier"};
        QTest::newRow("one identifier on every line of a page")
            << Files{{huberBroken, meierBroken}, {huber, meier}} << QVector<int>{2, 0, 2};
    }
    void statementLinesInEveryOrder()
    {
        QFETCH(Files, files);
        QFETCH(QVector<int>, counts);
        QCOMPARE(outcomesInEveryOrder(files), QSet<QVector<int>>{counts});
    }

    // Small random files of one account (lines with and without identifiers, in one file too,
    // equal dates and amounts): whatever the order, the same lines are listed, alike and the
    // same, and no file leaves a booking out that no earlier file held.
    void statementLinesAnyFiles()
    {
        QRandomGenerator random(114);
        for (int trial = 0; trial < 3000; ++trial) {
            QVector<StatementIdentity::Line> account;
            const int bookings = 2 + int(random.bounded(4));
            for (int b = 0; b < bookings; ++b)
                account.append({QStringLiteral("PF.%1").arg(b),
                                QStringLiteral("0%1.10.2024").arg(1 + random.bounded(2)),
                                QStringLiteral("%1.00").arg(40 + 10 * random.bounded(2)), QString(),
                                QStringLiteral("Zahlung %1").arg(random.bounded(3))});
            Files files;
            bool mixed = false; // a page where some lines lack the link
            for (int f = 0, n = 2 + int(random.bounded(2)); f < n; ++f) {
                // A file with the bank's identifiers, without, or (a page where some lines lack
                // the link) with some.
                const int kind = int(random.bounded(3));
                mixed = mixed || kind == 2;
                QVector<StatementIdentity::Line> lines;
                for (int b = 0; b < bookings; ++b) {
                    if (random.bounded(3) == 0)
                        continue;
                    StatementIdentity::Line line = account.at(b);
                    if (kind == 1 || (kind == 2 && random.bounded(4) == 0)) {
                        line.identifier.clear();
                        line.text += QStringLiteral(" Gutschrift");
                    }
                    lines.append(line);
                }
                std::shuffle(lines.begin(), lines.end(), random);
                files.append(lines);
            }
            const QSet<QVector<int>> outcomes = outcomesInEveryOrder(files);
            // Listed or named, and the same, alike in every order; listed or named at least as
            // many as the fullest file holds.
            int fullest = 0;
            for (const QVector<StatementIdentity::Line> &lines : qAsConst(files))
                fullest = qMax(fullest, int(lines.size()));
            QSet<QVector<int>> shown;
            for (const QVector<int> &counts : outcomes) {
                QVERIFY2(counts.at(0) + counts.at(1) >= fullest, qPrintable(QStringLiteral("trial %1").arg(trial)));
                shown.insert({counts.at(0) + counts.at(1), counts.at(2)});
            }
            QVERIFY2(shown.size() == 1, qPrintable(QStringLiteral("trial %1").arg(trial)));
            // Without such a page, also what is listed and what is named.
            QVERIFY2(mixed || outcomes.size() == 1,
                     qPrintable(QStringLiteral("trial %1").arg(trial)));
        }
    }
};

VESK_TEST(TestStatementIdentity)
#include "tst_statementidentity.moc"
