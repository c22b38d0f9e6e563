// TextEdit: pages, the current editor and reading back what it saved.
#include "textedit.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

namespace {

// Typed letter by letter as a keyboard layout with these letters sends them.
void typeText(QWidget *widget, const QString &text)
{
    // The editor inserts the text of the event, whatever the key code, so letters without a key
    // code in Qt, such as "ř", arrive as well.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Works on real files in a temporary folder and mostly compares bytes on disk, since encoding,
// line ends and non-breaking spaces can get lost while the text in the editor still looks right. A
// refused save has to leave the file as it was and the page marked as modified.
class TestTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void newPagesBecomeCurrent()
    {
        TextEdit window;
        // Without a page there is no editor, so callers have to expect null.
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
        // setPlainText leaves the document unmodified, which is why fileClose below has nothing to
        // ask about; a question would hold up the test.
        second->setPlainText(QStringLiteral("Name\tVorname"));
        QCOMPARE(second->toPlainText(), QStringLiteral("Name\tVorname"));

        QVERIFY(window.fileClose()); // unchanged by the user: closes without asking
        // Closing the current page brings the remaining one back to the front.
        QCOMPARE(window.currentEditor(), first);
    }

    void savesAndLoadsBack_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("html");
        // Only the file ending selects the format; the flag is the expected result and is not
        // passed to saveAs.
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
        // setHtml leaves the document unmodified, so a key is needed to change it. The cursor is
        // at the start, so "!" goes before "Grüezi" and the words searched for below stay
        // together.
        QTest::keyClicks(window.currentEditor(), QStringLiteral("!"));
        QVERIFY(window.currentEditor()->document()->isModified());
        QVERIFY(window.saveAs(path));
        QVERIFY(!window.currentEditor()->document()->isModified());
        QCOMPARE(window.fileName(0), path);

        const QString saved = QString::fromUtf8(folder.read(fileName));
        QCOMPARE(saved.contains(QLatin1String("font-weight:600")), html);
        // Read as UTF-8, an "ü" stored as a single 8-bit byte would be lost here, so this also
        // shows that a new page is saved as UTF-8.
        QVERIFY(saved.contains(QStringLiteral("Zürich")));

        TextEdit reader;
        // load opens a page by itself; no fileNew is needed before it.
        QVERIFY(reader.load(path));
        QVERIFY(reader.currentEditor()->toPlainText().contains(QStringLiteral("Grüezi Zürich")));
        QCOMPARE(reader.currentEditor()->toHtml().contains(QLatin1String("font-weight:600")), html);
        QVERIFY(!reader.load(folder.file(QStringLiteral("fehlt.txt"))));
        // The failed load above added no empty page.
        QCOMPARE(reader.tabs()->count(), 1);
    }

    // A file is written back in the encoding and with the line ends it was read in.
    void keepsEncodingAndLineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The byte fc followed by "r" is not valid UTF-8, so the file can only be read as an 8-bit
        // page, where 80 is the euro sign.
        QTest::newRow("8-bit, CR LF") << QByteArray("Z\xfcrich\r\nM\xfcller \x80 5\r\n")
                                      << QStringLiteral("Zürich\nMüller € 5\n");
        // The literal is split because a hex escape takes in every hex digit after it: without the
        // gap, the "D" of "Dvořák" would become part of the escape.
        QTest::newRow("UTF-8 with mark, LF") << QByteArray("\xef\xbb\xbf" "Dvo\xc5\x99\xc3\xa1k\nZ\xc3\xbcrich")
                                             << QStringLiteral("Dvořák\nZürich");
        // No mark at the start: the valid two-byte sequences are the only sign of UTF-8.
        QTest::newRow("UTF-8, CR LF") << QByteArray("\xc5\x81ukasz\r\nAy\xc5\x9f" "e\r\n")
                                      << QStringLiteral("Łukasz\nAyşe\n");
        // Lone carriage returns become line feeds in the editor and have to be carriage returns
        // again in the file.
        QTest::newRow("ASCII, CR") << QByteArray("Name\tVorname\rMeier\tAnna\r")
                                   << QStringLiteral("Name\tVorname\nMeier\tAnna\n");
        const QString utf16 = QStringLiteral("Petrović\r\nYılmaz");
        // utf16() gives the units in the byte order of the machine, which fits the mark ff fe on a
        // little-endian one. Each unit takes two bytes, hence size() * 2.
        QTest::newRow("UTF-16 with mark")
            << QByteArray(QByteArray("\xff\xfe")
                          + QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2))
            << QStringLiteral("Petrović\nYılmaz");
    }

    void keepsEncodingAndLineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("brief.txt"), bytes));
        TextEdit window;
        QVERIFY(window.load(folder.file(QStringLiteral("brief.txt"))));
        QCOMPARE(window.currentEditor()->toPlainText(), text);
        // The copy has a new name, so encoding and line ends can only come from what the page
        // remembers of the file it was loaded from.
        QVERIFY(window.saveAs(folder.file(QStringLiteral("kopie.txt"))));
        QCOMPARE(folder.read(QStringLiteral("kopie.txt")), bytes);
    }

    // A letter the file's 8-bit page cannot hold: plain text is refused and named, the file
    // unchanged; HTML keeps it as a character reference.
    void refusesWhatTheEncodingCannotHold()
    {
        TestSupport::TempProgramFolder folder;
        // The single byte fc makes this an 8-bit file, which has no place for the "ř" typed below.
        const QByteArray bytes("M\xfcller\r\n");
        QVERIFY(folder.write(QStringLiteral("brief.txt"), bytes));
        TextEdit window;
        QVERIFY(window.load(folder.file(QStringLiteral("brief.txt"))));
        typeText(window.currentEditor(), QStringLiteral("Dvořák "));
        QString error;
        QVERIFY(!window.saveAs(folder.file(QStringLiteral("brief.txt")), &error));
        // The message has to quote the very letter that does not fit.
        QVERIFY2(error.contains(QStringLiteral("„ř“")), qPrintable(error));
        QVERIFY(window.currentEditor()->document()->isModified());
        QCOMPARE(folder.read(QStringLiteral("brief.txt")), bytes);

        QVERIFY(folder.write(QStringLiteral("brief.html"), "<p><b>M\xfcller</b></p>\r\n"));
        QVERIFY(window.load(folder.file(QStringLiteral("brief.html"))));
        typeText(window.currentEditor(), QStringLiteral("Łukasz "));
        QVERIFY(window.saveAs(folder.file(QStringLiteral("brief.html")), &error));
        const QByteArray html = folder.read(QStringLiteral("brief.html"));
        // "Ł" is U+0141, decimal 321, hence the reference, while "ü" stays one byte. Equal counts
        // of line feeds and CR LF pairs mean that no line feed stands alone.
        QVERIFY2(html.contains("&#321;ukasz") && html.contains("M\xfcller") && html.contains("\r\n")
                     && html.count('\n') == html.count("\r\n") && html.contains("windows-1252"),
                 html.constData());
        TextEdit reader;
        QVERIFY(reader.load(folder.file(QStringLiteral("brief.html"))));
        QVERIFY(reader.currentEditor()->toPlainText().contains(QStringLiteral("Łukasz Müller")));
    }

    // The same file open twice, or changed by another program after loading: the older page's
    // save is refused and the newer text stays; opening it again shows its page.
    void saveOverAChangedFileIsRefused()
    {
        TestSupport::TempProgramFolder folder;
        const QString path = folder.file(QStringLiteral("notiz.txt"));
        QVERIFY(folder.write(QStringLiteral("notiz.txt"), "Termin\n"));
        TextEdit first;
        QVERIFY(first.load(path));
        // A second page is put in front so that the jump back to page 0 can be seen.
        first.fileNew();
        QCOMPARE(first.tabs()->currentIndex(), 1);
        // The same file under another spelling of its path: it must be recognised, so the page
        // count stays at 2.
        QVERIFY(first.load(folder.path() + QStringLiteral("./notiz.txt")));
        QCOMPARE(first.tabs()->count(), 2);
        QCOMPARE(first.tabs()->currentIndex(), 0);

        TextEdit second;
        QVERIFY(second.load(path));
        typeText(second.currentEditor(), QStringLiteral("neu "));
        // Nothing has touched the file since this window loaded it, so the save goes through; from
        // here on the page in the other window is out of date.
        QVERIFY(second.saveAs(path));
        const QByteArray newer = folder.read(QStringLiteral("notiz.txt"));
        QCOMPARE(newer, QByteArray("neu Termin\n"));

        typeText(first.currentEditor(), QStringLiteral("alt "));
        QString error;
        QVERIFY(!first.saveAs(path, &error));
        QVERIFY2(error.contains(QStringLiteral("geändert")), qPrintable(error));
        QCOMPARE(folder.read(QStringLiteral("notiz.txt")), newer);
        QVERIFY(first.currentEditor()->document()->isModified());
        // Under a new name the save is allowed, so the text of the refused page can still be kept.
        QVERIFY(first.saveAs(folder.file(QStringLiteral("notiz-2.txt"))));
        QCOMPARE(folder.read(QStringLiteral("notiz-2.txt")), QByteArray("alt Termin\n"));

        // The page's own saves go on; another program's change of the same size is caught too.
        typeText(second.currentEditor(), QStringLiteral("x"));
        // This works only if the save before it renewed what the page remembers of the file;
        // otherwise the page would take its own save for a foreign change.
        QVERIFY(second.saveAs(path));
        // "neu Termin" with its line feed is 11 bytes, 12 with the typed "x", and this text has 12
        // as well, so comparing sizes would not notice the change.
        QVERIFY(folder.write(QStringLiteral("notiz.txt"), "xneu Termiy\n"));
        QVERIFY(!second.saveAs(path));
        QCOMPARE(folder.read(QStringLiteral("notiz.txt")), QByteArray("xneu Termiy\n"));
    }

    // Only ".htm"/".html" are read as HTML: a text file beginning like HTML stays as it is; and
    // non-breaking spaces are written back as they were. An unchanged save keeps every byte.
    void plainTextStaysPlain_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("looks like HTML") << QByteArray("<b>Vorlage</b> f\xc3\xbcr\n<p>Absatz</p>\n");
        // toPlainText() returns non-breaking spaces as ordinary ones, so a save built on it alone
        // would fail here. The split literal keeps the "12" out of the hex escape.
        QTest::newRow("non-breaking space") << QByteArray("Gewicht 5\xc2\xa0kg, Fr.\xc2\xa0" "12.50\n");
    }

    void plainTextStaysPlain()
    {
        QFETCH(QByteArray, bytes);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("vorlage.txt"), bytes));
        TextEdit window;
        QVERIFY(window.load(folder.file(QStringLiteral("vorlage.txt"))));
        QVERIFY(window.saveAs(folder.file(QStringLiteral("vorlage.txt"))));
        QCOMPARE(folder.read(QStringLiteral("vorlage.txt")), bytes);
    }

    void saveWithoutPageOrFolderFails()
    {
        TextEdit window;
        QVERIFY(!window.saveAs(QStringLiteral("/tmp/x.txt")));
        window.fileNew();
        // Now there is a page, so the missing folder is the only reason left to fail.
        QVERIFY(!window.saveAs(QStringLiteral("/nonexistent-folder/x.txt")));
    }
};

VESK_TEST(TestTextEdit)
#include "tst_textedit.moc"
