// MasterDataController: insurer, therapist and MediData list windows, their forms and deletions.
#include "masterdatacontroller.h"

#include "colouredbox.h"
#include "listboxes.h"
#include "listfont.h"
#include "masterfileactions.h"
#include "masterlists.h"
#include "messagewindow.h"
#include "ownerfiles.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pdatainput.h"
#include "pdatalistmodel.h"
#include "piconfactory.h"
#include "pinifile.h"
#include "settingsave.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "recorddeletions.h"
#include "therapistroles.h"
#include "windowgrey.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>

namespace {

bool masterWaitCursorShown()
{
    return QApplication::overrideCursor()
           && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

QMdiSubWindow *masterFrameOf(QWidget *w)
{
    return w ? qobject_cast<QMdiSubWindow *>(w->parentWidget()) : nullptr;
}

QString masterConfigFile(const QString &name)
{
    Platform::makeOwnerOnlyPath(QDir(programFolder()).filePath(QStringLiteral("config_1")));
    return programFolder() + QStringLiteral("config_1/") + name;
}

const char kListTypeGroup[] = "KostentraegerListe";
const char kListTypeKey[] = "LetzteWahl";

} // namespace

// What tells the insurer list and forms from the therapist ones.
struct MasterDataController::Spec
{
    const char *table;
    const char *boxName;
    const char *caption;
    const char *listName;
    const char *icon;
    const char *newName; // form name after "PDataInput"
    const char *oldName; // form name after "PDataInput", followed by the number
    const char *newFile;
    const char *oldFile;
    const char *goneText;
    QStringList titles;
    QList<int> searchColumns;
    QStringList searchLabels;
    QList<int> wrapColumns;
    int letterColumn;
};

const MasterDataController::Spec &MasterDataController::spec(Kind kind)
{
    static const Spec specs[2] = {
        {"zahler_2_vesk",
         "childGarantliste",
         "Liste der Kostenträger",
         "insurerList",
         "garList",
         "_childsNEWgarant",
         "_childsOLDgarant_",
         "zahler_2_vesk001.ini",
         "zahler_2_vesk002.ini",
         " Kostenträger ist gelöscht worden. ",
         {QStringLiteral("Nr"), QStringLiteral("EAN "), QStringLiteral("Gesetz"),
          QStringLiteral("Name          "), QStringLiteral("Abt.          "),
          QStringLiteral("Postf."), QStringLiteral("Strasse"), QStringLiteral("PLZ"),
          QStringLiteral("Ort      "), QStringLiteral("Tel.     "), QStringLiteral("Fax   ")},
         {0, 3, 8},
         {QStringLiteral("<nobr>&nbsp;Nummer:|  Nummer:"),
          QStringLiteral("<nobr>&nbsp;&nbsp;Name:|  Name:"),
          QStringLiteral("<nobr>&nbsp;&nbsp;Ort:|  Ort:")},
         {3, 4},
         3},
        {"therapeuten_1_vesk",
         "childTherapeutliste",
         "Liste der Therapeuten",
         "therapistList",
         "therList",
         "_childsNEWtherapeut",
         "_childsOLDtherapeut_",
         "therapeuten_1_vesk001.ini",
         "therapeuten_1_vesk002.ini",
         "Therapeut ist gelöscht worden.",
         {QStringLiteral("Nr"), QStringLiteral("EAN     "), QStringLiteral("ZSR  "),
          QStringLiteral("Name    "), QStringLiteral("Vorname"), QStringLiteral("Postf."),
          QStringLiteral("Strasse"), QStringLiteral("PLZ"), QStringLiteral("Ort   "),
          QStringLiteral("Tel. G"), QStringLiteral("Fax G")},
         {3},
         {QStringLiteral("<nobr>&nbsp;Name:|  Name:")},
         {},
         3},
    };
    return specs[kind == Therapists ? 1 : 0];
}

MasterDataController::MasterDataController(QMainWindow *mainWindow, QMdiArea *workspace)
    : QObject(mainWindow), m_main(mainWindow), m_workspace(workspace)
{
    setObjectName(QStringLiteral("masterDataController"));
}

MasterDataController::~MasterDataController() = default;

PDataList *MasterDataController::list(Kind kind) const
{
    return m_lists[kind == Therapists ? 1 : 0];
}

QString MasterDataController::selectedNumber(Kind kind) const
{
    return m_selected[kind == Therapists ? 1 : 0];
}

bool MasterDataController::invokeMain(const char *slot)
{
    if (!m_main)
        return false;
    const QByteArray normalized = QMetaObject::normalizedSignature(slot);
    if (m_main->metaObject()->indexOfSlot(normalized.constData()) < 0)
        return false;
    const QByteArray name = normalized.left(normalized.indexOf('('));
    return QMetaObject::invokeMethod(m_main, name.constData());
}

void MasterDataController::connectMain(QObject *sender, const char *signal, const char *slot)
{
    if (!m_main)
        return;
    const QByteArray normalized = QMetaObject::normalizedSignature(slot + 1);
    if (m_main->metaObject()->indexOfSlot(normalized.constData()) >= 0)
        connect(sender, signal, m_main, slot);
}

// ---- list windows ---------------------------------------------------------------------------

PWorkBox *MasterDataController::buildListWindow(const char *boxName, const QString &caption,
                                                const char *listName, const char *icon,
                                                PDataList **listOut, QWidget **searchBar,
                                                QWidget **buttonRow)
{
    auto *window = new PWorkBox(nullptr, boxName);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFrameStyle(QFrame::Box | QFrame::Raised);
    window->setSpacing(0);
    window->setMargin(0);
    window->setWindowIcon(QIcon(PIconFactory(QLatin1String(icon))));
    window->setBackgroundColor(WindowGrey::kColour);
    window->setWindowTitle(caption);
    *searchBar = colouredBox(window, true, 4, 4, WindowGrey::kColour);
    auto *list = new PDataList(window, true, listName);
    list->setFont(listFont());
    window->boxLayout()->addWidget(*searchBar);
    window->boxLayout()->addWidget(list, 1);
    *buttonRow = colouredBox(window, true, 5, 4, WindowGrey::kColour);
    window->boxLayout()->addWidget(*buttonRow);
    fixedWidthLabel(*searchBar,
                    QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"),
                    QStringLiteral("Suche nach "), 10);
    *listOut = list;
    return window;
}

void MasterDataController::addBottomButtons(QWidget *row, PDataList *list, bool typeBox,
                                            int letterColumn)
{
    QLayout *layout = row->layout();
    fixedWidthLabel(row, QString(), QString());
    auto *pdf = new PButton(QStringLiteral("--> PDF"), row);
    QPointer<PDataList> guard = list;
    connect(pdf, &QAbstractButton::clicked, list, [guard] {
        if (guard)
            guard->generatePDF();
    });
    layout->addWidget(pdf);
    // The exports of the main window work on its current export list: this one.
    const auto exportThrough = [this, guard](QAbstractButton *button, const char *slot) {
        connect(button, &QAbstractButton::clicked, this, [this, guard, slot] {
            if (!guard)
                return;
            emit listShown(guard);
            invokeMain(slot);
        });
    };
    const QList<QPair<const char *, const char *>> exports
        = {{"--> Word", "exportListToHtml()"}, {"--> Excel", "exportListToFile()"}};
    for (const auto &e : exports) {
        auto *button = new PButton(QLatin1String(e.first), row);
        exportThrough(button, e.second);
        layout->addWidget(button);
    }
    fixedWidthLabel(row, QString(), QString());
    if (typeBox) {
        addListTypeBox(row);
        fixedWidthLabel(row, QString(), QString());
    }
    auto *print = new PButton(QString(), row);
    print->setIcon(QIcon(PIconFactory(QStringLiteral("printAll"))));
    print->setFixedWidth(32);
    exportThrough(print, "exportListPrint()");
    layout->addWidget(print);
    layout->addWidget(list->setScrollBarLetters(row, letterColumn));
}

void MasterDataController::placeListWindow(PWorkBox *window, PDataList *list, bool maximized,
                                           int sumColumns, int extraHeight)
{
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    window->setInWorkspace();
    sub->setWindowTitle(window->windowTitle());
    if (maximized) {
        sub->showMaximized();
    } else {
        list->horizontalHeader()->setResizeContentsPrecision(200);
        int width = 15;
        const int lastInner = list->numCols() - 2;
        for (int c = 0; c < list->numCols(); ++c) {
            if (c >= 1 && c <= lastInner)
                list->adjustColumn(c);
            if (c <= sumColumns || c > lastInner)
                width += list->columnWidth(c);
        }
        int height = qMax(list->rowHeight(0) * list->numRows() + 80 + 40,
                          window->minimumSizeHint().height());
        const int available = m_workspace->viewport()->height() - 34;
        if (height > available) {
            height = available;
            width += 30;
        }
        height += extraHeight;
        if (width > m_workspace->viewport()->width()) {
            sub->showMaximized();
        } else {
            sub->resize(width, qMin(height, m_workspace->viewport()->height()));
            sub->show();
            m_workspace->setActiveSubWindow(sub);
            invokeMain("childCenter()");
        }
    }
    if (list->numRows() > 0)
        list->setCurrentLine(0);
    emit listShown(list);
}

PWorkBox *MasterDataController::showList(Kind kind)
{
    if (!m_main || !m_workspace)
        return nullptr;
    const Spec &s = spec(kind);
    const int k = kind == Therapists ? 1 : 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool maximized = false;
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        QWidget *w = sub->widget();
        if (w && w->objectName() == QLatin1String(s.boxName)
            && (sub->isVisible() || sub->isMinimized())) {
            maximized = maximized || sub->isMaximized();
            sub->close();
        }
    }

    PSQLiteDatabase db;
    if (!connectDatabase(&db)) {
        QApplication::restoreOverrideCursor();
        return nullptr;
    }
    const QList<QStringList> rows
        = kind == Insurers
              ? MasterLists::insurerRows(db, MasterLists::insurerListType(storedInsurerListType()))
              : MasterLists::therapistRows(db);
    db.close();

    PDataList *list = nullptr;
    QWidget *searchBar = nullptr;
    QWidget *buttonRow = nullptr;
    PWorkBox *window = buildListWindow(s.boxName, QString::fromUtf8(s.caption), s.listName, s.icon,
                                       &list, &searchBar, &buttonRow);
    list->setCaption(QString::fromUtf8(s.caption));
    m_lists[k] = list;
    connect(list, &PDataList::doubleClicked, this,
            [this, kind](int row, int, int, const QPoint &pos) { openRecordAt(kind, row, pos); });
    connect(list, &PDataList::pressedSpaceBar, this,
            [this, kind](int row) { openRecord(kind, row); });
    list->setSignalReturn(true);
    connect(list, &PDataList::signalReturn, this, [this, kind](int row) { openRecord(kind, row); });
    connect(list, &PDataList::contextMenuRequested, this,
            [this, kind](int row, int, const QPoint &pos) { popup(kind, row, pos); });
    list->setColumnTitles(s.titles);
    list->setColSortNumber(0);
    if (kind == Insurers)
        list->setColAlignment(0, 1, 4);
    list->setLetterCol(s.letterColumn);

    for (int i = 0; i < s.searchColumns.size(); ++i) {
        const QStringList label = s.searchLabels.at(i).split(QLatin1Char('|'));
        fixedWidthLabel(searchBar, label.value(0), label.value(1));
        searchBar->layout()->addWidget(
            list->setSearchEd(searchBar, s.searchColumns.at(i), false, true));
    }
    fixedWidthLabel(searchBar, QString(), QString(), 10);
    QList<QWidget *> barButtons;
    if (!s.wrapColumns.isEmpty())
        barButtons << list->setButtonBreakText(searchBar, s.wrapColumns);
    barButtons << list->setButtonAdjustCols(searchBar);
    for (QWidget *b : barButtons) {
        b->setFixedHeight(b->sizeHint().height() - 3);
        searchBar->layout()->addWidget(b);
    }
    list->dataModel()->appendRows(rows);

    addBottomButtons(buttonRow, list, kind == Insurers, s.letterColumn);

    placeListWindow(window, list, maximized, kind == Insurers ? 7 : list->numCols(),
                    kind == Insurers ? 0 : 20);
    QApplication::restoreOverrideCursor();
    return window;
}

void MasterDataController::addListTypeBox(QWidget *row)
{
    auto *box = new QComboBox(row);
    box->setObjectName(QStringLiteral("insurerListType"));
    box->addItems(MasterLists::insurerListTypeNames());
    box->setEditable(false);
    QFont bold = box->font();
    bold.setWeight(75);
    box->setFont(bold);
    box->setFixedWidth(
        box->fontMetrics().horizontalAdvance(QStringLiteral("MediData Versicherer  ")) + 20);
    const int index = box->findText(storedInsurerListType());
    if (index >= 0)
        box->setCurrentIndex(index);
    connect(box, &QComboBox::textActivated, this, &MasterDataController::loadInsurerListType);
    row->layout()->addWidget(box);
}

QString MasterDataController::storedInsurerListType()
{
    const QString def = QStringLiteral("Eigene Liste");
    if (!QFileInfo::exists(veskIniPath()))
        return def;
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return def;
    ini.setGroup(QLatin1String(kListTypeGroup));
    return ini.readEntry(QLatin1String(kListTypeKey), def);
}

void MasterDataController::loadInsurerListType(const QString &text)
{
    // The box of the MediData window works while no insurer list is open: then only the choice
    // is stored.
    if (PDataList *l = m_lists[0]) {
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QList<QStringList> rows
            = MasterLists::insurerRows(db, MasterLists::insurerListType(text));
        db.close();
        l->viewport()->hide();
        l->removeAllLines();
        l->dataModel()->appendRows(rows);
        l->viewport()->show();
        QApplication::restoreOverrideCursor();
    }
    if (QFileInfo::exists(veskIniPath())) {
        PIniFile ini(veskIniPath());
        if (ini.isLoaded()) {
            ini.setGroup(QLatin1String(kListTypeGroup));
            ini.writeEntry(QLatin1String(kListTypeKey), text);
            saveSettingOrTell(ini, veskIniPath());
        }
    }
}

void MasterDataController::refreshList(Kind kind)
{
    if (!m_workspace)
        return;
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        QWidget *w = sub->widget();
        if (w && w->objectName() == QLatin1String(spec(kind).boxName)
            && (sub->isVisible() || sub->isMinimized())) {
            showList(kind);
            return;
        }
    }
}

void MasterDataController::followImports(MasterFileActions *actions)
{
    connect(actions, &MasterFileActions::recordsImported, this, [this](MasterFiles::Kind kind) {
        if (kind == MasterFiles::Kind::Insurers)
            refreshList(Insurers);
        else if (kind == MasterFiles::Kind::Therapists)
            refreshList(Therapists);
    });
}

PWorkBox *MasterDataController::showMedidataList()
{
    if (!m_main || !m_workspace)
        return nullptr;
    const QString file = programFolder() + QStringLiteral("medidata/medidata.db");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool maximized = false;
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        QWidget *w = sub->widget();
        if (w && w->objectName() == QLatin1String("childGarantMediPortliste")
            && (sub->isVisible() || sub->isMinimized())) {
            maximized = maximized || sub->isMaximized();
            sub->close();
        }
    }
    // The partner database is only read: a missing file is not created.
    PSQLiteDatabase db(file);
    if (!QFileInfo(file).isFile() || !db.open()) {
        QApplication::restoreOverrideCursor();
        return nullptr;
    }
    // The numbers shown are the practice's own, which its cases and invoices carry.
    PSQLiteDatabase practice;
    const bool practiceOpen = connectDatabase(&practice);
    const QList<QStringList> rows
        = MasterLists::medidataRows(db, practiceOpen ? &practice : nullptr);
    db.close();
    if (practiceOpen)
        practice.close();

    PDataList *list = nullptr;
    QWidget *searchBar = nullptr;
    QWidget *buttonRow = nullptr;
    PWorkBox *window = buildListWindow(
        "childGarantMediPortliste", QStringLiteral("Liste der Kostenträger von MediData"),
        "medidataInsurerList", "garList", &list, &searchBar, &buttonRow);
    list->setCaption(QStringLiteral("Liste der Kostenträger über MediPort"));
    m_medidataList = list;
    list->setColumnTitles({QStringLiteral("Nr"), QStringLiteral("EAN      "),
                           QStringLiteral("EAN Empfang"), QStringLiteral("Gesetz"),
                           QStringLiteral("Name            "), QStringLiteral("Abt.            "),
                           QStringLiteral("Postf."), QStringLiteral("Strasse"),
                           QStringLiteral("PLZ "), QStringLiteral("Ort      "),
                           QStringLiteral("Tel.     "), QStringLiteral("Fax   ")});
    list->setColSortNumber(0);
    list->setColAlignment(0, 1, 4);
    list->setLetterCol(4);
    const QList<QPair<int, QStringList>> searches
        = {{0, {QStringLiteral("<nobr>&nbsp;Nummer:"), QStringLiteral("  Nummer:")}},
           {4, {QStringLiteral("<nobr>&nbsp;&nbsp;Name:"), QStringLiteral("  Name:")}},
           {9, {QStringLiteral("<nobr>&nbsp;&nbsp;Ort:"), QStringLiteral("  Ort:")}}};
    for (const auto &search : searches) {
        fixedWidthLabel(searchBar, search.second.at(0), search.second.at(1));
        searchBar->layout()->addWidget(list->setSearchEd(searchBar, search.first, false, true));
    }
    fixedWidthLabel(searchBar, QString(), QString(), 10);
    for (QWidget *b : {static_cast<QWidget *>(list->setButtonBreakText(searchBar, {4, 5})),
                       static_cast<QWidget *>(list->setButtonAdjustCols(searchBar))}) {
        b->setFixedHeight(b->sizeHint().height() - 3);
        searchBar->layout()->addWidget(b);
    }
    list->dataModel()->appendRows(rows);
    addBottomButtons(buttonRow, list, true, 4);
    placeListWindow(window, list, maximized, 7, 0);
    QApplication::restoreOverrideCursor();
    return window;
}

// ---- forms ----------------------------------------------------------------------------------

QString MasterDataController::formPattern(Kind kind, const QString &nr)
{
    const Spec &s = spec(kind);
    if (nr.isNull())
        return QStringLiteral(".*") + QLatin1String(s.newName).mid(1);
    return QStringLiteral(".*") + QLatin1String(s.oldName).mid(1) + QRegularExpression::escape(nr);
}

PDataInput *MasterDataController::closeForms(const QString &pattern, bool *maximized)
{
    *maximized = false;
    if (!m_main)
        return nullptr;
    // Anchored: opening insurer 12 leaves the form of insurer 123 open.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    PDataInput *kept = nullptr;
    for (PWorkBox *box : m_main->findChildren<PWorkBox *>()) {
        if (!re.match(box->objectName()).hasMatch())
            continue;
        QMdiSubWindow *frame = masterFrameOf(box);
        if ((frame && frame->isMaximized()) || box->isMaximized())
            *maximized = true;
        if (!box->close() && !kept)
            kept = qobject_cast<PDataInput *>(box);
    }
    return kept;
}

PDataInput *MasterDataController::closeRecordForms(Kind kind, const QString &nr, bool *maximized)
{
    PDataInput *kept = closeForms(formPattern(kind, nr), maximized);
    if (!m_main)
        return kept;
    const QRegularExpression re(QRegularExpression::anchoredPattern(formPattern(kind, QString())));
    for (PDataInput *form : m_main->findChildren<PDataInput *>()) {
        if (!re.match(form->objectName()).hasMatch() || form->form()->isNewRecord()
            || MasterLists::numberKey(form->form()->text(QStringLiteral("nr")).trimmed())
                   != MasterLists::numberKey(nr))
            continue;
        QMdiSubWindow *frame = masterFrameOf(form);
        if ((frame && frame->isMaximized()) || form->isMaximized())
            *maximized = true;
        if (!form->close() && !kept)
            kept = form;
    }
    return kept;
}

PDataInput *MasterDataController::buildForm(Kind kind, const QString &name, const QString &file,
                                            const QString &number, bool maximized)
{
    auto *form = new PDataInput(m_workspace, name);
    form->setFont(listFont());
    form->form()->loadLanguage(programFolder());
    connectMain(form, SIGNAL(newCaption()), SLOT(listWindowsInMenu()));
    connectMain(form, SIGNAL(broken()), SLOT(doNotQuit()));
    connect(form, &PDataInput::saveSuccess, this, [this, kind] { refreshList(kind); });
    form->setDatabase(connectionSettings.driver, programFolder() + connectionSettings.databaseFile,
                      connectionSettings.host, connectionSettings.port, connectionSettings.user,
                      connectionSettings.password);
    if (number.isNull())
        form->loadConfigForNew(file, QString(), m_main, m_workspace);
    else
        form->loadConfig(file, QString(), m_main, m_workspace, {QStringLiteral("nr")}, {number});
    // Shown maximized when the form it replaces was, otherwise centred.
    QMdiSubWindow *frame = masterFrameOf(form);
    if (maximized && frame)
        frame->showMaximized();
    else if (!(frame && frame->isMaximized()))
        invokeMain("childCenter()");
    form->form()->adjustTriangle();
    return form;
}

PDataInput *MasterDataController::newRecord(Kind kind)
{
    if (masterWaitCursorShown())
        return nullptr;
    {
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return nullptr;
        db.close();
    }
    const Spec &s = spec(kind);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool maximized = false;
    // A form kept open with its unsaved changes stays the one new-record form.
    PDataInput *form = closeForms(formPattern(kind, QString()), &maximized);
    const QString file = masterConfigFile(QLatin1String(s.newFile));
    if (!form && QFileInfo::exists(file)) {
        form = buildForm(kind, QLatin1String(s.newName), file, QString(), maximized);
    }
    QApplication::restoreOverrideCursor();
    return form;
}

bool MasterDataController::recordExists(Kind kind)
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    PDataList *l = list(kind);
    const QString nr = l && l->currentRow() >= 0 && l->currentRow() < l->numRows()
                           ? l->cellText(l->currentRow(), 0).trimmed()
                           : QString();
    const bool found
        = !nr.isEmpty() && MasterLists::numberExists(db, QLatin1String(spec(kind).table), nr);
    db.close();
    if (!found)
        MessageWindow::notice(QString::fromUtf8(spec(kind).goneText), 2000,
                              QStringLiteral("Aktion nicht möglich, Grund:"));
    return found;
}

PDataInput *MasterDataController::openRecord(Kind kind, int row)
{
    if (!recordExists(kind))
        return nullptr;
    PDataList *l = list(kind);
    if (!l || row < 0 || row >= l->numRows())
        return nullptr;
    const Spec &s = spec(kind);
    const QString nr = l->cellText(row, 0).trimmed();
    bool maximized = false;
    // A form the user keeps open with unsaved changes stays the only one of its record: a second
    // form would let the later save silently undo the earlier.
    if (PDataInput *kept = closeRecordForms(kind, nr, &maximized)) {
        if (QMdiSubWindow *frame = masterFrameOf(kept))
            m_workspace->setActiveSubWindow(frame);
        return kept;
    }
    const QString file = masterConfigFile(QLatin1String(s.oldFile));
    if (!QFileInfo::exists(file))
        return nullptr;
    return buildForm(kind, QLatin1String(s.oldName) + nr, file, nr, maximized);
}

PDataInput *MasterDataController::openRecordAt(Kind kind, int row, const QPoint &globalPos)
{
    PDataList *l = list(kind);
    if (!l || l->numRows() == 0)
        return nullptr;
    if (l->rowAt(l->viewport()->mapFromGlobal(globalPos).y()) != l->currentRow())
        return nullptr;
    return openRecord(kind, row);
}

// ---- context menu and deletion ----------------------------------------------------------------

QMenu *MasterDataController::popupMenu(Kind kind, int row)
{
    PDataList *l = list(kind);
    const int k = kind == Therapists ? 1 : 0;
    m_selectedRow[k].clear();
    if (l && row >= 0 && row < l->numRows()) {
        for (int c = 0; c < l->numCols(); ++c)
            m_selectedRow[k] << l->cellText(row, c);
    }
    m_selected[k] = m_selectedRow[k].value(0).trimmed();
    auto *menu = new QMenu;
    menu->addAction(QStringLiteral("Spaltenbreite anpassen"), this,
                    [this, kind] { adjustColumns(kind); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Löschen"), this, [this, kind] { deleteRecord(kind); });
    return menu;
}

void MasterDataController::popup(Kind kind, int row, const QPoint &globalPos)
{
    QMenu *menu = popupMenu(kind, row);
    menu->exec(globalPos);
    delete menu;
}

void MasterDataController::adjustColumns(Kind kind)
{
    PDataList *l = list(kind);
    if (!l)
        return;
    for (int c = 1; c <= l->numCols() - 2; ++c)
        l->adjustColumn(c);
}

void MasterDataController::deleteRecord(Kind kind)
{
    if (!recordExists(kind))
        return;
    // What the user saw in the row is what is deleted: when the number now belongs to another
    // record (an import, another workstation), nothing is deleted and the list is built anew.
    const MasterLists::ListedRecord listed
        = MasterLists::listedRecord(kind == Therapists, m_selectedRow[kind == Therapists ? 1 : 0]);
    const QStringList roles
        = kind == Therapists ? TherapistRoles::roleNumbers() : QStringList();
    auto refuse = [this, kind](const MasterLists::Deletion &d) {
        ListBoxes::ask({nullptr,
                        ListBoxes::Warning,
                        QStringLiteral("Achtung!"),
                        d.refusal,
                        {QStringLiteral("OK")},
                        0,
                        0});
        if (d.stale)
            showList(kind);
    };
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    const MasterLists::Deletion before = MasterLists::deletionRefusal(db, listed, roles);
    db.close();
    if (!before.refusal.isEmpty()) {
        refuse(before);
        return;
    }
    const QString question
        = (kind == Insurers ? QStringLiteral("Wollen Sie den Kostenträger «")
                            : QStringLiteral("Wollen Sie den Therapeuten «"))
          + listed.name + QStringLiteral("» (Nr ") + listed.nr + QStringLiteral(")\nwirklich löschen?");
    if (ListBoxes::ask(
            ListBoxes::question(m_main, QStringLiteral("Achtung!"), question,
                                {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}))
        != 0)
        return;
    // An open form of the record goes first: saved later it would store the record again. When
    // its user keeps unsaved changes, nothing is deleted.
    bool maximized = false;
    if (closeRecordForms(kind, listed.nr, &maximized))
        return;
    if (!connectDatabase(&db))
        return;
    // Checked again in the deletion's own transaction: a service, a patient or another record
    // under this number may have come while the question was open.
    const MasterLists::Deletion done = MasterLists::deleteListed(db, listed, roles);
    db.close();
    if (!done.refusal.isEmpty()) {
        refuse(done);
        return;
    }
    if (!done.deleted) {
        MessageWindow::notice(QStringLiteral(" Löschen war nicht erfolgreich! "), 3000);
        return;
    }
    RecordDeletions::record(QLatin1String(spec(kind).table), {MasterLists::numberKey(listed.nr)});
    showList(kind);
}
