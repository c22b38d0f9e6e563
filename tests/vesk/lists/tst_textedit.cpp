// TextEdit: pages, the current editor and reading back what it saved.
#include "textedit.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

class TestTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void newPagesBecomeCurrent()
    {
        TextEdit window;
        QCOMPARE(window.currentEditor(), nullptr);
        window.fileNew();
        QTextEdit *first = window.currentEditor();
        QVERIFY(first);
        window.fileNew();
        QTextEdit *second = window.currentEditor();
        QVERIFY(second && second != first);
        QCOMPARE(window.tabs()->count(), 2);
        QVERIFY(second->toPlainText().isEmpty());

        // What the exports do with the page.
        second->setAcceptRichText(true);
        second->setFont(QFont(QStringLiteral("Arial"), 11));
        second->setTabStopDistance(150);
        second->setPlainText(QStringLiteral("Name\tVorname"));
        QCOMPARE(second->toPlainText(), QStringLiteral("Name\tVorname"));

        QVERIFY(window.fileClose()); // unchanged by the user: closes without asking
        QCOMPARE(window.currentEditor(), first);
    }

    void savesAndLoadsBack_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("html");
        QTest::newRow("html") << "liste.html" << true;
        QTest::newRow("text") << "liste.txt" << false;
    }

    void savesAndLoadsBack()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, html);
        TestSupport::TempProgramFolder folder;
        const QString path = folder.file(fileName);
        TextEdit window;
        window.fileNew();
        window.currentEditor()->setHtml(QStringLiteral("<p><b>Grüezi</b> Zürich</p>"));
        QTest::keyClicks(window.currentEditor(), QStringLiteral("!"));
        QVERIFY(window.currentEditor()->document()->isModified());
        QVERIFY(window.saveAs(path));
        QVERIFY(!window.currentEditor()->document()->isModified());
        QCOMPARE(window.fileName(0), path);

        const QString saved = QString::fromUtf8(folder.read(fileName));
        QCOMPARE(saved.contains(QLatin1String("font-weight:600")), html);
        QVERIFY(saved.contains(QStringLiteral("Zürich")));

        TextEdit reader;
        QVERIFY(reader.load(path));
        QVERIFY(reader.currentEditor()->toPlainText().contains(QStringLiteral("Grüezi Zürich")));
        QCOMPARE(reader.currentEditor()->toHtml().contains(QLatin1String("font-weight:600")), html);
        QVERIFY(!reader.load(folder.file(QStringLiteral("fehlt.txt"))));
        QCOMPARE(reader.tabs()->count(), 1);
    }

    void saveWithoutPageOrFolderFails()
    {
        TextEdit window;
        QVERIFY(!window.saveAs(QStringLiteral("/tmp/x.txt")));
        window.fileNew();
        QVERIFY(!window.saveAs(QStringLiteral("/nonexistent-folder/x.txt")));
    }
};

VESK_TEST(TestTextEdit)
#include "tst_textedit.moc"
