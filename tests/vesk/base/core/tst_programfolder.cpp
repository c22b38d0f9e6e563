// The program folder and the program-type switches.
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QFile>
#include <QtTest>

// Checks two things that meet in the program folder: the normalised path that programFolder()
// returns, and getVESK_Type(), which reads switches from vesk.ini in that folder. A switch that is
// on returns its own key, and one that is off returns an empty text. Each data row gets a fresh
// temporary folder, so its answer cannot come from an earlier row's file.
class TestProgramFolder : public QObject
{
    Q_OBJECT
private slots:
    // The folder is set through a free function and outlives this object, so it is emptied for
    // whatever runs next in the process.
    void cleanupTestCase() { setProgramFolder(QString()); }

    void setterNormalises()
    {
        // Backslashes become slashes and a closing slash is added; the second path already ends in
        // one and must not gain another.
        setProgramFolder(QStringLiteral("C:\\vesk0000"));
        QCOMPARE(programFolder(), QStringLiteral("C:/vesk0000/"));
        setProgramFolder(QStringLiteral("/opt/vesk0000/"));
        QCOMPARE(programFolder(), QStringLiteral("/opt/vesk0000/"));
    }

    void switches_data()
    {
        QTest::addColumn<QByteArray>("ini"); // empty: no vesk.ini at all
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        const QByteArray none;
        const QByteArray other("[Menus]\r\nSprache = deutsch\r\n");
        // The blank after ON in the VESK_FINANCE line is deliberate: the row expecting that switch
        // to be on depends on it.
        const QByteArray set("[VESK_TYPE]\r\nVESK_DEFAULT = OFF\r\nTAGESKLINIK = ON\r\n"
                             "ERGOTHERAPIE = on\r\nVESK_FINANCE = ON \r\nVESK_FUTURE = 1\r\n");
        QTest::newRow("no file, default on") << none << "VESK_DEFAULT" << "VESK_DEFAULT";
        QTest::newRow("no file, default off") << none << "TAGESKLINIK" << "";
        QTest::newRow("no group, default on") << other << "VESK_DEFAULT" << "VESK_DEFAULT";
        // With the group absent these keys are off, unlike VESK_DEFAULT in the row above.
        for (const char *key : {"TAGESKLINIK", "ERGOTHERAPIE", "BUTTONSWORKSPACE", "VESK_FUTURE", "VESK_FINANCE"})
            QTest::newRow(qPrintable(QStringLiteral("no group, %1").arg(QLatin1String(key))))
                << other << QString::fromLatin1(key) << "";
        QTest::newRow("set off") << set << "VESK_DEFAULT" << "";
        QTest::newRow("set on") << set << "TAGESKLINIK" << "TAGESKLINIK";
        QTest::newRow("lower-case on is not ON") << set << "ERGOTHERAPIE" << "";
        QTest::newRow("value stripped when read") << set << "VESK_FINANCE" << "VESK_FINANCE";
        QTest::newRow("1 is not ON") << set << "VESK_FUTURE" << "";
        QTest::newRow("unknown key") << set << "VESK_UNBEKANNT" << "";
    }
    void switches()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, key);
        QFETCH(QString, result);
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        if (!ini.isEmpty())
            folder.write(QStringLiteral("vesk.ini"), ini);
        // An unknown key answers like a switch that is off, so only the debug output tells them
        // apart. The messages must be announced before the call, and QtTest fails the row if one
        // does not arrive.
        if (key == QLatin1String("VESK_UNBEKANNT")) {
            const QByteArray dashes(47, '-');
            QTest::ignoreMessage(QtDebugMsg, dashes.constData());
            QTest::ignoreMessage(QtDebugMsg, "FALSCHE ABFRAGE bei: getVESK_Type(QString type)");
            QTest::ignoreMessage(QtDebugMsg, dashes.constData());
        }
        QCOMPARE(getVESK_Type(key), result);
        // Reading never writes: no file is created, an existing one keeps its bytes.
        if (ini.isEmpty())
            QVERIFY(!QFile::exists(folder.file(QStringLiteral("vesk.ini"))));
        else
            QCOMPARE(folder.read(QStringLiteral("vesk.ini")), ini);
    }
};

VESK_TEST(TestProgramFolder)
#include "tst_programfolder.moc"
