// Which stored metatariff a file's metatariff is: by its title and all its positions, under any
// number, in any order, names compared by Unicode case folding.
#include "bundleidentity.h"
#include "testregistry.h"

#include <QtTest>

using Platform::BundleIdentity;

// Each row of decide_data() runs against the same three stored bundles, built afresh in decide().
// Bundles 7 and 9 share their positions and differ only in title, while 12 has no title.
class BundleIdentityTest : public QObject
{
    Q_OBJECT

private slots:
    void decide_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("codes"); // one field per position: count and code
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("sameTitle");
        // Exactly the positions of stored bundles 7 and 9, so with this list only the title can
        // tell those two apart.
        const QStringList ours{"1|00.0010", "2|00.0020"};
        QTest::newRow("ours again") << "7" << "Konsultation" << ours << int(BundleIdentity::Same)
                                    << "7" << false;
        // Positions alone would fit 7 as well; the title has to pick 9. It matches despite the
        // double blank and the a followed by a combining diaeresis (U+0308).
        QTest::newRow("under another number, other order, capitals, decomposed")
            << "1" << QString::fromUtf8("KONSULTATION  Ka\xcc\x88lte")
            << QStringList{"2|00.0020", "1|00.0010"} << int(BundleIdentity::Same) << "9"
            << false;
        QTest::newRow("a position less") << "7" << "Konsultation" << QStringList{"1|00.0010"}
                                         << int(BundleIdentity::Alike) << "7" << true;
        // Repeats count: three positions against the stored two, though no new code appears.
        QTest::newRow("a position twice") << "3" << "Konsultation"
                                          << ours + QStringList{"2|00.0020"}
                                          << int(BundleIdentity::Alike) << "7" << true;
        QTest::newRow("another count") << "7" << "Konsultation"
                                       << QStringList{"1|00.0010", "3|00.0020"}
                                       << int(BundleIdentity::Alike) << "7" << true;
        // Both 7 and 9 hold these positions; 7, the one taken first, is expected. sameTitle stays
        // false because the likeness rests on positions.
        QTest::newRow("our positions, another title")
            << "5" << "Kurz" << ours << int(BundleIdentity::Alike) << "7" << false;
        // Number 7 is taken, yet the verdict is New: a shared number alone is no likeness.
        QTest::newRow("new") << "7" << "Röntgen" << QStringList{"1|39.0020"}
                             << int(BundleIdentity::New) << "" << false;
        // Stored bundle 12 has an empty title too, but two empty titles must not count as equal.
        QTest::newRow("no title is no likeness") << "8" << "" << QStringList{"1|39.0030"}
                                                 << int(BundleIdentity::New) << "" << false;
    }
    void decide()
    {
        QFETCH(QString, number);
        QFETCH(QString, title);
        QFETCH(QStringList, codes);
        QFETCH(int, verdict);
        QFETCH(QString, stored);
        QFETCH(bool, sameTitle);
        // Splits each field at the bar, so "1|00.0010" becomes the pair "1" and "00.0010".
        const auto bundle = [](const QString &nr, const QString &t, const QStringList &c) {
            BundleIdentity::Bundle b{nr, t, {}};
            for (const QString &position : c)
                b.positions << position.split('|');
            return b;
        };
        BundleIdentity identity;
        identity.take(bundle("7", "Konsultation", {"1|00.0010", "2|00.0020"}));
        identity.take(bundle("9", "Konsultation Kälte", {"1|00.0010", "2|00.0020"}));
        identity.take(bundle("12", "", {"1|39.0040"}));
        const BundleIdentity::Decision d = identity.decide(bundle(number, title, codes));
        QCOMPARE(int(d.verdict), verdict);
        QCOMPARE(d.number, stored);
        QCOMPARE(d.sameTitle, sameTitle);
    }
};

VESK_TEST(BundleIdentityTest)
#include "tst_bundleidentity.moc"
