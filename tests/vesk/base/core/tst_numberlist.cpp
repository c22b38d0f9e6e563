// Number lists as typed in the bulk change and the XML batch: what is a list, how it expands,
// which items a parse keeps, and what the line edits' validator lets the user type.
#include "numberlist.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QtTest>

Q_DECLARE_METATYPE(QList<qint64>)

class TstNumberList : public QObject
{
    Q_OBJECT

private slots:
    void lists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<qint64>>("expanded");
        QTest::newRow("range backwards") << "5-2" << true << QList<qint64>{2, 3, 4, 5};
        QTest::newRow("duplicates kept once") << "7,7,3-4" << true << QList<qint64>{7, 3, 4};
        QTest::newRow("blanks") << "1 - 3 , 8" << true << QList<qint64>{1, 2, 3, 8};
        QTest::newRow("ends in comma") << "12," << false << QList<qint64>{12};
        QTest::newRow("ends in dash") << "12-" << false << QList<qint64>{};
        QTest::newRow("letters") << "1,a" << false << QList<qint64>{1};
        QTest::newRow("starts with dash") << "-5" << false << QList<qint64>{};
        QTest::newRow("empty") << "" << false << QList<qint64>{};
        QTest::newRow("example") << "1-5,7,23,34-36" << true
                                 << QList<qint64>{1, 2, 3, 4, 5, 7, 23, 34, 35, 36};
    }
    void lists()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QList<qint64>, expanded);
        QCOMPARE(NumberList::isValid(text), valid);
        QCOMPARE(NumberList::expand(text), expanded);
    }

    void parseKeepsInputOrderAndHugeRanges()
    {
        const QList<NumberList::Range> r
            = NumberList::parse(QStringLiteral("14,1-2000000000,x,99999999999,9-9"));
        QCOMPARE(r.size(), 4);
        QCOMPARE(r.at(0).low, 14);
        QCOMPARE(r.at(1).low, 1);
        QCOMPARE(r.at(1).high, 2000000000);
        QCOMPARE(r.at(2).low, Q_INT64_C(99999999999));
        QCOMPARE(r.at(3).low, r.at(3).high);
    }

    // The line edits' validators take the pattern as a whole: complete or still to be completed.
    void patternLetsAListGrow()
    {
        const QRegularExpression re(QRegularExpression::anchoredPattern(NumberList::pattern()));
        const auto acceptable = [&re](const char *typed) {
            const QRegularExpressionMatch m = re.match(
                QString::fromLatin1(typed), 0, QRegularExpression::PartialPreferCompleteMatch);
            return m.hasMatch() || m.hasPartialMatch();
        };
        for (const char *typed : {"1", "1-", "1-5", "1-5,", "1-5, 7"})
            QVERIFY2(acceptable(typed), typed);
        for (const char *typed : {"a", "1,,2", "-", "1--2"})
            QVERIFY2(!acceptable(typed), typed);
    }
};

VESK_TEST(TstNumberList)
#include "tst_numberlist.moc"
