// HelpWindow and ManualWindow: the help pages of the program folder's help/ folder.
#include "helpviewer.h"

#include "fileprint.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "piconfactory.h"
#include "programfolder.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace Help {

namespace {
// Shared by setPrintDialogHook() and ManualWindow::print(). It is returned by reference so that it
// can be replaced in place; an empty hook means that the real dialog is asked.
PrintDialogHook &printHook()
{
    static PrintDialogHook hook;
    return hook;
}
} // namespace

// The parts are joined without a separator, so programFolder() has to end in a slash. Whether the
// file exists is not checked here.
QString file(const QString &relative)
{
    return programFolder() + relative;
}

void showMissing(const QString &folder)
{
    // The text names "vesk0000" whatever the program folder is called: the user knows it so.
    auto *m = new MessageWindow(QStringLiteral(" Datei 'index.html' im Ordner 'vesk0000/") + folder
                                    + QStringLiteral("' nicht gefunden. "));
    m->setCaption(QStringLiteral("Fehler"));
    m->showCentered(6000);
}

// Bare file names without a folder: pageIndex() compares them with the end of an address, and the
// paging slots hand them to the browser as relative links. Changing the order here changes what
// "Vorherige Seite" and "Nächste Seite" show.
const QStringList &pageOrder()
{
    static const QStringList order = {
        QStringLiteral("titel.html"),        QStringLiteral("vorwort.html"),
        QStringLiteral("install.html"),      QStringLiteral("deinstall.html"),
        QStringLiteral("start.html"),        QStringLiteral("allgemein.html"),
        QStringLiteral("verbindung.html"),   QStringLiteral("eigene.html"),
        QStringLiteral("listenfenster.html"), QStringLiteral("metatarife.html"),
        QStringLiteral("patienten.html"),    QStringLiteral("kost_th.html"),
        QStringLiteral("le.html"),           QStringLiteral("ez.html"),
        QStringLiteral("rechnung.html"),     QStringLiteral("zahl.html"),
        QStringLiteral("transfer.html"),     QStringLiteral("delegiert.html"),
        QStringLiteral("backup.html"),       QStringLiteral("datenschutz.html"),
        QStringLiteral("farbe.html"),
    };
    return order;
}

int pageIndex(const QString &source)
{
    QString s = source;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int index = pageOrder().indexOf(s.mid(s.lastIndexOf(QLatin1Char('/')) + 1));
    return index < 0 ? 0 : index;
}

// The previous hook is handed back so that a caller can put it in again when done.
PrintDialogHook setPrintDialogHook(PrintDialogHook hook)
{
    PrintDialogHook previous = printHook();
    printHook() = std::move(hook);
    return previous;
}

} // namespace Help

namespace {

// A label of no width at either end of a button bar: it only makes the layout add its spacing
// there, so the buttons start 3 + 6 = 9 pixels from the edge.
QLabel *emptyLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedWidth(0);
    return l;
}

// The widget needs its final size before this is called. For 800 x 560 on a 1920 x 1080 screen the
// result is (959, 539) - (399, 279) = (560, 260).
QPoint centredOnScreen(const QWidget *w)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    return s.center() - w->rect().center();
}

} // namespace

// The window is placed but not shown; that is left to the caller, who must create it with new
// because closing deletes it. The print button only emits printRequested(), so nothing is printed
// unless someone connects to it.
HelpWindow::HelpWindow(const QString &caption, const QString &file)
    : QWidget(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);

    m_view = new QTextBrowser(this);
    // Links are followed in this view and not handed to the desktop's web browser.
    m_view->setOpenExternalLinks(false);
    QFont f = m_view->font();
    f.setFamily(QStringLiteral("Helvetica"));
    f.setPointSize(11);
    m_view->setFont(f);
    m_view->setSource(QUrl::fromLocalFile(file));
    layout->addWidget(m_view);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setSpacing(6);
    barLayout->setContentsMargins(3, 3, 3, 3);
    barLayout->addWidget(emptyLabel(bar));
    auto *print = new PButton(QStringLiteral("Drucken"), bar);
    auto *close = new PButton(QStringLiteral("Schliessen"), bar);
    barLayout->addWidget(print);
    barLayout->addWidget(close);
    barLayout->addWidget(emptyLabel(bar));
    // The 6 pixels are the upper and lower margin of 3 each; the fixed height leaves all further
    // room to the page.
    bar->setFixedHeight(close->sizeHint().height() + 6);
    layout->addWidget(bar);
    connect(print, &QPushButton::clicked, this, &HelpWindow::printRequested);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    resize(800, 560);
    move(centredOnScreen(this));
}

ManualWindow::ManualWindow()
    : QSplitter(Qt::Horizontal, nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("manualWindow"));
    setWindowTitle(QStringLiteral("***  Anleitung zu VESK  ***   Windows - Mac OS X - Linux"));

    m_contents = new QTextBrowser(this);
    m_contents->setObjectName(QStringLiteral("helpContentsView"));
    // Links of the contents open in the page view, never in the contents pane itself.
    m_contents->setOpenLinks(false);

    // A splitter takes its child widgets as panes in the order they are created, so this pane has
    // to come after the contents to stand on the right.
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(right);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setSpacing(6);
    barLayout->setContentsMargins(3, 3, 3, 3);
    m_page = new QTextBrowser(right);
    m_page->setObjectName(QStringLiteral("helpPageView"));

    barLayout->addWidget(emptyLabel(bar));
    auto *home = new PButton(QIcon(PIconFactory(QStringLiteral("vesk"))), QStringLiteral("Startseite"), bar);
    auto *previous = new PButton(QIcon(PIconFactory(QStringLiteral("zoomOut"))),
                                 QStringLiteral("Vorherige Seite"), bar);
    auto *next = new PButton(QIcon(PIconFactory(QStringLiteral("zoomIn"))),
                             QStringLiteral("Nächste Seite"), bar);
    const QStyle *style = QApplication::style();
    auto *back = new PButton(style->standardIcon(QStyle::SP_ArrowBack), QString(), bar);
    auto *forward = new PButton(style->standardIcon(QStyle::SP_ArrowForward), QString(), bar);
    auto *print = new PButton(QIcon(PIconFactory(QStringLiteral("printAll"))), QString(), bar);
    auto *zoomIn = new PButton(QIcon(PIconFactory(QStringLiteral("zoomIn"))), QString(), bar);
    auto *zoomOut = new PButton(QIcon(PIconFactory(QStringLiteral("zoomOut"))), QString(), bar);
    auto *zoomStd = new PButton(QIcon(PIconFactory(QStringLiteral("zoomStd"))), QString(), bar);
    home->setObjectName(QStringLiteral("homeButton"));
    previous->setObjectName(QStringLiteral("previousButton"));
    next->setObjectName(QStringLiteral("nextButton"));
    for (PButton *b : {home, previous, next, back, forward, print, zoomIn, zoomOut, zoomStd})
        barLayout->addWidget(b);
    barLayout->addWidget(emptyLabel(bar));
    // The first three icon buttons are made wider than the zoom buttons: with 16-pixel icons 40
    // pixels against 24.
    const int iconWidth = print->iconSize().width();
    for (PButton *b : {back, forward, print})
        b->setFixedWidth(2 * iconWidth + 8);
    for (PButton *b : {zoomIn, zoomOut, zoomStd})
        b->setFixedWidth(b->iconSize().width() + 8);
    bar->setFixedHeight(home->sizeHint().height() + 6);
    rightLayout->addWidget(bar);
    rightLayout->addWidget(m_page);

    // 10 points is also the size zoomStd() returns to; keep the two equal. The contents get the
    // same font once, and zooming later changes the page view alone.
    QFont f = m_page->font();
    f.setPointSize(10);
    m_page->setFont(f);
    m_contents->setFont(f);
    m_contents->setSource(QUrl::fromLocalFile(Help::file(QStringLiteral("help/inhalt.html"))));
    // The first page this view loads is the one home() returns to, so the title page must be set
    // before any other; the "Startseite" button and reload() rely on it.
    m_page->setSource(QUrl::fromLocalFile(Help::file(QStringLiteral("help/titel.html"))));

    // The link is made absolute against the contents page, so a bare "le.html" is found in the
    // help folder; an address that is already absolute passes unchanged.
    connect(m_contents, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        setSource(m_contents->source().resolved(url).toString());
    });
    connect(home, &QPushButton::clicked, m_page, &QTextBrowser::home);
    connect(previous, &QPushButton::clicked, this, &ManualWindow::pageBackward);
    connect(next, &QPushButton::clicked, this, &ManualWindow::pageForward);
    // These two walk through the pages visited so far, while "Vorherige Seite" and "Nächste Seite"
    // follow the fixed order of Help::pageOrder().
    connect(back, &QPushButton::clicked, m_page, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_page, &QTextBrowser::forward);
    connect(print, &QPushButton::clicked, this, &ManualWindow::print);
    connect(zoomIn, &QPushButton::clicked, this, &ManualWindow::zoomIn);
    connect(zoomOut, &QPushButton::clicked, this, &ManualWindow::zoomOut);
    connect(zoomStd, &QPushButton::clicked, this, &ManualWindow::zoomStd);

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize s = screen ? screen->geometry().size() : QSize(1024, 768);
    resize(s.width() - 20, s.height() - 100);
    move(10, 20);
    // Roughly a third for the contents: a width of 1900 gives 665 and 1235. The splitter treats
    // the numbers as proportions, so the handle's width need not be taken off.
    setSizes({35 * width() / 100, 65 * width() / 100});
}

// The contents are set first because their address is the base for a relative link: "le.html"
// becomes the file beside inhalt.html. Links with a scheme are used as they are.
void ManualWindow::setSource(const QString &link)
{
    m_contents->setSource(QUrl::fromLocalFile(Help::file(QStringLiteral("help/inhalt.html"))));
    const QUrl url(link);
    m_page->setSource(url.isRelative() ? m_contents->source().resolved(url) : url);
}

// The bare name from the page order is resolved by the browser against the page now shown. Index 0
// stands for the title page and also for a page outside the order, so nothing happens on either.
void ManualWindow::pageBackward()
{
    const int index = Help::pageIndex(m_page->source().toString());
    if (index == 0)
        return;
    m_page->setSource(QUrl(Help::pageOrder().at(index - 1)));
}

// Stops at the last page, index 20. From a page outside the order, which counts as index 0, it
// goes to "vorwort.html".
void ManualWindow::pageForward()
{
    const int index = Help::pageIndex(m_page->source().toString());
    if (index >= Help::pageOrder().size() - 1)
        return;
    m_page->setSource(QUrl(Help::pageOrder().at(index + 1)));
}

// The address is saved first because home() replaces it, and the viewport is hidden so that the
// title page does not flash up. Loading loses the scroll position, so the callers read it before
// and set it again afterwards.
void ManualWindow::reload()
{
    // Going home and back lays the page out again in the new font.
    const QUrl source = m_page->source();
    m_page->viewport()->hide();
    m_page->home();
    m_page->setSource(source);
    m_page->viewport()->show();
}

// The text grows with the font, so the old position is moved down by a twentieth to stay near the
// same passage: 1000 becomes 1050. The integer division leaves positions below 20 as they are, and
// the scroll bar limits the value to its range.
void ManualWindow::zoomIn()
{
    m_page->zoomIn(1);
    const int y = m_page->verticalScrollBar()->value();
    reload();
    m_page->verticalScrollBar()->setValue(y + y / 20);
}

// The counterpart of zoomIn(): the shorter text moves the position up, 1000 becoming 950.
void ManualWindow::zoomOut()
{
    m_page->zoomOut(1);
    const int y = m_page->verticalScrollBar()->value();
    reload();
    m_page->verticalScrollBar()->setValue(y - y / 20);
}

void ManualWindow::zoomStd()
{
    const int y = m_page->verticalScrollBar()->value();
    QFont f = m_page->font();
    f.setPointSize(10);
    m_page->setFont(f);
    reload();
    m_page->verticalScrollBar()->setValue(y);
}

void ManualWindow::print()
{
    QPrinter printer(QPrinter::ScreenResolution);
    // Full page puts the origin at the paper's corner instead of the printable area, so that the
    // inch margins computed below are measured from the paper's edge.
    printer.setFullPage(true);
    // A hook that returns false cancels the printing just as closing the dialog does.
    if (Help::printHook()) {
        if (!Help::printHook()(printer))
            return;
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }

    // A file the printer writes (the dialog's "print to file") is replaced only by a whole PDF.
    Platform::FilePrint file(printer);
    QPainter p;
    if (!p.begin(&printer))
        return;
    const int dpiX = printer.logicalDpiX();
    const int dpiY = printer.logicalDpiY();
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    // The logical dpi are the pixels of one inch, taken off on every side: at 96 dpi a paper of
    // 794 x 1123 pixels leaves a body of 602 x 931.
    const QRect body(dpiX, dpiY, paper.width() - 2 * dpiX, paper.height() - 2 * dpiY);

    // Works on a copy, since setting the paper's text width on the view's own document would wrap
    // the text on the screen anew. The copy takes the view's font, so the current zoom also
    // applies to the print.
    QScopedPointer<QTextDocument> doc(m_page->document()->clone());
    doc->setDefaultFont(m_page->font());
    doc->setTextWidth(body.width());
    // Asked only after font and width are set, because both decide how many lines the text wraps
    // into.
    const qreal total = doc->documentLayout()->documentSize().height();

    const QFontMetrics fm(p.font());
    int page = 1;
    // Each round prints the strip of the document that starts at top. With a body height of 931
    // and a total of 2000 the strips start at 0, 931 and 1862, three pages. The end is tested
    // after drawing, so even an empty document gives one page and no blank sheet follows the last
    // one.
    for (qreal top = 0;; top += body.height(), ++page) {
        p.save();
        // Moves the document so that its line at top falls on the upper edge of the body.
        // restore() undoes this before the page number, which is placed in paper coordinates.
        p.translate(body.left(), body.top() - top);
        doc->drawContents(&p, QRectF(0, top, body.width(), body.height()));
        p.restore();
        const QString number = QString::number(page);
        // Right-aligned below the body; drawText() takes the baseline, hence the ascent on top of
        // the gap of 5 pixels.
        p.drawText(body.right() - fm.horizontalAdvance(number), body.bottom() + 5 + fm.ascent(), number);
        if (top + body.height() >= total)
            break;
        printer.newPage();
    }
    // The painter has to end before finish(), because only then has the printer written the whole
    // document.
    p.end();
    QString error;
    if (!file.finish(&error))
        MessageWindow::notice(error, 8000, QStringLiteral("Fehler"));
}

#include "moc_helpviewer.cpp"
