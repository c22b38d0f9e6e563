// PInputLines: the input form of the practice program, a scroll view of labelled lines of ten
// kinds arranged in newspaper-like columns and groups.
#pragma once

#include "recorddeletions.h"
#include "formoutput.h"
#include "pbutton.h"
#include "pbuttonrep.h"
#include "pinputlinesdata.h"
#include "pplusminus.h"
#include "ptitlesbar.h"
#include "pupdown.h"

#include <QAbstractButton>
#include <QDate>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QFrame;
class QToolBar;
class LabelField;
class LabelHR;
class LabelTriangle;
class PTitleStrip;
class PButton;
class PButtonRep;
class PSQLiteDatabase;
class PButtonDblClick;
class QPrinter;
class QPushButton;

// Lines copied from a form: the kind of the form, the first and last line and their texts.
struct PInputLinesBlock
{
    QString kind;
    int start = -1;
    int end = -1;
    QStringList texts;
    bool isValid() const { return !kind.isEmpty() && start >= 0 && end >= 0; }
};

// A form of lines: titles and input lines (text, number, price, date, birth date, time, folder,
// file, choice), built in code line by line and read and written by index or by key.
//
// The form owns its rows (children of the scroll view's contents widget), lays them out in one or
// several columns, groups lines under their titles, highlights the current group in the shared
// form colours, hides lines on request, and offers selection, copying blocks of lines through
// the clipboard, erasing and an undo history. It keeps no database connection; binding a form to
// a table is the job of the classes built on it.
//
// Object names steer the form: a name containing "Dialog" gives one column without context
// menu, line clipboard, line hiding or history; "NoTitle" gives no top margin and no
// repeated-title strip.
class PInputLines : public QScrollArea
{
    Q_OBJECT
    friend class PTitleStrip;

public:
    explicit PInputLines(QWidget *parent = nullptr, const QString &name = QString());
    ~PInputLines() override;

    // ---- Line building. A maximum length (the column's size; -1 none) limits only typing into a
    // number or amount line: a text, folder or file line keeps whatever it is given whole. ------
    QWidget *addTitle(const QString &text);
    QWidget *addLine(const QString &label, const QString &value);
    QWidget *addLine(const QString &label, int maxLength, const QString &value);
    QWidget *addNumberLine(const QString &label, const QString &value);
    QWidget *addNumberLine(const QString &label, int maxLength, const QString &value);
    QWidget *addPriceLine(const QString &label, const QString &value);
    QWidget *addPriceLine(const QString &label, int maxLength, const QString &value, int decimals);
    QWidget *addDateLine(const QString &label, const QString &value);
    // A birth-date line when the label is "geb." or contains "geboren" or "geburt" (any case).
    QWidget *addDateLine(const QString &label, const QDate &date);
    QWidget *addTimeLine(const QString &label, const QString &value);
    QWidget *addDirLine(const QString &label, const QString &value);
    QWidget *addFileLine(const QString &label, const QString &value);
    QWidget *addComboLine(const QString &label, const QStringList &items);
    QWidget *addComboLine(const QString &label, const QStringList &items, const QString &currentText);
    QWidget *addComboLine(const QString &label, const QStringList &items, int index);
    // The generic adders; every specialised adder ends here.
    QWidget *addLine(int kind, const QString &label, const QString &value, int maxLength,
                     const QString &key, bool readOnly, int decimals);
    QWidget *addLine(int kind, const QString &label, const QStringList &values, int index,
                     int maxLength, const QString &key, bool readOnly, int decimals);
    // Gives the most recently added input line its key.
    void setLineKey(const QString &key);

    // ---- Text access (index = 0-based input line; asIndex concerns choices only) ------------
    void setText(int index, const QString &text, bool asIndex = false);
    void setText(const QString &key, const QString &text, bool asIndex = false);
    QString text(int index, bool asIndex = false) const;
    QString text(const QString &key, bool asIndex = false) const;
    void setPrice(int index, double value);
    QDate date(int index) const;
    // Text of a date line with German month names turned into dd.MM.yyyy; format "dd.MM.yyyy"
    // or empty, anything else gives an empty text.
    QString dateText(int index, const QString &format = QString()) const;
    int comboIndex(int index) const;
    bool hasKey(const QString &key) const;
    QLineEdit *lineEdit(int index) const;
    void setLineReadOnly(int index, bool readOnly);
    void clearLines();
    QWidget *ensureLineVisible(int index);

    // ---- Whole-form texts --------------------------------------------------------------------
    // The stored texts of all lines, stripped, each followed by a tab.
    QString textsOfAllLines() const;
    void setTextsFromTabs(const QString &text);
    // "from", "to" and the texts of lines from .. to, separated by tabs (or ",").
    void setTextsFromString(const QString &text, bool force = false);
    // key TAB type TAB value per line, records separated by LF "£££" LF.
    QString linesAsText() const;
    void pasteText(const QString &text);
    bool isModified() const;
    void setUnmodified();
    bool snapshotTaken() const { return m_snapshotTaken; }
    // Replaces "<key>" and "<key1|key2|literal>" by line texts.
    QString expandKeys(const QString &templateText) const;

    void setForbidCopyPaste(bool forbid) { m_forbidCopyPaste = forbid; }
    void setForbidPopup(bool forbid) { m_forbidPopup = forbid; }
    void setForbidHiding(bool forbid) { m_forbidHiding = forbid; }
    bool forbidCopyPaste() const { return m_forbidCopyPaste; }
    bool forbidPopup() const { return m_forbidPopup; }
    bool forbidHiding() const { return m_forbidHiding; }

    PInputLinesData &data() { return m_data; }
    const PInputLinesData &data() const { return m_data; }
    int lineKind(int index) const { return m_data.kind(index); }

    // ---- Layout ------------------------------------------------------------------------------
    void arrangeLines(bool oneColumn);
    void setViewOneGroup();
    void setViewOneColumn();
    void setRowHeight(int height);
    void setMaxColWidth(int width);
    void setRepeatTitle(bool repeat);
    void setWarnUnsaved(bool warn) { m_warnUnsaved = warn; }
    bool warnUnsaved() const { return m_warnUnsaved; }
    int rowCount() const { return m_allRows.size(); }
    int lineCount() const { return m_data.lineCount(); }
    int rowHeight() const { return m_rowHeight; }
    int maxColWidth() const { return m_maxColWidth; }
    int topMargin() const { return m_topMargin; }
    bool repeatTitle() const { return m_repeatTitle; }
    bool isHorizontal() const { return m_horizontal; }
    bool isOneColumn() const { return m_oneColumn; }
    bool isOneGroup() const { return m_oneGroup; }
    int columnWidth(bool horizontalFormat) const { return horizontalFormat ? m_colWidthH : m_colWidthV; }
    void setColumnWidth(bool horizontalFormat, int width);
    int minColWidth() const { return m_minColWidth; }
    // Number of columns of the last multi-column layout (0 before any).
    int columnCount() const { return m_columnLabelWidths.size(); }
    // Position of a row object after the last layout, in contents coordinates.
    QPoint rowPosition(QWidget *rowObject) const;
    const QList<QWidget *> &allRows() const { return m_allRows; }
    const QList<QWidget *> &visibleRows() const { return m_visibleRows; }
    QWidget *contentsWidget() const { return widget(); }
    QFrame *bottomBox() const { return m_bottomBox; }
    LabelTriangle *triangle() const { return m_triangle; }

    // Buttons that the button bar creates and hands to the form.
    enum ViewState { ViewSeveralColumns, ViewOneGroup, ViewOneColumn };
    void setColumnControl(PPlusMinus *control) { m_columnControl = control; }
    void setFormatButton(QAbstractButton *button);
    void setViewsButton(QAbstractButton *button);
    ViewState viewState() const { return m_viewState; }

    // ---- Groups, hidden lines, navigation ------------------------------------------------------
    void setConfRowsFile(const QString &fileName) { m_confRowsFile = fileName; }
    QString confRowsFile() const { return m_confRowsFile; }
    void storeShownRows();
    void restoreShownRows();
    void updateVisibleRows();
    bool isLineHidden(int index) const;
    // The line's label without its colon (its key when it has none), as notices name it.
    QString lineName(int index) const;
    // The first date or time line whose text cannot be stored; -1 when none.
    int firstUnstorableLine() const { return m_data.firstImpossibleDate(); }
    PUpDown *makeGotoTitelButton(QWidget *parent);
    void updateGotoTitelButton();
    PTitlesBar *makeTabBar(QWidget *parent);
    PTitlesBar *tabBar() const { return m_tabBar; }
    PUpDown *gotoTitelButton() const { return m_gotoButton; }
    QWidget *setFocusLine(int index);
    QWidget *setFocusLineByKey(const QString &key);
    void ensureGroupVisible(QWidget *w);
    bool isLineReadOnly(int index) const;
    QString lastRowGroup() const;
    static QWidget *editWidget(QWidget *w);
    QWidget *currentWidget() const { return m_currentWidget; }
    int currentLine() const;
    QString currentGroup() const { return m_currentGroup; }
    QMenu *gotoMenu() const { return m_gotoMenu; }

    // ---- Colours, language, geometry, shared tool bar ------------------------------------------
    void updateColors();
    void setGroupColor(const QString &group, const QColor &color);
    void setGroupBackground(const QString &group, const QColor &color);
    void setGroupTitleColor(const QString &group, const QColor &color);
    // Reads [Menus] Sprache of folder + "vesk.ini"; German gives the empty language.
    void loadLanguage(const QString &folder);
    QString language() const { return m_language; }
    void setLanguage(const QString &language) { m_language = language; }
    // A label or title in the form's language (through the menu dictionary); unchanged for German.
    QString translate(const QString &text) const;
    void setGeometryFile(const QString &fileName) { m_geometryFile = fileName; }
    QString geometryFile() const { return m_geometryFile; }
    void saveGeometry(QWidget *window);
    void loadGeometry(QWidget *window);
    void setMainWindow(QMainWindow *mainWindow, QMdiArea *workspace);
    void bottomToToolBarOn(QMainWindow *mainWindow, QMdiArea *workspace);
    void bottomToToolBarOff();
    bool isAttached() const { return m_attached; }
    static QToolBar *sharedToolBar();
    static PInputLines *sharedToolBarForm();
    static int attachedFormCount();

    // ---- Editing -------------------------------------------------------------------------------
    // Lines copied from a form travel on the system clipboard as MIME data of their own type
    // next to the plain text, so a block is pasted only while the clipboard still holds exactly
    // that block: anything put on the clipboard later, by this or another program, replaces it.
    static const QString &blockMimeType();
    // Puts a block (the form kind, the first and last line copied and their stored texts) on the
    // clipboard (and the selection where there is one) together with the plain text.
    static void putBlockOnClipboard(const PInputLinesBlock &block, const QString &plainText);
    // The block the clipboard holds now; an invalid block when it holds none.
    static PInputLinesBlock clipboardBlock();
    // Names the kind of this form: its table and the kind and key (or label) of every line. A
    // block is pasted line by line only into a form of the same kind.
    QString formKind() const;
    int selectionStart() const { return m_selStart; }
    int selectionEnd() const { return m_selEnd; }
    bool hasSelection() const { return !m_noSelection; }
    bool isLineSelected(int index) const;
    bool historyEnabled() const { return m_historyOn; }
    void setHistoryMaximum(int maximum) { m_historyMax = maximum; }
    int historyMaximum() const { return m_historyMax; }
    const QStringList &historyEntries() const { return m_history; }
    int historyPosition() const { return m_historyPos; }
    void recordHistory();
    void updateHistoryActions();
    void restoreHistoryEntry(const QString &entry);
    // The texts of all lines as one history state: each whole, blanks kept, its tabs, line breaks
    // and backslashes escaped, so that a value holding them cannot shift the others on undo.
    QString historyState() const;
    void restartHistory();
    // The undo and redo buttons of the button bar, enabled with the history.
    void setHistoryButtons(QAbstractButton *undo, QAbstractButton *redo);
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    // The line context menu as last opened (null before the first use).
    QMenu *lineMenu() const { return m_lineMenu; }
    void showLineMenu(const QPoint &globalPos);

    // ---- Database binding: table, load, save, new record ----------------------------------------
    // Tests the database file and, when it opens, keeps the six settings (driver mapped).
    bool setDatabase(const QString &driver, const QString &database, const QString &host, int port,
                     const QString &user, const QString &password);
    bool isBoundToDatabase() const { return !m_dbDriver.isEmpty(); }
    QString databaseDriver() const { return m_dbDriver; }
    QString databaseName() const { return m_dbName; }
    // Reads the field-definition file, builds the select statement and binds the table.
    void loadTable(const QString &table, const QString &definitionFile,
                   const QStringList &keyColumns, const QStringList &keyValues);
    void loadTableWithSelect(const QString &table, const QString &select,
                             const QString &definitionFile, const QStringList &keyColumns,
                             const QStringList &keyValues);
    // Creates the table when missing, loads the record, builds the lines and keeps the binding.
    // Key values are bound as parameters; table and column names must be plain identifiers.
    void bindTable(const QString &table, const QString &select, const QList<QStringList> &definitions,
                   const QStringList &keyColumns, const QStringList &keyValues);
    QString tableName() const { return m_tableName; }
    QStringList keyColumns() const { return m_keyColumns; }
    QString selectStatement() const { return m_selectStatement; }
    const QList<QStringList> &fieldDefinitions() const { return m_definitions; }
    // Whether the select statement reads the column (the form then has a line for it).
    bool isColumnShown(const QString &column) const;
    // The select statement reads a column when it stands between "," or " " and "," or " ".
    static bool isColumnShownIn(const QString &statement, const QString &column);
    // Letters, digits and "_", not starting with a digit: the only names put into statements.
    static bool isPlainIdentifier(const QString &name);
    // A "Combo" definition row whose column stores the item text (items end in ";<text>").
    static bool storesItemText(const QStringList &definition);
    void setNewKeyLimit(const QString &limit) { m_newKeyLimit = limit; }
    QString newKeyLimit() const { return m_newKeyLimit; }
    // A new record is not stored yet: its key line shows the number it would get now, and saving
    // takes the next free number in the same transaction as the insert and never updates a row.
    bool isNewRecord() const { return !m_proposedKey.isEmpty(); }
    // The record shown becomes a new one numbered on the second key within the first key's
    // value (a new case of a patient): the second key line shows `proposed`, and saving takes
    // the next free number of that patient in the same transaction as the insert.
    void setNewOnSecondKey(const QString &proposed);
    // The record the form shows was deleted: saving it is refused from now on, so that the form
    // never writes into a record that takes its number later.
    void invalidateRecord();
    // Every open form bound to table whose stored record has the key values keyValues (in the
    // order of its key columns) is invalidated. Called for every deletion this program records.
    static void invalidateRecordForms(const QString &table, const QStringList &keyValues);
    // Every open form bound to table that makes a new record numbered within the first key's
    // value firstKey (a new case of a patient gone with its last case) is invalidated.
    static void invalidateNewCaseForms(const QString &table, const QString &firstKey);
    bool isRecordInvalidated() const { return m_recordGone; }
    // Whether the record the form loaded (or the case it makes a new case of) was deleted since:
    // by this program or, as recorded in the database, at another workstation; its key may name
    // another record by now. Invalidates the form.
    bool isRecordDeleted();
    bool isReady() const { return !m_loadingRecord && (m_ready || !m_firstShow); }
    // The texts that count as unmodified (taken at load, save, new record and setUnmodified).
    QString referenceTexts() const { return m_snapshot; }
    // Caption and print-title templates ("<key>" placeholders), set from the configuration.
    void setCaptionTemplates(const QString &caption, const QString &captionForNew);
    void setPrintTitleTemplates(const QString &printTitle, const QString &printTitleForNew);
    QString printTitle() const { return m_printTitle; }
    void setPrintTitle(const QString &title) { m_printTitle = title; }
    // The absolute name of the form configuration file the form was built from.
    void setConfigFile(const QString &fileName) { m_configFile = fileName; }
    QString configFile() const { return m_configFile; }

    // The unsaved-changes question: 0 "Ja", 1 "Nein", 2 "Abbrechen". Tests install an asker
    // that answers instead of the modal box; an empty asker restores the box.
    using UnsavedChangesAsker = std::function<int(const QString &title)>;
    static UnsavedChangesAsker setUnsavedChangesAsker(UnsavedChangesAsker asker);
    static int askUnsavedChanges(const QString &title);
    // Asks when the question is on and the form is modified; "Ja" saves. False for "Abbrechen".
    bool confirmUnsavedChanges();

    // ---- Search row, found records, choice list ---------------------------------------------------
    void makeSearchFields(QWidget *box);
    void selectRecord(const QStringList &keyColumns, const QStringList &keyValues);
    void setSearchSortCols(const QList<int> &columns) { m_searchSortCols = columns; }
    QList<int> searchSortCols() const { return m_searchSortCols; }
    void showFoundRecord();
    void updateDataButtons();
    const QList<QWidget *> &searchWidgets() const { return m_searchWidgets; }
    QString foundStatement() const { return m_foundStatement; }
    int foundCount() const { return m_foundCount; }
    int foundPosition() const { return m_foundPosition; }
    PButtonRep *prevButton() const { return m_prevButton; }
    PButtonRep *nextButton() const { return m_nextButton; }
    PButton *listButton() const { return m_listButton; }

    // ---- Output: print, Word and Excel, PDF, text files -----------------------------------------
    // Prints the form page by page after the settings dialog and the print dialog.
    void printLines(const QString &title);
    QString htmlTable(const QString &title) const;
    bool isDateLine(int index) const;
    // Every line as the outputs read it: group, label and stored text, stripped; dates of
    // exactly 8 characters as dd.MM.yyyy.
    QList<FormOutputLine> outputLines() const;
    // The PDF that generatePDF() shows; pages receives the page count.
    QByteArray pdfDocument(const QString &title, int *pages = nullptr) const;
    // One line of tab-separated fields: first, last, the stored texts of lines first .. last.
    [[nodiscard]] bool writeToFile(int first, int last, const QString &fileName,
                                   QString *error = nullptr) const;
    // With alsoReadOnly false, read-only lines keep their text.
    bool readFromFile(const QString &fileName, bool alsoReadOnly);
    // The forms' Word and Excel program paths (program-wide, empty at start; the main window
    // copies its own paths into them). A default found by an export is kept here.
    static QString &wordPath();
    static QString &excelPath();
    // Takes the place of the print dialog (tests print into a PDF file); returns the previous one.
    using PrintDialogHook = std::function<bool(QPrinter &)>;
    static PrintDialogHook setPrintDialogHook(PrintDialogHook hook);

    // ---- Button bar and fill buttons ------------------------------------------------------------
    // Each maker creates its button in the bar (and the bar's box layout, when it has one).
    PButton *makeToolBarButton(QWidget *bar);
    PButton *makeSaveButton(QWidget *bar);
    PButton *makeNewButton(QWidget *bar);
    // One button per active section [button_sql_N] / [button_N] of the configuration file.
    QList<PButton *> makeSqlButtons(QWidget *bar, const QString &configFile);
    QList<PButton *> makeTextButtons(QWidget *bar, const QString &configFile);
    PButtonRep *makeUndoButton(QWidget *bar);
    PButtonRep *makeRedoButton(QWidget *bar);
    PButton *makeWordButton(QWidget *bar);
    PButton *makeExcelButton(QWidget *bar);
    PButton *makePdfButton(QWidget *bar);
    PButton *makePrintButton(QWidget *bar);
    PButtonDblClick *makeEraseButton(QWidget *bar);
    PButton *makeOrientationButton(QWidget *bar);
    PPlusMinus *makeColumnsButton(QWidget *bar);
    PButton *makeViewsButton(QWidget *bar);
    PButton *newRecordButton() const { return m_newRecordButton; }
    PButton *toolBarButton() const { return m_toolBarButton; }
    QString fillConfigFile() const { return m_fillConfigFile; }
    // The fill buttons with the number N of the section each was made from.
    QList<QPair<PButton *, int>> sqlFillButtons() const;
    QList<QPair<PButton *, int>> textFillButtons() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // Layout
    void setOneColumn();
    void calculateColParams();
    void adjustLines();
    void setDecorWidgets();
    void setFormatHV();
    void changeColumns(int unused, bool more);
    void setViews();
    // Groups, hidden lines, navigation
    void hideLine(int index);
    void showLine(int index);
    void showLinesActiveGroup();
    void showAllLines();
    void saveConfRows();
    void loadConfRows();
    void setMouseLine(int line);
    void setMouseWidget(QWidget *w);
    void setMouseMoveWidget(QWidget *w);
    void gotoTitelUp();
    void gotoTitelDown();
    void gotoTitelPopup(const QPoint &pos);
    void gotoTitelByMenu(int id);
    void gotoTitel();
    void gotoTitel(const QString &group);
    void actualizeTab(int line);
    void setFocusFirstLine();
    void adjustTriangle();
    // Colours, tool bar
    void bottomToToolBar();
    void setToolBar(QWidget *activated);
    // Editing
    void selectLine(int index, bool selected);
    void selectGroup();
    void selectAllLines();
    void copySelectedLines();
    void cutSelectedLines();
    void pasteAuto();
    void pasteAtCurrent();
    void eraseSelectedLines();
    void eraseCurrentLine();
    void eraseTitelGroup();
    void eraseAll();
    void erasePopup(const QPoint &pos);
    void enableHistory(bool on);
    void undoLines();
    void redoLines();
    void scrollMe(QEvent *event);
    // Reports edits of text lines with the index of the focused line.
    void textChanged(const QString &text);

    // Database binding. save() is false when nothing was stored (the form keeps what was typed,
    // or shows the record anew when it was changed elsewhere since it was loaded).
    bool save();
    void setNew();
    // Search and found records
    void search();
    void prevData();
    void nextData();
    void listData();
    // Output
    void print();
    void printWithCaption();
    void toWord();
    void toExcel();
    void generatePDF();
    // Fill buttons
    void fillSQLdata(QPushButton *button);
    void fillTEXTdata(QPushButton *button);

signals:
    void textChanged(const QString &text, int line);
    void lineChanged(int line);
    void signalLastRowReturn();
    void pressedEscapeKey();
    // Ctrl+P in a field; the output part of the form connects its printing here.
    void printRequested();
    // Database binding: a save changed the stored texts; the caption was set anew.
    void saveSuccess();
    void newCaption();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // building
    void addSpacerRow();
    QWidget *createInputWidget(int kind, QWidget *row);
    void placeRowProvisionally(QWidget *rowBox);
    // layout helpers
    QList<QWidget *> layoutRows() const;
    QWidget *rowBoxOf(QWidget *rowObject) const;
    static bool isTitleRow(const QWidget *rowObject);
    static bool isSpacerRow(const QWidget *rowObject);
    static bool isInputRow(const QWidget *rowObject);
    LabelField *rowLabel(QWidget *rowObject) const;
    int visibleWidth() const;
    int visibleHeight() const;
    int columnStep(int totalWidth, int columns) const;
    // The columns of the multi-column layout for n shown rows: their number, the width they share
    // and the height of one; false when the horizontal format has room for fewer than two rows.
    bool columnGrid(int n, int *count, int *totalWidth, int *columnHeight) const;
    void parkDecor();
    void setMultiColumnScrollBars();
    void makeCurrentVisible();
    void collectShownGroup(const QString &group);
    void parkRowBox(QWidget *rowBox);
    void hideRowOfLine(int index);
    void relayoutAfterHiding();
    // The first line after line that is neither hidden nor read-only; -1 when there is none.
    int nextEditableShownLine(int line) const;
    void applyViewsButton();
    void setControlsEnabled(bool enabled);
    void updateMargins();
    void fitScrollBars();
    QString viewsTooltip(ViewState state) const;
    // editing helpers
    void currentLineHandling();
    bool navigate(bool forward, bool isTab);
    void dragSelection(const QPoint &posInWidget, QWidget *source);
    void unselectAll();
    void eraseLines(const QList<int> &lines);
    // True, with a notice, while a record is being loaded: the lines hold neither record, and an
    // action of the user (a new record, a search, erasing, pasting, undo) that arrives meanwhile
    // would mix its lines into the record being loaded. Each such action asks it first.
    bool refusedWhileLoading() const;
    void afterPaste();
    void pasteIntoEditable(int index);
    // Pasted text enters line `index` as if typed (empties it first with `replace`).
    void typeIntoLine(int index, const QString &text, bool replace);
    void pasteIntoDateLine(int index, QLineEdit *edit, const QString &text, bool replace);
    void pasteIntoReadLine(int index, QLineEdit *edit, const QString &text, bool replace);
    void pasteParts(int current, const QStringList &parts, bool typed);
    void placeBlock(int first, const QStringList &texts);
    QStringList keyOfRow(const QStringList &values) const;
    void keepFoundKeys(const QList<QStringList> &rows);
    // The name of line `index` for a notice: its label without the colon, else its key.
    QString clipboardText() const;
    QList<int> groupLines(const QString &group) const;
    int focusedRowIndex(const QList<QWidget *> &rows) const;
    void moveTriangleTo(QWidget *w);
    void applyCurrentGroupColors(const QString &group);

    PInputLinesData m_data;
    PInputLineRecord m_buffer;
    int m_inputCounter = -1;
    QString m_currentGroupText; // the group of the last title added while building
    QString m_snapshot;
    bool m_snapshotTaken = false;
    bool m_forbidCopyPaste = false;
    bool m_forbidPopup = false;
    bool m_forbidHiding = false;

    // rows and layout
    QList<QWidget *> m_allRows;
    QList<QWidget *> m_visibleRows;
    QList<QWidget *> m_shownGroup;
    QHash<QWidget *, QPoint> m_rowPositions;
    QList<int> m_columnLabelWidths;
    QList<int> m_columnBreaks;
    QList<int> m_columnTops;
    int m_lastColumnStep = 0;
    int m_rowHeight = 22;
    int m_leftDistance = 5;
    int m_rightDistance = 5;
    int m_topMargin = 22;
    int m_bottomMargin = 0;
    bool m_fittingScrollBars = false;
    bool m_repeatTitle = true;
    bool m_horizontal = true;
    bool m_oneColumn = false;
    bool m_oneGroup = false;
    int m_colWidthV = 300;
    int m_colWidthH = 300;
    int m_minColWidth = 200;
    int m_defaultColWidth = 300;
    int m_maxColWidth = 700;
    bool m_colParamsComputed = false;
    int m_singleLabelWidth = 0;
    bool m_firstShow = true;
    int m_rowY = 0; // provisional placement while building
    QList<QWidget *> m_separators;
    QList<QWidget *> m_fillers;
    LabelHR *m_endFiller = nullptr;
    LabelTriangle *m_triangle = nullptr;
    QFrame *m_bottomBox = nullptr;
    PTitleStrip *m_strip = nullptr;
    QPointer<PPlusMinus> m_columnControl;
    QPointer<QAbstractButton> m_formatButton;
    QPointer<QAbstractButton> m_viewsButton;
    ViewState m_viewState = ViewSeveralColumns;
    bool m_warnUnsaved = true; // the unsaved-changes question is on until configured off

    // groups and navigation
    QPointer<QWidget> m_currentWidget;
    QString m_currentGroup;
    int m_contextLine = -1;
    int m_mouseMoveLine = -1;
    QString m_shownRowsSnapshot;
    QString m_confRowsFile;
    QPointer<PTitlesBar> m_tabBar;
    QString m_lastTabGroup;
    QPointer<PUpDown> m_gotoButton;
    QPointer<QMenu> m_gotoMenu;
    int m_lastHighlighted = -1;

    // colours, language, geometry, tool bar
    QString m_language;
    QString m_geometryFile;
    bool m_attached = false;
    QPointer<QMainWindow> m_mainWindow;
    QPointer<QMdiArea> m_workspace;

    // editing
    int m_selStart = -1;
    int m_selEnd = -1;
    int m_selAnchor = -1;
    bool m_noSelection = true;
    bool m_dragging = false;
    bool m_historyOn = false;
    QStringList m_history;
    int m_historyPos = -1;
    int m_historyMax = 500;
    bool m_recordingPaused = false;
    bool m_canUndo = false;
    bool m_canRedo = false;
    QPointer<QAbstractButton> m_undoButton;
    QPointer<QAbstractButton> m_redoButton;
    QPointer<QMenu> m_lineMenu;

    // database binding, search, found records
    // Shows a stored record read after the stamp of deletions loadedAt was taken.
    void fillFromRow(const QStringList &values, const RecordDeletions::Stamp &loadedAt);
    void setCaptionFrom(const QString &templateText);
    QList<QStringList> runQuery(PSQLiteDatabase &db, const QString &sql, const QVariantList &params,
                                bool *ok) const;
    // Runs sql on the bound database into rows; false when the database does not open or the
    // statement fails. *before: the stamp of deletions taken on the connection before the query.
    bool queryBound(const QString &sql, const QVariantList &params, QList<QStringList> *rows,
                    RecordDeletions::Stamp *before = nullptr) const;
    QString nextKey(PSQLiteDatabase &db, const QString &limit) const;
    // Whether the form is bound to the patients' table, whose numbers other tables use too.
    bool isPatientTable() const;
    // The stored case (its patient and case number, by the key columns nr and f_nr) whose row a
    // save of a patient form writes under key.
    QStringList caseOfKey(const QStringList &key) const;
    // A save of a stored case (by a form showing the law's line) that gives it another law asks
    // first when the case has open TARMED services priced under the old law
    // (caseLawChangeQuestion): true to go on ("Neu berechnen"), false when the user chose
    // "Abbrechen" or the case could not be read (said so).
    bool confirmCaseLawChange(const QStringList &key);
    // A date line holding a date that does not exist refuses the save: says so naming the line,
    // and gives it the focus.
    bool refuseImpossibleDate();
    // The refusal of a save of a record deleted since the form loaded it, naming its key.
    QString deletedNotice() const;
    // A save refused over a change made elsewhere: the record as stored now, with what was typed
    // into the fields that change left alone put back (for the user to save again); says which.
    void reloadKeepingTyped(const QStringList &freshRow, const RecordDeletions::Stamp &readAt);
    // The bound columns the select statement shows, in the order of the definitions.
    QStringList shownColumns() const;
    // What save() would write into each shown column now.
    QHash<QString, QString> valuesToWrite() const;
    // The stored record the form shows from now on (found false: none was stored under its key):
    // its stored values by column, its key and what the form would write, the base of the next
    // save's check and of the columns it writes. loadedAt: the stamp of deletions taken before the
    // record was read.
    void rememberLoadedRecord(bool found, const QHash<QString, QString> &stored,
                              const RecordDeletions::Stamp &loadedAt);
    // The shown columns of the record under key, trimmed; false when the query fails. *exists
    // tells whether the record is there.
    bool readStoredRecord(PSQLiteDatabase &db, const QStringList &key, QHash<QString, QString> *stored,
                          QStringList *row, bool *exists) const;
    // Stores the new record under the next free number (or the free number the user typed into
    // an editable key line) in one immediate transaction; "" on success with *number set, else
    // the error, with *taken when the typed number is stored already. *storedAt: the stamp of
    // deletions taken in that transaction.
    QString insertNewRecord(PSQLiteDatabase &db, QString *number, bool *taken,
                            RecordDeletions::Stamp *storedAt);
    // Whether the record the form loaded was deleted since it was loaded, read in db (inside the
    // save's write transaction); *ok false when the record of deletions could not be read.
    bool loadedRecordDeletedIn(PSQLiteDatabase &db, const QStringList &key, bool *ok) const;
    // Whether the patient number is still held by the person the form loaded (name, first name
    // and birth date as loaded); false when nobody holds it.
    bool samePatientHoldsNumber(PSQLiteDatabase &db, const QString &nr) const;
    QString searchHead() const;
    QStringList orderedColumns(int definitionColumn) const;
    // The columns named under key in the form configuration file, else those ordered by
    // definitionColumn; names that are no plain identifiers are dropped with a warning from caller.
    QStringList searchColumns(const QString &key, int definitionColumn, const char *caller) const;
    void makeDataButtons();
    // After a record was looked up: the caption of the found record, or the notice that none was.
    void announceFound(bool found);
    void showDataButtons(bool show);
    QString m_dbDriver;
    QString m_dbName;
    QString m_dbHost;
    int m_dbPort = 0;
    QString m_dbUser;
    QString m_dbPassword;
    QString m_tableName;
    QStringList m_keyColumns;
    QString m_selectStatement;
    QList<QStringList> m_definitions;
    QString m_newKeyLimit;
    QString m_proposedKey; // set while the form holds a new record that is not stored yet
    bool m_numberSecondKey = false; // the new record's number is its second key
    // The stored record as the form loaded (or last saved) it.
    bool m_recordLoaded = false;
    bool m_recordGone = false;
    QStringList m_loadedKey;
    RecordDeletions::Stamp m_loadedAt; // the deletions recorded when the record was loaded
    QHash<QString, QString> m_loadedStored;
    QHash<QString, QString> m_loadedWritten;
    bool m_ready = false;
    bool m_loadingRecord = false;
    QString m_captionTemplate;
    QString m_captionForNewTemplate;
    QString m_printTitleTemplate;
    QString m_printTitleForNewTemplate;
    QString m_printTitle;
    QString m_configFile;
    QPointer<QWidget> m_searchBox;
    QList<QWidget *> m_searchWidgets;
    QList<int> m_searchSortCols;
    QString m_foundStatement;
    QVariantList m_foundParams;
    int m_foundCount = 0;
    int m_foundPosition = 0;
    QList<QStringList> m_foundKeys; // the key of each found record, in the order shown
    QPointer<PButtonRep> m_prevButton;
    QPointer<PButtonRep> m_nextButton;
    QPointer<PButton> m_listButton;

    // output, button bar and fill buttons
    bool toOffice(bool excel);
    void afterFill(const QString &lastKey, bool anySet);
    bool fillLine(const QString &key, const QString &value);
    QPointer<PButton> m_newRecordButton;
    QPointer<PButton> m_toolBarButton;
    QString m_fillConfigFile;
    using FillButtons = QList<QPair<QPointer<PButton>, int>>;
    // Buttons for the sections groupPrefix + n (n = 1 to 10) that [bottom_bar] switches on with
    // flagPrefix + n = 1 and that have a caption; clicking one calls fill.
    QList<PButton *> makeFillButtons(QWidget *bar, const QString &configFile,
                                     const QString &flagPrefix, const QString &groupPrefix,
                                     FillButtons &buttons,
                                     void (PInputLines::*fill)(QPushButton *));
    FillButtons m_sqlFillButtons;
    FillButtons m_textFillButtons;
};
