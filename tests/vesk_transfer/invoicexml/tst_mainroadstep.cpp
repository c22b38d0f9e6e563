// The main road's 4.40 step on the main road's invoice, made with the practice program's writer:
// the file lands in the folder beside the program folder and passes xmllint.
#include "xml440_step.h"
#include "xmlfixture.h"

#include "testregistry.h"

#include <QDir>
#include <QtTest>

class TestMainRoadStep : public QObject
{
    Q_OBJECT

private slots:
    void writesTheInvoiceIntoXml440()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        const QString out = QDir(f.folder().path() + QStringLiteral("../xml440")).absolutePath();
        QCOMPARE(writeXml440Step(f.folder().path(), QStringLiteral("1")), QString());
        const QStringList files = QDir(out).entryList(QDir::Files);
        QCOMPARE(files, QStringList{QStringLiteral("TEST_Invoice_Orig_00000001.xml")});
        QCOMPARE(XmlFixture::xmllint(out + QLatin1Char('/') + files.first()), QString());
        QDir(out).removeRecursively();
        // An invoice that is not there is a failed step, not an empty success.
        QVERIFY(!writeXml440Step(f.folder().path(), QStringLiteral("7")).isEmpty());
    }
};

VESK_TEST(TestMainRoadStep)
#include "tst_mainroadstep.moc"
