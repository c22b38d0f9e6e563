// Tax-point updates without windows: the result lines of the component and of tpwList.txt, the
// TarmedTPV component through its stand-in (calls in order, results, its absence), and the older
// list kept aside before a download.
#include "comobject.h"
#include "taxpointupdate.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

using namespace TaxPointUpdate;

class TstTaxPointUpdate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed check, so
    // no later test looks for components in the folder of a finished one.
    void cleanup()
    {
        qunsetenv("VESK_COMPONENTS");
        Platform::ComRegistry::clearTrace();
    }

    void choices()
    {
        QCOMPARE(cantonChoices().size(), 31);
        QCOMPARE(cantonChoices().first(), QStringLiteral("Schweiz"));
        QCOMPARE(cantonChoices().last(), QStringLiteral("Frankreich"));
        // Only the country names are translated into member names of the component's enumeration;
        // a canton abbreviation such as "ZH" passes through unchanged.
        QCOMPARE(cantonMember(QStringLiteral("Schweiz")), QStringLiteral("CantonUndefined"));
        QCOMPARE(cantonMember(QStringLiteral("Deutschland")), QStringLiteral("Germany"));
        QCOMPARE(cantonMember(QStringLiteral("ZH")), QStringLiteral("ZH"));
    }

    // An input line holds law, canton, first value, second value, first day and last day,
    // separated by tabs. An expected row joins only value, first and last day with commas, so an
    // open end shows as a trailing comma: "0.90,01.01.2020,".
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canton");
        QTest::addColumn<QStringList>("rows"); // value,from,to
        // The UVG line names the canton ZH as well, so the ZH row passes only if the law is
        // compared too. The last line has no line feed and must still be read.
        const QString list = QStringLiteral("KVG\tZH\t0.89\t0\t01.01.2018\t31.12.2019\n"
                                            "KVG\tBE\t0.86\t0\t01.01.2018\t\n"
                                            "UVG\tZH\t1.00\t0\t01.01.2018\t31.12.2099\n"
                                            "KVG\tZH\t0.90\t0\t01.01.2020\t");
        QTest::newRow("list, last line without line feed")
            << list << "ZH" << QStringList{"0.89,01.01.2018,31.12.2019", "0.90,01.01.2020,"};
        QTest::newRow("missing last day") << list << "BE" << QStringList{"0.86,01.01.2018,"};
        QTest::newRow("no line of the canton") << list << "GE" << QStringList();
        // 99.99.9999 is no calendar date. As a last day it becomes empty, meaning an open end, and
        // the line is kept.
        QTest::newRow("whole country")
            << QStringLiteral("KVG\tCantonUndefined\t0.95\t1\t01.01.2004\t99.99.9999\n") << "CantonUndefined"
            << QStringList{"0.95,01.01.2004,"};
        // Unlike a bad last day, an invalid first day (32.01.2018) or an empty value drops the
        // whole line, so only the third line, with 0.7, remains.
        QTest::newRow("invalid first day and empty value skipped")
            << QStringLiteral("KVG\tZH\t0.8\t0\t32.01.2018\t\nKVG\tZH\t\t0\t01.01.2018\t\nKVG\tZH\t0.7\t0\t01.02.2018\t\n")
            << "ZH" << QStringList{"0.7,01.02.2018,"};
        QTest::newRow("empty") << QStringLiteral("  \n") << "ZH" << QStringList();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, canton);
        QFETCH(QStringList, rows);
        // Starts as true so that the rows expecting nothing prove that parseResults sets it to
        // false itself.
        bool found = true;
        QStringList got;
        for (const TaxPointRow &r : parseResults(text, QStringLiteral("KVG"), canton, &found)) {
            QVERIFY(r.nr.isEmpty());
            got << r.value + QLatin1Char(',') + r.from + QLatin1Char(',') + r.to;
        }
        QCOMPARE(got, rows);
        QCOMPARE(found, !rows.isEmpty());
    }

    void componentMissing()
    {
        TestSupport::TempProgramFolder folder;
        // Nothing is written to this components folder, so the lookup finds no TarmedTPV.
        qputenv("VESK_COMPONENTS", folder.file(QStringLiteral("components")).toUtf8());
        QString result;
        const QString answer = queryTarmedTpv(QStringLiteral("KVG"), QStringLiteral("ZH"), &result);
        // The returned text is the message for the user; the result lines come through the pointer
        // and stay empty on failure.
        QVERIFY(answer.startsWith(QStringLiteral("\n Der Sumex Validator 'TarmedTPV' ist nicht installiert. \n")));
        QVERIFY(answer.contains(QLatin1String("nicht installiert")));
        QVERIFY(result.isEmpty());
    }

    void componentCallsAndResults()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("components/tarmed_tpv/component.ini"), "[Behaviour]\nOpenResult=true\n"));
        // Two of the three lines match the query below. The ZH line must be filtered out, and the
        // Text column must not turn up in the result.
        QVERIFY(folder.write(QStringLiteral("components/tarmed_tpv/tpv.tsv"),
                             "Law\tCanton\tValue1\tValue2\tText\tValidFrom\tValidTo\n"
                             "KVG\tCantonUndefined\t0.89\t1\tCH\t01.01.2018\t31.12.2019\n"
                             "KVG\tZH\t0.9\t1\tZH\t01.01.2018\t\n"
                             "KVG\tCantonUndefined\t0.91\t1\tCH\t01.01.2020\t\n"));
        qputenv("VESK_COMPONENTS", folder.file(QStringLiteral("components")).toUtf8());
        Platform::ComRegistry::clearTrace();
        QString result;
        // An empty return value means success.
        QCOMPARE(queryTarmedTpv(QStringLiteral("KVG"), QStringLiteral("CantonUndefined"), &result), QString());
        QCOMPARE(result, QStringLiteral("KVG\tCantonUndefined\t0.89\t1\t01.01.2018\t31.12.2019\n"
                                        "KVG\tCantonUndefined\t0.91\t1\t01.01.2020\t\n"));
        // A trace line is tab-separated; fields 1 and 2 are the call's signature and its
        // arguments, and field 0 is left out of the comparison.
        QStringList calls;
        for (const QString &line : Platform::ComRegistry::trace())
            calls << line.section(QLatin1Char('\t'), 1, 2);
        // Only the name of the first call is compared, not its arguments. value() gives an empty
        // string beyond the end, so a trace that is too short fails the check instead of stopping
        // the program.
        QCOMPARE(calls.value(0).section(QLatin1Char('\t'), 0, 0), QStringLiteral("setControl"));
        QCOMPARE(calls.value(1), QStringLiteral("open()\t[]"));
        // Law and canton must arrive as enumeration members, "KVG" as enKVG and "CantonUndefined"
        // as enCantonUndefined, not as plain text.
        QCOMPARE(calls.value(2), QStringLiteral("searchtpvphysician(QString,LawType,CantonType,double,double,int)\t"
                                                "[, enKVG, enCantonUndefined, 2, 100000, 0]"));
        // Two matching lines need three fetches: getfirsttpv gives 0.89, the first getnexttpv
        // gives 0.91 and the second finds the end.
        QVERIFY(calls.value(3).startsWith(QLatin1String("getfirsttpv(")));
        QVERIFY(calls.value(4).startsWith(QLatin1String("getnexttpv(")));
        QVERIFY(calls.value(5).startsWith(QLatin1String("getnexttpv(")));
        QCOMPARE(calls.value(6), QStringLiteral("close()\t[]"));
        // Together with the check above this makes close() the last call, with nothing asked of
        // the component afterwards.
        QCOMPARE(calls.size(), 7);

        // Installed, but nothing for the canton, or not to be opened: the component's messages.
        result.clear();
        // tpv.tsv has no UVG line, so the component opens but the search comes back empty, which
        // has a message of its own.
        QCOMPARE(queryTarmedTpv(QStringLiteral("UVG"), QStringLiteral("BE"), &result),
                 QStringLiteral("\n Der Sumex Validator 'TarmedTPV' gab keine Resultate zurück. \n"));
        QVERIFY(result.isEmpty());
        QVERIFY(folder.write(QStringLiteral("components/tarmed_tpv/component.ini"), "[Behaviour]\nOpenResult=false\n"));
        QCOMPARE(queryTarmedTpv(QStringLiteral("KVG"), QStringLiteral("ZH"), &result),
                 QStringLiteral("\n Zum Sumex Validator 'TarmedTPV' kann keine Verbindung geöffnet werden. \n"));
    }

    void olderListKept()
    {
        TestSupport::TempProgramFolder folder;
        const QString dir = folder.path();
        QString kept;
        // Without a tpwList.txt there is nothing to keep: that counts as success, with an empty
        // name for the copy.
        QVERIFY(keepOldList(dir, &kept));
        QVERIFY(kept.isEmpty());
        // The contents "alt" and "neu" tell the two files apart: the new copy must hold "neu", and
        // this earlier copy must disappear.
        QVERIFY(folder.write(QStringLiteral("tpwList_old_2001_01_01_00_00_00.txt"), "alt"));
        QVERIFY(folder.write(QStringLiteral("tpwList.txt"), "neu"));
        QVERIFY(keepOldList(dir, &kept));
        QVERIFY(QFileInfo(kept).fileName().startsWith(QLatin1String("tpwList_old_")));
        // The list in use stays in place while the new one comes (a program stopped meanwhile
        // finds it): the kept list is a copy, the earlier copies are gone.
        const QStringList left = QDir(dir).entryList({QStringLiteral("tpwList*")}, QDir::Files);
        // entryList sorts by name and "." comes before "_", so the list in use stands ahead of its
        // copy.
        QCOMPARE(left, QStringList({QStringLiteral("tpwList.txt"), QFileInfo(kept).fileName()}));
        QFile copy(kept);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("neu"));
        // A download that failed leaves the list as it was and drops the copy.
        restoreOldList(dir, kept);
        QVERIFY(!QFile::exists(kept));
        QFile list(QDir(dir).filePath(QStringLiteral("tpwList.txt")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(list.readAll(), QByteArray("neu"));
    }
};

VESK_TEST(TstTaxPointUpdate)
#include "tst_taxpointupdate.moc"
