// The read-only XML file view.
#include "xmlfileview.h"

#include "testregistry.h"

#include <Qsci/qsciscintilla.h>
#include <QtTest>

// Writes a small XML file to disk, opens it in an XmlFileView and checks the decoded text, the
// path and that typing leaves the text alone. Each data row pairs the raw bytes with the text they
// must become.
class TestXmlFileView : public QObject
{
    Q_OBJECT

private slots:
    void showsTheFileReadOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8") << QByteArray("<?xml version=\"1.0\"?>\n<a>Zürich</a>\n")
                               << QString("<?xml version=\"1.0\"?>\n<a>Zürich</a>\n");
        // The single byte fc is ü in ISO-8859-1 but not valid UTF-8, so this row passes when the
        // declared encoding is followed.
        QTest::newRow("declared latin-1")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Z\xfcrich</a>")
            << QString("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Zürich</a>");
    }
    void showsTheFileReadOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath("avis.xml");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        XmlFileView view;
        QVERIFY(view.navigate(path));
        QCOMPARE(view.text(), text);
        QCOMPARE(view.path(), path);
        auto *editor = view.findChild<QsciScintilla *>();
        QVERIFY(editor->isReadOnly());
        QTest::keyClicks(editor, "xyz");
        QCOMPARE(view.text(), text);
        // A failed navigate must also drop the text of the file shown before.
        QVERIFY(!view.navigate(dir.filePath("missing.xml")));
        QCOMPARE(view.text(), QString());
    }
};

VESK_TEST(TestXmlFileView)
#include "tst_xmlfileview.moc"
