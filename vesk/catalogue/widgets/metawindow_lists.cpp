// METAwindow: the catalogue lists of the tabs and the choice combos that select them.
#include "metawindow.h"

#include "cataloguewindows.h"
#include "colorlistboxitem.h"
#include "mainsettings.h"
#include "medicamentlist.h"
#include "messagesink.h"
#include "migellist.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "pinifile.h"
#include "programfolder.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "ptabwidget.h"
#include "settingsave.h"
#include "tarmedlists.h"
#include "waitcursor.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QStandardItemModel>

namespace {

using CatalogueWindows::heading;

// Shown by loadData and loadMedicamentTree when a Tarmed list file, or the database for the MiGeL
// and medicament lists, is absent. The tree stays empty then, so each later display of the tab
// tests again and repeats the notice.
const QString notLoadable = QStringLiteral(" Die Daten können nicht geladen werden. \n\n Stellen Sie den "
                                           "Pfad für die zu importierende Datei korrekt ein. ");
const QString noTariffs = QStringLiteral(" Die Daten können nicht geladen werden. \n\n Die Datei "
                                         "tariffs/tariffs.db ist nicht vorhanden. ");

void information(const QString &text, int ms)
{
    Messages::Notice n;
    n.text = text;
    n.ms = ms;
    n.caption = QStringLiteral("Information");
    Messages::show(n);
}

// Handles pending events for at most ms milliseconds and returns sooner when none are left. The
// loaders call it before a long read so that busy texts get painted. AllEvents includes user
// input, so slots of this window can run inside the call.
void processEventsFor(int ms)
{
    QApplication::processEvents(QEventLoop::AllEvents, ms);
}

// Measures in the widget's own font, so the fixed combo widths derived from sample texts follow
// the font in use.
int textWidth(const QWidget *w, const QString &text)
{
    return w->fontMetrics().horizontalAdvance(text);
}

// The treeless tabs whose tree holds items from an earlier display.
bool hasItems(const PDataTree *tree)
{
    return tree && tree->topLevelItemCount() > 0;
}

} // namespace

// One PDF button serves all the lists. Every receiver of clicked is dropped before the new one is
// connected; otherwise a click would also print the lists of tabs visited earlier. The
// string-based connect accepts any QObject with a generatePDF slot, so a misspelt slot shows up at
// run time and not when compiling. With a null list the button stays as it was, which after the
// start of loadData means hidden.
void METAwindow::printWith(QObject *list)
{
    if (!pdfButton || !list)
        return;
    pdfButton->show();
    disconnect(pdfButton, &QPushButton::clicked, nullptr, nullptr);
    connect(pdfButton, SIGNAL(clicked()), list, SLOT(generatePDF()));
}

// Gives the value bound to LANGUAGE in the MiGeL, Labor and Physio queries: "deutsch" becomes "D".
// Without the language combo the stored folder name serves as well, since only its first letter
// counts.
QString METAwindow::languageInitial() const
{
    const QString name = cbTarLanguage ? cbTarLanguage->currentText() : tarmedListSettings.languageFolder;
    return name.left(1).toUpper();
}

void METAwindow::setTarmedHeading()
{
    if (!cbTarDatum || !listTitleLabel)
        return;
    // The entry below the chosen date goes into the validity text. With three dates, index 0 hands
    // over the text of entry 1, while index 2, or no selection at all, hands over an empty string.
    const int index = cbTarDatum->currentIndex();
    const QString next = index >= 0 && index + 1 < cbTarDatum->count() ? cbTarDatum->itemText(index + 1) : QString();
    const QString validity = tarmedValidityText(tarmedListSettings.dateFolder, next);
    // The title label is shared by all tabs, so nothing is written unless one of the two Tarmed
    // tabs is current. Here the tab's position decides, whereas loadData decides by its label, so
    // a reordering of the tabs has to be carried over here.
    if (tabWidget->currentIndex() == 2) {
        listTitleLabel->setText(heading(QStringLiteral("TarMed (Kapitel ") + tarmedListSettings.chapter.left(2)
                                        + QStringLiteral(") ab ") + validity + QLatin1Char(':')));
    } else if (tabWidget->currentIndex() == 3) {
        listTitleLabel->setText(heading(QStringLiteral("TarMed Grundleistungen ab ") + validity + QLatin1Char(':')));
    }
}

// ---- TARMED choice ----------------------------------------------------------------------------

void METAwindow::loadTarLanguageList()
{
    if (!cbTarLanguage)
        return;
    // The slots are detached for the refill and attached again at the end. This also keeps one
    // connection each when the method runs repeatedly; without it, one choice by the user would
    // load the lists several times.
    disconnect(cbTarList, &QComboBox::textActivated, this, &METAwindow::loadTarIntoWindow);
    disconnect(cbTarDatum, &QComboBox::textActivated, this, &METAwindow::loadTarList);
    disconnect(cbTarLanguage, &QComboBox::textActivated, this, &METAwindow::loadTarDatumList);
    disconnect(cbTarLanguage, &QComboBox::textActivated, this, &METAwindow::loadLaborPhysioMigel);

    cbTarLanguage->clear();
    cbTarLanguage->addItems(tarmedLanguageFolders());
    cbTarLanguage->setEditable(false);
    cbTarLanguage->setFixedWidth(textWidth(cbTarLanguage, QStringLiteral("  deutsch ")) + 20);
    // The stored folder name carries one closing character that the combo entries lack, so it is
    // cut from a copy before the search. The setting itself keeps it.
    QString language = tarmedListSettings.languageFolder;
    language.chop(1);
    const int index = cbTarLanguage->findText(language);
    if (index >= 0)
        cbTarLanguage->setCurrentIndex(index);
    // The empty text means "keep the stored language". The call starts the whole chain: dates,
    // then chapters through loadTarList, then the tree through loadTarIntoWindow.
    loadTarDatumList(QString());

    connect(cbTarList, &QComboBox::textActivated, this, &METAwindow::loadTarIntoWindow);
    connect(cbTarDatum, &QComboBox::textActivated, this, &METAwindow::loadTarList);
    // Qt runs slots in the order they were connected. loadTarDatumList therefore hands the new
    // language to the settings before loadLaborPhysioMigel compares the list paths with it.
    connect(cbTarLanguage, &QComboBox::textActivated, this, &METAwindow::loadTarDatumList);
    connect(cbTarLanguage, &QComboBox::textActivated, this, &METAwindow::loadLaborPhysioMigel);
}

void METAwindow::loadTarDatumList(const QString &language)
{
    if (!language.isEmpty())
        setTarmedLanguageFolder(language);
    // folders holds the names on disk and shown their display form, in the same order, so one
    // index serves both. Sorting or filtering one of them alone would load a different date from
    // the one displayed.
    const QStringList folders = tarmedDateFolders(tarmedListSettings.languageFolder);
    QString current = tarmedListSettings.dateFolder;
    current.chop(1);
    int selected = folders.indexOf(current);
    QStringList shown;
    for (const QString &folder : folders)
        shown << tarmedDateFolderDisplay(folder);
    if (cbTarDatum) {
        cbTarDatum->clear();
        cbTarDatum->addItems(shown);
        cbTarDatum->setEditable(false);
        cbTarDatum->setFixedWidth(textWidth(cbTarDatum, QStringLiteral("  99.99.9999_KVG ")) + 20);
    }
    // The stored date wins if this language has it too. Otherwise a folder is chosen from today's
    // date. If that gives none either, the method ends before loadTarList, and the chapter combo
    // and the trees keep their contents.
    if (selected < 0)
        selected = chooseTarmedDateFolderIndex(folders, wantedTarmedDate(QDate::currentDate()));
    if (selected < 0)
        return;
    if (cbTarDatum)
        cbTarDatum->setCurrentIndex(selected);
    loadTarList(folders.at(selected));
}

void METAwindow::loadTarList(const QString &date)
{
    // Two forms of text arrive here: the display text when the user picks a date, and the raw
    // folder name from loadTarDatumList. The conversion has to cope with both. An empty result
    // leaves the stored date folder unchanged.
    const QString folder = tarmedDateFolderFromText(date);
    if (!folder.isEmpty())
        setTarmedDateFolder(folder);
    // A reference and not a copy, so changes made by the setters further down are visible through
    // t.
    const TarmedListSettings &t = tarmedListSettings;
    const QList<TarmedListEntry> entries = tarmedListEntries(
        t.languageFolder, t.dateFolder, tarmedChapterDatabase(hostPatientNr(), hostCaseNr()));
    int selected = tarmedListIndex(entries, t.chapter);
    QString longest;
    QStringList shown;
    for (const TarmedListEntry &e : entries) {
        shown << e.entry();
        if (e.entry().size() > longest.size())
            longest = e.entry();
    }
    if (cbTarList) {
        cbTarList->clear();
        cbTarList->addItems(shown);
        cbTarList->setEditable(false);
        // The closed combo is just wide enough for the chapter number, while the popup list gets
        // the width of the longest entry. Longest is judged by character count, and the added
        // zeros and pixels give some reserve.
        cbTarList->setFixedWidth(4 * textWidth(cbTarList, QStringLiteral("00")));
        cbTarList->view()->setMinimumWidth(textWidth(cbTarList, longest + QStringLiteral("00   ")) + 20);
    }
    if (selected < 0) {
        // The chosen chapter has no file in this date folder: the basic services.
        setTarmedListName(QStringLiteral("00"));
        selected = tarmedListIndex(entries, QStringLiteral("00"));
    }
    // Called directly, because textActivated is emitted for choices by the user and not for
    // setCurrentIndex. The chapter may just have been replaced by "00" above, so the setting is
    // read afresh here.
    loadTarIntoWindow(tarmedListSettings.chapter);
    if (cbTarList && selected >= 0)
        cbTarList->setCurrentIndex(selected);
    // The basic services tree shows chapter 00 whatever chapter is chosen. It depends on language
    // and date alone, so it is refilled here and not in loadTarIntoWindow.
    if (tarmedGrTree) {
        tarmedGrTree->clear();
        tarmedGrTree->loadData(tarmedListsFolder(t.languageFolder, t.dateFolder) + QStringLiteral("00.txt"), 0, 2, 3);
    }
}

void METAwindow::loadTarIntoWindow(const QString &entry)
{
    WaitCursor wait;
    // Only the first two characters count, so both a full combo entry and a bare chapter number
    // will do: an entry starting with "04" selects "04". An empty text reloads the stored chapter.
    if (!entry.isEmpty())
        setTarmedListName(entry.left(2));
    const TarmedListSettings &t = tarmedListSettings;
    if (tarmedSpezTree) {
        tarmedSpezTree->clear();
        tarmedSpezTree->loadData(tarmedListsFolder(t.languageFolder, t.dateFolder) + t.chapter
                                     + QStringLiteral(".txt"),
                                 0, 2, 3);
        if (QTreeWidgetItem *first = tarmedSpezTree->topLevelItem(0))
            first->setExpanded(true);
        tarmedSpezTree->adjustAllColumnWidths();
    }
    if (cbTarDatum && tabWidget && (tabWidget->currentIndex() == 2 || tabWidget->currentIndex() == 3))
        setTarmedHeading();
}

// Empties the trees whose list path does not contain the chosen language. An empty tree is the
// signal for loadData to read it again, so lists on hidden tabs wait until they are displayed, and
// just the visible one is reloaded at once. If the combo has no text, nothing is cleared, because
// every string contains the empty one.
void METAwindow::loadLaborPhysioMigel(const QString &)
{
    if (!cbTarLanguage)
        return;
    const QString name = cbTarLanguage->currentText();
    const TarmedListSettings &t = tarmedListSettings;
    bool cleared[3] = {false, false, false};
    PDataTree *trees[3] = {migelTree, laborTree, physioTree};
    const QString paths[3] = {t.migelListFile, t.laborListFile, t.physioListFile};
    for (int i = 0; i < 3; ++i) {
        if (trees[i] && !paths[i].contains(name)) {
            trees[i]->clear();
            cleared[i] = true;
        }
    }
    const int index = tabWidget ? tabWidget->currentIndex() : -1;
    const QString label = currentTabLabel();
    // Position and label must both match, and the cleared entries follow the order of trees: 0 for
    // tab 5, 1 for tab 6 and 2 for tab 7.
    if ((index == 5 && label == QLatin1String("MiGeL") && cleared[0])
        || (index == 6 && label == QLatin1String("Labor") && cleared[1])
        || (index == 7 && label == QLatin1String("Physio") && cleared[2]))
        loadData(tabWidget->currentWidget());
}

// ---- medicament choice ------------------------------------------------------------------------

void METAwindow::loadCBmediDatum()
{
    if (!cbMediDatum)
        return;
    const QString path = programFolder() + QStringLiteral("tariffs/tariffs.db");
    PSQLiteDatabase db(path);
    // The file test comes first, so a missing database is never opened. On either failure the
    // combo keeps its old entries and its connection, as the disconnect comes later.
    if (!QFileInfo(path).isFile() || !db.open())
        return;
    disconnect(cbMediDatum, &QComboBox::textActivated, this, &METAwindow::loadMediIntoWindow);
    const QStringList months = medicamentMonths(db);
    db.close();
    cbMediDatum->clear();
    cbMediDatum->addItems(months);
    cbMediDatum->setEditable(false);
    cbMediDatum->setFixedWidth(textWidth(cbMediDatum, QStringLiteral("9999 MMM   ")) + 20);
    cbMediDatum->view()->setMinimumWidth(textWidth(cbMediDatum, QStringLiteral("yyyy  MMM   ")) + 20);
    // Today's date is brought into the same text form as the entries, so a plain comparison finds
    // the current month. If the list lacks that month, no selection is made here.
    const int today = months.indexOf(medicamentMonthText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    if (today >= 0)
        cbMediDatum->setCurrentIndex(today);
    connect(cbMediDatum, &QComboBox::textActivated, this, &METAwindow::loadMediIntoWindow);
}

void METAwindow::loadCBmediTitel()
{
    const QList<MedicamentChapter> chapters = readMedicamentChapters();
    if (!cbMediTitel)
        return;
    disconnect(cbMediTitel, &QComboBox::textActivated, this, &METAwindow::loadMediIntoWindow);
    cbMediTitel->clear();
    // keys and texts run in parallel: the fixed chapters come first with empty texts, then the
    // chapters read from the data. Two fixed and three read chapters give five entries in each
    // list. The padding loop keeps the indexes aligned.
    QStringList keys = fixedMedicamentChapters();
    QStringList texts;
    for (int i = 0; i < keys.size(); ++i)
        texts << QString();
    for (const MedicamentChapter &c : chapters) {
        keys << c.key;
        texts << c.text;
    }
    auto *model = new QStandardItemModel(cbMediTitel);
    int widest = 80;
    int current = -1;
    for (int i = 0; i < keys.size(); ++i) {
        model->appendRow(new ColorListBoxItem(keys.at(i), texts.at(i), ColorListBoxItem::colorForKey(keys.at(i))));
        widest = qMax(widest, textWidth(cbMediTitel, keys.at(i) + QStringLiteral("  ") + texts.at(i)));
        // mediKapitel holds the shortened form saved by loadMedicamentTree, so it is compared with
        // the key alone and not with the displayed text.
        if (keys.at(i) == mediKapitel)
            current = i;
    }
    // The selection has to follow setModel, since a new model resets the current index.
    cbMediTitel->setModel(model);
    cbMediTitel->setItemDelegate(new ColorListBoxDelegate(cbMediTitel));
    cbMediTitel->setEditable(false);
    cbMediTitel->setFixedWidth(textWidth(cbMediTitel, QStringLiteral("Alle Medikamente   ")) + 20);
    cbMediTitel->view()->setMinimumWidth(widest + 20);
    if (current >= 0)
        cbMediTitel->setCurrentIndex(current);
    connect(cbMediTitel, &QComboBox::textActivated, this, &METAwindow::loadMediIntoWindow);
}

// The text is ignored because loadMedicamentTree reads both combos itself. The tree must be
// cleared first: loadData takes a tree with items as already loaded and would leave the old list
// standing.
void METAwindow::loadMediIntoWindow(const QString &)
{
    if (cbMediTitel && mediTree && tabWidget && tabWidget->currentIndex() == 4
        && currentTabLabel() == QLatin1String("Medikamente")) {
        mediTree->clear();
        loadData(tabWidget->currentWidget());
    }
}

// Ends the display begun by loadMedicamentTree. The progress bar is hidden and kept; the next load
// with progress deletes it and creates another.
void METAwindow::resetMediMessage()
{
    if (!mediTree)
        return;
    if (progressBar_) {
        progressBar_->hide();
        progressBar_->reset();
    }
    showStatus(QStringLiteral("Bereit"));
    showBusy(QString(), false);
}

void METAwindow::resetLaborMessage()
{
    if (!laborTree)
        return;
    if (progressBar_) {
        progressBar_->hide();
        progressBar_->reset();
    }
    // The row heights are settled and painted while the busy display is still up, and "Bereit"
    // appears after that.
    laborTree->changeHeights();
    processEventsFor(150);
    showStatus(QStringLiteral("Bereit"));
    showBusy(QString(), false);
}

// ---- tab change: view, then data ------------------------------------------------------------

void METAwindow::loadData(QWidget *page)
{
    if (!tabWidget || !page)
        return;
    WaitCursor wait;
    if (pdfButton)
        pdfButton->hide();
    const int index = tabWidget->indexOf(page);
    const QString label = tabWidget->tabText(index);
    // The position in this list is both the case number below and the index into searchBoxes, so
    // "Labor" gives 6 for each. The three must be changed together. An unknown label gives -1,
    // which hides every search box and ends in the default branch.
    const int shown = QStringList({QStringLiteral("Metatarife"), QStringLiteral("Eigene Tarife"),
                                   QStringLiteral("Tarmed SpezL"), QStringLiteral("Tarmed GrL"),
                                   QStringLiteral("Medikamente"), QStringLiteral("MiGeL"),
                                   QStringLiteral("Labor"), QStringLiteral("Physio")})
                          .indexOf(label);
    for (int i = 0; i < searchBoxes.size(); ++i)
        searchBoxes.at(i)->setVisible(i == shown);
    auto showCombos = [this](bool tarmed, bool medi, bool language) {
        if (cbTarLanguage)
            cbTarLanguage->setVisible(tarmed || language);
        if (cbTarDatum)
            cbTarDatum->setVisible(tarmed);
        if (cbTarList)
            cbTarList->setVisible(tarmed);
        if (cbMediDatum)
            cbMediDatum->setVisible(medi);
        if (cbMediTitel)
            cbMediTitel->setVisible(medi);
    };

    // The paths of the choice, at every tab change.
    updateTarmedListPaths();
    const TarmedListSettings &t = tarmedListSettings;
    const QString tariffsPath = programFolder() + QStringLiteral("tariffs/tariffs.db");

    switch (shown) {
    case 0:
        listTitleLabel->setText(heading(QStringLiteral("Liste der Metatarife:")));
        showCombos(false, false, false);
        if (metaTitelList)
            printWith(metaTitelList);
        return;
    case 1:
        listTitleLabel->setText(heading(QStringLiteral("Liste der eigenen Tarife:")));
        showCombos(false, false, false);
        printWith(tarifeList);
        return;
    case 2:
    case 3: {
        showCombos(true, false, false);
        setTarmedHeading();
        PDataTree *tree = shown == 2 ? tarmedSpezTree : tarmedGrTree;
        if (!tree)
            return;
        if (tree->topLevelItemCount() == 0) {
            const QString file = shown == 2 ? t.chapterListFile : t.chapter00ListFile;
            if (!QFileInfo(file).isFile()) {
                information(notLoadable, 5000);
                return;
            }
            tree->loadData(file, 0, 2, 3);
            // A reference, so that clear() empties the setting itself and a remembered position is
            // used once. In the chapter list it must belong to the loaded chapter: "04.0010" is
            // searched while chapter "04" is shown, but is kept for later under "00".
            QString &search = shown == 2 ? tarmedListSettings.lastPosition : tarmedListSettings.lastPositionG;
            if (!search.isEmpty() && (shown == 3 || search.left(2) == t.chapter.left(2))) {
                tree->search(search);
                search.clear();
            }
            if (QTreeWidgetItem *first = tree->topLevelItem(0))
                first->setExpanded(true);
            tree->adjustAllColumnWidths();
        } else if (tree->isBreakButtonOn()) {
            tree->changeHeights();
        }
        tree->setCaption(QStringLiteral("Tarmed Tarifliste"));
        printWith(tree);
        return;
    }
    case 4: {
        showCombos(false, true, false);
        if (cbMediDatum)
            listTitleLabel->setText(medicamentHeading(cbMediDatum->currentText(),
                                                      cbMediTitel ? cbMediTitel->currentText() : QString()));
        if (!mediTree)
            return;
        // A load that ends early leaves the tree empty, so the next visit to the tab tries again.
        if (!hasItems(mediTree))
            loadMedicamentTree();
        mediTree->setCaption(QStringLiteral("Medikamentenliste"));
        // This list has no PDF output, so the list of an earlier tab is detached from the button
        // as well.
        disconnect(pdfButton, &QPushButton::clicked, nullptr, nullptr);
        pdfButton->hide();
        return;
    }
    case 5: {
        listTitleLabel->setText(heading(QStringLiteral("Material- u. Gegenstandsliste:")));
        showCombos(false, false, true);
        if (!migelTree)
            return;
        if (!hasItems(migelTree)) {
            if (!QFileInfo(tariffsPath).isFile()) {
                information(notLoadable, 5000);
                return;
            }
            PSQLiteDatabase db(tariffsPath);
            if (!db.open())
                return;
            // An item has a row per period: the list shows its newest.
            db.exec(QStringLiteral("SELECT DEPTH,CODE_TITEL_0,CODE_TITEL_1,CODE,NAME,QUANTITY,UNIT,TP,"
                                   "INTERPRETATION,LIMITATION,OLDCODE FROM MIGEL WHERE LANGUAGE = ? AND "
                                   "(DEPTH != '2' OR VALID_FROM = (SELECT MAX(m.VALID_FROM) FROM MIGEL m "
                                   "WHERE m.CODE = MIGEL.CODE AND m.LANGUAGE = MIGEL.LANGUAGE)) ORDER BY "
                                   "CODE_TITEL_0, CODE_TITEL_1, CODE;"),
                    {languageInitial()});
            const QList<QStringList> rows = db.rows();
            db.close();
            migelTree->loadData(migelTreeRows(rows), 2, 2);
            migelTree->adjustAllColumnWidths();
        } else if (migelTree->isBreakButtonOn()) {
            migelTree->changeHeights();
        }
        migelTree->setCaption(QStringLiteral("Materialliste"));
        printWith(migelTree);
        return;
    }
    case 6:
    case 7: {
        listTitleLabel->setText(heading(shown == 6 ? QStringLiteral("Laborliste:") : QStringLiteral("Physioliste:")));
        showCombos(false, false, true);
        PDataTree *tree = shown == 6 ? laborTree : physioTree;
        if (!tree)
            return;
        const QString caption = shown == 6 ? QStringLiteral("Labor Tarifliste")
                                           : QStringLiteral("Physiotherapie Tarifliste");
        if (!hasItems(tree)) {
            if (!QFileInfo(tariffsPath).isFile()) {
                information(noTariffs, 5000);
                return;
            }
            // Labor ends its own branch because resetLaborMessage has to remove the busy display
            // and also adjusts the row heights. Physio loads without a display and calls
            // changeHeights itself.
            if (shown == 6) {
                showStatus(QString());
                loadFlatTree(tree,
                             QStringLiteral("SELECT CODE,NAME,TP,ANONYMOUSCODE,LIMITATION FROM LABOR WHERE LANGUAGE = ?;"),
                             5, true, QStringLiteral("Laborliste wird geladen, bitte warten ..."),
                             QStringLiteral("Die Laborliste wird geladen ..."));
                tree->setCaption(caption);
                printWith(tree);
                resetLaborMessage();
                tree->adjustAllColumnWidths();
                return;
            }
            loadFlatTree(tree,
                         QStringLiteral("SELECT CODE,NAME,TP,LIMITATION,INTERPRETATION,VALID_FROM,VALID_TO FROM "
                                        "PHYSIO WHERE LANGUAGE = ?;"),
                         5, false, QString(), QString());
            tree->changeHeights();
            tree->adjustAllColumnWidths();
        } else if (tree->isBreakButtonOn()) {
            tree->changeHeights();
        }
        tree->setCaption(caption);
        printWith(tree);
        return;
    }
    default:
        return;
    }
}

// Fills a tree without levels from a query whose single parameter is the language initial. If the
// database does not open, the tree stays empty and the busy display stays up; for Labor the caller
// removes it through resetLaborMessage.
void METAwindow::loadFlatTree(PDataTree *tree, const QString &sql, int columns, bool withProgress,
                              const QString &busy, const QString &progressCaption)
{
    if (withProgress) {
        showBusy(busy, true);
        processEventsFor(10);
        // Each load gets a fresh bar. It has no parent, so it is a window of its own and Qt does
        // not delete it with this one; the delete here releases the one before.
        delete progressBar_;
        progressBar_ = new progressBar(nullptr);
        progressBar_->setCaption(progressCaption);
        progressBar_->resize(360, 30);
        progressBar_->show();
    } else {
        processEventsFor(10);
    }
    PSQLiteDatabase db(programFolder() + QStringLiteral("tariffs/tariffs.db"));
    if (!db.open())
        return;
    db.exec(sql, {languageInitial()});
    // The rows are taken over before the connection closes, so filling the tree no longer needs
    // the database.
    const QList<QStringList> rows = db.rows();
    db.close();
    if (withProgress)
        tree->loadDataQuickProgress(rows, columns, progressBar_, -1);
    else
        tree->loadDataQuick(rows, columns);
}

void METAwindow::loadMedicamentTree()
{
    const QString chapter = cbMediTitel ? cbMediTitel->currentText() : QStringLiteral("Alle Medikamente");
    const QString month = cbMediDatum ? cbMediDatum->currentText() : QString();
    showStatus(QString());
    // The data is read before any busy display appears, so the early returns below have no
    // progress bar to remove. Two of the failures are reported to the user; a database that does
    // not open and a failed query end silently.
    const MedicamentLoad load = loadMedicaments(chapter, month, hostPatientNr(), hostCaseNr(), QDate::currentDate());
    switch (load.status) {
    case MedicamentLoad::NoDatabase:
        information(notLoadable, 5000);
        return;
    case MedicamentLoad::NoneBilled:
        information(QStringLiteral(" Keine verrechneten Medikamente gefunden. "), 4000);
        return;
    case MedicamentLoad::NotOpened:
    case MedicamentLoad::QueryFailed:
        return;
    case MedicamentLoad::Loaded:
        break;
    }
    if (cbMediTitel) {
        QString chosen = cbMediTitel->currentText();
        // Reduces the combo text to its chapter key. In "01.02. Text" the last dot within the
        // first nine characters is at index 5, which leaves "01.02."; the limit keeps dots further
        // along in the text out of it. "Alle Medikamente" has no dot there and is kept whole.
        const int dot = chosen.left(9).lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            chosen = chosen.left(dot + 1);
        // Reached after a successful load, so a chapter without results is not remembered. The
        // file is written just when the chapter has changed.
        if (chosen != mediKapitel) {
            mediKapitel = chosen;
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("Medikamente"));
            ini.writeEntry(QStringLiteral("MediKapitel"), mediKapitel);
            saveSettingOrTell(ini);
        }
    }
    showBusy(QStringLiteral("Medikamentenliste wird geladen, bitte warten ..."), true);
    processEventsFor(10);
    delete progressBar_;
    progressBar_ = new progressBar(nullptr);
    progressBar_->setCaption(QStringLiteral("Die Medikamentenliste wird geladen ..."));
    progressBar_->resize(360, 30);
    progressBar_->show();

    // The sort kinds are set before the rows go in. Columns 2, 3 and 7 sort as numbers, so 10
    // follows 9 and does not precede it as text would. Column 0 sorts by key or by text, depending
    // on what the load reports.
    mediTree->setColSortNumber(2);
    mediTree->setColSortNumber(3);
    mediTree->setColSortNumber(7);
    if (load.keySorted)
        mediTree->setColSortKey(0);
    else
        mediTree->setColSortText(0);
    mediTree->loadDataQuickProgress(load.rows, 8, progressBar_, -1);
    // Must follow the load, which still uses the progress bar that is hidden and reset here.
    resetMediMessage();
    mediTree->adjustAllColumnWidths();
}
