// A stored row read by column name: the same answers as a map from column name to value filled
// with the row, for names as text and as Latin-1 literals, before and after names are set.
#include "storedrow.h"

#include "testregistry.h"

#include <QtTest>

class TestStoredRow : public QObject
{
    Q_OBJECT

private slots:
    void readsAsTheMapOfTheRow_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<bool>("read"); // whether the statement gave a row
        QTest::addColumn<QStringList>("set"); // name=value, set in this order

        const QStringList columns{"r_nr", "name", "plz", QString::fromUtf8("straße"), "ort", "ean", "zsr"};
        QTest::newRow("row") << columns << true << QStringList();
        QTest::newRow("row, columns and other names set")
            << columns << true << QStringList{"ean=7601000000000", "zsr=", "titel=Dr.", "ean=760"};
        QTest::newRow("no row") << columns << false << QStringList();
        QTest::newRow("no row, names set") << columns << false << QStringList{"ean=760", "zsr=A1"};
        // More names than fit the first size of the place table.
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("c%1").arg(i);
        QTest::newRow("many columns") << many << true << QStringList{"c7=x", "c40=y"};
    }

    void readsAsTheMapOfTheRow()
    {
        QFETCH(QStringList, columns);
        QFETCH(bool, read);
        QFETCH(QStringList, set);
        const auto places = std::make_shared<const StoredRow::Columns>(columns);
        QMap<QString, QString> map;
        StoredRow row;
        if (read) {
            QVector<QString> values(columns.size());
            for (int c = 0; c < columns.size(); ++c) {
                // Every third value is NULL, read as a null text.
                values[c] = c % 3 == 2 ? QString() : QStringLiteral("v%1ä").arg(c);
                map.insert(columns.at(c), values.at(c));
            }
            row = StoredRow(places, values);
        }
        QCOMPARE(row.isEmpty(), map.isEmpty());
        for (const QString &pair : set) {
            const int eq = pair.indexOf(QLatin1Char('='));
            map[pair.left(eq)] = pair.mid(eq + 1);
            row[pair.left(eq)] = pair.mid(eq + 1);
            QCOMPARE(row.isEmpty(), map.isEmpty());
        }
        QStringList names = columns + QStringList{"missing", "", "titel", "Name", "ean "};
        for (const QString &name : qAsConst(names)) {
            const QByteArray latin1 = name.toLatin1();
            QCOMPARE(row.value(name), map.value(name));
            QCOMPARE(row.value(name).isNull(), map.value(name).isNull());
            QCOMPARE(row.value(QLatin1String(latin1.constData(), latin1.size())), map.value(name));
        }
    }
};

VESK_TEST(TestStoredRow)
#include "tst_storedrow.moc"
