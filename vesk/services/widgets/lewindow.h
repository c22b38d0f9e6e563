// LEwindow: the service window, where the services of one patient case are recorded.
#pragma once

#include "casedeletions.h"
#include "daypricing.h"
#include "metawindow.h"
#include "pricingcontext.h"
#include "serviceexchange.h"
#include "serviceposition.h"
#include "servicestate.h"
#include "unsavedwork.h"

#include <QHash>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

struct CaseSaveResult;
class PButton;
class PDataList;
class PDataTree;
class QCloseEvent;
class QComboBox;
class QLineEdit;
class QResizeEvent;
namespace Z5 {
class TarValHelper;
}
class QToolButton;
class QTreeWidgetItem;

// The catalogues of the catalogue browser on the left, the case's positions in a 34-column grid
// on the right with the totals per list above it. Positions come from the catalogues (the move
// slots), from a position number typed into the grid (direct fill, then the price lookup) or from
// a scanned medicament code; every change is saved for the case at once, one transaction per save.
// Builds its widgets itself into the browser's members (the browser's constructor does not run),
// and redefines some of its slots by signature: connections made by signature on this window
// reach the slots here, direct calls inside the browser's code reach the browser's own.
// Keeps its own patient, case and the case's law; sets currentPatientNr and currentCaseNr when it
// is built, for the next window to open and the catalogue lists. Owned by the workspace (or
// whoever creates it).
class LEwindow : public METAwindow
{
    Q_OBJECT
public:
    // The close protocol (lewindow_rows.cpp): rows typed and not stored (a save refused them),
    // or the changes of an invoice opened with "Rech. ändern" not yet made into the invoice.
    bool hasUnsavedWork() const override;
    bool saveUnsavedWork() override;
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }
    int askUnsavedWork() override;
    LEwindow(QWidget *parent, const QString &patientNr, const QString &caseNr, const char *name);
    ~LEwindow() override;

    // Reloads the service windows under top that show one of the cases ("patient_case" each),
    // as after their invoices were undone; windows of other cases stay as they are.
    static void refreshCases(QWidget *top, const QStringList &patientCases);

    // For the main window and the tests.
    PDataList *gridWidget() const { return grid; }
    QWidget *totalBoxWidget() const { return totalBox; }
    QList<QWidget *> searchBoxWidgets() const { return searchBoxes; }
    PDataTree *metaTreeWidget() const { return metaTree; }
    QLineEdit *scannerField() const { return eanEdit; }
    QComboBox *languageComboBox() const { return m_languageCombo; }
    QWidget *cellEditor() const { return m_editor; }
    // False when the practice database could not be opened while building: the window is empty.
    bool isBuilt() const { return m_built; }
    // The window's own patient case. Saves, group changes, deleting, pasting and the archive
    // work on it, whatever case other windows or the patient list chose since.
    QString patientNr() const { return m_patientNr; }
    QString caseNr() const { return m_caseNr; }
    QString hostPatientNr() const override { return m_patientNr; }
    QString hostCaseNr() const override { return m_caseNr; }

    // The grid's rows as texts (34 per row).
    QList<QStringList> gridRows() const;
    // The case's stored open rows as this window last read or wrote them (storedCaseRows); a
    // write that finds others in the database is refused and the case reloaded.
    QStringList storedRows() const { return m_storedRows; }
    void setStoredRows(const QStringList &rows) { m_storedRows = rows; }
    // Says that the case changed elsewhere and loads it anew.
    void reloadChangedCase(const QString &message);
    // The grid takes rows as they were just stored (the open rows an invoice left, their days
    // priced again), each the row as stored.
    void showStoredRows(const QList<QStringList> &rows);

    // Change mode: the grid shows the positions of a stored invoice instead of the open services
    // ("Zurück" / "Rech. neu stellen"); the invoice number under change, empty in normal mode.
    bool isChangeMode() const { return !m_changeInvoiceNr.isEmpty(); }
    // The invoice under change was made anew: its rows are no unsaved work any more.
    void changeStored();
    QString changeInvoiceNr() const { return m_changeInvoiceNr; }
    // In change mode: the invoice's archived positions as they were when the change began.
    std::optional<QStringList> changeInvoiceRows() const { return m_changeInvoiceRows; }
    // In change mode: the rows deleted from the invoice's grid. They are billed no more when the
    // invoice is made anew and become open services of the case again in the same transaction.
    QList<QStringList> changeTakenOffRows() const { return m_changeTakenOff; }
    // The rows the grid holds that were pasted from an invoice's services and are not recorded
    // yet (ServiceExchange::recordPastedRows), as they are now; a row deleted since is none.
    QList<ServiceExchange::PastedRow> pastedRowsToRecord() const;
    // The copy of rows selected among all ("Kopieren (markierte)" outside "Rech. ändern"): where
    // a row was given again from an invoice (ServiceExchange::givenOriginsOfRows), the rows are
    // copied as the invoice's services are, each naming its invoice, so that a paste of them into
    // any case is held as a paste of the invoice is; else plain, the services clipboard text.
    QString givenAgainCopy(const QList<QStringList> &rows, const QList<QStringList> &all, const QString &plain);
    // Given up with the rows (a reload, another case, the end of a change) or recorded with them.
    void forgetPastedRows() { m_pastedOrigins.clear(); }
    PDataList *ownTariffList() const { return tarifeList; }
    PButton *changeButton() const { return billChangeButton; }
    PButton *invoiceButton() const { return billDefButton; }
    // The law of the window's own case, as the case holds it now.
    QString caseLaw() const { return m_law; }
    // What a row of this window is priced in: its language, the law its case holds now (read
    // again, so that a case changed elsewhere prices with its new law), and the practice's
    // provider's reduction for a row without a provider of its own.
    PricingContext pricingContext();
    // The validator client of the last "Sumex-Validator" run while it waits for its answer.
    Z5::TarValHelper *sumexClient() const;

public slots:
    void loesch();
    void setBillNull();
    void loadData(QWidget *page);
    void loadTarmedList(const QString &text);
    void saveKundeLanguage(const QString &language);
    void kundeChoose();
    void kundeRefresh();
    void kundeShowDat();
    void selectAll();
    void scannedMediEAN(const QString &text);
    void billTest();
    void validatorVesk();
    void setNoteEdWordWrap();
    void editNew();
    void edit(int row, int col, int button, const QPoint &pos);
    void edit();
    void refreshRow();
    void refreshRowNext();
    void refreshRowPrev();
    void nextField();
    void prevField();
    void nextRow();
    void prevRow();
    void saveRow();
    void saveAllRows();
    // Stores the grid as the case's open services, with the record of the files imported into it.
    CaseSaveResult storeGrid(const QString &databaseFile);
    // After storeGrid stored the grid: the rows as stored and their running keys and marks.
    void tookStoredGrid(const CaseSaveResult &result);
    void showList(const QString &code);
    void setText(const QString &text);
    void moveTarif();
    void moveMedi(QTreeWidgetItem *item);
    void moveMedi(QTreeWidgetItem *item, QString);
    void moveLabor(QTreeWidgetItem *item);
    void moveLabor(QTreeWidgetItem *item, QString);
    void movePhysio(QTreeWidgetItem *item);
    void movePhysio(QTreeWidgetItem *item, QString);
    void moveMaterial(QTreeWidgetItem *item);
    void moveMaterial(QTreeWidgetItem *item, QString);
    void moveTarmed(QTreeWidgetItem *item);
    void moveTarmed(QTreeWidgetItem *item, QString);
    void moveMetatarif(QTreeWidgetItem *item);
    void showCompendiumMedi(QTreeWidgetItem *item);
    void setDelegTh();
    void removeDelegTh();
    void billDefChange();
    void billDefChange(QString invoiceNr);
    void fillPosition(int row, QStringList position);
    void LEcolsAdjust();
    void posColsShowMinimal();
    void posColsShowStandard();
    void posColsShowPart();
    void posColsShowPartRef();
    void posColsShowAll();
    void posColsShowSpecial();
    void posColsShowSpecialSave();
    void calculateRow();
    void calculateRow(int row);
    // Prices the row again after a change; a row no catalogue prices takes the new count at its
    // own amount per unit from rowBefore (its cells before the change), never keeping its total.
    // A correction of a stored row the catalogues or the tax-point list cannot price at its date
    // is not made: the row shows rowBefore again, the user is told why, and false comes back.
    bool calculateRow(int row, const QStringList &rowBefore);
    // The days of touched (rows of the grid added, removed, moved or recounted, as they were and
    // as they are) priced again through the one pricing of the day (::priceDays: their
    // supplements, the laboratory surcharges of their analyses) and written into the grid
    // (applyDayPricing); true when a row changed.
    bool priceDays(const QList<QStringList> &touched);
    // Adds rows together (a paste, a services file, a metatariff bundle) as one change: all of
    // them into the grid, each priced as a new row and their days priced once, whole
    // (priceAddedRows), so a laboratory surcharge that comes with its analyses is its day's one
    // surcharge; the notices of the pricing are shown. The grid rows of the added rows that stay
    // (a surplus surcharge among them goes), in their order.
    QList<int> appendPricedRows(const QList<QStringList> &rows);
    // Writes what the pricing of the days did into the grid: a changed row through
    // writeRepricedRow (except own, the row the user changed, which its caller writes), an
    // appended surcharge at the end (in an invoice under change on that invoice when the analyses
    // of its day are), a removed row taken out.
    void applyDayPricing(const DayPricing &pricing, int own = -1);
    // The one way the program writes a row it priced again that the user did not change (a
    // supplement of a changed day, a recounted laboratory surcharge): its cells, unsaved, and the
    // row as its open cell was opened becomes these cells, so that leaving that cell as it was
    // keeps them.
    void writeRepricedRow(int row, const QStringList &cells);
    void calculateTotal();
    void calculateTotal(QString number, QString *al, QString *tl);
    void calculateZuschlag(QString, QString, QString, QString, QString *, QString *);
    void calculateZuschlaege();

    // Invoices of the case (lewindow_billing.cpp): "Rech. stellen", "Rech. Vorschau"; billMake's
    // flags after the first are accepted and ignored.
    void billDef();
    void billMake(bool preview);
    void billMake(bool preview, bool);
    void billMake(bool preview, bool, bool);
    void billMake(bool preview, bool, bool, bool);
    void billMake(bool preview, bool, bool, bool, bool);
    void billPreview();
    void billPreviewOK();

    // The case's open positions (lewindow_archive.cpp); invoicing archives the billed ones.
    bool LEsave();
    bool LEdeletePosR();
    void validatorSumex();

    // The grid's menu, group changes and the services exchange (lewindow_group.cpp).
    void LEpopup(int row, int col, const QPoint &pos);
    void posDelete();
    void changeSession();
    void changeCorpus();
    void setNPL();
    void removeNPL();
    void change();
    void exportLEtoClipboard();
    void addLEfromClipboard();
    void addWinLEfromClipboard();
    void exportWinLEtoFile();
    void addWinLEfromFile();
    void exportLEtoFile();
    void addLEfromFile();
    void exportLEselectedToFile();
    void importLEfromFile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLeftPane();
    void buildRightPane(const QString &caption);
    void loadMetaTree();
    // A bundle as the metatariff tree shows it: its number and title, then each position's
    // count, number, text and reference, every value trimmed. Stored: as metatitel_vesk and
    // metatarife_2_vesk hold it now (no lines where the bundle is gone); shown: the tree item's.
    static QList<QStringList> storedBundleOutline(PSQLiteDatabase &db, const QString &bundleNr);
    static QList<QStringList> shownBundleOutline(const QTreeWidgetItem *bundle);
    // Shows the stored positions, each as it bills (billedRows); true when a row stored without a
    // total was priced now (and is to be stored once).
    bool showPositions(const QList<ServicePosition> &positions);
    // Stores the rows showPositions priced (stored without a total) over their stored rows, and
    // nothing else.
    void storeOpeningPrices();
    void addCataloguePosition(const QString &list, const QString &number);
    // Adding positions (lewindow_positions.cpp).
    // Adds a new row and prices it (calculateRow) in the window's pricing context, naming the
    // position held on its day already (warnHeldOnDay). A row that would give its day a second
    // day-clinic flat rate (secondFlatRateRefusal) is refused by name and not added: false.
    bool appendPositionRow(const QStringList &row);
    // Adds a row as built, unpriced (the lab surcharge rows).
    void appendUnpricedRow(const QStringList &row);
    void finishAdding(QWidget *catalogue);
    void moveCatalogueLine(QTreeWidgetItem *item, int kind, QWidget *catalogue);
    void changeDelegatedTherapist(bool set);
    // The dialogs' busy note goes to the main window the window lives in, when that offers it.
    static void connectBusyNote(QWidget *parent);
    // The language of the window's case as it is stored now ("D", "F" or "I"), read again like
    // the law; shownLanguageLetter() is what the combo box shows.
    QString languageLetter() { return pricingContext().language; }
    QString shownLanguageLetter() const;
    void applyPreset(int preset);
    int addEmptyRow();
    void openEditor(int row, int col);
    void closeEditor();
    // Removes the open cell editor without taking what stands in it into its row.
    void removeEditor();
    void closeLeftEditor(QWidget *editor);
    // Checks and completes what the open cell editor holds before it is left: a short date is
    // written in full, a quantity that is not positive and an unknown position number are refused
    // (message, the row as it was when the cell was opened). False when what it held was refused.
    bool commitEditor();
    // Commits the open cell, as commitEditor. False when a count was refused in a row that has
    // none yet: the editor then stays in the count cell until one is given, whichever key left
    // it (Tab, Return, the arrows, Shift+Tab), else the position typed next would fill the row
    // with count 1 behind the user's back.
    bool commitOrKeepCount();
    // Leaves the open cell editor the way every key and click out of it does: checked, then saved.
    void leaveCell();
    void setGridWritable(bool on);
    void restoreColumnWidth(const QList<int> &columns);
    bool columnVisible(int dc) const;
    int gridCurrentRow() const;
    // Group changes (lewindow_group.cpp).
    QList<int> selectedGridRows() const;
    QList<int> qualifyingRows() const;
    void writeGroup(int field, const QList<int> &rows);
    void pasteClipboard(bool intoDatabase);
    // The pasted lines (after the header) the catalogues do not price, as "number (list) vom
    // date".
    QStringList unpricedClipboardLines(const QStringList &lines);
    // Of the rows a paste would add (34 texts each), the indexes of those to add: a row the case
    // holds already or the window shows, a row billed on the valid invoice it was copied from
    // (origins, one per row, for the services of an invoice) or a second day-clinic flat rate
    // of a day (ServiceExchange::heldPastedRows) is named and never added; a row of a position
    // held that day under another count, or of a date or count typing would ask about, is named
    // and added only when the user chooses so; the others when the user says so. Empty when
    // nothing is to be added.
    QList<int> pastedRowsNotHeld(const QList<QStringList> &rows,
                                 const QList<ServiceExchange::BilledOrigin> &origins = {});
    void refreshTo(int target, bool dropSelection);
    // Tells that nothing was stored: the database locked by another program (error empty or
    // naming the lock) or the database's own error.
    static void sayNotStored(const QString &error);
    // A write a store refused because of what it compared in its transaction: the case's rows
    // changed elsewhere (said, the case reloaded, the typing kept) or the case deleted (said).
    // False when the result is no such refusal.
    bool refusedByStore(const CaseSaveResult &result);
    // Whether the case was deleted since the window opened it (the number may belong to another
    // patient by now); then says so and the window writes nothing.
    bool caseDeleted();
    // Escape in a cell: the row as it was when the cell was opened, saved so.
    void escapeCell();
    // Entry checks (lewindow_entrychecks.cpp), the many-patient entry's (EntryChecks). Asks about a
    // value before it is taken: column Date, a date more than a year ahead or before the
    // patient's birth; column Quantity, a count above EntryChecks::kUsualCountLimit (position
    // names it). True to take it: "Ja", or nothing to ask; "Nein" leaves the row as it was.
    bool confirmEntry(int column, const QString &value, const QString &position = QString());
    // confirmEntry for the date and the count of a row an add-position dialog built.
    bool confirmNewRow(const QStringList &row);
    // Names (a notice, nothing refused) the services of the row's position on its date that the
    // case holds besides it: the other rows of the grid (grid row exceptRow is the row itself)
    // and those billed on an invoice that counts, except the invoice under change.
    void warnHeldOnDay(const QStringList &row, int exceptRow = -1);
    // The refusal of a row (as it is to be kept) that would give its day a second day-clinic
    // flat rate, or count its flat rate more than once (ServiceGroups::secondFlatRateText),
    // judged with the grid's other rows (grid row exceptRow is the row itself), alsoRows (rows
    // about to be added with it) and the case's rows billed on invoices that count, except the
    // invoice under change; "" when it may stand.
    QString secondFlatRateRefusal(const QStringList &row, int exceptRow = -1,
                                  const QList<QStringList> &alsoRows = {});
    // After grid row `row` moved from the day of `was` to another: names the position held
    // on its new day (warnHeldOnDay) and the catalogue supplements the move left behind without
    // their main service on the old day (ServiceGroups::supplementsLeftBehindText).
    void tellMovedRow(int row, const QStringList &was);

    PDataTree *metaTree = nullptr;
    PDataList *grid = nullptr;
    QLineEdit *eanEdit = nullptr;
    PButton *billChangeButton = nullptr;
    PButton *billDefButton = nullptr;
    QToolButton *wrapButton = nullptr;
    QLineEdit *tarifeSearchEdit = nullptr;
    QLineEdit *tarmedSpezSearchEdit = nullptr;
    QLineEdit *tarmedGrSearchEdit = nullptr;
    QLineEdit *mediSearchEdit = nullptr;
    QLineEdit *migelSearchEdit = nullptr;
    QLineEdit *laborSearchEdit = nullptr;
    QComboBox *m_languageCombo = nullptr;
    // The case's language the choice showed last (loaded with the case or stored by the choice):
    // what it goes back to when a chosen language is not stored.
    QString m_shownLanguage;
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editorIndex;
    QStringList m_editorRowBefore; // the row's cells when its editor was opened
    // The value of the open cell editor a question was answered "Ja" for: the same cell left
    // again (each way out commits it) is not asked about twice.
    QPointer<QWidget> m_confirmedEditor;
    QString m_confirmedValue;
    int editRow = -1;
    int editCol = -1;
    int savedColumnWidth = 0;
    bool dayClinic = false;
    bool m_splitterFixed = false;
    bool m_built = false;
    QString m_changeInvoiceNr;
    std::optional<QStringList> m_changeInvoiceRows;
    QList<QStringList> m_changeTakenOff;
    // Services files whose lines were added to the grid, with their number of lines: recorded
    // as imported with the save that stores them.
    QList<QPair<ServiceExchange::FileMark, int>> m_pendingFiles;
    // Rows pasted from an invoice's services, by their key, with the service each was there: its
    // record is written with the save or the remake that stores the row. A row the day's pricing
    // merged pasted services into (a laboratory surcharge) holds each of them.
    QMultiHash<QString, ServiceExchange::RowOrigin> m_pastedOrigins;
    QString m_patientNr;
    QString m_caseNr;
    QString m_law; // the law of the window's own case
    // The stamp of case deletions taken when the window opened its case or took another one.
    CaseDeletions::Stamp m_openedAt;
    // The case's open rows as the window last loaded or wrote them (storedCaseRows): every store
    // the window writes through compares them inside its write transaction and hands back the
    // rows it left; the window never takes the database as its base otherwise.
    QStringList m_storedRows;
    QPointer<Z5::TarValHelper> m_sumexClient;

    // Rows bound to their keys (lewindow_rows.cpp). Each row's cells as last loaded or stored, by
    // the grid's row key: a row whose cells differ from these, or that has none, holds typing
    // that is not stored yet.
    QHash<QString, QStringList> m_rowsAsStored;
    // The rows as the window loaded them from the case (by key): a row whose values end as they
    // were loaded bills as loaded, whatever was saved meanwhile.
    QHash<QString, QStringList> m_rowsAsLoaded;
    // After a reload, the rows' keys before it and after it (the grid numbers its keys anew);
    // empty without a reload since the last save.
    QHash<QString, QString> m_keysAfterReload;
    bool m_reloadedSinceSave = false;
    // The reporting reminders this window has shown.
    ReportReminders m_reportReminders;
    // The grid of an invoice under change as it was opened.
    QList<QStringList> m_changeOpenedRows;
    // "Nein" to the close question: the closing window stores nothing.
    bool m_workDropped = false;
    bool hasUnsavedRows() const;
    // Loads the case's open services into the grid, over whatever it holds: only after the work
    // in it was settled, saved or refused (kundeRefresh is the entry from outside).
    void reloadCaseRows();
    QStringList storedCellsOf(int row) const;
    // Fills the grid anew with these rows and takes them as the rows as loaded; nothing else in
    // the window empties the grid.
    void loadGrid(const QList<QStringList> &rows);
    void rememberRowsAsStored();
    // The key of a row, and the row that key names now, across a reload in between.
    QString rowKey(int row) const;
    int rowOfKey(const QString &key) const;
};
