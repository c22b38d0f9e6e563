// mainWindow: help windows, manual, about box, release notes, program folder and web links.
#include "mainwindow.h"

#include "aboutbox.h"
#include "helpviewer.h"
#include "ppdfview.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "splashscreen.h"
#include "weblinks.h"

#include <QFileInfo>
#include <QMenuBar>

namespace {

// Prints a help document without showing it: Help::file resolves the relative path, and the view
// that loads it lives only for this call. The two help windows get here through their
// printRequested signal, by way of printTarmedHelp and printStartHelp.
void printPdf(const QString &relative)
{
    PPdfView view;
    // A missing or unreadable file loads nothing, and printing without a document does nothing.
    view.load(Help::file(relative));
    view.printWithDialog();
}

} // namespace

void mainWindow::info()
{
    SplashScreen *about = AboutBox::show(versionString);
    // The box is finished by whichever comes first, a mouseClick signal of the main window or the
    // choice of a menu entry.
    connect(this, &mainWindow::mouseClick, about, &SplashScreen::finish);
    connect(menuBar(), &QMenuBar::triggered, about, &SplashScreen::finish);
}

void mainWindow::tarmedHelp()
{
    const QString file = Help::file(QStringLiteral("help/tarmed/index.html"));
    // The file is tested before the window is built, so a missing help folder leads to a message
    // and not to an empty window.
    if (!QFileInfo(file).isFile()) {
        Help::showMissing(QStringLiteral("help/tarmed"));
        return;
    }
    auto *window = new HelpWindow(QStringLiteral("***  Hilfe zu TARMED  ***"), file);
    connect(window, &HelpWindow::printRequested, this, &mainWindow::printTarmedHelp);
    window->show();
}

void mainWindow::printTarmedHelp()
{
    printPdf(QStringLiteral("help/tarmed/indexDruck.pdf"));
}

void mainWindow::veskStartHelp()
{
    // The online help comes first; the local pages are used only when opening it returns false.
    if (WebLinks::open(WebLinks::onlineHelp()))
        return;
    const QString file = Help::file(QStringLiteral("help/start/index.html"));
    if (!QFileInfo(file).isFile()) {
        Help::showMissing(QStringLiteral("help/start"));
        return;
    }
    auto *window = new HelpWindow(QStringLiteral("***  VESK Hilfe  ***"), file);
    connect(window, &HelpWindow::printRequested, this, &mainWindow::printStartHelp);
    window->show();
}

void mainWindow::printStartHelp()
{
    printPdf(QStringLiteral("help/start/indexDruck.pdf"));
}

void mainWindow::veskHelp()
{
    if (!QFileInfo(Help::file(QStringLiteral("help/index.html"))).isFile()) {
        Help::showMissing(QStringLiteral("help"));
        return;
    }
    auto *manual = new ManualWindow;
    m_manual = manual;
    // The slots below act on the manual opened last. With manual A open and B opened after it, the
    // end of A leaves m_manual at B, because the pointers differ. The end of B makes it null, and
    // those slots then do nothing, even if A is still open.
    connect(manual, &QObject::destroyed, this, [this, manual] {
        if (m_manual == manual)
            m_manual = nullptr;
    });
    manual->show();
}

void mainWindow::setSrcHelp(const QString &link)
{
    // Without an open manual the link is dropped; none is opened for it.
    if (m_manual)
        m_manual->setSource(link);
}

void mainWindow::printHelp()
{
    if (m_manual)
        m_manual->print();
}

void mainWindow::zoomInHelp()
{
    if (m_manual)
        m_manual->zoomIn();
}

void mainWindow::zoomOutHelp()
{
    if (m_manual)
        m_manual->zoomOut();
}

void mainWindow::zoomStdHelp()
{
    if (m_manual)
        m_manual->zoomStd();
}

void mainWindow::pageBackward()
{
    if (m_manual)
        m_manual->pageBackward();
}

void mainWindow::pageForward()
{
    if (m_manual)
        m_manual->pageForward();
}

void mainWindow::openVESK0000()
{
    WebLinks::openFolder(programFolder());
}

void mainWindow::browseVESK()
{
    WebLinks::open(WebLinks::homePage());
}

void mainWindow::browseTarmedOnline()
{
    WebLinks::open(WebLinks::tarmedOnline());
}

void mainWindow::releaseNotes()
{
    new ReleaseNotesWindow;
}
