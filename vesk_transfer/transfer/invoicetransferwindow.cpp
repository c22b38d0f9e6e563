// Construction, the two lists, their validation and the folder watching of the transfer window.
#include "invoicetransferwindow.h"

#include "unsavedwork.h"

#include "button.h"
#include "datastruct.h"
#include "fielddef.h"
#include "fileutils.h"
#include "filesystemwatcher.h"
#include "iconpixmap.h"
#include "invoicexmlcreator.h"
#include "progressbar.h"
#include "schemavalidation.h"
#include "sendjournal.h"
#include "splitter.h"
#include "tabledata.h"
#include "tablemodel.h"
#include "tableview.h"
#include "threadvalidate.h"
#include "xmlfilerow.h"
#include "xmlvalidator.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTextBrowser>
#include <QTimer>

namespace P5 {

namespace {

// The lists, the file watchers and the comparison in catchUpWithFolder all use this one filter. If
// they differed, the comparison could find differences that a refill does not remove.
const QDir::Filters kListFilters = QDir::Readable | QDir::NoSymLinks;

// The folders are made absolute once, so a later change of the working directory does not move
// them. The path does not have to exist.
QString absolute(const QString &path)
{
    return QDir(path).absolutePath();
}

// Each 0 stands for any digit; listColumnFitting replaces it with the widest one of the font.
const QString kListDateMask = QStringLiteral("00.00.0000");
const QString kListStampMask = QStringLiteral("00000000000");

// Width of a list column in which a text of the mask's shape shows whole at the list's font: the
// mask written with the font's widest digit, plus the cell margins left and right and the pixel
// the cell painting keeps free of text.
int listColumnFitting(const TableView *list, const QString &mask)
{
    const QFontMetrics fm(list->font());
    // Digits can differ in width in a proportional font. If 8 is the widest, the date mask is
    // measured as "88.88.8888", and no real date can then be cut off.
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (fm.horizontalAdvance(QLatin1Char(d)) > fm.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    QString text = mask;
    text.replace(QLatin1Char('0'), widest);
    return fm.horizontalAdvance(text) + list->cellMarginLeft() + list->cellMarginRight() + 1;
}

} // namespace

InvoiceTransfer_Window::InvoiceTransfer_Window(QWidget *parent, QFont font, QString target_, QString language_,
                                               QString programFolder, QString createdFolder_,
                                               QString transmittedFolder_, QString archiveFolder_, QString version_)
    : VBox(parent)
{
    // Closing deletes the window. Code that processes events must therefore check a QPointer to
    // the window before it touches a member again.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(font);
    m_titleFont = font;
    m_titleFont.setPointSize(font.pointSize() + 1);
    m_smallFont = font;
    m_smallFont.setPointSize(qMax(1, font.pointSize() - 1));
    version = version_;
    target = target_;
    language = language_;

    // Each list has its own validation thread. Results carry the number of the run that produced
    // them, and the handlers below compare it with m_run, because a queued result can arrive after
    // its run was stopped.
    threadCreated = new ThreadValidate;
    threadTransmitted = new ThreadValidate;
    connect(threadCreated, &ThreadValidate::validated, this,
            [this](const QString &file, const QString &result, int run, const QString &stamp) {
                takeResult(Created, file, result, run);
                // The same test as in takeResult, so a stamp is kept only for a verdict that the
                // current run could also enter in the list.
                if (run == m_run[Created] && !m_filling[Created])
                    m_verdictStamps.insert(file, stamp);
            });
    connect(threadTransmitted, &ThreadValidate::validated, this,
            [this](const QString &file, const QString &result, int run) { takeResult(Transmitted, file, result, run); });
    connect(threadCreated, &ThreadValidate::repaintRequested, this, [this](int run) {
        if (run == m_run[Created])
            tableCreated->update();
    });
    connect(threadTransmitted, &ThreadValidate::repaintRequested, this, [this](int run) {
        if (run == m_run[Transmitted])
            tableTransmitted->update();
    });
    connect(threadCreated, &QThread::finished, this, &InvoiceTransfer_Window::validationReady);
    connect(threadTransmitted, &QThread::finished, this, &InvoiceTransfer_Window::validationReady);

    createProgress = new ProgressBar;
    createProgress->hide();

    // Must come before the watchers and the creation context below, which both take these folders.
    baseDir = absolute(programFolder);
    createdDir = absolute(createdFolder_);
    transmittedDir = absolute(transmittedFolder_);
    archiveDir = absolute(archiveFolder_);
    // Sent copies and the archive are the record of what went out: the XML validator window
    // never writes there, however a file of them is opened.
    XmlValidator::setRecordFolders({transmittedDir, archiveDir});

    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, QColor(80, 0, 0));
    pal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(80, 0, 0));
    setPalette(pal);
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setMargin(0);
    setWindowIcon(QIcon(iconPixmap(QStringLiteral("transfer"))));

    // The target is matched in any case and by part of its text. The two flags are independent, so
    // a target naming both gets both additions to the title and both sets of buttons.
    const QString lowerTarget = target.toLower();
    const bool toMediData = lowerTarget.contains(QLatin1String("medidata"));
    const bool toTrustCenter = lowerTarget.contains(QLatin1String("trustcenter"));
    QString title = QStringLiteral(" * VESK v") + version + QStringLiteral(" *  Rechnungen");
    if (toMediData)
        title += QStringLiteral(" an MediData");
    if (toTrustCenter)
        title += QStringLiteral(" ans TrustCenter");
    title += QStringLiteral(" erstellen und versenden * XML Release 4.4 *");
    setWindowTitle(title);

    const int dpi = logicalDpiY();
    splitter = new Splitter(Qt::Horizontal, this);
    splitter->setHandleWidth(12);
    auto *leftPane = new VBox(splitter);
    auto *rightPane = new VBox(splitter);
    for (VBox *pane : {leftPane, rightPane}) {
        pane->setSpacing(0);
        pane->setMargin(0);
        // With this attribute set, closing a pane would delete it together with the table that a
        // member pointer still refers to.
        pane->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    auto *leftBar = new HBox(leftPane);
    auto *rightBar = new HBox(rightPane);
    for (HBox *bar : {leftBar, rightBar}) {
        bar->setSpacing(4);
        bar->setMargin(4);
        bar->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    auto *bottom = new HBox(this);
    bottom->setSpacing(5);
    bottom->setMargin(4);
    bottom->setAttribute(Qt::WA_DeleteOnClose, false);

    tableCreated = new TableView(leftPane);
    tableTransmitted = new TableView(rightPane);
    for (TableView *list : {tableCreated, tableTransmitted}) {
        list->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        list->setHeadersVisible(false, false);
        list->setCellMargins(4, 6, 4, 6);
        list->setShowCurrentRow(false);
        list->setShowCurrentColumn(false);
        // No column, the date column in the equal widths of "Spaltenbreiten anpassen" included,
        // gets narrower than a date at the window's font.
        list->setMinimumAllColsWidth(qMax(90, listColumnFitting(list, kListDateMask)));
    }
    // The lists' own titles head their printouts.
    tableCreated->setWindowTitle(QStringLiteral("XML-Dateien zum Versand"));
    tableTransmitted->setWindowTitle(QStringLiteral("Versandte XML-Dateien"));

    // Context menus.
    auto action = [this](const QString &text, void (InvoiceTransfer_Window::*slot)()) {
        auto *a = new QAction(text, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    auto separator = [this] {
        auto *a = new QAction(this);
        a->setSeparator(true);
        return a;
    };
    tableCreated->enableContextMenu(
        {QStringLiteral("setEqualAllColWidths")},
        {action(QStringLiteral("Dokument anzeigen"), &InvoiceTransfer_Window::showPdfCreated),
         action(QStringLiteral("XML-Dokument anzeigen"), &InvoiceTransfer_Window::validateCreatedXML), separator(),
         action(QStringLiteral("Von Versandliste entfernen"), &InvoiceTransfer_Window::deleteXMLfile), separator()},
        {});
    tableTransmitted->enableContextMenu(
        {QStringLiteral("setEqualAllColWidths")},
        {action(QStringLiteral("Ins Archiv bewegen"), &InvoiceTransfer_Window::putXMLfileToArchive), separator(),
         action(QStringLiteral("Dokument anzeigen"), &InvoiceTransfer_Window::showPdfTransmitted),
         action(QStringLiteral("XML-Dokument anzeigen"), &InvoiceTransfer_Window::validateTransmittedXML), separator()},
        {});
    connect(tableCreated, &TableView::doubleClicked, this, &InvoiceTransfer_Window::validateCreatedXML);
    connect(tableTransmitted, &TableView::doubleClicked, this, &InvoiceTransfer_Window::validateTransmittedXML);

    // Bottom bar.
    const QFontMetrics fm(font);
    auto button = [&](const QString &text, void (InvoiceTransfer_Window::*slot)(), QWidget *parent_) {
        auto *b = new Button(text, parent_);
        // The trimmed caption becomes the object name: " Alle versenden " can be found as "Alle
        // versenden". The blanks in the caption only give the button width.
        b->setObjectName(text.trimmed());
        b->setSizePolicy(QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    (new QLabel(bottom))->setFixedWidth(0);
    Button *create = button(QStringLiteral("Rechnungen als XML-Dateien für den Versand erstellen"),
                            &InvoiceTransfer_Window::showDialogForCreatingXML, bottom);
    create->setMinimumWidth(fm.horizontalAdvance(QStringLiteral(" Rechnungen als XML-Dateien für den Versand erstellen ")));
    // Heights are scaled with 100 dpi as the base: 30 pixels at 96 dpi become 28 by integer
    // division.
    bottom->setFixedHeight(create->height() * dpi / 100);
    button(QStringLiteral(" Alle versenden "), &InvoiceTransfer_Window::transferAllToMediData, bottom)
        ->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("  Alle versenden ")));
    if (toMediData) {
        button(QStringLiteral(" Markierte versenden "), &InvoiceTransfer_Window::transferSelectedToMediData, bottom)
            ->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("  Markierte versenden ")));
        const QPixmap folder = iconPixmap(QStringLiteral("folder"))
                                   .scaledToHeight(qMax(1, leftBar->height() * dpi / 200), Qt::FastTransformation);
        auto *archive = new Button(QIcon(folder), QStringLiteral(" Archiv"), bottom);
        archive->setObjectName(QStringLiteral("Archiv"));
        archive->setIconSize(folder.size());
        archive->setFixedWidth(folder.width() + 20 + fm.horizontalAdvance(QStringLiteral(" Archiv ")));
        connect(archive, &QPushButton::clicked, this, &InvoiceTransfer_Window::showDirectoryArchive);
    }
    button(QStringLiteral("XSD-Handbuch"), &InvoiceTransfer_Window::showDocXMLinvoice, bottom)
        ->setFixedWidth(fm.horizontalAdvance(QStringLiteral("XSD-Handbuch")) + 10);
    if (toTrustCenter)
        button(QStringLiteral("TrustX-Handbuch"), &InvoiceTransfer_Window::showDocTrustX, bottom)
            ->setFixedWidth(fm.horizontalAdvance(QStringLiteral("TrustX-Handbuch")) + 10);
    button(QStringLiteral("Aktualisieren"), &InvoiceTransfer_Window::fillData, bottom)
        ->setFixedWidth(fm.horizontalAdvance(QStringLiteral("Aktualisieren")) + 10);
    (new QLabel(bottom))->setFixedWidth(0);

    // Header bars.
    const QFontMetrics sfm(m_smallFont);
    // Starts a header bar with a spacer, the title and an expanding label that takes up free
    // width. It is called for both bars before their progress bars and small buttons are made.
    auto headerStart = [&](HBox *bar, const QString &text) {
        (new QLabel(bar))->setFixedWidth(10);
        auto *title_ = new QLabel(text, bar);
        title_->setFont(m_titleFont);
        auto *stretch = new QLabel(bar);
        stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return title_;
    };
    QLabel *leftTitle = headerStart(leftBar, QStringLiteral("<b><nobr><font color=#500000>XML-Dateien zum Versand</b>"));
    // The height comes from the left title only, and both bars get it, so the two lists start at
    // the same level.
    const int headerHeight = leftTitle->height() * dpi / 100;
    leftBar->setFixedHeight(headerHeight);
    rightBar->setFixedHeight(headerHeight);
    headerStart(rightBar, QStringLiteral("<b><nobr><font color=#500000>Versandte XML-Dateien</b>"));
    progressCreated = new QProgressBar(leftBar);
    progressTransmitted = new QProgressBar(rightBar);
    for (QProgressBar *bar : {progressCreated, progressTransmitted}) {
        // At most 280 wide, sharing the free width of the bar: shown while a list fills, it must
        // not widen its pane and so the window (which would grow past a 1366-pixel screen).
        bar->setFixedHeight(18 * dpi / 100);
        bar->setMinimumWidth(40);
        bar->setMaximumWidth(280);
        bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bar->hide();
    }
    const QPixmap headerFolder = iconPixmap(QStringLiteral("folder"))
                                     .scaledToHeight(qMax(1, leftBar->height() * dpi / 200), Qt::FastTransformation);
    // The width is taken from a separate sample text, since the folder buttons have no caption of
    // their own to measure.
    auto small = [&](HBox *bar, const QIcon &icon, const QString &text, const QString &measure,
                     void (InvoiceTransfer_Window::*slot)()) {
        auto *b = new Button(icon, text, bar);
        b->setFont(m_smallFont);
        b->setSizePolicy(QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
        b->setFixedWidth(sfm.horizontalAdvance(measure) + 10);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    small(leftBar, QIcon(headerFolder), QString(), QStringLiteral(" XXX "), &InvoiceTransfer_Window::showDirectoryCreated);
    small(rightBar, QIcon(headerFolder), QString(), QStringLiteral(" XXX "), &InvoiceTransfer_Window::showDirectoryTransmitted);
    small(leftBar, QIcon(), QStringLiteral("XML"), QStringLiteral(" XML "), &InvoiceTransfer_Window::validateCreatedXML);
    small(rightBar, QIcon(), QStringLiteral("XML"), QStringLiteral(" XML "), &InvoiceTransfer_Window::validateTransmittedXML);
    small(leftBar, QIcon(), QStringLiteral("PDF"), QStringLiteral(" PDF "), &InvoiceTransfer_Window::showPdfCreated);
    small(rightBar, QIcon(), QStringLiteral("PDF"), QStringLiteral(" PDF "), &InvoiceTransfer_Window::showPdfTransmitted);

    // Watchers.
    dirWatcherCreated = new Utils::FileSystemWatcher(1, this);
    dirWatcherTransmitted = new Utils::FileSystemWatcher(2, this);
    fileWatcherCreated = new Utils::FileSystemWatcher(3, this);
    fileWatcherTransmitted = new Utils::FileSystemWatcher(4, this);
    // The watched paths are set before the signals are connected, so setting them up cannot start
    // a fill.
    renewWatching(Created);
    renewWatching(Transmitted);
    connectWatchers(Created);
    connectWatchers(Transmitted);

    // The creation of XML files.
    Z5::CreationContext context;
    context.baseFolder = baseDir;
    context.targetName = target;
    context.createdFolder = createdDir;
    context.transmittedFolder = transmittedDir;
    context.archiveFolder = archiveDir;
    context.versionText = version;
    m_creator = new InvoiceXmlCreator(context, this);
    m_creator->setParent(this);
    // While the creator writes, the created folder is not watched, so its own files do not set off
    // one refill after another. The list is brought up to date through createdFilesChanged
    // instead.
    connect(m_creator, &InvoiceXmlCreator::pauseWatchers, this, [this] { pauseWatching(Created); });
    connect(m_creator, &InvoiceXmlCreator::resumeWatchers, this, [this] { resumeWatching(Created); });
    connect(m_creator, &InvoiceXmlCreator::createdFilesChanged, this, &InvoiceTransfer_Window::startFillDataCreated);
}

InvoiceTransfer_Window::~InvoiceTransfer_Window()
{
    // Set first, because the fill loops and the validation entry points test this flag and then do
    // no further work.
    closing = true;
    // The threads outlive the window but must not report into it any more.
    for (ThreadValidate *thread : {threadCreated, threadTransmitted}) {
        // Disconnected before the wait, so that a thread's last results and its finished signal no
        // longer reach a window that is being destroyed.
        thread->disconnect(this);
        thread->stopAndWait();
    }
    // Every report the client gave is handled before it is stopped.
    drainReports();
    if (process) {
        // The connections are cut before the kill; otherwise the end of the process would run this
        // window's handlers in the middle of its destruction. The wait is limited to two seconds
        // so that a process that hangs cannot block the exit for good.
        process->disconnect(this);
        process->kill();
        process->waitForFinished(2000);
        process->deleteLater();
        process = nullptr;
    }
    removeHandedCopies();
    // The send window has no parent: it must not outlive the window it reports for.
    if (transferWindow) {
        // The filter is removed first, so that events sent while the send window is deleted do not
        // come back to this object.
        transferWindow->removeEventFilter(this);
        delete transferWindow.data();
    }
}

void InvoiceTransfer_Window::setIniFile(const QString &path)
{
    // The creator works with its own context, filled in the constructor, so the path has to be
    // written there as well as kept here.
    iniFile = path;
    if (m_creator)
        m_creator->context.settingsFile = path;
}

void InvoiceTransfer_Window::balanceSplitter()
{
    // At a width of 1366 each side gets 683 - 20 = 663 pixels, which leaves room for the handle
    // and the frame.
    const int half = width() / 2 - 20;
    splitter->setSizes({half, half});
}

void InvoiceTransfer_Window::closeEvent(QCloseEvent *event)
{
    // An editor holding edits is asked first; "Abbrechen" keeps the program and its windows.
    if (!UnsavedWork::settleAll()) {
        event->ignore();
        return;
    }
    // Both threads are asked to stop before anything waits for them, so they wind down at the same
    // time. The waiting itself happens in the destructor.
    threadCreated->requestInterruption();
    threadTransmitted->requestInterruption();
    closing = true;
    // A sending still running is cancelled, and its window goes with the main window.
    cancelTransfer();
    if (transferWindow)
        transferWindow->close();
    emit appExit();
    VBox::closeEvent(event);
    event->accept();
    // The timers belong to qApp, not to this window, so they still fire after it has been deleted.
    // A quit has no effect while no event loop is running, which is why it is repeated at growing
    // intervals.
    for (int ms : {1, 10, 100, 1000, 10000})
        QTimer::singleShot(ms, qApp, &QCoreApplication::quit);
}

// ---- Lists ----------------------------------------------------------------------------------

void InvoiceTransfer_Window::fillData()
{
    fillBoth(false);
}

void InvoiceTransfer_Window::fillDataAndAdjust()
{
    fillBoth(true);
}

// The second list is filled only if the window survived filling the first; after a false from
// refill not even a member may be read.
void InvoiceTransfer_Window::fillBoth(bool adjust)
{
    if (refill(Created, adjust))
        refill(Transmitted, adjust);
}

// Returns false only when the window was deleted during the fill, and the caller must then return
// without touching a member. True can also mean that the request was merely noted for a fill
// already running.
bool InvoiceTransfer_Window::refill(Side side, bool adjust)
{
    if (m_filling[side]) {
        // A fill of this list runs (events are processed during it): do it again when it ends.
        m_fillPending[side] = true;
        // Requests are merged: if one of several asks for new column widths, the repeated fill
        // sets them.
        m_adjustPending[side] = m_adjustPending[side] || adjust;
        return true;
    }
    QPointer<InvoiceTransfer_Window> self(this);
    m_filling[side] = true;
    bool withAdjust = adjust;
    do {
        // The flags are cleared before the fill, not after it, so a request that arrives while
        // events are processed survives and causes another pass.
        m_fillPending[side] = false;
        m_adjustPending[side] = false;
        // The validation thread was given this table, so it has to stand still before the rows are
        // cleared. This holds for every pass of the loop.
        stopValidation(side);
        fillList(side == Created ? tableCreated : tableTransmitted, side == Created ? createdDir : transmittedDir,
                 withAdjust);
        // self is a local variable and can still be read when the window is gone; m_adjustPending
        // below cannot.
        if (!self)
            return false;
        withAdjust = m_adjustPending[side];
    } while (m_fillPending[side] && !closing);
    // Has to be reset before the validation starts, because takeResult drops every verdict while
    // the list counts as filling.
    m_filling[side] = false;
    ++m_fillCount[side];
    if (!closing)
        startValidation(side);
    return true;
}

// Builds the column description and the model on the first call and only empties the rows on later
// ones. It may return early with the list half filled, either because the program is closing or
// because the window was deleted while events were processed.
void InvoiceTransfer_Window::fillList(TableView *list, const QString &folder, bool adjust)
{
    if (!list->dataStruct()) {
        QList<FieldDef> fields;
        const QStringList names = TransferRow::columnNames();
        for (const QString &name : names) {
            FieldDef def;
            def.dbname = name;
            def.fieldname = name;
            if (name == QLatin1String("Valid")) {
                def.type = FieldDef::IconList;
                // The values and the icons correspond by position: an empty text shows "empty",
                // "0" the invalid and "1" the valid icon. A new row has an empty text until its
                // verdict arrives.
                def.combolist = QStringList{QString(), QStringLiteral("0"), QStringLiteral("1")};
                def.icons = {iconPixmap(QStringLiteral("empty")), iconPixmap(QStringLiteral("invalid15")),
                             iconPixmap(QStringLiteral("valid15"))};
            }
            fields.append(def);
        }
        auto *ds = new DataStruct;
        ds->addTitle(fields, QStringLiteral("XML-Dateien"));
        list->setDataStruct(ds);
    }
    if (closing)
        return;
    QPointer<InvoiceTransfer_Window> self(this);
    if (list->tableModel() && list->tableModel()->data()) {
        list->clearRows();
        list->clearSelection();
        list->update();
        // Lets the emptied list be painted before the reading starts. A click handled here can
        // close the window, hence the check of self.
        QCoreApplication::processEvents();
        if (!self)
            return;
    } else {
        auto *data = new TableData;
        // The header texts go in before any file row, and the header itself is hidden again once
        // the model is set.
        data->appendRow(TransferRow::headerTexts());
        auto *model = new TableModel;
        model->setData(data);
        list->setModel(model, true);
        list->setHeadersVisible(false, false);
    }
    if (adjust) {
        const int w1 = listColumnFitting(list, kListDateMask);
        const int w2 = listColumnFitting(list, kListStampMask);
        // The first column takes what is left of half the window. With a width of 1400, w1 = 80
        // and w2 = 90 it gets 700 - 70 - 80 - 90 - 50 = 410, where the last 50 is the width of the
        // Valid column.
        list->setColumnWidth(0, width() / 2 - 70 - w1 - w2 - 50);
        list->setColumnWidth(1, w1);
        list->setColumnWidth(2, w2);
        list->setColumnWidth(3, 50);
    }
    if (closing)
        return;
    const QStringList files = listFiles(folder, QStringLiteral("xml"), kListFilters);
    if (closing)
        return;
    readXmlFiles(files, list, folder);
    // readXmlFiles processes events too, so self is tested before closing, which is a member.
    if (!self || closing)
        return;
    finishList(list);
}

void InvoiceTransfer_Window::finishList(TableView *list)
{
    // Path, schema file and sort key are hidden but stay in the rows: takeResult finds a row by
    // its path, and the sorting below uses column 6.
    for (int c : {4, 5, 6})
        list->setColumnHidden(c, true);
    // An empty list has no row 0, so the current row is set to -1.
    list->setCurrentRow(list->rowCount() > 0 ? 0 : -1);
    list->show();
    if (closing || !list->tableModel())
        return;
    list->tableModel()->setColumnSortType(6, 2);
    list->tableModel()->sortByColumn(6, 1, nullptr);
    list->updateView();
    // Cleared at the end, so that a fresh list starts without marked rows.
    list->clearSelection();
    list->update();
}

void InvoiceTransfer_Window::readXmlFiles(const QStringList &files, TableView *list, const QString &folder)
{
    QProgressBar *bar = folder.contains(QLatin1String("created")) ? progressCreated : progressTransmitted;
    bar->setRange(0, files.size());
    bar->setValue(0);
    bar->show();
    QPointer<InvoiceTransfer_Window> self(this);
    // This pointer stays usable across the event processing below: a second fill of the same list
    // does not clear it but is only noted by refill until this one ends.
    TableData *data = list->tableModel()->data();
    // The bar moves and the window answers (a click, closing it) some twenty times a second:
    // at every file, the thousand files of a full folder spent more time on that than on
    // being read.
    QElapsedTimer answered;
    answered.start();
    for (int i = 0; i < files.size(); ++i) {
        // One decision per file controls both the bar and the event processing. The first file
        // always counts, so the bar and the window react at once even in a short list.
        const bool answer = i == 0 || answered.elapsed() >= 50;
        if (answer)
            bar->setValue(i);
        bool ok = false;
        const QString text = TransferRow::readText(files.at(i), &ok);
        // A file that was removed or locked since the folder was listed gets no row, and the fill
        // goes on.
        if (!ok)
            continue;
        const QStringList row = TransferRow::rowOf(files.at(i), text);
        if (row.isEmpty())
            continue;
        data->appendRow(row);
        // The view is refreshed at file index 0, 20, 40 and so on, provided that file gave a row.
        // The three helper columns are hidden again before each refresh so that they do not show
        // up during the fill.
        if (i % 20 == 0) {
            for (int c : {4, 5, 6})
                list->setColumnHidden(c, true);
            list->updateView();
            list->update();
        }
        if (closing)
            return;
        if (!answer)
            continue;
        QCoreApplication::processEvents();
        // Restarted after the events were handled, so the 50 milliseconds count reading time only,
        // however long a click took.
        answered.restart();
        // self comes first, since closing may be read only while the window exists.
        if (!self || closing)
            return;
    }
    bar->hide();
}

// ---- Validation -----------------------------------------------------------------------------

void InvoiceTransfer_Window::stopValidation(Side side)
{
    (side == Created ? threadCreated : threadTransmitted)->stopAndWait();
    // Results of the stopped run still queued for this window are dropped by their run number.
    ++m_run[side];
}

// The order is fixed: the thread must have stopped before it gets a table and a run number, and
// QThread::start does nothing on a thread still running. The new number also makes verdicts of
// earlier runs recognisable as outdated.
void InvoiceTransfer_Window::startValidation(Side side)
{
    ThreadValidate *thread = side == Created ? threadCreated : threadTransmitted;
    thread->stopAndWait();
    thread->setTableView(side == Created ? tableCreated : tableTransmitted);
    thread->prepare(++m_run[side]);
    m_resultsSinceRepaint[side] = 0;
    thread->start();
}

void InvoiceTransfer_Window::startValidationThread1()
{
    if (m_filling[Created])
        return; // the running fill starts the validation when it ends
    startValidation(Created);
}

void InvoiceTransfer_Window::startValidationThread2()
{
    // As for the created list, the running fill starts the validation at its end.
    if (m_filling[Transmitted])
        return;
    startValidation(Transmitted);
}

// Enters one verdict in the row of its file. The row is found by the path, because sorting or a
// change of the list may have moved it since the thread read it. A file no longer listed has its
// verdict dropped.
void InvoiceTransfer_Window::takeResult(Side side, const QString &file, const QString &result, int run)
{
    if (run != m_run[side] || m_filling[side])
        return;
    TableView *list = side == Created ? tableCreated : tableTransmitted;
    TableModel *model = list->tableModel();
    if (!model)
        return;
    // Every row is looked at once at most, from the row after the last verdict's on and round
    // to it: the row comes first unless the list was sorted or changed meanwhile.
    const int n = list->rowCount();
    // With 5 rows and 3 as the next one, the rows are visited as 3, 4, 0, 1, 2. After a hit in the
    // last row the stored value equals n and the search starts at 0 again.
    const int start = m_nextResultRow[side] < n ? m_nextResultRow[side] : 0;
    for (int i = 0; i < n; ++i) {
        const int row = (start + i) % n;
        if (list->cellText(row, TransferRow::Datei) == file) {
            model->setValue(row, TransferRow::Valid, result);
            m_nextResultRow[side] = row + 1;
            return;
        }
    }
}

// Both threads' finished signals end here, so it asks each thread whether it is still running
// instead of relying on the sender.
void InvoiceTransfer_Window::validationReady()
{
    if (!threadCreated->isRunning())
        tableCreated->update();
    if (!threadTransmitted->isRunning())
        tableTransmitted->update();
}

// Validates in the calling thread and returns when done, independent of the two list threads. The
// result is empty while the program is closing.
QString InvoiceTransfer_Window::validateXML(const QString &xmlFile)
{
    if (closing)
        return QString();
    SchemaValidator validator;
    return SchemaValidator::resultText(validator.validate(xmlFile));
}

// ---- Watching -------------------------------------------------------------------------------

void InvoiceTransfer_Window::connectWatchers(Side side)
{
    if (side == Created) {
        // UniqueConnection lets this be called again while a connection still exists. That is the
        // normal case after disarm, which cuts only one of the two; a plain connect would then
        // call the slot twice per change.
        connect(dirWatcherCreated, &Utils::FileSystemWatcher::directoryChanged, this,
                &InvoiceTransfer_Window::dirChangedCreated, Qt::UniqueConnection);
        connect(fileWatcherCreated, &Utils::FileSystemWatcher::fileChanged, this,
                &InvoiceTransfer_Window::fileChangedCreated, Qt::UniqueConnection);
    } else {
        connect(dirWatcherTransmitted, &Utils::FileSystemWatcher::directoryChanged, this,
                &InvoiceTransfer_Window::dirChangedTransmitted, Qt::UniqueConnection);
        connect(fileWatcherTransmitted, &Utils::FileSystemWatcher::fileChanged, this,
                &InvoiceTransfer_Window::fileChangedTransmitted, Qt::UniqueConnection);
    }
}

// Cutting a connection that disarm has already removed does nothing, so this can be called in any
// state.
void InvoiceTransfer_Window::disconnectWatchers(Side side)
{
    if (side == Created) {
        disconnect(dirWatcherCreated, &Utils::FileSystemWatcher::directoryChanged, this,
                   &InvoiceTransfer_Window::dirChangedCreated);
        disconnect(fileWatcherCreated, &Utils::FileSystemWatcher::fileChanged, this,
                   &InvoiceTransfer_Window::fileChangedCreated);
    } else {
        disconnect(dirWatcherTransmitted, &Utils::FileSystemWatcher::directoryChanged, this,
                   &InvoiceTransfer_Window::dirChangedTransmitted);
        disconnect(fileWatcherTransmitted, &Utils::FileSystemWatcher::fileChanged, this,
                   &InvoiceTransfer_Window::fileChangedTransmitted);
    }
}

void InvoiceTransfer_Window::pauseWatching(Side side)
{
    // The signals are cut before the paths are taken out, so nothing reported in between can start
    // a fill.
    disconnectWatchers(side);
    Utils::FileSystemWatcher *dirs = side == Created ? dirWatcherCreated : dirWatcherTransmitted;
    Utils::FileSystemWatcher *files = side == Created ? fileWatcherCreated : fileWatcherTransmitted;
    dirs->removeDirectories(dirs->directories());
    files->removeFiles(files->files());
}

// Takes the folder as it is now. What changed during the pause is not reported afterwards;
// catchUpWithFolder finds it by comparison.
void InvoiceTransfer_Window::resumeWatching(Side side)
{
    renewWatching(side);
    connectWatchers(side);
}

// Replaces the whole set of watched paths instead of working out the difference, so removed files
// drop out and new ones are included. Unlike the fill, it passes no "xml" ending when listing the
// files.
void InvoiceTransfer_Window::renewWatching(Side side)
{
    Utils::FileSystemWatcher *dirs = side == Created ? dirWatcherCreated : dirWatcherTransmitted;
    Utils::FileSystemWatcher *files = side == Created ? fileWatcherCreated : fileWatcherTransmitted;
    const QString folder = side == Created ? createdDir : transmittedDir;
    dirs->removeDirectories(dirs->directories());
    dirs->addDirectory(folder, 1);
    files->removeFiles(files->files());
    files->addFiles(listFiles(folder, QString(), kListFilters), 1);
}

bool InvoiceTransfer_Window::catchUpWithFolder(Side side)
{
    // Changes of the folder while its watching was paused (other than the rows removed here) are
    // not reported by the watchers: the list is refilled when it no longer shows the folder.
    TableView *list = side == Created ? tableCreated : tableTransmitted;
    const QString folder = side == Created ? createdDir : transmittedDir;
    QStringList listed;
    for (int row = 0; row < list->rowCount(); ++row)
        listed << list->cellText(row, TransferRow::Datei);
    QStringList present = listFiles(folder, QStringLiteral("xml"), kListFilters);
    // The list is ordered by its sort key and the folder listing is not, so both are sorted before
    // they are compared.
    listed.sort();
    present.sort();
    if (listed == present)
        return false;
    if (side == Created)
        startFillDataCreated();
    else
        startFillDataTransmitted();
    // The refill has been run or noted inside this call and may have processed events, so a caller
    // has to allow for the window having been deleted.
    return true;
}

// Turns a burst of change reports into one refill. The first report clears the flag and starts a
// 300 ms timer; later ones return at the flag until startFillDataCreated or
// startFillDataTransmitted sets it again after the fill.
void InvoiceTransfer_Window::disarm(Side side, bool fromDirectory)
{
    bool &armed = side == Created ? watchCreated : watchTransmitted;
    if (!armed)
        return;
    armed = false;
    if (side == Created) {
        // Only the signal that reported is cut. The other one stays connected, but its reports end
        // at the cleared flag.
        if (fromDirectory)
            disconnect(dirWatcherCreated, &Utils::FileSystemWatcher::directoryChanged, this,
                       &InvoiceTransfer_Window::dirChangedCreated);
        else
            disconnect(fileWatcherCreated, &Utils::FileSystemWatcher::fileChanged, this,
                       &InvoiceTransfer_Window::fileChangedCreated);
        // Bound to this window, so the timer does nothing if the window is deleted within the 300
        // ms.
        QTimer::singleShot(300, this, &InvoiceTransfer_Window::startFillDataCreated);
    } else {
        if (fromDirectory)
            disconnect(dirWatcherTransmitted, &Utils::FileSystemWatcher::directoryChanged, this,
                       &InvoiceTransfer_Window::dirChangedTransmitted);
        else
            disconnect(fileWatcherTransmitted, &Utils::FileSystemWatcher::fileChanged, this,
                       &InvoiceTransfer_Window::fileChangedTransmitted);
        QTimer::singleShot(300, this, &InvoiceTransfer_Window::startFillDataTransmitted);
    }
}

void InvoiceTransfer_Window::fileChangedCreated(const QString &)
{
    disarm(Created, false);
}

void InvoiceTransfer_Window::fileChangedTransmitted(const QString &)
{
    disarm(Transmitted, false);
}

void InvoiceTransfer_Window::dirChangedCreated(const QString &)
{
    // Runs before the flag is tested in disarm, so the files now in the folder are watched even
    // when this report starts no refill of its own.
    renewWatching(Created);
    disarm(Created, true);
}

void InvoiceTransfer_Window::dirChangedTransmitted(const QString &)
{
    renewWatching(Transmitted);
    disarm(Transmitted, true);
}

// Also used directly, by the creator's signal and by catchUpWithFolder, not just by the timer. The
// flag is set and the signals are reconnected only after refill returned true, since false means
// that the window no longer exists.
void InvoiceTransfer_Window::startFillDataCreated()
{
    if (closing)
        return;
    if (!refill(Created, false))
        return;
    watchCreated = true;
    connectWatchers(Created);
}

void InvoiceTransfer_Window::startFillDataTransmitted()
{
    if (closing)
        return;
    // The same rule as for the created list: after false, neither the flag nor the watchers may be
    // touched.
    if (!refill(Transmitted, false))
        return;
    watchTransmitted = true;
    connectWatchers(Transmitted);
}

} // namespace P5

#include "moc_invoicetransferwindow.cpp"
