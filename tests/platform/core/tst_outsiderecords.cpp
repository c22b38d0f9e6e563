// The identity of records from outside: the sender's own number where it counts, otherwise the
// content and its occurrence in the file; New, Same or Alike against the records taken.
#include "outsiderecords.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QtTest>

using Platform::OutsideRecords;

namespace {

// One file's records: the content (one field) and the sender's number of each, "" where none.
struct File
{
    QStringList contents;
    QStringList numbers;
    QStringList entries = {};
    // The fields from here on may be left out by the sender (-1: none).
    int optionalFrom = -1;
};

QVector<OutsideRecords::Key> keysOf(const File &file)
{
    QVector<QStringList> contents;
    for (const QString &c : file.contents)
        contents << c.split(QLatin1Char(','));
    return OutsideRecords::keysOfFile(contents, file.numbers,
                                      [](const QString &n) { return n == QLatin1String("NONE"); },
                                      file.entries, file.optionalFrom);
}

} // namespace

Q_DECLARE_METATYPE(File)
Q_DECLARE_METATYPE(OutsideRecords::Match)

class TestOutsideRecords : public QObject
{
    Q_OBJECT

private slots:
    // A number counts when given, no placeholder and the only one of its file; equal records of
    // one file are counted; blanks around a field and a blank field versus an absent one do not
    // count.
    void keysOfAFile()
    {
        const QVector<OutsideRecords::Key> keys
            = keysOf({{"a,1", " a ,1", "b,2", "c,3", "d,4"}, {"N1", "N2", "NONE", "N3", "N3"}});
        QCOMPARE(keys.size(), 5);
        QCOMPARE(keys.at(0).number, QStringLiteral("N1"));
        QCOMPARE(keys.at(1).number, QStringLiteral("N2"));
        QCOMPARE(keys.at(2).number, QString());
        QCOMPARE(keys.at(3).number, QString());
        QCOMPARE(keys.at(4).number, QString());
        QCOMPARE(keys.at(0).content, keys.at(1).content);
        QCOMPARE(keys.at(0).occurrence, 1);
        QCOMPARE(keys.at(1).occurrence, 2);
        QCOMPARE(OutsideRecords::contentKey({"x", ""}), OutsideRecords::contentKey({"x", " "}));
        QVERIFY(OutsideRecords::contentKey({"x|y"}) != OutsideRecords::contentKey({"x", "y"}));
    }

    // A second file against the first, whose records were all taken.
    void secondFile_data()
    {
        QTest::addColumn<File>("first");
        QTest::addColumn<File>("second");
        QTest::addColumn<QList<OutsideRecords::Match>>("matches");
        using M = QList<OutsideRecords::Match>;
        const auto New = OutsideRecords::New, Same = OutsideRecords::Same,
                   Alike = OutsideRecords::Alike;
        QTest::newRow("same numbers") << File{{"a", "b"}, {"1", "2"}} << File{{"b", "a"}, {"2", "1"}}
                                      << M{Same, Same};
        QTest::newRow("other numbers, equal content")
            << File{{"a", "b"}, {"1", "3"}} << File{{"a", "a"}, {"2", "1"}} << M{New, Same};
        // A bank that numbers each download: a one-record file's number may be the file's.
        QTest::newRow("one-record downloads, other numbers")
            << File{{"a"}, {"1"}} << File{{"a"}, {"2"}} << M{Alike};
        QTest::newRow("one-record download, same number")
            << File{{"a"}, {"1"}} << File{{"a"}, {"1"}} << M{Same};
        QTest::newRow("numbered records against a one-record download")
            << File{{"a", "b"}, {"1", "3"}} << File{{"a"}, {"2"}} << M{Alike};
        QTest::newRow("no numbers: as many as taken are alike")
            << File{{"a", "a"}, {"", ""}} << File{{"a", "a", "a"}, {"", "", ""}}
            << M{Alike, Alike, New};
        QTest::newRow("number on one side only")
            << File{{"a"}, {""}} << File{{"a"}, {"7"}} << M{Alike};
        QTest::newRow("number repeated in its file tells nothing apart")
            << File{{"a", "b"}, {"9", "9"}} << File{{"a"}, {"9"}} << M{Alike};
        // An entry is the same entry only where it holds the same records: a sender that gives
        // an entry's id again to one with other records sent another entry.
        QTest::newRow("same entry again, in its order")
            << File{{"a", "b", "c"}, {"", "", ""}, {"E1", "E1", "E2"}}
            << File{{"a", "b"}, {"", ""}, {"E1", "E1"}} << M{Same, Same};
        QTest::newRow("entry id given again to other records")
            << File{{"a"}, {""}, {"E1"}} << File{{"a", "a"}, {"", ""}, {"E1", "E1"}}
            << M{Alike, New};
        QTest::newRow("entry id given again, other amount")
            << File{{"a,1"}, {""}, {"E1"}} << File{{"a,2"}, {""}, {"E1"}} << M{New};
        QTest::newRow("other entry") << File{{"a"}, {""}, {"E1"}} << File{{"a"}, {""}, {"E2"}}
                                     << M{Alike};
        QTest::newRow("other content") << File{{"a,1"}, {""}} << File{{"a,2"}, {""}} << M{New};
        // A field the sender may leave out: blank on one side tells nothing apart, either way
        // round; given differently on both it does.
        QTest::newRow("optional field added later")
            << File{{"a,1,"}, {""}, {}, 2} << File{{"a,1,d"}, {""}, {}, 2} << M{Alike};
        QTest::newRow("optional field left out later")
            << File{{"a,1,d", "a,1,d"}, {"", ""}, {}, 2} << File{{"a,1,"}, {""}, {}, 2} << M{Alike};
        QTest::newRow("optional field given differently")
            << File{{"a,1,d"}, {""}, {}, 2} << File{{"a,1,e"}, {""}, {}, 2} << M{New};
        // A separator inside a field stays inside it.
        QTest::newRow("optional fields with a separator in one, blank in the other")
            << File{{"a,1,x|y,"}, {""}, {}, 2} << File{{"a,1,,z"}, {""}, {}, 2} << M{Alike};
        QTest::newRow("optional field with a separator, given differently")
            << File{{"a,1,x|y,"}, {""}, {}, 2} << File{{"a,1,x|z,"}, {""}, {}, 2} << M{New};
        // The sender's number counts with the core: an optional field one file leaves out
        // does not make it another number; the number given again with another core is another
        // record.
        QTest::newRow("same numbers, optional field in one file only")
            << File{{"a,1,p", "b,2,p"}, {"1", "2"}, {}, 2}
            << File{{"a,1,", "b,2,"}, {"1", "2"}, {}, 2}
            << M{Same, Same};
        QTest::newRow("same number, other core")
            << File{{"a,1,", "b,2,"}, {"1", "2"}, {}, 2}
            << File{{"a,3,", "b,2,"}, {"1", "2"}, {}, 2}
            << M{New, Same};
        QTest::newRow("optional field, other core")
            << File{{"a,1,"}, {""}, {}, 2} << File{{"a,2,d"}, {""}, {}, 2} << M{New};
    }
    void secondFile()
    {
        QFETCH(File, first);
        QFETCH(File, second);
        QFETCH(QList<OutsideRecords::Match>, matches);
        OutsideRecords taken;
        for (const OutsideRecords::Key &k : keysOf(first))
            taken.add(k);
        const QVector<OutsideRecords::Key> keys = keysOf(second);
        QList<OutsideRecords::Match> got;
        for (const OutsideRecords::Key &k : keys)
            got << taken.match(k);
        QCOMPARE(got, matches);
        // Taken back, nothing is known.
        for (const OutsideRecords::Key &k : keysOf(first))
            taken.remove(k);
        QVERIFY(taken.isEmpty());
        for (const OutsideRecords::Key &k : keys)
            QCOMPARE(taken.match(k), OutsideRecords::New);
        // Taken again, the same as the first time.
        for (const OutsideRecords::Key &k : keysOf(first))
            taken.add(k);
        got.clear();
        for (const OutsideRecords::Key &k : keys)
            got << taken.match(k);
        QCOMPARE(got, matches);
    }

    // Thousands of records alike in everything but an optional field and their occurrence (one
    // reference, seven amounts, 30,000 payments): each is compared with its own content's
    // records of its occurrence and with each other content once, and taken back one by one the
    // set is empty again.
    void manyEqualRecords()
    {
        QVector<QStringList> contents;
        for (int i = 0; i < 30000; ++i)
            contents << QStringList{QStringLiteral("ref"), QString::number(1000 + i % 7),
                                    QStringLiteral("20261216"),
                                    i % 2 ? QStringLiteral("20261215") : QString()};
        const QVector<OutsideRecords::Key> keys
            = OutsideRecords::keysOfFile(contents, QStringList(), {}, {}, 3);
        OutsideRecords taken;
        int alike = 0;
        for (const OutsideRecords::Key &k : keys) {
            if (taken.match(k) != OutsideRecords::New)
                ++alike;
            taken.add(k);
        }
        // A record whose optional day is blank is alike to the taken ones that give it, and the
        // other way round: only the first of each amount is new.
        QCOMPARE(alike, 30000 - 7);
        for (const OutsideRecords::Key &k : keys)
            QCOMPARE(taken.match(k), OutsideRecords::Alike);
        OutsideRecords::Key later = keys.last();
        later.occurrence = 100000;
        later.content = OutsideRecords::contentOf(contents.last(), 3).content;
        QCOMPARE(taken.match(later), OutsideRecords::Alike); // alike to the other content
        for (const OutsideRecords::Key &k : keys)
            taken.remove(k);
        QVERIFY(taken.isEmpty());
        QCOMPARE(taken.match(keys.first()), OutsideRecords::New);
    }

    // Downloads of a day's payments, each holding some of them, with the bank's numbers or
    // without, giving the optional fields or not, matched file by file (beginFile): in either
    // order of the downloads no kind of payment (reference and amount: the fee may be left out)
    // is booked more often than it was paid, and each payment some download holds is booked or
    // named.
    void downloadsPairOneToOne()
    {
        QRandomGenerator random(62);
        for (int trial = 0; trial < 4000; ++trial) {
            struct Pay
            {
                QString ref, rappen, fee, number;
            };
            QVector<Pay> pays;
            const int n = 1 + int(random.bounded(4));
            for (int i = 0; i < n; ++i)
                pays.append({random.bounded(2) ? QStringLiteral("R1") : QStringLiteral("R2"),
                             random.bounded(2) ? QStringLiteral("5000") : QStringLiteral("2720"),
                             random.bounded(2) ? QString() : QStringLiteral("150"),
                             QStringLiteral("ACSR%1").arg(i)});
            QVector<QVector<int>> held;
            QVector<QVector<QStringList>> contents;
            QVector<QStringList> numbers;
            for (int f = 0, files = 2 + int(random.bounded(2)); f < files; ++f) {
                const bool withDay = random.bounded(2), withNumbers = random.bounded(2);
                QVector<int> which;
                QVector<QStringList> c;
                QStringList nums;
                for (int i = 0; i < n; ++i) {
                    if (random.bounded(3) == 0)
                        continue;
                    which << i;
                    c << QStringList{pays.at(i).ref, pays.at(i).rappen, QStringLiteral("20241002"),
                                     withDay ? QStringLiteral("20241001") : QString(),
                                     pays.at(i).fee};
                    nums << (withNumbers ? pays.at(i).number : QString());
                }
                held << which;
                contents << c;
                numbers << nums;
            }
            for (const bool reversed : {false, true}) {
                OutsideRecords taken;
                QHash<QString, int> booked, shown, paid;
                for (const Pay &p : qAsConst(pays))
                    ++paid[p.ref + p.rappen];
                for (int step = 0; step < held.size(); ++step) {
                    const int f = reversed ? held.size() - 1 - step : step;
                    QStringList entries;
                    for (int i = 0; i < held.at(f).size(); ++i)
                        entries << QStringLiteral("MSG-%1").arg(f);
                    const QVector<OutsideRecords::Key> keys = OutsideRecords::keysOfFile(
                        contents.at(f), numbers.at(f), {}, entries, 3);
                    taken.beginFile(keys);
                    for (int i = 0; i < keys.size(); ++i) {
                        const Pay &p = pays.at(held.at(f).at(i));
                        const OutsideRecords::Match m = taken.match(keys.at(i));
                        if (m == OutsideRecords::New) {
                            taken.add(keys.at(i));
                            ++booked[p.ref + p.rappen];
                        } else if (m == OutsideRecords::Alike) {
                            ++shown[p.ref + p.rappen];
                        }
                    }
                }
                for (auto it = paid.constBegin(); it != paid.constEnd(); ++it) {
                    int inFiles = 0;
                    for (const QVector<int> &which : qAsConst(held)) {
                        int here = 0;
                        for (int i : which)
                            here += pays.at(i).ref + pays.at(i).rappen == it.key();
                        inFiles = qMax(inFiles, here);
                    }
                    QVERIFY2(booked.value(it.key()) <= it.value(),
                             qPrintable(QStringLiteral("trial %1 booked too much").arg(trial)));
                    QVERIFY2(booked.value(it.key()) + shown.value(it.key()) >= inFiles,
                             qPrintable(QStringLiteral("trial %1 left out").arg(trial)));
                }
            }
        }
    }
};

VESK_TEST(TestOutsideRecords)
#include "tst_outsiderecords.moc"
