// METAwindow: construction, layout, tab switching, totals and the tree operations.
#include "metawindow.h"

#include "cataloguewindows.h"
#include "colorlistboxitem.h"
#include "listfont.h"
#include "mainsettings.h"
#include "medicamentlist.h"
#include "messagesink.h"
#include "metatariffrow.h"
#include "metatotals.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "pinifile.h"
#include "positioncheck.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "ptabwidget.h"
#include "tarmedlists.h"
#include "validationreport.h"
#include "validationreportwindow.h"
#include "waitcursor.h"
#include "windowgrey.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

using CatalogueWindows::heading;

// Both hooks are shared by every window of the program and stay null until setBusyHooks is called.
// showBusy and showStatus test them before each call, so a window works without a main window
// behind it.
void (*busyHook)(const QString &, bool) = nullptr;
void (*statusHook)(const QString &) = nullptr;

// The position in this list ties several things together: index n is the tab's label, its search
// box in searchBoxes and its case in tree(). The build functions use the same numbers, for example
// 5 for "MiGeL", and add the tabs in this order. Moving an entry means changing all those places
// together.
const QStringList tabLabels = {QStringLiteral("Metatarife"),  QStringLiteral("Eigene Tarife"),
                               QStringLiteral("Tarmed SpezL"), QStringLiteral("Tarmed GrL"),
                               QStringLiteral("Medikamente"), QStringLiteral("MiGeL"),
                               QStringLiteral("Labor"),       QStringLiteral("Physio")};

// A vertical box: a widget with a vertical layout, optionally framed.
QWidget *vbox(QWidget *parent, QLayout *into, int frame = QFrame::NoFrame)
{
    // The result is a QFrame only when a frame style is asked for. In both cases it has a
    // QVBoxLayout without margins or spacing, and callers rely on that when they add to layout()
    // or cast it.
    QWidget *w;
    if (frame != QFrame::NoFrame) {
        auto *f = new QFrame(parent);
        f->setFrameStyle(frame);
        w = f;
    } else {
        w = new QWidget(parent);
    }
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // With a null layout the new box has a parent but no place yet. The caller then puts it into
    // the splitter or into a tab.
    if (into)
        into->addWidget(w);
    return w;
}

QLabel *fixedLabel(const QString &text, int width, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A negative width leaves the label at its natural size. Width 0 makes an invisible label that
    // still counts as a layout item, so at the ends of a button row it adds the row's spacing
    // there.
    if (width >= 0)
        label->setFixedWidth(width);
    return label;
}

QWidget *fixButtonHeight(QWidget *button)
{
    // The height comes from sizeHint() because the button has not been laid out yet and its
    // current height means nothing. A hint of 26, for example, gives a fixed height of 22.
    if (button)
        button->setFixedHeight(button->sizeHint().height() - 4);
    return button;
}

} // namespace

void METAwindow::setBusyHooks(void (*showBusy)(const QString &, bool), void (*status)(const QString &))
{
    // Plain function pointers are kept, so a later call replaces the hooks for all windows, and
    // passing null switches that kind of note off again.
    busyHook = showBusy;
    statusHook = status;
}

void METAwindow::showBusy(const QString &text, bool animate)
{
    if (busyHook)
        busyHook(text, animate);
}

void METAwindow::showStatus(const QString &text)
{
    if (statusHook)
        statusHook(text);
}

METAwindow::METAwindow(QWidget *parent, const char *name)
    : QSplitter(parent)
{
    // Nothing else is built here, so the widget members keep their null initial values. That is
    // why methods such as calculateTotal, fillPosition and totalText test their widget first: they
    // can run before a derived window has set it.
    if (name)
        setObjectName(QLatin1String(name));
}

METAwindow::~METAwindow()
{
    // The progress windows of the long loads are top-level windows of their own.
    delete progressBar_;
}

bool METAwindow::connectIfPresent(QObject *sender, const char *signal, const char *slot)
{
    // slot is given as SLOT(...): "1name(args)"; the editor's slots may not be part of this window.
    const QByteArray signature = QMetaObject::normalizedSignature(slot + 1);
    // The lookup needs the normalized form: "METApopup(int, int, const QPoint &)" becomes
    // "METApopup(int,int,QPoint)". metaObject() is virtual, so slots of a derived class are found
    // too, though not while this class's own constructor is still running. A missing slot ends
    // here quietly instead of causing Qt's runtime warning.
    if (metaObject()->indexOfSlot(signature.constData()) < 0)
        return false;
    // The result is also false when the sender has no such signal, since a string-based connect is
    // checked only at run time.
    return connect(sender, signal, this, slot);
}

void METAwindow::addCatalogueChoices(QWidget *row, QBoxLayout *buttons, const QString &pdfWidthText,
                                     const QString &noticeTitle)
{
    // The button is created before the folder test below, so it exists even when the catalogue
    // choices do not. Its width follows from pdfWidthText, not from its own caption.
    pdfButton = new PButton(QStringLiteral("--> PDF"), row);
    pdfButton->setFixedWidth(pdfButton->fontMetrics().horizontalAdvance(pdfWidthText) + 10);
    buttons->addWidget(pdfButton);
    pdfButton->hide();

    const TarmedListSettings &t = tarmedListSettings;
    // Leaving here keeps all five combo boxes null, and combo() then returns null for each of
    // them. Code that uses the choices must allow for this state.
    if (!QDir(tarmedListsFolder(t.languageFolder, t.dateFolder)).exists()) {
        Messages::show(QStringLiteral(" Der Standard-Pfad für die Tarmed-Dateien kann nicht gefunden werden! "), 20000,
               noticeTitle);
        return;
    }
    cbTarLanguage = new QComboBox(row);
    cbTarDatum = new QComboBox(row);
    cbTarList = new QComboBox(row);
    cbMediDatum = new QComboBox(row);
    cbMediTitel = new QComboBox(row);
    // The boxes take their places in the row now but start hidden, like the PDF button.
    for (QComboBox *c : {cbTarLanguage, cbTarDatum, cbTarList, cbMediDatum, cbMediTitel}) {
        buttons->addWidget(c);
        c->hide();
    }
    // The loads come last, when all five members are set and placed, so that none of them meets a
    // choice that is still null.
    loadCBmediDatum();
    loadCBmediTitel();
    loadTarLanguageList();
}

QWidget *METAwindow::addPage(const QString &label, int searchIndex)
{
    // The page gets tabWidget as its parent but is not a tab yet. The caller fills it and then
    // calls addTab itself.
    QWidget *page = vbox(tabWidget, nullptr);
    // The search box with this index must already exist, because searchRow() returns null for an
    // unknown index and the result is used directly. In the standalone window buildLeftPane
    // creates the boxes first.
    searchRow(searchIndex)->setSpacing(4);
    searchRow(searchIndex)->setContentsMargins(1, 1, 1, 1);
    Q_UNUSED(label)
    return page;
}

QHBoxLayout *METAwindow::searchRow(int index) const
{
    // value() gives null for an index outside the list instead of asserting, as at() would.
    QWidget *box = searchBoxes.value(index);
    if (!box)
        return nullptr;
    // All boxes use the same object name for their inner row, so the search has to start at the
    // box. The cast is valid because buildLeftPane gives that row a QHBoxLayout; another layout
    // type there would break it.
    return static_cast<QHBoxLayout *>(box->findChild<QWidget *>(QStringLiteral("searchRow"))->layout());
}

QHBoxLayout *METAwindow::addTotalRow(QWidget *parent)
{
    // parent must already have a layout, since the new row is appended to it. totalBox and
    // totalEdit are set here, so code that places something beside the totals has to run after
    // this call.
    totalBox = new QWidget(parent);
    auto *totalRow = new QHBoxLayout(totalBox);
    totalRow->setSpacing(4);
    totalRow->setContentsMargins(1, 1, 1, 1);
    parent->layout()->addWidget(totalBox);
    totalEdit = new QTextEdit(totalBox);
    totalEdit->setFocusPolicy(Qt::NoFocus);
    totalEdit->setFrameStyle(QFrame::NoFrame);
    totalEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    totalEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    totalEdit->setReadOnly(true);
    // A text edit normally paints its own base colour. Taking the window colour of the surrounding
    // box, together with no frame, no focus and no scroll bars, makes it look like a label that
    // can show HTML.
    QPalette totalPalette = totalEdit->palette();
    totalPalette.setColor(QPalette::Base, totalBox->palette().color(QPalette::Window));
    totalEdit->setPalette(totalPalette);
    // There is room for two lines of text plus 12 pixels: a line spacing of 15 gives a height of
    // 42. With the scroll bars off, a third line would be cut off.
    totalEdit->setFixedHeight(totalEdit->fontMetrics().lineSpacing() * 2 + 12);
    totalRow->addWidget(totalEdit);
    return totalRow;
}

PDataTree *METAwindow::makeTree(QWidget *page, const char *name)
{
    // page needs a layout, which the pages from addPage have.
    auto *tree = new PDataTree(page, name);
    tree->setFont(listFont());
    page->layout()->addWidget(tree);
    return tree;
}

METAwindow::METAwindow(QWidget *parent, const QString &metaNr, const char *name)
    : QSplitter(parent)
{
    // Override cursors form a stack, so each way out of this constructor has to restore this one
    // exactly once, including the early return when the database cannot be opened.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setObjectName(name && *name ? QLatin1String(name) : QLatin1String("child"));
    setWindowIcon(PDataTree::positionPixmap());
    setWindowTitle(metaNr.isEmpty() ? QStringLiteral("Metatarif erstellen")
                                    : QStringLiteral("Metatarif (Nr ") + metaNr + QStringLiteral(") erstellen"));
    QPalette background = palette();
    background.setColor(QPalette::Window, WindowGrey::kColour);
    setPalette(background);
    setAutoFillBackground(true);

    // The order matters: the left pane creates the search boxes and the tab widget that the page
    // builders use. The metatariff tab needs no database, so it is built before the connection is
    // tried.
    buildLeftPane();
    buildMetaTitlePage();
    PSQLiteDatabase db;
    // Without a database the window stays as it is now: one empty tab, no positions pane, and
    // metaList and totalEdit still null. The tab-change connection below is not made either.
    if (!connectDatabase(&db)) {
        QApplication::restoreOverrideCursor();
        return;
    }
    // The two tabs that are filled at once share this connection, which is closed before the
    // remaining tabs are built without it.
    loadMetaTitles(db);
    buildOwnTariffPage(db);
    db.close();
    buildTarmedPages();
    buildMedicamentPage();
    buildMigelPage();
    buildLaborAndPhysioPages();
    buildPositionsPane(metaNr);

    connectIfPresent(metaList, SIGNAL(doubleClicked(int, int, int, const QPoint &)),
                     SLOT(METAopen(int)));
    connectIfPresent(metaList, SIGNAL(signalReturn(int)), SLOT(METAopen(int)));
    connectIfPresent(metaList, SIGNAL(contextMenuRequested(int, int, const QPoint &)),
                     SLOT(METApopup(int, int, const QPoint &)));
    // This is connected only after all tabs have been added. QTabWidget already emits
    // currentChanged when the first page is inserted, and loadData would then run on a half-built
    // window.
    connect(tabWidget, &QTabWidget::currentChanged, this,
            [this](int index) { loadData(tabWidget->widget(index)); });

    // The first metatariff is chosen only now because currentChanged of this list leads to
    // metaTitelChosen, which works with the positions list built just before. Model column 2 is
    // the first data column; the list's model columns run two ahead of its data columns.
    if (metaTitelList->numRows() > 0) {
        metaTitelList->selectLine(0);
        metaTitelList->setCurrentIndex(metaTitelList->model()->index(0, 2));
    }
    // Called even when there is no metatariff, so that the totals field shows the result for an
    // empty list instead of staying blank.
    calculateTotal();
    QApplication::restoreOverrideCursor();
}

// The left pane: its heading, the search rows of the tabs, the tab widget and the button row.
void METAwindow::buildLeftPane()
{
    leftPane = vbox(this, nullptr, QFrame::Box | QFrame::Raised);
    addWidget(leftPane);
    QLayout *left = leftPane->layout();
    QWidget *titleBox = vbox(leftPane, left, QFrame::StyledPanel | QFrame::Raised);
    listTitleLabel = new QLabel(heading(QStringLiteral("Liste der Metatarife:")), titleBox);
    titleBox->layout()->addWidget(listTitleLabel);

    // There is one search box for each entry of tabLabels, in the same order, and the count of 8
    // must follow that list. Each holds a row named "searchRow" and an empty label below it as a
    // gap. All start hidden.
    for (int i = 0; i < 8; ++i) {
        QWidget *box = vbox(leftPane, left);
        auto *row = new QWidget(box);
        row->setObjectName(QStringLiteral("searchRow"));
        new QHBoxLayout(row);
        box->layout()->addWidget(row);
        box->layout()->addWidget(new QLabel(box));
        box->hide();
        searchBoxes.append(box);
    }

    tabWidget = new PTabWidget(leftPane, "tabWidget");
    tabWidget->setTabPosition(QTabWidget::South);
    tabWidget->setTabShape(QTabWidget::Triangular);
    left->addWidget(tabWidget);

    auto *buttonRow = new QWidget(leftPane);
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(5, 5, 5, 5);
    buttons->setSpacing(20);
    left->addWidget(buttonRow);
    buttons->addWidget(fixedLabel(QString(), 0, buttonRow));
    auto *newMeta = new PButton(QStringLiteral("Neuer Metatarif erstellen"), buttonRow);
    buttons->addWidget(newMeta);
    connect(newMeta, &QPushButton::clicked, this, &METAwindow::metaTitelNew);
    // The TARMED trees are built later, in buildTarmedPages, but addCatalogueChoices below already
    // loads the language, date and chapter choices. Those loads therefore run while both trees are
    // null.
    tarmedSpezTree = nullptr;
    tarmedGrTree = nullptr;
    addCatalogueChoices(buttonRow, buttons, QStringLiteral("--> PDF"), QString());
    buttons->addWidget(fixedLabel(QString(), 0, buttonRow));
}

// The tab of the metatariffs, still empty.
void METAwindow::buildMetaTitlePage()
{
    // "Metatarife"
    QWidget *page = addPage(tabLabels.at(0), 0);
    // The list has to exist before the search row is filled, because the search field is made by
    // the list itself and only placed in the row here.
    metaTitelList = new PDataList(page, true, "metaTitelList");
    metaTitelList->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    metaTitelList->setFont(listFont());
    page->layout()->addWidget(metaTitelList);
    QHBoxLayout *row0 = searchRow(0);
    row0->addWidget(new QLabel(QStringLiteral(" Suche Nummer:"), searchBoxes.at(0)));
    row0->addWidget(
        metaTitelList->setSearchEd(searchBoxes.at(0)->findChild<QWidget *>(QStringLiteral("searchRow")), 0, false, true));
    tabWidget->addTab(page, tabLabels.at(0));
    metaTitelList->setColumnTitles({QStringLiteral("Nr        "), QStringLiteral("Text")});
    // Double click and Return lead to the same slot, so opening an entry behaves the same with
    // mouse and keyboard.
    connectIfPresent(metaTitelList, SIGNAL(doubleClicked(int, int, int, const QPoint &)), SLOT(metaTitelOpen(int)));
    connectIfPresent(metaTitelList, SIGNAL(signalReturn(int)), SLOT(metaTitelOpen(int)));
    connectIfPresent(metaTitelList, SIGNAL(currentChanged(int, int)), SLOT(metaTitelChosen(int, int)));
    connectIfPresent(metaTitelList, SIGNAL(contextMenuRequested(int, int, const QPoint &)),
                     SLOT(metaTitelPopup(int, int, const QPoint &)));
}

// The metatariffs into their tab.
void METAwindow::loadMetaTitles(PSQLiteDatabase &db)
{
    QHBoxLayout *row0 = searchRow(0);
    QWidget *row0Widget = searchBoxes.at(0)->findChild<QWidget *>(QStringLiteral("searchRow"));
    // The column order comes from tableColumnList, and each result row goes into the list
    // unchanged. The titles "Nr" and "Text" fit only as long as that order starts with these two
    // columns.
    db.exec(QStringLiteral("SELECT ") + tableColumnList(QStringLiteral("metatitel_vesk"))
            + QStringLiteral(" FROM metatitel_vesk ORDER BY nr;"));
    for (const QStringList &r : db.rows())
        metaTitelList->addLine(r);
    // Widths are adjusted after the rows are in, so that they can follow the contents. Columns 2
    // and 3 here are data columns 0 and 1, the number and the text.
    metaTitelList->adjustColumn(2);
    metaTitelList->adjustColumn(3);
    // The text column gets half of the width it would need, for example 300 instead of 600, and
    // the next line turns on line breaking for it. breakText counts data columns, so its 1 is the
    // same column as the 3 here.
    metaTitelList->setColumnWidth(3, metaTitelList->columnWidth(3) / 2);
    metaTitelList->breakText(1, true);
    // These buttons follow the label and the search field that buildMetaTitlePage put into the
    // row. They are missing when the database could not be opened.
    row0->addWidget(fixButtonHeight(metaTitelList->setButtonBreakText(row0Widget, {1})));
    row0->addWidget(fixButtonHeight(metaTitelList->setButtonAdjustCols(row0Widget)));
}

// The tab of the practice's own tariffs, filled.
void METAwindow::buildOwnTariffPage(PSQLiteDatabase &db)
{
    // "Eigene Tarife"
    QWidget *page = addPage(tabLabels.at(1), 1);
    QWidget *row1Widget = searchBoxes.at(1)->findChild<QWidget *>(QStringLiteral("searchRow"));
    tarifeList = new PDataList(page, true, "tarifeList");
    tarifeList->setFont(listFont());
    tarifeList->setCaption(QStringLiteral("Tarifliste (Eigene)"));
    page->layout()->addWidget(tarifeList);
    searchRow(1)->addWidget(new QLabel(QStringLiteral(" Suche Nummer:"), row1Widget));
    searchRow(1)->addWidget(tarifeList->setSearchEd(row1Widget, 0, true, true));
    tabWidget->addTab(page, tabLabels.at(1));
    tarifeList->setSignalReturn(true);
    connectIfPresent(tarifeList, SIGNAL(doubleClicked(int, int, int, const QPoint &)), SLOT(moveTarif()));
    connectIfPresent(tarifeList, SIGNAL(signalReturn(int)), SLOT(moveTarif()));
    connectIfPresent(tarifeList, SIGNAL(contextMenuRequested(int, int, const QPoint &)),
                     SLOT(tarifePopup(int, int, const QPoint &)));
    tarifeList->setColumnTitles({QStringLiteral("Pos.-Nr"), QStringLiteral("Text"), QStringLiteral("TP    "),
                                 QStringLiteral("Preis ")});
    // As for the metatariffs, rows go in as the query returns them, so the order from
    // tableColumnList has to match the four titles set above.
    db.exec(QStringLiteral("SELECT ") + tableColumnList(QStringLiteral("tarife_vesk"))
            + QStringLiteral(" FROM tarife_vesk ORDER BY nr;"));
    for (const QStringList &r : db.rows())
        tarifeList->addLine(r);
    tarifeList->setColAlignment(2, 2, 2);
    tarifeList->setColAlignment(3, 2, 2);
    // adjustColumn counts two ahead of the data columns, unlike setColAlignment just above: 0, 2
    // and 3 become 2, 4 and 5. The text, data column 1, is left out because it is wrapped instead
    // of widened.
    for (int dc : {0, 2, 3})
        tarifeList->adjustColumn(dc + 2);
    tarifeList->breakText(1, true);
    searchRow(1)->addWidget(fixButtonHeight(tarifeList->setButtonBreakText(row1Widget, {1})));
    searchRow(1)->addWidget(fixButtonHeight(tarifeList->setButtonAdjustCols(row1Widget)));
}

// The two TARMED tabs (specialist and basic list), filled when first shown.
void METAwindow::buildTarmedPages()
{
    // "Tarmed SpezL" and "Tarmed GrL"
    for (int which = 2; which <= 3; ++which) {
        // Index 2 is the specialist list and 3 the basic list, and the number serves for label,
        // search box and tab alike. Both trees get the same set-up except for the two
        // interpretation columns and the automatic column adjustment.
        QWidget *page = addPage(tabLabels.at(which), which);
        QWidget *rowWidget = searchBoxes.at(which)->findChild<QWidget *>(QStringLiteral("searchRow"));
        PDataTree *tree = makeTree(page, which == 2 ? "tarmedSpezTree" : "tarmedGrTree");
        (which == 2 ? tarmedSpezTree : tarmedGrTree) = tree;
        searchRow(which)->addWidget(new QLabel(QStringLiteral(" Suche Nummer:"), rowWidget));
        tree->setSearchEdit(rowWidget, 0, true, false);
        tabWidget->addTab(page, tabLabels.at(which));
        QStringList titles = {QStringLiteral("Nr          "), QStringLiteral("Text"),
                              QStringLiteral("AL         "), QStringLiteral("TL         ")};
        // Only the specialist list has columns 4 and 5. They are set to width 0 further down, so
        // their text is kept in the items without taking up space.
        if (which == 2)
            titles << QStringLiteral("Mediz. Interpr.") << QStringLiteral("Techn. Interpr.");
        tree->setColumnTitles(titles);
        // The number column follows its contents, so it grows as deeper and more indented levels
        // are opened.
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->setColumnWidth(1, 200);
        tree->breakText(1, true);
        fixButtonHeight(tree->setButtonBreakText(rowWidget, {1}));
        PButtonSunken *adjust = tree->setButtonAdjustCols(rowWidget);
        fixButtonHeight(adjust);
        if (which == 2)
            tree->setAutoAdjustCols(true);
        // The two value columns are widened by half, in whole pixels: 75 becomes 112. This has to
        // come after the titles are set, as it starts from the widths the columns have by then.
        tree->setColumnWidth(2, tree->columnWidth(2) * 3 / 2);
        tree->setColumnWidth(3, tree->columnWidth(3) * 3 / 2);
        if (which == 2) {
            tree->setColumnWidth(4, 0);
            tree->setColumnWidth(5, 0);
            tree->setColumnAlignments({1, 1, 2, 2, 1, 1});
        } else {
            tree->setColumnAlignments({1, 1, 2, 2});
        }
        tree->setDoubleClickWithPixmap(true);
        tree->setReturnPressedWithPixmap(true);
        // Only the signals for items with a pixmap add a position to the metatariff. A plain
        // Return is connected to openItem below and just works on the tree itself.
        connectIfPresent(tree, SIGNAL(doubleClickWithPixmap(QTreeWidgetItem *)), SLOT(moveTarmed(QTreeWidgetItem *)));
        connectIfPresent(tree, SIGNAL(returnPressedWithPixmap(QTreeWidgetItem *)), SLOT(moveTarmed(QTreeWidgetItem *)));
        connect(tree, &PDataTree::returnPressed, tree, &PDataTree::openItem);
        // listviewPopup finds out which tree was clicked through sender(), so one slot can serve
        // several trees.
        connect(tree, &PDataTree::contextMenuRequested, this, &METAwindow::listviewPopup);
    }
}

// The medicaments tab.
void METAwindow::buildMedicamentPage()
{
    // "Medikamente"
    mediPage = addPage(tabLabels.at(4), 4);
    mediSearchRow = searchBoxes.at(4)->findChild<QWidget *>(QStringLiteral("searchRow"));
    mediTree = makeTree(mediPage, "mediTree");
    // The medicaments form a flat list, so no room is kept for branches.
    mediTree->setIndentation(0);
    mediTree->setColumnTitles({QStringLiteral("Medikamente:  Name"), QStringLiteral("Substanz        "),
                               QStringLiteral("Preis    "), QStringLiteral("SwissMedic-Nr"), QStringLiteral("G  "),
                               QStringLiteral("-20%  "), QStringLiteral("Limit"), QStringLiteral("Pharmacode  ")});
    mediTree->setColumnWidth(0, 280);
    mediTree->setColumnWidth(1, 120);
    QHBoxLayout *mediRow = searchRow(4);
    mediRow->addWidget(new QLabel(QStringLiteral("Suche Name:"), mediSearchRow));
    // There are two independent search fields, this one for the name in column 0 and another below
    // for the substance in column 1.
    mediTree->setGotoSearchEdit(mediSearchRow, 0, false);
    mediRow->addWidget(fixedLabel(QString(), 10, mediSearchRow));
    mediRow->addWidget(new QLabel(QStringLiteral(" Substanz:"), mediSearchRow));
    mediTree->setGotoSearchEdit(mediSearchRow, 1, false);
    fixButtonHeight(mediTree->setButtonAdjustCols(mediSearchRow));
    tabWidget->addTab(mediPage, tabLabels.at(4));
    // One entry for each of the eight columns titled above; a new column needs a value in the same
    // place here.
    mediTree->setColumnAlignments({1, 1, 2, 2, 4, 4, 1, 1});
    // The second parameter of moveMedi has a default value, so moc also lists the slot as
    // moveMedi(QTreeWidgetItem*). That shorter form is what connectIfPresent finds, and the text
    // then arrives empty.
    connectIfPresent(mediTree, SIGNAL(doubleClicked(QTreeWidgetItem *)), SLOT(moveMedi(QTreeWidgetItem *)));
    connectIfPresent(mediTree, SIGNAL(returnPressed(QTreeWidgetItem *)), SLOT(moveMedi(QTreeWidgetItem *)));
}

// The MiGeL tab.
void METAwindow::buildMigelPage()
{
    // "MiGeL"
    QWidget *page = addPage(tabLabels.at(5), 5);
    QWidget *row5Widget = searchBoxes.at(5)->findChild<QWidget *>(QStringLiteral("searchRow"));
    // Unlike the medicaments, this tree keeps its indentation and gets the menu for opening and
    // closing child positions, as the TARMED trees do.
    migelTree = makeTree(page, "migelTree");
    searchRow(5)->addWidget(new QLabel(QStringLiteral(" Suche Nummer:"), row5Widget));
    migelTree->setSearchEdit(row5Widget, 0, true, false);
    tabWidget->addTab(page, tabLabels.at(5));
    migelTree->setColumnTitles({QStringLiteral("Nr          "), QStringLiteral("Text"), QStringLiteral("Anz.  "),
                                QStringLiteral("Einheit"), QStringLiteral("Preis ")});
    migelTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The text column starts at 200 pixels and wraps, while the number column sizes itself to its
    // contents.
    migelTree->setColumnWidth(1, 200);
    migelTree->breakText(1, true);
    fixButtonHeight(migelTree->setButtonBreakText(row5Widget, {1}));
    fixButtonHeight(migelTree->setButtonAdjustCols(row5Widget));
    migelTree->setColumnAlignments({1, 1, 2, 1, 2});
    connectIfPresent(migelTree, SIGNAL(doubleClicked(QTreeWidgetItem *)), SLOT(moveMaterial(QTreeWidgetItem *)));
    connectIfPresent(migelTree, SIGNAL(returnPressed(QTreeWidgetItem *)), SLOT(moveMaterial(QTreeWidgetItem *)));
    connect(migelTree, &PDataTree::contextMenuRequested, this, &METAwindow::listviewPopup);
}

// The laboratory and physiotherapy tabs.
void METAwindow::buildLaborAndPhysioPages()
{
    // "Labor" and "Physio"
    for (int which = 6; which <= 7; ++which) {
        QWidget *p = addPage(tabLabels.at(which), which);
        QWidget *rowWidget = searchBoxes.at(which)->findChild<QWidget *>(QStringLiteral("searchRow"));
        PDataTree *tree = makeTree(p, which == 6 ? "laborTree" : "physioTree");
        tree->setIndentation(0);
        // The two tabs share their layout but fill different members. Columns 3 and 4 also differ
        // in meaning: "Limitation" is column 4 for the laboratory and column 3 for physiotherapy.
        if (which == 6) {
            laborPage = p;
            laborSearchRow = rowWidget;
            laborTree = tree;
            tree->setColumnTitles({QStringLiteral("Analyse: Code"), QStringLiteral("Name                       "),
                                   QStringLiteral("Preis    "), QStringLiteral("Anonym-Code"), QStringLiteral("Limitation")});
        } else {
            physioPage = p;
            physioSearchRow = rowWidget;
            physioTree = tree;
            tree->setColumnTitles({QStringLiteral("Physio: Code"), QStringLiteral("Name                       "),
                                   QStringLiteral("Preis    "), QStringLiteral("Limitation"), QStringLiteral("Interpretation")});
        }
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->setColumnWidth(1, 200);
        tree->breakText(1, true);
        // Columns 3 and 4 are given no width, but their text stays in the items and can still be
        // read from there.
        tree->setColumnWidth(3, 0);
        tree->setColumnWidth(4, 0);
        QHBoxLayout *r = searchRow(which);
        // The code search is set up differently: the laboratory tree uses setGotoSearchEdit, the
        // physiotherapy tree setSearchEdit. The name search below is made by setSearchEdit for
        // both.
        if (which == 6) {
            r->addWidget(new QLabel(QStringLiteral("Suche Code:"), rowWidget));
            tree->setGotoSearchEdit(rowWidget, 0, true);
        } else {
            r->addWidget(new QLabel(QStringLiteral(" Code suchen:"), rowWidget));
            tree->setSearchEdit(rowWidget, 0, false, false);
        }
        r->addWidget(fixedLabel(QString(), 5, rowWidget));
        r->addWidget(new QLabel(QStringLiteral(" Name:"), rowWidget));
        tree->setSearchEdit(rowWidget, 1, false, which == 6);
        fixButtonHeight(tree->setButtonBreakText(rowWidget, {1}));
        fixButtonHeight(tree->setButtonAdjustCols(rowWidget));
        tree->setAutoAdjustCols(true);
        tabWidget->addTab(p, tabLabels.at(which));
        tree->setColumnAlignments({1, 1, 2, 1, 1});
        if (which == 6) {
            connectIfPresent(tree, SIGNAL(doubleClicked(QTreeWidgetItem *)), SLOT(moveLabor(QTreeWidgetItem *)));
            connectIfPresent(tree, SIGNAL(returnPressed(QTreeWidgetItem *)), SLOT(moveLabor(QTreeWidgetItem *)));
        } else {
            connectIfPresent(tree, SIGNAL(doubleClicked(QTreeWidgetItem *)), SLOT(movePhysio(QTreeWidgetItem *)));
            connectIfPresent(tree, SIGNAL(returnPressed(QTreeWidgetItem *)), SLOT(movePhysio(QTreeWidgetItem *)));
        }
    }
}

// The right pane: heading, totals, the positions of the metatariff and its buttons.
void METAwindow::buildPositionsPane(const QString &metaNr)
{
    // Right pane: heading, totals and the positions of the metatariff.
    QWidget *right = vbox(this, nullptr, QFrame::Box | QFrame::Raised);
    addWidget(right);
    positionsTitleBox = vbox(right, right->layout(), QFrame::StyledPanel | QFrame::Raised);
    // With a number the label stands in the pane's own layout, below the title box, which stays
    // empty. Without one it goes inside the framed title box.
    if (!metaNr.isEmpty()) {
        positionsLabel = new QLabel(heading(QStringLiteral("Positionen des Metatarif (Nr '") + metaNr
                                            + QStringLiteral("'):")),
                                    right);
        right->layout()->addWidget(positionsLabel);
    } else {
        positionsLabel = new QLabel(heading(QStringLiteral("Positionen des Metatarif:")), positionsTitleBox);
        positionsTitleBox->layout()->addWidget(positionsLabel);
    }
    QWidget *lower = vbox(right, right->layout());
    // This call sets totalBox, which the next line needs as the parent of the button box.
    QHBoxLayout *totalRow = addTotalRow(lower);
    QWidget *listButtonsBox = vbox(totalBox, totalRow);
    auto *listButtons = new QWidget(listButtonsBox);
    new QHBoxLayout(listButtons);
    listButtonsBox->layout()->addWidget(listButtons);
    // The empty label below the buttons takes up the second line beside the two-line totals.
    listButtonsBox->layout()->addWidget(new QLabel(listButtonsBox));

    // A fixed vertical size together with the stretch factors below gives all spare height to the
    // list of positions, not to the totals. The casts hold because vbox makes nothing but
    // QVBoxLayouts.
    totalBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QWidget *listFrame = vbox(lower, lower->layout(), QFrame::StyledPanel | QFrame::Raised);
    static_cast<QVBoxLayout *>(lower->layout())->setStretchFactor(listFrame, 1);
    static_cast<QVBoxLayout *>(right->layout())->setStretchFactor(lower, 1);
    metaList = new PDataList(listFrame, true, "metaList");
    metaList->setFont(listFont());
    metaList->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    metaList->setDropEnabled(true);
    // Events of the list pass through this window's eventFilter before the list handles them.
    metaList->installEventFilter(this);
    metaList->setSignalReturn(true);
    metaList->setSelectionMode(QAbstractItemView::SingleSelection);
    listFrame->layout()->addWidget(metaList);
    // These column numbers are relied on elsewhere: calculateTotal reads 9 (total) and 10 (list),
    // and validatorVesk reads 0 to 10. Inserting a column means adapting both.
    metaList->setColumnTitles({QStringLiteral("Anz."), QStringLiteral("Pos.-Nr"), QStringLiteral("Text"),
                               QStringLiteral("Bezug"), QStringLiteral("Preis "), QStringLiteral("TP(AL)"),
                               QStringLiteral("TP(TL)"), QStringLiteral("TPW "), QStringLiteral("MwSt "),
                               QStringLiteral("Total SFr."), QStringLiteral("Liste")});
    for (int dc = 3; dc <= 10; ++dc)
        metaList->setColAlignment(dc, 2, 2);
    metaList->setColumnWidth(3 + 2, 200);
    metaList->breakText(2, true);
    listButtons->layout()->addWidget(fixButtonHeight(metaList->setButtonBreakText(listButtons, {2})));
    listButtons->layout()->addWidget(fixButtonHeight(metaList->setButtonAdjustCols(listButtons)));

    auto *rightButtons = new QWidget(right);
    auto *rb = new QHBoxLayout(rightButtons);
    rb->setContentsMargins(5, 5, 5, 5);
    rb->setSpacing(20);
    right->layout()->addWidget(rightButtons);
    rb->addWidget(fixedLabel(QString(), 0, rightButtons));
    auto *save = new PButton(QStringLiteral("Positionen speichern"), rightButtons);
    rb->addWidget(save);
    connect(save, &QPushButton::clicked, this, [this] { METAsave(); });
    auto *validator = new PButton(QStringLiteral("Validator"), rightButtons);
    rb->addWidget(validator);
    connect(validator, &QPushButton::clicked, this, [this] { validatorVesk(); });
    rb->addWidget(fixedLabel(QString(), 0, rightButtons));
}

QString METAwindow::totalText() const
{
    return totalEdit ? totalEdit->toHtml() : QString();
}

QString METAwindow::listTitleText() const
{
    return listTitleLabel ? listTitleLabel->text() : QString();
}

PDataTree *METAwindow::tree(const QString &tabLabel) const
{
    // indexOf gives -1 for an unknown label, which ends in the default case. The first two tabs do
    // so as well, since they hold a PDataList and not a tree.
    switch (tabLabels.indexOf(tabLabel)) {
    case 2: return tarmedSpezTree;
    case 3: return tarmedGrTree;
    case 4: return mediTree;
    case 5: return migelTree;
    case 6: return laborTree;
    case 7: return physioTree;
    default: return nullptr;
    }
}

QComboBox *METAwindow::combo(int which) const
{
    // The order is the one promised in the header. An entry is null while the box has not been
    // created, so a valid number alone does not guarantee a result.
    QComboBox *const combos[] = {cbTarLanguage, cbTarDatum, cbTarList, cbMediDatum, cbMediTitel};
    return which >= 0 && which < 5 ? combos[which] : nullptr;
}

QString METAwindow::currentTabLabel() const
{
    // Without a current tab the index is -1, for which tabText returns an empty string.
    return tabWidget ? tabWidget->tabText(tabWidget->currentIndex()) : QString();
}

// ---- totals -------------------------------------------------------------------------------------

void METAwindow::clearTotal()
{
    if (totalEdit)
        totalEdit->setHtml(clearedTotalHtml());
}

void METAwindow::calculateTotal()
{
    if (!totalEdit)
        return;
    QList<QPair<QString, QString>> rows;
    // When there is no positions list the rows stay empty, and the totals are still written, for
    // no positions.
    if (metaList) {
        // Each position gives a pair of its list name (column 10) and its total (column 9), in
        // that order, as the cell texts shown. The totals therefore follow what the window
        // displays, stored or not.
        for (int row = 0; row < metaList->numRows(); ++row)
            rows.append({metaList->cellText(row, 10), metaList->cellText(row, 9)});
    }
    totalEdit->setHtml(metatariffTotalHtml(rows));
}

void METAwindow::calculateTotal(QString, QString *, QString *)
{
}

void METAwindow::calculateZuschlaege()
{
}

void METAwindow::fillPosition(int row, QStringList position)
{
    // An empty result means there is nothing to show for this position, and the row then keeps its
    // old cells. So does a row number outside the list, or a call before the list exists.
    const QStringList cells = metatariffCells(position);
    if (!metaList || cells.isEmpty() || row < 0 || row >= metaList->numRows())
        return;
    for (int dc = 0; dc < cells.size(); ++dc)
        metaList->setCellText(row, dc, cells.at(dc));
}

// ---- validation ---------------------------------------------------------------------------------

void METAwindow::validatorVesk()
{
    if (!metaList || metaList->numRows() == 0) {
        Messages::show(QStringLiteral(" Keine Leistungspositionen zur Prüfung zu finden! "), 5000, QString());
        return;
    }
    // Set only after the early return above, so that the single restore at the end matches it on
    // both remaining paths.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The date is read once, so all positions and the heading of the report carry the same day
    // even if midnight passes during the check.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QList<ServicePosition> positions;
    for (int row = 0; row < metaList->numRows(); ++row) {
        QStringList cells;
        // All eleven columns are read, 0 to 10, in the order of the titles. What is checked is the
        // list as shown, including positions not saved yet.
        for (int dc = 0; dc <= 10; ++dc)
            cells << metaList->cellText(row, dc);
        positions.append(metatariffPosition(cells, today));
    }
    // An empty list of entries means that nothing was objected to; otherwise the entries become
    // the paragraphs of the report, and their number decides its height.
    const QStringList entries = validatePositions(positions, QString(), QString(), QString(), nullptr, nullptr, false);
    if (entries.isEmpty()) {
        Messages::show(QStringLiteral(" Die Leistungspositionen sind als fehlerfrei beurteilt worden (ohne Garantie!). "),
               5000, QStringLiteral("VESK Validator"));
    } else {
        ValidationReportWindow::showReport(metaList->caption(), metatariffReportParagraphs(entries, today),
                                           metatariffReportHeight(entries.size()));
    }
    QApplication::restoreOverrideCursor();
}

// ---- tree context menu ------------------------------------------------------------------------

QTreeWidgetItem *METAwindow::livePopupItem() const
{
    // The tree may have been cleared or reloaded since its menu was shown.
    if (!popupItem || !popupTree)
        return nullptr;
    // Only addresses are compared, so popupItem is not dereferenced before it has been found in
    // the tree. popupTree is a QPointer and turns null by itself when the tree is destroyed. The
    // walk visits the items one by one, which is acceptable for a single menu action.
    for (QTreeWidgetItemIterator it(popupTree); *it; ++it) {
        if (*it == popupItem)
            return popupItem;
    }
    return nullptr;
}

void METAwindow::listviewPopup(QTreeWidgetItem *item, const QPoint &pos, int column)
{
    // The menu's actions run after this method has returned, so the item, tree and column are kept
    // in members. A null item, as for a click on empty space, still shows the menu, but its
    // actions then do nothing.
    popupItem = item;
    // sender() is valid only while a signal is being handled. When this method is called directly,
    // popupTree becomes null and the actions have no effect.
    popupTree = qobject_cast<PDataTree *>(sender());
    popupColumn = column;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Alle Kindpositionen öffnen"), this, &METAwindow::openAllChildren);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Alle Kindpositionen schliessen"), this, &METAwindow::closeAllChildren);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Spaltenbreite der Zelle optimieren"), this, &METAwindow::listviewColsAdjust);
    // popup() returns at once and expects global coordinates. The menu therefore has to live on
    // the heap, and it deletes itself when it closes.
    menu->popup(pos);
}

void METAwindow::openAll()
{
    // The whole tree is opened, but the check on the item is still needed: it also shows that the
    // tree exists before it is used.
    if (livePopupItem())
        popupTree->openAll();
}

void METAwindow::closeAll()
{
    if (livePopupItem())
        popupTree->closeAll();
}

void METAwindow::openAllChildren()
{
    if (QTreeWidgetItem *item = livePopupItem()) {
        // The wait cursor lasts until the end of this block, as opening a large branch can take
        // noticeable time.
        WaitCursor wait;
        popupTree->openAllChildren(item);
    }
}

void METAwindow::closeAllChildren()
{
    if (QTreeWidgetItem *item = livePopupItem())
        popupTree->closeAllChildren(item);
}

void METAwindow::listviewColsAdjust()
{
    if (QTreeWidgetItem *item = livePopupItem()) {
        // The column is fitted to the clicked cell alone, not to the widest one: a text of 140
        // pixels gives a width of 150, even if other rows need more.
        popupTree->setColumnWidth(popupColumn,
                                  popupTree->fontMetrics().horizontalAdvance(item->text(popupColumn)) + 10);
    }
}

#include "moc_metawindow.cpp"
