// The COM layer with the TrustX stand-in: installed only with its data folder, properties and the
// trustCenters collection from component.ini, every call traced.
#include "comobject.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

using Platform::ComObject;
using Platform::ComRegistry::normalisedSignature;

// Each test sets up its own components folder and points the environment at it before the first
// setControl. The COM objects are then driven by class id, property name and signature text, as a
// caller of the layer would do it.
class TestComObject : public QObject
{
    Q_OBJECT

private slots:
    // Environment and trace belong to the whole process, so they are reset after each test, also
    // after a failed one; otherwise the next test would see this one's components and calls.
    void cleanup()
    {
        qunsetenv("VESK_COMPONENTS");
        qunsetenv("VESK_COMPONENT_TRACE");
        Platform::ComRegistry::clearTrace();
    }

    void signatures_data()
    {
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("normal");
        QTest::newRow("plain") << "Close()" << "close()";
        // Blanks, "const" and "&" go and the method name turns to lower case, while the parameter
        // type keeps its case.
        QTest::newRow("const ref and blanks") << "SetDate ( const QDateTime & )" << "setdate(QDateTime)";
        QTest::newRow("no parentheses") << "Count" << "count()";
        // "const" is dropped as a word of its own only: constInt must come out whole.
        QTest::newRow("constant inside a name kept") << "Item(constInt)" << "item(constInt)";
    }

    void signatures()
    {
        QFETCH(QString, signature);
        QFETCH(QString, normal);
        QCOMPARE(normalisedSignature(signature), normal);
    }

    void notInstalledWithoutDataFolder()
    {
        TestSupport::TempProgramFolder folder;
        // The variable names a folder into which the test puts no component, so even the known
        // class id must be refused.
        qputenv("VESK_COMPONENTS", folder.file(QStringLiteral("components")).toUtf8());
        ComObject trustx;
        QVERIFY(!trustx.setControl(QStringLiteral("{A40A4257-972B-4D62-80EB-ABA22D9283CD}")));
        QVERIFY(trustx.isNull());
        QVERIFY(!trustx.property("workDirectory").isValid());
        ComObject unknown;
        QVERIFY(!unknown.setControl(QStringLiteral("{00000000-0000-0000-0000-000000000000}")));
        // Neither the refused setControl calls nor the property read on the null object may leave
        // a trace line.
        QVERIFY(Platform::ComRegistry::trace().isEmpty());
    }

    void trustxFromData()
    {
        TestSupport::TempProgramFolder folder;
        // Blanks around "=" are not part of the value, but the one inside "in put" is. The items
        // count from 0, so Count=2 goes with Item0 and Item1.
        QVERIFY(folder.write(QStringLiteral("components/trustx/component.ini"),
                             "[Properties]\n"
                             "inputDirectory = /tx/in put\n"
                             "workDirectory=/tx/work\n"
                             "withArchive = true\n"
                             "[TrustCenters]\nCount=2\nItem0=7601001000001\nItem1=7601001000002\n"));
        qputenv("VESK_COMPONENTS", folder.file(QStringLiteral("components")).toUtf8());
        const QString traceFile = folder.file(QStringLiteral("trace.txt"));
        qputenv("VESK_COMPONENT_TRACE", traceFile.toUtf8());

        ComObject trustx;
        // Class ids compare without regard to case.
        QVERIFY(trustx.setControl(QStringLiteral("{a40a4257-972b-4d62-80eb-aba22d9283cd}")));
        QCOMPARE(trustx.property("inputDirectory").toString(), QStringLiteral("/tx/in put"));
        QCOMPARE(trustx.property("workDirectory").toString(), QStringLiteral("/tx/work"));
        // A property the component knows but the file does not set reads as an empty string,
        // whereas an unknown name further down gives an invalid variant.
        QCOMPARE(trustx.property("outputDirectory").toString(), QString());
        QCOMPARE(trustx.property("withArchive").toBool(), true);
        QVERIFY(!trustx.property("noSuchThing").isValid());

        ComObject *centres = trustx.querySubObject(QStringLiteral("trustCenters"));
        QVERIFY(centres);
        QCOMPARE(centres->property("Count").toInt(), 2);
        // The text "1" becomes the index 1 and so finds Item1, 7601001000002.
        QVariantList args{QStringLiteral("1")}; // an index given as text is coerced
        QCOMPARE(centres->dynamicCall(QStringLiteral("Item(int)"), args).toString(), QStringLiteral("7601001000002"));
        // Index 5 lies beyond the two items and gives an empty result, not an error.
        QVariantList outOfRange{5};
        QCOMPARE(centres->dynamicCall(QStringLiteral("item(int)"), outOfRange).toString(), QString());
        QVERIFY(!trustx.dynamicCall(QStringLiteral("Explode()")).isValid());
        QVERIFY(trustx.generateDocumentation().contains(QStringLiteral("workDirectory")));

        const QStringList trace = Platform::ComRegistry::trace();
        QVERIFY(trace.first().startsWith(QStringLiteral("TrustX\tsetControl")));
        // The line holds the normalised signature, so the call written as "Item(int)" is found as
        // "item(int)".
        QVERIFY(trace.contains(QStringLiteral("TrustX.trustCenters\titem(int)\t[1]\t[1]\t7601001000002")));
        QFile f(traceFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must hold as many lines as the trace in memory.
        QCOMPARE(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts).size(), trace.size());
        // The calls carry birth dates and EANs: the trace file is its owner's alone, also one
        // that was there before with wider rights.
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // Qt reports the rights of the current user beside those of the owner. They are masked out
        // so that only owner, group and others are compared.
        const QFileDevice::Permissions user = QFileDevice::ReadUser | QFileDevice::WriteUser;
        QCOMPARE(int(f.permissions() & ~user), int(ownerOnly));
        f.close();
        // The file is opened to group and others on purpose; the next traced call has to narrow
        // the rights again.
        QVERIFY(QFile::setPermissions(traceFile,
                                      ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        centres->dynamicCall(QStringLiteral("Item(int)"), args);
        QCOMPARE(int(QFile::permissions(traceFile) & ~user), int(ownerOnly));
    }
};

VESK_TEST(TestComObject)
#include "tst_comobject.moc"
