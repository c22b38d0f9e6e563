// Help windows, manual, about box, release notes, web links and the program folder.
#include "aboutbox.h"
#include "helpviewer.h"
#include "mainwindowfixture.h"
#include "messagewindow.h"
#include "splashscreen.h"
#include "testregistry.h"
#include "weblinks.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

namespace {

// Collects the top-level widgets of type T that aren't hidden, so a window that was closed but not
// yet deleted doesn't count. T needs Q_OBJECT for the cast.
template <typename T>
QList<T *> topLevel()
{
    QList<T *> list;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w); t && !t->testAttribute(Qt::WA_WState_Hidden))
            list << t;
    }
    return list;
}

// Deletes the help windows directly instead of closing them, so that they are gone on return and
// the next count by topLevel starts at zero. The loop runs over a list that topLevelWidgets
// returned by value, so the deletions don't change it. The about box and the main window are left
// alone.
void closeAllTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<HelpWindow *>(w) || qobject_cast<ManualWindow *>(w) || qobject_cast<ReleaseNotesWindow *>(w))
            delete w;
    }
}

// The part after the last slash, so that comparisons don't depend on the temporary folder. Without
// a slash lastIndexOf gives -1 and mid(0) keeps the whole text: "farbe.html" stays "farbe.html".
QString fileName(const QUrl &url)
{
    const QString s = url.toString();
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}

// The title becomes a heading that tests find again in the plain text of a view. Both parts go in
// unescaped, so the body may carry links and paragraphs.
QByteArray page(const QByteArray &title, const QByteArray &body = QByteArray())
{
    return "<html><body><h2>" + title + "</h2>" + body + "</body></html>";
}

// A few pages of the manual: contents with a link, title, first and last page, one page outside
// the order, and a long page for scrolling.
void writeManual(const TestSupport::TempProgramFolder &folder)
{
    // Lines "Zeile 0" to "Zeile 399": enough to scroll well past 1000, and the last one shows that
    // the page was loaded to its end.
    QByteArray lines;
    for (int i = 0; i < 400; ++i)
        lines += "<p>Zeile " + QByteArray::number(i) + "</p>";
    folder.write(QStringLiteral("help/index.html"), page("Anleitung"));
    // The contents hold a single link, so one Tab key is enough to reach it in
    // manualPagesAndLinks.
    folder.write(QStringLiteral("help/inhalt.html"), page("Inhalt", "<p><a href=\"le.html\">Leistungen</a></p>"));
    folder.write(QStringLiteral("help/titel.html"), page("Titel"));
    folder.write(QStringLiteral("help/vorwort.html"), page("Vorwort"));
    folder.write(QStringLiteral("help/farbe.html"), page("Farbe"));
    folder.write(QStringLiteral("help/le.html"), page("Leistungen", lines));
    folder.write(QStringLiteral("help/extra.html"), page("Extra"));
}

} // namespace

class HelpTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after a failed test as well, so a window left open there doesn't spoil the counts of
    // the next one.
    void cleanup() { closeAllTopLevel(); }

    void pageIndex_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("index");
        QTest::newRow("title") << "file:///p/vesk0000/help/titel.html" << 0;
        QTest::newRow("backslashes") << "C:\\vesk0000\\help\\vorwort.html" << 1;
        // The last page has index 20, so the order counts 21 pages from 0.
        QTest::newRow("last") << "farbe.html" << 20;
        // An unknown page gets 0, the same index as the title page. That is why paging forward
        // from extra.html leads to vorwort.html, index 1.
        QTest::newRow("not in the order") << "/p/help/extra.html" << 0;
    }

    void pageIndex()
    {
        QFETCH(QString, source);
        QFETCH(int, index);
        QCOMPARE(Help::pageIndex(source), index);
    }

    void manualPagesAndLinks()
    {
        MainWindowFixture f;
        writeManual(f.folder);
        f.window->veskHelp();
        QCOMPARE(topLevel<ManualWindow>().size(), 1);
        ManualWindow *manual = topLevel<ManualWindow>().first();
        QCOMPARE(manual->windowTitle(), QStringLiteral("***  Anleitung zu VESK  ***   Windows - Mac OS X - Linux"));
        QTextBrowser *view = manual->pageView();
        QCOMPARE(fileName(view->source()), QStringLiteral("titel.html"));

        // The title page is the first, so paging back stays on it.
        f.window->pageBackward();
        QCOMPARE(fileName(view->source()), QStringLiteral("titel.html"));
        f.window->pageForward();
        QCOMPARE(fileName(view->source()), QStringLiteral("vorwort.html"));
        f.window->pageBackward();
        QCOMPARE(fileName(view->source()), QStringLiteral("titel.html"));
        // The relative address is resolved against the page on show. From the last page, forward
        // has nowhere to go and the view keeps farbe.html.
        view->setSource(QUrl(QStringLiteral("farbe.html")));
        f.window->pageForward();
        QCOMPARE(fileName(view->source()), QStringLiteral("farbe.html"));
        // extra.html is outside the order and counts as index 0: backward leaves it on show,
        // forward goes to index 1, vorwort.html.
        view->setSource(QUrl(QStringLiteral("extra.html")));
        f.window->pageBackward();
        QCOMPARE(fileName(view->source()), QStringLiteral("extra.html"));
        f.window->pageForward();
        QCOMPARE(fileName(view->source()), QStringLiteral("vorwort.html"));
        // The source alone would change even if the page stayed empty, so the text is checked too.
        QVERIFY(view->toPlainText().contains(QStringLiteral("Vorwort")));

        // The link of the contents, followed by keyboard: the page view shows it, the contents stay.
        QTextBrowser *contents = manual->contentsView();
        // The keys below need a window that is really on the screen to reach the focused view.
        QVERIFY(QTest::qWaitForWindowExposed(manual));
        contents->setFocus();
        // Tab selects the link, Return follows it.
        QTest::keyClick(contents, Qt::Key_Tab);
        QTest::keyClick(contents, Qt::Key_Return);
        QCOMPARE(fileName(view->source()), QStringLiteral("le.html"));
        QVERIFY(view->toPlainText().contains(QStringLiteral("Zeile 399")));
        QCOMPARE(fileName(contents->source()), QStringLiteral("inhalt.html"));
    }

    void manualZoomKeepsThePlace()
    {
        MainWindowFixture f;
        writeManual(f.folder);
        f.window->veskHelp();
        ManualWindow *manual = topLevel<ManualWindow>().first();
        f.window->setSrcHelp(QStringLiteral("le.html"));
        QScrollBar *bar = manual->pageView()->verticalScrollBar();
        // A precondition of the numbers below: a scroll bar clamps its value to the maximum, so a
        // short page would fail for the wrong reason.
        QVERIFY(bar->maximum() > 1000);
        const int size = manual->pageView()->font().pointSize();

        // At 400 zooming in moves the bar to 420 and zooming out to 380, 5 percent of the place
        // each way, since the text above grows or shrinks with the font. The bar is set back to
        // 400 in between so that the second step doesn't start from 420.
        bar->setValue(400);
        f.window->zoomInHelp();
        QCOMPARE(bar->value(), 420);
        QCOMPARE(manual->pageView()->font().pointSize(), size + 1);
        bar->setValue(400);
        f.window->zoomOutHelp();
        QCOMPARE(bar->value(), 380);
        // At the top there is nothing above to grow, so the place stays 0.
        bar->setValue(0);
        f.window->zoomInHelp();
        QCOMPARE(bar->value(), 0);
        // The standard size is 10 points whatever the size before, and this step leaves the bar
        // where it was.
        bar->setValue(300);
        f.window->zoomStdHelp();
        QCOMPARE(manual->pageView()->font().pointSize(), 10);
        QCOMPARE(bar->value(), 300);
    }

    void missingHelpFiles()
    {
        MainWindowFixture f;
        f.desktop.defaultResult = false; // no online help either
        // Catches the message windows, so their text, caption and duration can be compared.
        MessageWindow::Recorder recorder;
        f.window->veskHelp();
        f.window->tarmedHelp();
        f.window->veskStartHelp();
        // One message per call, in the order of the calls, each naming its own folder. The third
        // one appears only because the desktop refused the online help.
        QCOMPARE(recorder.texts(),
                 QStringList({QStringLiteral(" Datei 'index.html' im Ordner 'vesk0000/help' nicht gefunden. "),
                              QStringLiteral(" Datei 'index.html' im Ordner 'vesk0000/help/tarmed' nicht gefunden. "),
                              QStringLiteral(" Datei 'index.html' im Ordner 'vesk0000/help/start' nicht gefunden. ")}));
        QCOMPARE(recorder.shown.first().caption, QStringLiteral("  Fehler"));
        QCOMPARE(recorder.shown.first().ms, 6000);
        // A missing file must not leave an empty window behind.
        QVERIFY(topLevel<HelpWindow>().isEmpty());
        QVERIFY(topLevel<ManualWindow>().isEmpty());
    }

    void helpWindows()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("help/tarmed/index.html"), page("TARMED"));
        f.folder.write(QStringLiteral("help/start/index.html"), page("Start"));

        f.window->tarmedHelp();
        // A second call opens a second window instead of raising the first.
        f.window->tarmedHelp();
        QList<HelpWindow *> windows = topLevel<HelpWindow>();
        QCOMPARE(windows.size(), 2);
        QCOMPARE(windows.first()->windowTitle(), QStringLiteral("***  Hilfe zu TARMED  ***"));
        QCOMPARE(windows.first()->size(), QSize(800, 560));
        QVERIFY(windows.first()->view()->toPlainText().contains(QStringLiteral("TARMED")));
        closeAllTopLevel();

        // The online help comes first; only when the desktop fails does the local page open.
        f.desktop.results = {true, false};
        // Takes the first result, true: the desktop opened the online help, so no local window
        // appears. The next call takes false and falls back to help/start/index.html.
        f.window->veskStartHelp();
        QVERIFY(topLevel<HelpWindow>().isEmpty());
        f.window->veskStartHelp();
        windows = topLevel<HelpWindow>();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->windowTitle(), QStringLiteral("***  VESK Hilfe  ***"));
        // Two calls for two start-up helps, which also shows that tarmedHelp never asked the
        // desktop.
        QCOMPARE(f.desktop.calls.size(), 2);
        QCOMPARE(f.desktop.calls.first().target, WebLinks::onlineHelp());

        // "Schliessen" closes the window.
        QPointer<HelpWindow> window = windows.first();
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("Schliessen"))
                QTest::mouseClick(b, Qt::LeftButton);
        }
        // The closed window is deleted through a posted event, which is delivered here by hand
        // because the test doesn't return to the event loop. The QPointer then turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
    }

    void webLinksAndFolder()
    {
        MainWindowFixture f;
        f.desktop.defaultResult = false; // failures are not reported
        MessageWindow::Recorder recorder;
        f.window->browseVESK();
        f.window->browseTarmedOnline();
        f.window->openVESK0000();
        using Call = Platform::FakeDesktop::Call;
        // The list is wrapped in parentheses because the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        QCOMPARE(f.desktop.calls, (QList<Call>{{QStringLiteral("url"), WebLinks::homePage(), QString()},
                                               {QStringLiteral("url"), WebLinks::tarmedOnline(), QString()},
                                               {QStringLiteral("folder"), f.folder.path(), QString()}}));
        QVERIFY(WebLinks::homePage().startsWith(QStringLiteral("https://")));
        QVERIFY(recorder.shown.isEmpty());
    }

    // The about box goes away by itself on the next mouse press or menu activation in the main
    // window. Both ways are tried, each with a new box; QPointer notices the deletion, and
    // QTRY_VERIFY keeps the event loop running until it has happened.
    void aboutBoxCloses()
    {
        MainWindowFixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.window->info();
        QPointer<QWidget> box = findAbout();
        QVERIFY(box);
        // The press goes to the main window's corner, not to the box.
        QTest::mousePress(f.window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(box.isNull());

        // A menu activation closes it too.
        f.window->info();
        box = findAbout();
        QVERIFY(box);
        QMenu *windowMenu = nullptr;
        // The menu is found by its caption, so renaming "Fenster" makes the check below fail.
        for (QAction *a : f.window->menuBar()->actions()) {
            if (a->text() == QLatin1String("Fenster"))
                windowMenu = a->menu();
        }
        QVERIFY(windowMenu);
        QAction *cascade = windowMenu->actions().first();
        // Opens the menu as a user would; the entry is then chosen with Return, which needs the
        // menu to be visible.
        f.window->menuBar()->setActiveAction(windowMenu->menuAction());
        QTRY_VERIFY(windowMenu->isVisible());
        windowMenu->setActiveAction(cascade);
        QTest::keyClick(windowMenu, Qt::Key_Return);
        QTRY_VERIFY(box.isNull());
    }

    void aboutBoxText()
    {
        // Sections 0 to 2 are the first three lines: the spaced name, an empty line and the
        // version.
        QCOMPARE(AboutBox::text(QStringLiteral("1.070.08")).section(QLatin1Char('\n'), 0, 2),
                 QStringLiteral("V E S K\n\nVersion 1.070.08"));
        QVERIFY(AboutBox::text(QStringLiteral("1.070.08")).endsWith(QStringLiteral("\n\nJede Garantie oder Haftung wird abgelehnt!")));
    }

    // Each row gives a fragment that the header must contain, so the rows don't depend on the rest
    // of the markup.
    void releaseNotesHeader_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("expected");
        const QString folder = QStringLiteral("/p/vesk0000/");
        // A file name of blanks counts as no database, even though a driver is named.
        QTest::newRow("no database") << "1.070.08" << folder << "  " << "SQLite"
                                     << "<td><font color=blue>Keine Datenbankverbindung!</font></td></tr></table><hr>";
        QTest::newRow("database") << "1.070.08" << folder << "praxis.db" << "SQLite"
                                  << "<td><font color=blue>praxis.db</font> (SQLite)</td></tr></table><hr>";
        // A version of plain digits gets its points after the first and the fourth digit: 107008
        // becomes 1.070.08.
        QTest::newRow("version without points") << "107008" << folder << "praxis.db" << "SQLite" << "Release 1.070.08</font>";
        // The header shows the folder without its closing slash.
        QTest::newRow("folder without its slash") << "1.070.08" << folder << "" << ""
                                                  << "<td><font color=blue>/p/vesk0000</font></td>";
        // Folder and file names are text, not markup.
        QTest::newRow("folder with markup") << "1.070.08" << "/p/<b>Praxis & Co</b>/" << "" << ""
                                            << "<td><font color=blue>/p/&lt;b&gt;Praxis &amp; Co&lt;/b&gt;</font></td>";
        QTest::newRow("file with markup") << "1.070.08" << folder << "/d/<i>a&b</i>.db" << "SQLite"
                                          << "<td><font color=blue>/d/&lt;i&gt;a&amp;b&lt;/i&gt;.db</font> (SQLite)</td>";
    }

    void releaseNotesHeader()
    {
        QFETCH(QString, version);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, driver);
        QFETCH(QString, expected);
        const QString header = ReleaseNotesWindow::headerText(version, folder, file, driver);
        QVERIFY2(header.contains(expected), qPrintable(header));
        // Holds for every row, as the header uses neither tag itself; a raw one could only come
        // from an unescaped folder or file name.
        QVERIFY(!header.contains(QStringLiteral("<b>")) && !header.contains(QStringLiteral("<i>")));
        QVERIFY(header.contains(QStringLiteral("Release 1.070.08</font> (Windows)")));
    }

    void releaseNotesWindow()
    {
        MainWindowFixture f;
        // release.html lies in the program folder itself, not under help.
        f.folder.write(QStringLiteral("release.html"), page("Neu in dieser Version"));
        f.window->releaseNotes();
        QList<ReleaseNotesWindow *> windows = topLevel<ReleaseNotesWindow>();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->windowTitle(), QStringLiteral("Notizen zur VESK Entwicklung (ab 1.10.2004)"));
        auto *view = windows.first()->findChild<QTextBrowser *>(QStringLiteral("releaseView"));
        QVERIFY(view->toPlainText().contains(QStringLiteral("Neu in dieser Version")));
    }

private:
    // Finds the box by its object name and only while it is visible; null when there is none, so
    // callers check before they use it.
    static QWidget *findAbout()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("aboutBox") && w->isVisible())
                return w;
        }
        return nullptr;
    }
};

VESK_TEST(HelpTest)
#include "tst_help.moc"
