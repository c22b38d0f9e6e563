// The schema chosen for a document by its root element, wherever in the text the root's start
// tag stands.
#include "schemachoice.h"
#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each row is a document text and whether a schema is expected; the slot puts a single schema file
// into a fresh folder, so the answer is either that file's path or an empty string.
class TestSchemaChoice : public QObject
{
    Q_OBJECT

private slots:
    void rootIsReadWhereverItStands_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("chosen");
        // The %1 takes further attributes, so one template serves both the short root and the long
        // one. Its schemaLocation pairs urn:test with request_1.xsd, which must match the file
        // name and targetNamespace the test slot writes.
        const QString root = QStringLiteral(
            "<r:request xmlns:r=\"urn:test\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"urn:test request_1.xsd\"%1>");
        const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        QTest::newRow("at the start") << head + root.arg(QString()) + QStringLiteral("</r:request>") << true;
        QTest::newRow("after a long comment")
            << head + QStringLiteral("<!--") + QString(20000, QLatin1Char('x')) + QStringLiteral("-->")
                   + root.arg(QString()) + QStringLiteral("</r:request>")
            << true;
        // Attributes across the pieces the text is read in, characters beyond the BMP among them
        // at every offset around a piece's end.
        for (int shift = 0; shift < 3; ++shift) {
            QString many;
            // An attribute takes 8 to 10 UTF-16 units plus the shift, so the 400 come to 3890,
            // 4290 and 4690 units for shifts 0, 1 and 2. The emoji is a surrogate pair, which a
            // piece's end can split.
            for (int i = 0; i < 400; ++i)
                many += QStringLiteral(" a%1=\"").arg(i) + QString(shift, QLatin1Char('y'))
                        + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("\"");
            QTest::newRow(qPrintable(QStringLiteral("a start tag of many pieces, shifted by %1").arg(shift)))
                << head + root.arg(many) + QStringLiteral("</r:request>") << true;
        }
        // The end tag is left out: a root's start tag is enough to choose by, whatever follows it.
        QTest::newRow("only the root's start") << head + root.arg(QString()) << true;
        QTest::newRow("no element") << head + QStringLiteral("<!-- nichts -->") << false;
        QTest::newRow("no XML") << QStringLiteral("Rechnung 12, 58.55 CHF") << false;
        // The comment is not closed before the root's text, so that start tag does not count as an
        // element.
        QTest::newRow("broken before the root") << head + QStringLiteral("<!-- x --") + root.arg(QString()) << false;
        QTest::newRow("empty") << QString() << false;
    }

    void rootIsReadWhereverItStands()
    {
        QFETCH(QString, document);
        QFETCH(bool, chosen);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile schema(dir.filePath(QStringLiteral("request_1.xsd")));
        QVERIFY(schema.open(QIODevice::WriteOnly));
        schema.write("<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                     "targetNamespace=\"urn:test\"><xs:element name=\"request\"/></xs:schema>\n");
        schema.close();
        QCOMPARE(SchemaChoice::shippedSchema(document, dir.path()),
                 chosen ? QFileInfo(schema).absoluteFilePath() : QString());
    }
};

VESK_TEST(TestSchemaChoice)
#include "tst_schemachoice.moc"
