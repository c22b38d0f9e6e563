// LEwindow: construction, layout, the case's rows, totals and saving.
#include "lewindow.h"

#include "basetext.h"
#include "billingsettings.h"
#include "casedeletions.h"
#include "casestate.h"
#include "casestore.h"
#include "cataloguereading.h"
#include "cataloguewindows.h"
#include "codelists.h"
#include "daypricing.h"
#include "entrychecks.h"
#include "invoicesettings.h"
#include "listfont.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "pinifile.h"
#include "positionadding.h"
#include "positionamount.h"
#include "positionrow.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "ptabwidget.h"
#include "rowcalculation.h"
#include "servicegrid.h"
#include "servicegroups.h"
#include "servicestate.h"
#include "tarmedlists.h"
#include "taxpoints.h"
#include "waitcursor.h"
#include "windowgrey.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QStringList tabLabels = {QStringLiteral("Metatarife"),  QStringLiteral("Eigene Tarife"),
                               QStringLiteral("Tarmed SpezL"), QStringLiteral("Tarmed GrL"),
                               QStringLiteral("Medikamente"), QStringLiteral("MiGeL"),
                               QStringLiteral("Labor"),       QStringLiteral("Physio")};

QWidget *vbox(QWidget *parent, QLayout *into, int frame = QFrame::NoFrame)
{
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
    if (into)
        into->addWidget(w);
    return w;
}

QHBoxLayout *buttonRow(QWidget *parent, QLayout *into)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    into->addWidget(row);
    return layout;
}

QLineEdit *lastLineEdit(QWidget *row)
{
    const QList<QLineEdit *> edits = row->findChildren<QLineEdit *>();
    return edits.isEmpty() ? nullptr : edits.last();
}

} // namespace

LEwindow::LEwindow(QWidget *parent, const QString &patientNr, const QString &caseNr, const char *name)
    : METAwindow(parent, name && *name ? name : "child")
{
    WaitCursor wait;
    const QString dayClinicKey = QStringLiteral("TAGESKLINIK");
    dayClinic = getVESK_Type(dayClinicKey) == dayClinicKey;
    {
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("Medkey-RFE-Code"));
        rfeCodesShown = ini.readEntry(QStringLiteral("Anzeige"), QStringLiteral("Aus")) == QLatin1String("Ein");
    }
    if (rfeCodesShown)
        readRfeCodes();
    setWindowIcon(PDataTree::positionPixmap());
    QPalette background = palette();
    background.setColor(QPalette::Window, WindowGrey::kColour);
    setPalette(background);
    setAutoFillBackground(true);

    m_patientNr = patientNr;
    m_caseNr = caseNr;
    m_openedAt = CaseDeletions::stamp();
    currentPatientNr = patientNr;
    currentCaseNr = caseNr;
    connectBusyNote(parent);
    updateTarmedListPaths();

    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    ensureServiceTables(db);
    const CaseHeader header = readCaseHeader(db, patientNr, caseNr);
    m_law = header.law;
    const QString caption = serviceCaption(header, patientNr, caseNr);
    setWindowTitle(caption);

    // From 2018 on the catalogue of the law group, when the lists of that catalogue are installed.
    if (QDate::currentDate().year() > 2017) {
        const bool kvg = tarmedCatalogueFile(m_law).endsWith(QLatin1String("_KVG.db"));
        const QString lawFolder = kvg ? QStringLiteral("20180101_KVG/") : QStringLiteral("20180101_UVG/");
        if (QDir(tarmedListsFolder(tarmedListSettings.languageFolder, lawFolder)).exists())
            tarmedListSettings.dateFolder = lawFolder;
    }

    buildLeftPane();
    loadMetaTree();
    db.exec(QStringLiteral("SELECT ") + tableColumnList(QStringLiteral("tarife_vesk"))
            + QStringLiteral(" FROM tarife_vesk ORDER BY nr;"));
    for (const QStringList &r : db.rows())
        tarifeList->addLine(r);
    buildRightPane(caption);
    const QList<ServicePosition> positions = loadCasePositions(db, patientNr, caseNr);
    m_storedRows = storedCaseRows(db, patientNr, caseNr);
    db.close();
    m_languageCombo->setCurrentText(header.language);
    m_shownLanguage = m_languageCombo->currentText();

    // Opening writes nothing but a row stored without a total, priced now once.
    if (showPositions(positions))
        storeOpeningPrices();
    posColsShowStandard();
    grid->setColumnWidth(ServiceColumn::Date + 2,
                         grid->fontMetrics().horizontalAdvance(QStringLiteral("22.22.2222")) + 10);
    m_splitterFixed = false;
    calculateTotal();

    // The grid reports table columns; edit takes data columns (table column - 2).
    connect(grid, &PDataList::doubleClicked, this,
            [this](int row, int col, int button, const QPoint &pos) { edit(row, col - 2, button, pos); });
    connect(grid, SIGNAL(pressedF2Key()), this, SLOT(edit()));
    connect(grid, SIGNAL(signalReturn(int)), this, SLOT(edit()));
    connect(tabWidget, &QTabWidget::currentChanged, this, [this](int index) { loadData(tabWidget->widget(index)); });
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    m_built = true;
}

LEwindow::~LEwindow()
{
    // An editor still open goes with the window's children: its focus loss must not reach back
    // into a window half taken down.
    if (m_editor)
        m_editor->disconnect(this);
}

void LEwindow::refreshCases(QWidget *top, const QStringList &patientCases)
{
    if (!top || patientCases.isEmpty())
        return;
    QList<LEwindow *> windows = top->findChildren<LEwindow *>();
    if (auto *self = qobject_cast<LEwindow *>(top))
        windows.prepend(self);
    for (LEwindow *w : qAsConst(windows)) {
        if (w->m_built && patientCases.contains(w->m_patientNr + QLatin1Char('_') + w->m_caseNr))
            w->kundeRefresh();
    }
}

void LEwindow::buildLeftPane()
{
    leftPane = vbox(this, nullptr, QFrame::Box | QFrame::Raised);
    addWidget(leftPane);
    QLayout *left = leftPane->layout();
    listTitleLabel
        = new QLabel(CatalogueWindows::heading(QStringLiteral("Liste der Metatarife:")), leftPane);
    left->addWidget(listTitleLabel);
    for (int i = 0; i < 8; ++i) {
        QWidget *box = vbox(leftPane, left);
        auto *row = new QWidget(box);
        row->setObjectName(QStringLiteral("searchRow"));
        new QHBoxLayout(row);
        box->layout()->addWidget(row);
        box->hide();
        searchBoxes.append(box);
    }
    tabWidget = new PTabWidget(leftPane, "tabWidget");
    tabWidget->setTabPosition(QTabWidget::South);
    tabWidget->setTabShape(QTabWidget::Triangular);
    left->addWidget(tabWidget);

    auto rowWidget = [this](int i) { return searchBoxes.at(i)->findChild<QWidget *>(QStringLiteral("searchRow")); };

    // "Metatarife"
    QWidget *page = addPage(tabLabels.at(0), 0);
    metaTree = makeTree(page, "metaTree");
    metaTree->setColumnTitles({QStringLiteral("Nr / Pos.-Anzahl"), QStringLiteral("Text / Pos.-Nr"),
                               QStringLiteral("Pos.-Text"), QStringLiteral("Bezugsziffer"), QString()});
    searchRow(0)->addWidget(new QLabel(QStringLiteral(" Suche Nummer:"), rowWidget(0)));
    metaTree->setSearchEdit(rowWidget(0), 0, false, false);
    searchRow(0)->addWidget(new QLabel(QStringLiteral(" Text:"), rowWidget(0)));
    metaTree->setSearchEdit(rowWidget(0), 1, false, true);
    metaTree->setButtonBreakText(rowWidget(0), {1, 2});
    metaTree->setButtonAdjustCols(rowWidget(0));
    tabWidget->addTab(page, tabLabels.at(0));
    connect(metaTree, SIGNAL(doubleClicked(QTreeWidgetItem *)), this, SLOT(moveMetatarif(QTreeWidgetItem *)));
    connect(metaTree, SIGNAL(returnPressed(QTreeWidgetItem *)), this, SLOT(moveMetatarif(QTreeWidgetItem *)));

    // "Eigene Tarife"
    page = addPage(tabLabels.at(1), 1);
    tarifeList = new PDataList(page, true, "tarifeList");
    tarifeList->setFont(listFont());
    tarifeList->setCaption(QStringLiteral("Tarifliste (Eigene)"));
    page->layout()->addWidget(tarifeList);
    searchRow(1)->addWidget(new QLabel(QStringLiteral(" Suche Nummer:"), rowWidget(1)));
    searchRow(1)->addWidget(tarifeList->setSearchEd(rowWidget(1), 0, true, true));
    tarifeSearchEdit = lastLineEdit(rowWidget(1));
    tarifeList->setColumnTitles({QStringLiteral("Pos.-Nr"), QStringLiteral("Text"), QStringLiteral("TP     "),
                                 QStringLiteral("Preis     ")});
    tarifeList->setColAlignment(2, 2, 2);
    tarifeList->setColAlignment(3, 2, 2);
    tarifeList->breakText(1, true);
    tarifeList->setSignalReturn(true);
    tabWidget->addTab(page, tabLabels.at(1));
    connect(tarifeList, SIGNAL(doubleClicked(int, int, int, const QPoint &)), this, SLOT(moveTarif()));
    connect(tarifeList, SIGNAL(signalReturn(int)), this, SLOT(moveTarif()));

    // "Tarmed SpezL" and "Tarmed GrL"
    for (int which = 2; which <= 3; ++which) {
        page = addPage(tabLabels.at(which), which);
        PDataTree *tree = makeTree(page, which == 2 ? "tarmedSpezTree" : "tarmedGrTree");
        (which == 2 ? tarmedSpezTree : tarmedGrTree) = tree;
        searchRow(which)->addWidget(new QLabel(QStringLiteral(" Suche Nummer:"), rowWidget(which)));
        tree->setSearchEdit(rowWidget(which), 0, true, false);
        (which == 2 ? tarmedSpezSearchEdit : tarmedGrSearchEdit) = lastLineEdit(rowWidget(which));
        searchRow(which)->addWidget(new QLabel(QStringLiteral(" Text:"), rowWidget(which)));
        tree->setSearchEdit(rowWidget(which), 1, false, true);
        tree->setColumnTitles({QStringLiteral("Nr          "), QStringLiteral("Text"),
                               QStringLiteral("AL         "), QStringLiteral("TL         ")});
        tree->setColumnWidth(1, 200);
        tree->setDoubleClickWithPixmap(true);
        tree->setReturnPressedWithPixmap(true);
        tabWidget->addTab(page, tabLabels.at(which));
        connect(tree, SIGNAL(doubleClickWithPixmap(QTreeWidgetItem *)), this, SLOT(moveTarmed(QTreeWidgetItem *)));
        connect(tree, SIGNAL(returnPressedWithPixmap(QTreeWidgetItem *)), this, SLOT(moveTarmed(QTreeWidgetItem *)));
        connect(tree, &PDataTree::returnPressed, tree, &PDataTree::openItem);
        connect(tree, &PDataTree::contextMenuRequested, this, &METAwindow::listviewPopup);
    }
    if (tarmedSpezSearchEdit)
        connect(tarmedSpezSearchEdit, &QLineEdit::textChanged, this, &LEwindow::loadTarmedList);

    // "Medikamente"
    mediPage = addPage(tabLabels.at(4), 4);
    mediSearchRow = rowWidget(4);
    mediTree = makeTree(mediPage, "mediTree");
    mediTree->setIndentation(0);
    mediTree->setColumnTitles({QStringLiteral("Medikamente:  Name"), QStringLiteral("Substanz        "),
                               QStringLiteral("Preis    "), QStringLiteral("SwissMedic-Nr"), QStringLiteral("G  "),
                               QStringLiteral("-20%  "), QStringLiteral("Limit"), QStringLiteral("Pharmacode  ")});
    searchRow(4)->addWidget(new QLabel(QStringLiteral(" Suche Name:"), mediSearchRow));
    mediTree->setGotoSearchEdit(mediSearchRow, 0, false);
    mediSearchEdit = lastLineEdit(mediSearchRow);
    searchRow(4)->addWidget(new QLabel(QStringLiteral(" Substanz:"), mediSearchRow));
    mediTree->setGotoSearchEdit(mediSearchRow, 1, false);
    searchRow(4)->addWidget(new QLabel(QStringLiteral(" EANorSM:"), mediSearchRow));
    eanEdit = new QLineEdit(mediSearchRow);
    eanEdit->setObjectName(QStringLiteral("eanEdit"));
    searchRow(4)->addWidget(eanEdit);
    tabWidget->addTab(mediPage, tabLabels.at(4));
    connect(mediTree, SIGNAL(doubleClicked(QTreeWidgetItem *)), this, SLOT(moveMedi(QTreeWidgetItem *)));
    connect(mediTree, SIGNAL(returnPressed(QTreeWidgetItem *)), this, SLOT(moveMedi(QTreeWidgetItem *)));
    connect(mediTree, SIGNAL(doubleRightClicked(QTreeWidgetItem *)), this, SLOT(showCompendiumMedi(QTreeWidgetItem *)));
    connect(eanEdit, SIGNAL(textChanged(const QString &)), this, SLOT(scannedMediEAN(const QString &)));

    // "MiGeL", "Labor", "Physio"
    page = addPage(tabLabels.at(5), 5);
    migelTree = makeTree(page, "migelTree");
    searchRow(5)->addWidget(new QLabel(QStringLiteral(" Suche Nummer:"), rowWidget(5)));
    migelTree->setSearchEdit(rowWidget(5), 0, true, false);
    migelSearchEdit = lastLineEdit(rowWidget(5));
    migelTree->setColumnTitles({QStringLiteral("Nr          "), QStringLiteral("Text"), QStringLiteral("Anz.   "),
                                QStringLiteral("Einheit              "), QStringLiteral("Preis          ")});
    tabWidget->addTab(page, tabLabels.at(5));
    connect(migelTree, SIGNAL(doubleClicked(QTreeWidgetItem *)), this, SLOT(moveMaterial(QTreeWidgetItem *)));
    connect(migelTree, SIGNAL(returnPressed(QTreeWidgetItem *)), this, SLOT(moveMaterial(QTreeWidgetItem *)));
    for (int which = 6; which <= 7; ++which) {
        QWidget *p = addPage(tabLabels.at(which), which);
        PDataTree *tree = makeTree(p, which == 6 ? "laborTree" : "physioTree");
        tree->setIndentation(0);
        (which == 6 ? laborPage : physioPage) = p;
        (which == 6 ? laborSearchRow : physioSearchRow) = rowWidget(which);
        (which == 6 ? laborTree : physioTree) = tree;
        tree->setColumnTitles(which == 6 ? QStringList{QStringLiteral("Analyse: Code"), QStringLiteral("Name                       "),
                                                       QStringLiteral("Preis     "), QStringLiteral("Anonym-Code"), QStringLiteral("Limitation")}
                                         : QStringList{QStringLiteral("Physio: Code"), QStringLiteral("Name                       "),
                                                       QStringLiteral("Preis     "), QStringLiteral("Limitation"), QStringLiteral("Interpretation")});
        searchRow(which)->addWidget(new QLabel(QStringLiteral(" Suche Code:"), rowWidget(which)));
        tree->setSearchEdit(rowWidget(which), 0, false, false);
        if (which == 6)
            laborSearchEdit = lastLineEdit(rowWidget(which));
        searchRow(which)->addWidget(new QLabel(QStringLiteral(" Name:"), rowWidget(which)));
        tree->setSearchEdit(rowWidget(which), 1, false, true);
        tabWidget->addTab(p, tabLabels.at(which));
        if (which == 6) {
            connect(tree, SIGNAL(doubleClicked(QTreeWidgetItem *)), this, SLOT(moveLabor(QTreeWidgetItem *)));
            connect(tree, SIGNAL(returnPressed(QTreeWidgetItem *)), this, SLOT(moveLabor(QTreeWidgetItem *)));
        } else {
            connect(tree, SIGNAL(doubleClicked(QTreeWidgetItem *)), this, SLOT(movePhysio(QTreeWidgetItem *)));
            connect(tree, SIGNAL(returnPressed(QTreeWidgetItem *)), this, SLOT(movePhysio(QTreeWidgetItem *)));
        }
    }

    // Buttons and the catalogue choices below the tabs.
    QHBoxLayout *buttons = buttonRow(leftPane, left);
    auto *choose = new PButton(QStringLiteral("Patient auswählen"), leftPane);
    buttons->addWidget(choose);
    connect(choose, SIGNAL(clicked()), this, SLOT(kundeChoose()));
    auto *chooseKey = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_W), this);
    chooseKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(chooseKey, SIGNAL(activated()), this, SLOT(kundeChoose()));
    auto *master = new PButton(QStringLiteral("Stammdaten des Pat."), leftPane);
    buttons->addWidget(master);
    connect(master, SIGNAL(clicked()), this, SLOT(kundeShowDat()));
    tarmedSpezTree->clear();
    addCatalogueChoices(leftPane, buttons, QStringLiteral("-> PDF"), QStringLiteral("Information"));
    buttons->addStretch();
}

QList<QStringList> LEwindow::storedBundleOutline(PSQLiteDatabase &db, const QString &bundleNr)
{
    QList<QStringList> outline;
    db.exec(QStringLiteral("SELECT nr,text FROM metatitel_vesk WHERE trim(nr) = ? ORDER BY nr;"),
            {bundleNr.trimmed()});
    const QList<QStringList> titles = db.rows();
    if (titles.isEmpty() || !db.lastError().isEmpty())
        return outline;
    outline << QStringList{titles.first().value(0).trimmed(), titles.first().value(1).trimmed()};
    db.exec(QStringLiteral("SELECT ") + tableColumnList(QStringLiteral("metatarife_2_vesk"))
                + QStringLiteral(" FROM metatarife_2_vesk WHERE trim(metaNr) = ?;"),
            {bundleNr.trimmed()});
    for (const QStringList &r : db.rows())
        outline << QStringList{r.value(1).trimmed(), r.value(2).trimmed(), r.value(3).trimmed(),
                               r.value(4).trimmed()};
    return outline;
}

QList<QStringList> LEwindow::shownBundleOutline(const QTreeWidgetItem *bundle)
{
    QList<QStringList> outline;
    if (!bundle)
        return outline;
    outline << QStringList{bundle->text(0).trimmed(), bundle->text(1).trimmed()};
    for (int i = 0; i < bundle->childCount(); ++i) {
        const QTreeWidgetItem *p = bundle->child(i);
        outline << QStringList{p->text(0).trimmed(), p->text(1).trimmed(), p->text(2).trimmed(),
                               p->text(3).trimmed()};
    }
    return outline;
}

void LEwindow::loadMetaTree()
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    QString text;
    const auto cell = [](const QString &v) { return v.isEmpty() ? QStringLiteral(" ") : v; };
    const QList<QStringList> titles = [&db] {
        db.exec(QStringLiteral("SELECT nr FROM metatitel_vesk ORDER BY nr;"));
        return db.rows();
    }();
    for (const QStringList &title : titles) {
        const QList<QStringList> outline = storedBundleOutline(db, title.value(0));
        for (int i = 0; i < outline.size(); ++i) {
            const QStringList &line = outline.at(i);
            if (i == 0)
                text += cell(line.value(0)) + QLatin1Char('\t') + cell(line.value(1));
            else
                text += QLatin1Char('\t') + line.join(QLatin1Char('\t'));
            text += QLatin1Char('\n');
        }
    }
    db.close();
    // The outline is the text itself; position leaves (text in column 2) get the picture.
    metaTree->loadData(text, 0, 2, -1, false);
}

void LEwindow::buildRightPane(const QString &caption)
{
    QWidget *right = vbox(this, nullptr, QFrame::Box | QFrame::Raised);
    addWidget(right);
    positionsLabel
        = new QLabel(CatalogueWindows::heading(
                         (m_patientNr.isEmpty() ? QStringLiteral("Leistungserfassung") : caption)
                         + QLatin1Char(':')),
                     right);
    right->layout()->addWidget(positionsLabel);
    QHBoxLayout *totalRow = addTotalRow(right);
    QWidget *side = vbox(totalBox, totalRow);

    grid = new PDataList(right, true, "grid");
    metaList = grid;
    grid->setFont(listFont());
    grid->setCaption(caption);
    grid->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    grid->setDropEnabled(true);
    grid->setSignalReturn(true);
    grid->setSelectionMode(QAbstractItemView::MultiSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setColumnTitles(serviceGridTitles());
    const QList<int> align = serviceGridAlignments();
    for (int dc = 0; dc < ServiceColumn::Count; ++dc)
        grid->setColAlignment(dc, align.at(dc), align.at(dc));
    grid->setColSortDate(ServiceColumn::Date);
    grid->setColumnWidth(ServiceColumn::Text + 2, 200);
    grid->breakText(ServiceColumn::Text, true);
    wrapButton = grid->setButtonBreakText(side, {ServiceColumn::Text});
    side->layout()->addWidget(wrapButton);
    side->layout()->addWidget(grid->setButtonAdjustCols(side));
    right->layout()->addWidget(grid);
    static_cast<QVBoxLayout *>(right->layout())->setStretchFactor(grid, 1);
    connect(grid, SIGNAL(contextMenuRequested(int, int, const QPoint &)), this,
            SLOT(LEpopup(int, int, const QPoint &)));

    QHBoxLayout *row1 = buttonRow(right, right->layout());
    // Invoicing comes with its own module; until then its buttons say so.
    const auto notYet = [this](PButton *b, const char *slot) {
        if (!connectIfPresent(b, SIGNAL(clicked()), slot)) {
            b->setEnabled(false);
            b->setToolTip(QStringLiteral("noch nicht verfügbar"));
        }
    };
    auto *preview = new PButton(QStringLiteral("Rech. Vorschau"), right);
    row1->addWidget(preview);
    notYet(preview, SLOT(billPreview()));
    billDefButton = new PButton(QStringLiteral("Rech. stellen"), right);
    row1->addWidget(billDefButton);
    notYet(billDefButton, SLOT(billDef()));
    billChangeButton = new PButton(QStringLiteral("Rech. ändern"), right);
    row1->addWidget(billChangeButton);
    notYet(billChangeButton, SLOT(billDefChange()));
    row1->addStretch();

    QHBoxLayout *row2 = buttonRow(right, right->layout());
    auto *neu = new PButton(QStringLiteral("NEU (Direktmodus)"), right);
    row2->addWidget(neu);
    connect(neu, SIGNAL(clicked()), this, SLOT(editNew()));
    auto *all = new PButton(QStringLiteral("Alles markieren"), right);
    row2->addWidget(all);
    connect(all, SIGNAL(clicked()), this, SLOT(selectAll()));
    auto *vesk = new PButton(QStringLiteral("Vesk-Validator"), right);
    row2->addWidget(vesk);
    connect(vesk, SIGNAL(clicked()), this, SLOT(validatorVesk()));
    auto *sumex = new PButton(QStringLiteral("Sumex-Validator"), right);
    row2->addWidget(sumex);
    connect(sumex, SIGNAL(clicked()), this, SLOT(validatorSumex()));
    auto *pdf = new PButton(QStringLiteral("-> PDF"), right);
    pdf->setFixedWidth(pdf->fontMetrics().horizontalAdvance(QStringLiteral("-> PDF")) + 10);
    row2->addWidget(pdf);
    connect(pdf, &QPushButton::clicked, grid, &PDataList::generatePDF);
    m_languageCombo = new QComboBox(right);
    m_languageCombo->addItems({QStringLiteral("deutsch"), QStringLiteral("français"), QStringLiteral("italiano")});
    m_languageCombo->setFixedWidth(m_languageCombo->fontMetrics().horizontalAdvance(QStringLiteral("  deutsch ")) + 20);
    row2->addWidget(m_languageCombo);
    row2->addStretch();
    connect(m_languageCombo, SIGNAL(textActivated(const QString &)), this, SLOT(saveKundeLanguage(const QString &)));
}

bool LEwindow::showPositions(const QList<ServicePosition> &positions)
{
    // The catalogue files are opened once for all rows a lookup prices.
    PSQLiteDatabase::KeptHandles keep;
    CatalogueReading run;
    grid->setUpdatesEnabled(false);
    clearTotal();
    // Every stored row is shown, also one without a position number (an older flat rate): a
    // row the window leaves out would be gone with the next save. Each row is shown as it bills
    // (billedRows): a row stored with its total exactly as stored; only a row without a total
    // (read in from a file or the many-patient entry) is priced now, a supplement from the main
    // services of its date wherever they are listed, and stored so. Outside the day clinic the
    // second text is the tail the save cut off a long text: the text cell holds the whole text
    // again, so that the next save stores the tail once more.
    const PricingContext context = pricingContext();
    bool anyPriced = false;
    QList<QStringList> stored;
    for (const ServicePosition &p : positions)
        stored << storedGridRow(p);
    QList<bool> pricedRows;
    const QList<QStringList> billed = billedRows(stored, context, &pricedRows);
    QList<QStringList> shown;
    for (int k = 0; k < positions.size(); ++k) {
        const ServicePosition &p = positions.at(k);
        const bool priced = pricedRows.value(k);
        QStringList cells = billed.at(k);
        // A row stored without a text (read in from a file) keeps the text its pricing found.
        const QString storedText = p.pos_text + p.pos_text2;
        if (!dayClinic && !(priced && storedText.isEmpty()))
            cells[ServiceColumn::Text] = storedText;
        anyPriced = anyPriced || priced;
        if (priced)
            cells[ServiceColumn::SaveMark].clear();
        shown << cells;
    }
    loadGrid(shown);
    rememberRowsAsStored();
    grid->setUpdatesEnabled(true);
    return anyPriced;
}

void LEwindow::storeOpeningPrices()
{
    if (!grid || isChangeMode() || caseDeleted())
        return;
    // The rows showPositions priced are those it left unmarked; every other row stays exactly
    // as stored (its VAT rate, its marks, its key).
    QList<int> priced;
    QList<QStringList> rows;
    const QList<QStringList> all = gridRows();
    for (int r = 0; r < all.size(); ++r) {
        if (all.at(r).value(ServiceColumn::SaveMark).isEmpty()) {
            priced << r;
            rows << all.at(r);
        }
    }
    if (rows.isEmpty())
        return;
    PSQLiteDatabase probe;
    if (!connectDatabase(&probe))
        return;
    const QString file = probe.databaseName();
    probe.close();
    const CaseSaveResult result
        = storePricedRows(file, m_patientNr, m_caseNr, rows, dayClinic, m_storedRows, m_openedAt);
    if (refusedByStore(result))
        return;
    if (!result.ok) {
        Messages::show(QStringLiteral(" ") + result.error + QStringLiteral(" "), 8000, QStringLiteral("Fehler"));
        return;
    }
    m_storedRows = result.storedRows;
    rememberRowsAsStored();
    for (int r : qAsConst(priced))
        grid->setCellText(r, ServiceColumn::SaveMark, QStringLiteral("1"));
}

PricingContext LEwindow::pricingContext()
{
    PSQLiteDatabase db;
    QString invoiceLaw;
    QList<QStringList> surchargesBilled;
    if (!m_patientNr.isEmpty() && connectDatabase(&db)) {
        const CaseHeader header = readCaseHeader(db, m_patientNr, m_caseNr);
        // The laboratory surcharges of the case's other invoices: a day's surcharge bills at most
        // its cap over all of them (an invoice under change is in the grid itself). An invoice
        // under change also leaves the case's open surcharges their part: they stay open beside
        // it and bill later, so what they hold of the day's cap is used.
        if (!isChangeMode()) {
            surchargesBilled = surchargesBilledOf(db, m_patientNr, m_caseNr);
        } else if (labSupplementOn) {
            for (const QStringList &r : ServiceGroups::rowsBesideInvoice(db, m_patientNr, m_caseNr, m_changeInvoiceNr, {})) {
                if (labSurchargeCap(r.value(ServiceColumn::Number)) > 0)
                    surchargesBilled << r;
            }
        }
        // A row of an invoice under change is priced under the invoice's own law, which the case
        // may have left since.
        if (isChangeMode() && !m_changeInvoiceNr.isEmpty()) {
            const QStringList archived = db.firstRow(
                QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"),
                {m_changeInvoiceNr});
            if (!archived.isEmpty())
                invoiceLaw = lawOfCode(archived.value(0));
        }
        db.close();
        if (header.found && header.law != m_law) {
            m_law = header.law;
            if (!isChangeMode()) {
                const QString caption = serviceCaption(header, m_patientNr, m_caseNr);
                setWindowTitle(caption);
                if (grid)
                    grid->setCaption(caption);
            }
        }
        // The case's language as it is stored now: a case saved elsewhere in another language
        // writes its texts and invoices in that one.
        if (header.found && m_languageCombo && m_languageCombo->findText(header.language) >= 0
            && m_languageCombo->currentText() != header.language) {
            const QSignalBlocker block(m_languageCombo);
            m_languageCombo->setCurrentText(header.language);
            m_shownLanguage = header.language;
        }
    }
    PricingContext context{shownLanguageLetter(), invoiceLaw.isEmpty() ? m_law : invoiceLaw, reductionFactorSwitch};
    context.surchargesBilled = surchargesBilled;
    return context;
}

QList<QStringList> LEwindow::gridRows() const
{
    QList<QStringList> rows;
    if (!grid)
        return rows;
    for (int r = 0; r < grid->numRows(); ++r) {
        QStringList cells;
        for (int dc = 0; dc < ServiceColumn::Count; ++dc)
            cells << grid->cellText(r, dc);
        rows << cells;
    }
    return rows;
}

QString LEwindow::shownLanguageLetter() const
{
    return m_languageCombo ? caseLanguageLetter(m_languageCombo->currentText()) : QStringLiteral("D");
}

// ---- slots without effect or owned by other modules -----------------------------------------

void LEwindow::loesch() {}
void LEwindow::billTest() {}
void LEwindow::setNoteEdWordWrap() {}
void LEwindow::calculateZuschlaege() {}
void LEwindow::calculateZuschlag(QString, QString, QString, QString, QString *, QString *) {}

void LEwindow::setBillNull()
{
    // The invoice search window comes with the invoice printing module; nothing is kept yet.
}

// ---- totals and pricing ---------------------------------------------------------------------

void LEwindow::fillPosition(int row, QStringList position)
{
    if (!grid || row < 0 || row >= grid->numRows() || position.isEmpty())
        return;
    for (int i = 3; i < position.size() && i < ServiceColumn::Count; ++i) {
        if (!position.at(i).trimmed().isEmpty())
            grid->setCellText(row, i, position.at(i));
    }
}

void LEwindow::calculateRow(int row)
{
    calculateRow(row, QStringList());
}

bool LEwindow::calculateRow(int row, const QStringList &rowBefore)
{
    if (!grid || row < 0 || row >= grid->numRows())
        return false;
    // The one pricing of a row the user added or changed, with the supplements it moves. A row the
    // window loaded is compared with the row as it was loaded, not with the last edit (each edit is
    // saved on Return): values typed and typed back leave it as it was stored.
    QList<QStringList> rows = gridRows();
    const QList<QStringList> before = rows;
    const QStringList asStored = rowBefore.isEmpty() ? QStringList() : m_rowsAsLoaded.value(rowKey(row));
    const RowPricing pricing
        = priceServiceRow(rows, row, asStored.isEmpty() ? rowBefore : asStored, pricingContext(), rowBefore);
    if (!pricing.refusal.isEmpty()) {
        // Not priced at its date: the row as it was before the change, every cell of it.
        for (int dc = 0; dc < ServiceColumn::Count && dc < rowBefore.size(); ++dc) {
            if (dc != ServiceColumn::RunningNr && dc != ServiceColumn::SaveMark
                && grid->cellText(row, dc) != rowBefore.at(dc))
                grid->setCellText(row, dc, rowBefore.at(dc));
        }
        Messages::show(pricing.refusal, 6000, QStringLiteral("Leistungserfassung"));
        return false;
    }
    // A notice of the pricing (a supplement without a valid reference or without its main
    // service): the user is told why.
    if (!pricing.notices.isEmpty())
        Messages::show(QStringLiteral(" ") + pricing.notices.join(QLatin1Char(' ')) + QStringLiteral(" "), 6000);
    // The row itself, cell by cell; the other rows of its days as the program priced them.
    const int at = pricing.day.indexAfter(row);
    for (int dc = 3; at >= 0 && dc < ServiceColumn::Count; ++dc) {
        if (dc == ServiceColumn::RunningNr || dc == ServiceColumn::SaveMark)
            continue;
        if (rows.at(at).value(dc) != before.at(row).value(dc))
            grid->setCellText(row, dc, rows.at(at).value(dc));
    }
    applyDayPricing(pricing.day, row);
    return true;
}

bool LEwindow::priceDays(const QList<QStringList> &touched)
{
    if (!grid || touched.isEmpty())
        return false;
    QList<QStringList> rows = gridRows();
    const DayPricing pricing = ::priceDays(rows, touched, pricingContext());
    if (!pricing.notices.isEmpty())
        Messages::show(QStringLiteral(" ") + pricing.notices.join(QLatin1Char(' ')) + QStringLiteral(" "), 6000);
    applyDayPricing(pricing);
    return !pricing.isEmpty();
}

QList<int> LEwindow::appendPricedRows(const QList<QStringList> &rows)
{
    if (!grid || rows.isEmpty())
        return {};
    // All rows in first, unpriced; then each priced as a new row and their days once, whole.
    const int first = grid->numRows();
    for (const QStringList &row : rows)
        appendUnpricedRow(row);
    QList<QStringList> all = gridRows();
    const DayPricing pricing = priceAddedRows(all, first, pricingContext());
    if (!pricing.notices.isEmpty())
        Messages::show(QStringLiteral(" ") + pricing.notices.join(QLatin1Char(' ')) + QStringLiteral(" "), 6000);
    applyDayPricing(pricing);
    QList<int> added;
    for (int n = first; n < first + int(rows.size()); ++n) {
        const int at = pricing.indexAfter(n);
        if (at >= 0)
            added << at;
    }
    editRow = grid->numRows() - 1;
    return added;
}

void LEwindow::applyDayPricing(const DayPricing &pricing, int own)
{
    if (!grid)
        return;
    for (const auto &c : pricing.changed) {
        if (c.first != own)
            writeRepricedRow(c.first, c.second);
    }
    for (const QStringList &row : pricing.appended) {
        // In an invoice under change a surcharge its analyses call for there is on that invoice
        // with them, billed when it is made anew.
        bool onInvoice = false;
        for (const QStringList &other : gridRows()) {
            onInvoice = onInvoice
                        || (isChangeMode() && isLabAnalysis(other) && other.value(ServiceColumn::Invoice) == m_changeInvoiceNr
                            && dateToStored(other.value(ServiceColumn::Date).trimmed())
                                   == dateToStored(row.value(ServiceColumn::Date).trimmed())
                            && Platform::billedSession(other.value(ServiceColumn::Session))
                                   == Platform::billedSession(row.value(ServiceColumn::Session)));
        }
        appendUnpricedRow(row);
        grid->setCellText(grid->numRows() - 1, ServiceColumn::SaveMark, QString());
        if (onInvoice)
            grid->setCellText(grid->numRows() - 1, ServiceColumn::Invoice, m_changeInvoiceNr);
    }
    for (int r : pricing.removed)
        grid->removeLine(r);
}

void LEwindow::writeRepricedRow(int row, const QStringList &cells)
{
    if (!grid || row < 0 || row >= grid->numRows())
        return;
    for (int dc = 3; dc < ServiceColumn::Count; ++dc) {
        if (dc != ServiceColumn::RunningNr && dc != ServiceColumn::SaveMark
            && grid->cellText(row, dc) != cells.value(dc))
            grid->setCellText(row, dc, cells.value(dc));
    }
    grid->setCellText(row, ServiceColumn::SaveMark, QString());
    // The row's values are the program's now, stored with this change: a cell of the row standing
    // open and left as it was gives these, never what the row held before the program priced it.
    // (A value typed back is compared with the row as loaded, whose supplements the pricing
    // shares anew from their day.)
    if (m_editor && m_editorIndex.isValid() && m_editorIndex.row() == row)
        m_editorRowBefore = gridRows().value(row);
}

void LEwindow::calculateRow()
{
    calculateRow(editRow);
    calculateTotal();
}

void LEwindow::calculateTotal()
{
    if (!totalEdit || !grid)
        return;
    QList<QPair<QString, QString>> rows;
    for (int r = 0; r < grid->numRows(); ++r)
        rows.append({grid->cellText(r, ServiceColumn::List), grid->cellText(r, ServiceColumn::Total)});
    totalEdit->setHtml(serviceTotalsHtml(rows));
}

void LEwindow::calculateTotal(QString number, QString *al, QString *tl)
{
    if (!grid || !al || !tl)
        return;
    double a = 0;
    double b = 0;
    for (int r = 0; r < grid->numRows(); ++r) {
        if (grid->cellText(r, ServiceColumn::Number) == number)
            continue;
        const double q = amountOf(grid->cellText(r, ServiceColumn::Quantity));
        a += amountOf(grid->cellText(r, ServiceColumn::TpAl)) * q;
        b += amountOf(grid->cellText(r, ServiceColumn::TpTl)) * q;
    }
    *al = QString::number(a, 'f', 2);
    *tl = QString::number(b, 'f', 2);
}

void LEwindow::showList(const QString &code)
{
    if (!grid)
        return;
    const int row = grid->currentRow() >= 0 ? grid->currentRow() : editRow;
    QList<QStringList> rows = gridRows();
    if (row < 0 || row >= rows.size())
        return;
    const QStringList before = rows.at(row);
    const PricingContext context = pricingContext();
    if (!directFillRow(rows, row, code, context.language, m_patientNr, m_caseNr, context.law))
        return;
    for (int dc = 0; dc < ServiceColumn::Count; ++dc) {
        if (rows.at(row).value(dc) != before.value(dc) && dc != ServiceColumn::Number)
            grid->setCellText(row, dc, rows.at(row).value(dc));
    }
    grid->adjustRowHeight(row);
    calculateTotal();
}

// ---- saving -----------------------------------------------------------------------------------

void LEwindow::saveRow()
{
    saveAllRows();
}

void LEwindow::saveAllRows()
{
    if (!grid || (billChangeButton && billChangeButton->text() == QStringLiteral("Zurück")) || grid->numRows() == 0)
        return;
    if (caseDeleted())
        return;
    m_reloadedSinceSave = false;
    m_keysAfterReload.clear();
    PSQLiteDatabase::KeptHandles keep;
    // The save prices through one reading of the catalogues.
    CatalogueReading run;
    PSQLiteDatabase probe;
    if (!connectDatabase(&probe))
        return;
    const QString file = probe.databaseName();
    probe.close();
    const CaseSaveResult result
        = storeGrid(file);
    if (refusedByStore(result))
        return;
    if (!result.ok) {
        Messages::show(QStringLiteral(" ") + result.error + QStringLiteral(" "), 8000, QStringLiteral("Fehler"));
        return;
    }
    tookStoredGrid(result);
    if (!reportingOn || reportingList.size() < 2)
        return;
    PSQLiteDatabase db(file);
    if (!db.open())
        return;
    const QStringList messages = reportingMessages(db, m_patientNr, m_caseNr, reportingList);
    db.close();
    const QString text = messages.join(QStringLiteral("<br>"));
    // Shown once in this window for each new text of this case: another case's reminder or
    // another window's is no reason to keep it.
    if (!messages.isEmpty() && m_reportReminders.isNew(file, m_patientNr, m_caseNr, text))
        Messages::show(text, messages.size() == 1 ? 6000 : messages.size() == 2 ? 12000 : 18000);
}

void LEwindow::tookStoredGrid(const CaseSaveResult &result)
{
    m_reloadedSinceSave = false;
    m_keysAfterReload.clear();
    m_storedRows = result.storedRows;
    rememberRowsAsStored();
    for (int r : result.insertedRows) {
        const QString i = QString::number(r + 1);
        if (grid->cellText(r, ServiceColumn::RunningNr) != i)
            grid->setCellText(r, ServiceColumn::RunningNr, i);
        if (grid->cellText(r, ServiceColumn::SaveMark) != QLatin1String("1"))
            grid->setCellText(r, ServiceColumn::SaveMark, QStringLiteral("1"));
    }
}

CaseSaveResult LEwindow::storeGrid(const QString &databaseFile)
{
    const QList<QPair<ServiceExchange::FileMark, int>> files = m_pendingFiles;
    const QList<ServiceExchange::PastedRow> pasted = pastedRowsToRecord();
    const QString patientNr = m_patientNr, caseNr = m_caseNr;
    QString refusal;
    const auto record = [&files, &pasted, &patientNr, &caseNr, &refusal](PSQLiteDatabase &db) {
        for (const auto &file : files) {
            if (!ServiceExchange::recordFile(db, file.first, patientNr, caseNr, file.second,
                                             QDateTime::currentDateTime()))
                return false;
        }
        // A service of a cancelled invoice another window or case gave again meanwhile is
        // refused with the whole save.
        return ServiceExchange::recordPastedRows(db, patientNr, caseNr, pasted, &refusal);
    };
    CaseSaveResult result = saveCasePositions(databaseFile, m_patientNr, m_caseNr, gridRows(), dayClinic,
                                              &m_storedRows, record, &m_openedAt);
    if (result.ok) {
        m_pendingFiles.clear();
        forgetPastedRows();
    } else if (!refusal.isEmpty()) {
        result.error = refusal;
        result.detail.clear();
    }
    return result;
}

bool LEwindow::caseDeleted()
{
    if (!CaseDeletions::deletedSince(m_openedAt, m_patientNr, m_caseNr))
        return false;
    Messages::show(QStringLiteral(" Der Fall (Pat.-Nr ") + m_patientNr + QStringLiteral(", Fall-Nr ")
                       + m_caseNr
                       + QStringLiteral(") wurde gelöscht. Die Leistungen wurden nicht "
                                        "gespeichert; bitte das Fenster schliessen. "),
                   8000, QStringLiteral("Fehler"));
    return true;
}

bool LEwindow::refusedByStore(const CaseSaveResult &result)
{
    if (result.changedUnderneath) {
        reloadChangedCase(result.error);
        return true;
    }
    if (result.caseDeleted) {
        Messages::show(QStringLiteral(" ") + result.error + QStringLiteral(" "), 8000,
                       QStringLiteral("Fehler"));
        return true;
    }
    return false;
}

void LEwindow::sayNotStored(const QString &error)
{
    Messages::Notice n;
    n.caption = QStringLiteral("Leistungserfassung");
    n.ms = 8000;
    // The words of the many-patient entry too.
    n.text = EntryChecks::notStoredText(error);
    Messages::show(n);
}

// ---- window events ----------------------------------------------------------------------------

bool LEwindow::eventFilter(QObject *watched, QEvent *event)
{
    if (grid && (watched == grid || watched == grid->viewport())) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && !m_editor)
            posDelete();
        // Escape pressed on the grid itself, not in a cell: the cell's editor takes its own press
        // (it takes back what was typed and keeps the row), and the release of that key, which
        // the grid receives once the editor is gone, drops nothing.
        const auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
        if (key && key->key() == Qt::Key_Escape && !key->isAutoRepeat() && !m_editor) {
            // Only a row that holds nothing yet is dropped: positions of lists without prices
            // have no amount either, and they are stored.
            const int row = grid->currentRow();
            if (row >= 0 && grid->cellText(row, ServiceColumn::Total).isEmpty()
                && grid->cellText(row, ServiceColumn::Number).trimmed().isEmpty()
                && grid->cellText(row, ServiceColumn::Text).trimmed().isEmpty())
                grid->removeLine(row);
        }
    }
    // The total line and the search rows keep the height of the totals' first paragraph.
    if (grid && watched == grid && event->type() == QEvent::Resize && totalEdit && totalBox) {
        QTextDocument *document = totalEdit->document();
        const int h = int(document->documentLayout()->blockBoundingRect(document->firstBlock()).height()) - 10;
        if (h > 0) {
            totalBox->setFixedHeight(h);
            for (QWidget *box : qAsConst(searchBoxes))
                box->setFixedHeight(h);
        }
    }
    if (grid && event->type() == QEvent::MouseButtonRelease && grid->numRows() > 0 && !m_editor) {
        const int last = grid->numRows() - 1;
        if (grid->cellText(last, ServiceColumn::Date).isEmpty() && grid->cellText(last, ServiceColumn::Number).isEmpty())
            grid->removeLine(last);
    }
    return METAwindow::eventFilter(watched, event);
}

void LEwindow::resizeEvent(QResizeEvent *event)
{
    METAwindow::resizeEvent(event);
    if (!m_splitterFixed && count() == 2) {
        const int w = width();
        setSizes({w * 40 / 100, w * 60 / 100});
    }
}

void LEwindow::closeEvent(QCloseEvent *event)
{
    // A cell being edited, and any row changed since the last save, is written with the case
    // before the window goes.
    if (grid && !m_workDropped) {
        bool unsaved = m_editor;
        closeEditor();
        for (int r = 0; !unsaved && r < grid->numRows(); ++r) {
            unsaved = grid->cellText(r, ServiceColumn::SaveMark) != QLatin1String("1")
                      && !grid->cellText(r, ServiceColumn::Text).trimmed().isEmpty();
        }
        if (unsaved)
            saveAllRows();
        // What a save could not store, and the changes of an invoice under change, are asked
        // about; "Abbrechen" keeps the window with them.
        if (!settleOnClose(event))
            return;
    }
    m_workDropped = false;
    QWidget *frame = parentWidget();
    auto *sub = qobject_cast<QMdiSubWindow *>(frame);
    QWidget *shown = sub ? static_cast<QWidget *>(sub) : this;
    if (!shown->isMaximized())
        shown->showNormal();
    hide();
    // The workspace frame goes with the window, so no empty frame stays behind; it is deleted only
    // when it deletes itself on close. Closing it asks this window again, which Qt answers as
    // already closing.
    if (sub)
        sub->close();
    // Settled above: the browser's own question is not asked again.
    QSplitter::closeEvent(event);
}

#include "moc_lewindow.cpp"
