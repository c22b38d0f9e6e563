/*
 * Builds the viewer window around one PdfView: a tool bar row on top, a splitter with the view
 * and, on request, a bookmark tree, and a print bar row. Controls that need no further input are
 * wired straight to the view's slots; those that read a field, swap an icon or report a failed
 * search go through this class, and the view answers with signals for page, title and outline. A
 * document is opened first, then initialised, then its outline is read and the view repainted.
 * Opening a file and collecting text for a search let window events run, so the code after them
 * must allow for the window being gone.
 */
#include "pdfviewer.h"

#include "button.h"
#include "iconpixmap.h"
#include "message.h"
#include "pdffiles.h"
#include "pdfview.h"
#include "toolbuttonrep.h"
#include "treewidget.h"

#include <QPointer>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace P5 {

namespace {

// Pictures of the colour toggle: shown in grey (offers colour) and shown in colour.
const char *const kIconColour = "colorInput";
const char *const kIconGrey = "colorList";

} // namespace

// The parent owns the button but does not place it: the caller still has to add it to the tool
// bar.
QToolButton *PdfViewer::toolButton(QWidget *parent, const QString &icon, const QString &tip, int width)
{
    auto *button = new QToolButton(parent);
    button->setIcon(QIcon(iconPixmap(icon, 22)));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setFixedWidth(width);
    return button;
}

// The view has to be created before the connections, since many of them name it as sender or
// receiver.
PdfViewer::PdfViewer(QWidget *parent, Qt::WindowFlags flags)
    : VBox(parent, flags)
{
    setWindowTitle(QStringLiteral(" PDF Viewer"));
    setWindowIcon(QIcon(iconPixmap(QStringLiteral("pdf"), 12, 16)));
    qDebug().noquote() << "colorCount(): " << colorCount();
    // The light background is set only where the device offers more than 256 colours; with 256 or
    // fewer the inherited palette stays.
    if (colorCount() > 256) {
        QPalette pal = palette();
        pal.setBrush(QPalette::All, backgroundRole(), QBrush(QColor(200, 195, 195)));
        setPalette(pal);
    }

    m_toolBarRow = new HBox(this);
    m_toolBarRow->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    m_toolBarRow->setMargin(1);
    m_toolBarRow->setSpacing(2);
    m_toolBarRow->setFixedHeight(36);
    m_toolBarRow->addSpacing(3);
    auto *bar = new QToolBar(m_toolBarRow);
    bar->show();

    m_openButton = toolButton(bar, QStringLiteral("pdf"), QStringLiteral("PDF-Datei öffnen"));
    bar->addWidget(m_openButton);
    bar->addSeparator();
    // Makes the buttons for paging and searching. They are connected through downHolded further
    // down, not through clicked like the plain tool buttons.
    auto repButton = [&](const QString &icon, const QString &tip) {
        auto *b = new ToolButtonRep(bar);
        b->setIcon(QIcon(iconPixmap(icon, 22)));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFixedWidth(30);
        b->setRepeatInterval(200);
        return b;
    };
    m_prevPageButton = repButton(QStringLiteral("back"), QStringLiteral("Seite zurück"));
    m_nextPageButton = repButton(QStringLiteral("forward"), QStringLiteral("Seite vorwärts"));
    bar->addWidget(m_prevPageButton);
    bar->addWidget(m_nextPageButton);
    bar->addSeparator();
    auto *pageLabel = new QLabel(QStringLiteral("Seite: "), bar);
    pageLabel->setAlignment(Qt::AlignCenter);
    pageLabel->setFrameStyle(QFrame::NoFrame);
    pageLabel->setFixedHeight(22);
    // The width is measured once from the label's font at this moment; a font set later does not
    // widen it.
    pageLabel->setFixedWidth(pageLabel->fontMetrics().horizontalAdvance(pageLabel->text()));
    bar->addWidget(pageLabel);
    bar->addSeparator();
    m_pageField = new QLineEdit(bar);
    m_pageField->setFrame(true);
    m_pageField->setFixedSize(33, 22);
    bar->addWidget(m_pageField);
    bar->addSeparator();
    m_pageCountLabel = new QLabel(bar);
    m_pageCountLabel->setAlignment(Qt::AlignCenter);
    m_pageCountLabel->setFrameStyle(QFrame::Panel | QFrame::Plain);
    m_pageCountLabel->setFixedSize(100, 22);
    bar->addWidget(m_pageCountLabel);
    bar->addSeparator();
    m_fitWidthButton = toolButton(bar, QStringLiteral("extendWin"), QStringLiteral("Breite anpassen"));
    m_fitSizeButton = toolButton(bar, QStringLiteral("zoomStd"), QStringLiteral("Grösse anpassen"));
    bar->addWidget(m_fitWidthButton);
    bar->addWidget(m_fitSizeButton);
    bar->addSeparator();
    // Icon and tooltip must match the view's starting state, which is colour (m_grayscale is
    // false): setColor() changes them only on a click.
    m_colorButton = toolButton(bar, QLatin1String(kIconGrey), QStringLiteral("In Grauskala anzeigen"));
    bar->addWidget(m_colorButton);
    bar->addSeparator();
    m_extractFontsButton = toolButton(bar, QStringLiteral("findText"), QStringLiteral("Text vom Dokument extrahieren"));
    m_extractImagesButton =
        toolButton(bar, QStringLiteral("views"), QStringLiteral("JPG-Bild von markierter Seite erstellen"));
    bar->addWidget(m_extractFontsButton);
    bar->addWidget(m_extractImagesButton);
    bar->addSeparator();
    m_printButton = toolButton(bar, QStringLiteral("print"), QStringLiteral("Drucken"));
    bar->addWidget(m_printButton);
    bar->addSeparator();
    m_searchLabel = new QLabel(QStringLiteral("Suche: "), bar);
    m_searchLabel->setAlignment(Qt::AlignCenter);
    m_searchLabel->setFixedHeight(22);
    m_searchLabel->setFixedWidth(m_searchLabel->fontMetrics().horizontalAdvance(m_searchLabel->text()) + 16);
    bar->addWidget(m_searchLabel);
    m_searchField = new QLineEdit(bar);
    m_searchField->setFrame(true);
    m_searchField->setFixedHeight(22);
    bar->addWidget(m_searchField);
    m_searchNextButton = repButton(QStringLiteral("forward"), QStringLiteral("Suche vorwärts"));
    m_searchPrevButton = repButton(QStringLiteral("back"), QStringLiteral("Suche rückwärts"));
    bar->addWidget(m_searchNextButton);
    bar->addWidget(m_searchPrevButton);
    m_findAllButton = toolButton(bar, QStringLiteral("markGlobal"), QStringLiteral("Suchtext im gesamten Dokument anzeigen"), 28);
    m_clearMarksButton = toolButton(bar, QStringLiteral("marksDelete"), QStringLiteral("Markierungen entfernen"), 28);
    bar->addWidget(m_findAllButton);
    bar->addWidget(m_clearMarksButton);
    m_toolBarRow->addSpacing(3);

    m_splitter = new QSplitter(this);
    m_splitter->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    // The view is the splitter's first child, so a bookmark tree created later is appended after
    // it.
    m_view = new PdfView(m_splitter);
    m_view->setLineWidth(1);
    m_view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The two rows have a fixed height of 36, so extra height is meant for the splitter.
    setStretchFactor(m_splitter, 1);

    connect(m_openButton, &QToolButton::clicked, this, &PdfViewer::open);
    connect(m_prevPageButton, &ToolButtonRep::downHolded, m_view, &PdfView::gotoPrevPage);
    connect(m_nextPageButton, &ToolButtonRep::downHolded, m_view, &PdfView::gotoNextPage);
    connect(m_pageField, &QLineEdit::returnPressed, this, &PdfViewer::gotoPage);
    connect(m_searchField, &QLineEdit::returnPressed, this, &PdfViewer::gotoNextText);
    connect(m_searchNextButton, &ToolButtonRep::downHolded, this, &PdfViewer::gotoNextText);
    connect(m_searchPrevButton, &ToolButtonRep::downHolded, this, &PdfViewer::gotoPrevText);
    connect(m_findAllButton, &QToolButton::clicked, this, &PdfViewer::findAll);
    connect(m_clearMarksButton, &QToolButton::clicked, m_view, &PdfView::clearSelection);
    connect(m_fitWidthButton, &QToolButton::clicked, m_view, &PdfView::setSizeFitH);
    connect(m_fitSizeButton, &QToolButton::clicked, m_view, &PdfView::setSizeFitHV);
    connect(m_colorButton, &QToolButton::clicked, this, &PdfViewer::setColor);
    connect(m_extractFontsButton, &QToolButton::clicked, m_view, &PdfView::extractFonts);
    connect(m_extractImagesButton, &QToolButton::clicked, m_view, &PdfView::extractImages);
    connect(m_printButton, &QToolButton::clicked, m_view, &PdfView::printWithDialog);
    connect(m_view, &PdfView::pageChanged, this, &PdfViewer::setPageText);
    connect(m_view, &PdfView::titleChanged, this, &QWidget::setWindowTitle);

    // The dialog button here triggers the same slot as the tool bar's print button, so printing
    // stays within reach when showToolBar(false) hides that row.
    m_printBarRow = new HBox(this);
    m_printBarRow->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    m_printBarRow->setMargin(2);
    m_printBarRow->setSpacing(2);
    m_printBarRow->setFixedHeight(36);
    m_printBarRow->addSpacing(3);
    m_printDialogButton = new Button(QStringLiteral("Drucken (mit Dialog)"), m_printBarRow);
    m_printDialogButton->setFixedHeight(30);
    connect(m_printDialogButton, &QPushButton::clicked, m_view, &PdfView::printWithDialog);
    m_printBarRow->addSpacing(6);
    m_printPageButton = new Button(QStringLiteral("Direktdruck (markierte Seite)"), m_printBarRow);
    m_printPageButton->setFixedHeight(30);
    connect(m_printPageButton, &QPushButton::clicked, m_view, &PdfView::printCurrentPage);
    m_printBarRow->addSpacing(3);
}

PdfViewer::~PdfViewer() = default;

// titleChanged is wired to setWindowTitle(), so the view's m_emitTitle flag is cleared first; a
// later signal could otherwise replace the title given here. load() with a file name sets the
// title itself, whatever that flag says, so call this after it.
void PdfViewer::setTitle(const QString &title)
{
    m_view->setEmitTitle(false);
    setWindowTitle(title);
}

// Unlike loading by file name, this leaves the window title alone. When the opening fails it
// returns without touching a member.
bool PdfViewer::load(const QByteArray *bytes, const QString &password)
{
    if (!m_view->loadFromBytes(bytes, password))
        return false;
    m_view->init();
    loadBookmarks();
    m_view->repaint();
    return true;
}

bool PdfViewer::load(const QString &fileName, const QString &password)
{
    qDebug().noquote() << "PdfViewer::load  " + fileName;
    // open() passes an empty name when its dialog was cancelled; leaving here, before the view is
    // called, keeps the document now shown.
    if (fileName.isEmpty())
        return false;
    // Makes a relative name absolute, so that the view and the title use the same path. Being a
    // local, it can still be read if the window is deleted during the opening.
    const QFileInfo info(fileName);
    // The window may be closed while the opening is waited for.
    const QPointer<PdfViewer> self(this);
    // A file that is missing, unreadable or broken: the view says so in place of the pages.
    if (!m_view->load(info.absoluteFilePath(), password)) {
        if (self)
            setWindowTitle(info.absoluteFilePath() + QStringLiteral("  - PDF Viewer"));
        return false;
    }
    m_view->init();
    setWindowTitle(info.absoluteFilePath() + QStringLiteral("  - PDF Viewer"));
    loadBookmarks();
    m_view->repaint();
    return true;
}

// Until this has been called once there is no tree, and loadBookmarks() does nothing. Later calls
// empty and refill the same tree, which belongs to the splitter. The connections are made only on
// creation: connected twice, one double click would run browse() twice and the second run would
// undo the expansion of the first.
TreeWidget *PdfViewer::createBookmarkTree()
{
    if (m_bookmarkTree) {
        m_bookmarkTree->clear();
    } else {
        m_bookmarkTree = new TreeWidget(m_splitter);
        m_bookmarkTree->setColumnCount(2);
        m_bookmarkTree->setHeaderLabels({QStringLiteral("Lesezeichen"), QStringLiteral("Seite")});
        // Column 1 holds the target page as text; it is hidden from the user, but browse() reads
        // it.
        m_bookmarkTree->setColumnHidden(1, true);
        m_bookmarkTree->setAlternatingRowColors(true);
        m_bookmarkTree->setAnimated(true);
        m_bookmarkTree->setRootIsDecorated(true);
        connect(m_bookmarkTree, &TreeWidget::mouseDoubleClicked, this, &PdfViewer::browse);
        connect(m_view, &PdfView::bookmarksChanged, this, &PdfViewer::loadBookmarks);
    }
    // The limit is applied only here, so a width set after the tree was made takes effect at the
    // next call. Zero or less skips this and leaves an earlier limit in force.
    if (m_bookmarkMaxWidth > 0)
        m_bookmarkTree->setMaximumWidth(m_bookmarkMaxWidth);
    loadBookmarks();
    return m_bookmarkTree;
}

// Only stores the width for createBookmarkTree(); the splitter returned is the one that holds the
// view and the tree.
QSplitter *PdfViewer::setBookmarkMaxWidth(int width)
{
    m_bookmarkMaxWidth = width;
    return m_splitter;
}

// Hides QWidget::setAcceptDrops(), which is not virtual: a call through a QWidget pointer does not
// reach the view's switch.
void PdfViewer::setAcceptDrops(bool on)
{
    m_view->setDropEnabled(on);
}

bool PdfViewer::hasBookmarks() const
{
    return m_view && m_view->hasBookmarks();
}

// Takes away opening and extraction; the buttons for paging, fitting, colour, searching and
// printing are not touched.
void PdfViewer::hideControls()
{
    for (QToolButton *b : {m_openButton, m_extractFontsButton, m_extractImagesButton})
        if (b)
            b->hide();
}

void PdfViewer::showToolBar(bool on)
{
    m_toolBarRow->setVisible(on);
}

void PdfViewer::showPrintBar(bool on)
{
    m_printBarRow->setVisible(on);
}

// The dialog starts in the folder of the current file, for example /a/b for /a/b/c.pdf, or in the
// desktop folder when there is none. Nothing may follow load() here that uses a member, because
// the window can be gone when it returns.
void PdfViewer::open()
{
    QString start;
    if (m_view->fileName().isEmpty())
        start = desktopStartFolder();
    else
        start = QFileInfo(m_view->fileName()).absolutePath();
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("PDF-Datei öffnen"),
                                                      QDir::toNativeSeparators(start),
                                                      QStringLiteral("PDF-Dateien (*.pdf *.PDF)"));
    load(name, QString());
}

// An entry with page text "12" jumps to page 12 and also toggles its branch; one without page text
// only toggles.
void PdfViewer::browse(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString page = item->text(1).trimmed();
    if (!page.isEmpty())
        m_view->gotoPage(page.toInt());
    // Expansion is a state kept by the tree, so an item outside one has nothing to toggle.
    if (item->treeWidget())
        item->setExpanded(!item->isExpanded());
}

// Runs after a load, when the tree is created and on bookmarksChanged, so it must be repeatable:
// clearing first deletes the old items and prevents duplicates. The items from the view belong to
// the caller until addTopLevelItems() hands them to the tree, which is why they are fetched only
// once a tree is known to exist. Without entries the tree is hidden and the view gets its space.
void PdfViewer::loadBookmarks()
{
    if (!m_bookmarkTree)
        return;
    m_bookmarkTree->clear();
    const QList<QTreeWidgetItem *> items = m_view->bookmarkItems();
    m_bookmarkTree->addTopLevelItems(items);
    m_bookmarkTree->setVisible(!items.isEmpty());
}

// Switches between colour and grey. Icon and tooltip describe what the next click brings, not the
// present state, so they must change together with the view's flag.
void PdfViewer::setColor()
{
    if (m_view->isColor()) {
        m_view->setColor(false);
        m_colorButton->setIcon(QIcon(iconPixmap(QLatin1String(kIconColour), 22)));
        m_colorButton->setToolTip(QStringLiteral("In Farbe anzeigen"));
    } else {
        m_view->setColor(true);
        m_colorButton->setIcon(QIcon(iconPixmap(QLatin1String(kIconGrey), 22)));
        m_colorButton->setToolTip(QStringLiteral("In Grauskala anzeigen"));
    }
    // The view's setColor() only stores the flag; the repaint has to be asked for.
    m_view->update();
    update();
}

// The number is not checked against the page count here. An empty field or text such as "12x"
// gives 0, the number that means no page.
void PdfViewer::gotoPage()
{
    m_view->gotoPage(m_pageField->text().toInt(nullptr, 10));
}

// Shows for example "3 / 120" and refits the label to that text plus 10 pixels, replacing the
// width of 100 it was created with.
void PdfViewer::setPageText(int page)
{
    m_pageCountLabel->setText(QString::number(page) + QStringLiteral(" / ") + QString::number(m_view->pageCount()));
    m_pageCountLabel->setFixedWidth(m_pageCountLabel->fontMetrics().horizontalAdvance(m_pageCountLabel->text()) + 10);
}

// A selection in the field wins over the whole text: with "beta" selected in "alpha beta", only
// "beta" is searched.
QString PdfViewer::searchText() const
{
    return m_searchField->hasSelectedText() ? m_searchField->selectedText() : m_searchField->text();
}

void PdfViewer::notFound()
{
    auto *box = new Message(nullptr);
    // The box has no parent that would delete it, so it has to delete itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowIcon(windowIcon());
    box->setButtonTexts(0);
    box->parseTags(QStringLiteral("<info>Der Text konnte nicht gefunden werden."));
    box->show(5000);
}

// Whether a search that found nothing may say so: not when the view went while the text was
// collected, nor when the collection was cancelled.
static bool searchRan(const QPointer<PdfView> &view)
{
    // The guard is tested first, so a deleted view is not called. Without pages there is no text
    // to collect, and the search counts as run. With pages, an index that is not built means the
    // collection did not finish, and the caller stays silent.
    return view && (view->pageCount() < 1 || view->textIndex().isBuilt());
}

// Tries the text as a whole first, so a term that itself contains a semicolon can be found. Only
// then is it split: "red;blue" searches for "red" or "blue". Empty parts are dropped, but spaces
// stay, so "red; blue" looks for " blue" with its leading space.
static void searchWith(PdfView *view, const QString &text, bool forward, const std::function<void()> &notFound)
{
    const QPointer<PdfView> guard(view);
    if (view->findText(text, forward) || !searchRan(guard))
        return;
    if (text.contains(QLatin1Char(';'))) {
        // Reached only when the view still exists and its text is built or it has no pages. No new
        // collection should be needed, so the guard is not tested again.
        if (view->findAnyText(text.split(QLatin1Char(';'), Qt::SkipEmptyParts), forward))
            return;
    }
    notFound();
}

void PdfViewer::gotoNextText()
{
    searchWith(m_view, searchText(), true, [this] { notFound(); });
}

void PdfViewer::gotoPrevText()
{
    searchWith(m_view, searchText(), false, [this] { notFound(); });
}

// Marks the text as a whole, without splitting at semicolons. The local guard is needed because
// m_view itself cannot be read once this window has been deleted during the collection.
void PdfViewer::findAll()
{
    const QPointer<PdfView> view(m_view);
    if (!m_view->markAllText(searchText()) && searchRan(view))
        notFound();
}

// Acts when a key is released. A case that returns leaves the event accepted; one that breaks
// passes it on to the base class.
void PdfViewer::keyReleaseEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Paste))
        return;
    // QScrollBar keeps its value within its range, so the steps below need no bounds check.
    QScrollBar *bar = m_view->verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Down:
        bar->setValue(bar->value() + bar->singleStep());
        return;
    case Qt::Key_Up:
        bar->setValue(bar->value() - bar->singleStep());
        return;
    case Qt::Key_PageDown:
        m_view->gotoNextPage();
        return;
    case Qt::Key_PageUp:
        m_view->gotoPrevPage();
        return;
    case Qt::Key_Home:
        bar->setValue(bar->minimum());
        return;
    case Qt::Key_End:
        bar->setValue(bar->maximum());
        break;
    // The search may let events run in which this window is deleted, so F3 and F4 must return at
    // once and not reach the base class call at the end.
    case Qt::Key_F3:
        gotoNextText();
        return;
    case Qt::Key_F4:
        gotoPrevText();
        return;
    default:
        break;
    }
    VBox::keyReleaseEvent(event);
}

} // namespace P5

#include "moc_pdfviewer.cpp"
