// Every fuzz target under the normal build: its seeds and the inputs that once found a fault
// (regressions/<target>/<file>) go through the same function the fuzzer calls. A target checks
// what its parser promises and stops the process when that does not hold.
#include "fuzztarget.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class FuzzRegressionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The transfer program's key constant, as the installation's platform.ini holds it.
        if (qEnvironmentVariableIsEmpty("VESK_KEY_CONSTANT"))
            qputenv("VESK_KEY_CONSTANT",
                    "7e1b04d8f62b7e90d14b8e06f27d94b0e17d4b20f86e0b9d14e7b02f86d49e1b");
        QVERIFY(!Fuzz::targets().isEmpty());
    }

    void everyRegressionFolderBelongsToATarget()
    {
        const QDir root(QStringLiteral(VESK_FUZZ_REGRESSIONS));
        for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY2(Fuzz::findTarget(name), qPrintable(name + QStringLiteral(": no such target")));
    }

    void inputsRunThrough_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("input");
        const QDir root(QStringLiteral(VESK_FUZZ_REGRESSIONS));
        for (const Fuzz::Target &t : Fuzz::targets()) {
            const QList<QByteArray> seeds = t.seeds();
            for (int i = 0; i < seeds.size(); ++i)
                QTest::addRow("%s seed %d", t.name, i) << QString::fromLatin1(t.name) << seeds.at(i);
            const QDir folder(root.filePath(QLatin1String(t.name)));
            for (const QString &file : folder.entryList(QDir::Files, QDir::Name)) {
                QFile f(folder.filePath(file));
                QVERIFY(f.open(QIODevice::ReadOnly));
                QTest::addRow("%s %s", t.name, qPrintable(file))
                    << QString::fromLatin1(t.name) << f.readAll();
            }
        }
    }

    void inputsRunThrough()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, input);
        const Fuzz::Target *t = Fuzz::findTarget(target);
        QVERIFY(t);
        t->run(input);
    }
};

VESK_TEST(FuzzRegressionsTest)
#include "tst_fuzzregressions.moc"
