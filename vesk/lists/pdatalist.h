// PDataList: the program's read-only list table over text rows.
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableView>

class PDataListModel;
class PButtonSunken;
class PSearchField;
class PUpDown;
class QLineEdit;
class QMenu;
class QScrollBar;
class QToolButton;

// A table view over a PDataListModel with the Qt 3 table API its callers use (numRows, text,
// setText, currentRow, selectRow, adjustColumn, ...) and the list's own operations, which take
// data columns. Table column 0 shows line numbers, table column 1 the hidden running key, data
// column d is table column d + 2, the last column is an empty filler.
// Read-only, single-row selection, sorted by a click on a header. Buttons, search fields and
// scroll bars it creates belong to the parent they are created in.
class PDataList : public QTableView
{
    Q_OBJECT
public:
    // paintFlag is kept for the callers' signature and has no effect.
    explicit PDataList(QWidget *parent = nullptr, bool paintFlag = false, const char *name = nullptr);
    ~PDataList() override;

    PDataListModel *dataModel() const { return m_model; }

    // Qt 3 table API (table columns) -------------------------------------------------------------
    int numRows() const;
    void setNumRows(int rows); // 0 empties the list
    int numCols() const;
    QString text(int row, int tableCol) const;
    void setText(int row, int tableCol, const QString &text);
    int currentRow() const; // -1 when none
    int currentColumn() const;
    void selectRow(int row);
    // Every row, hidden ones included, as selecting them one by one would.
    void selectAllRows();
    bool isRowSelected(int row, bool full = false) const;
    void adjustColumn(int tableCol);
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    void setColumnMovingEnabled(bool on);

    // Columns (data columns) ------------------------------------------------------------------------
    void setColumnTitles(const QStringList &titles);
    int numDataCols() const;
    // Qt 3 alignment flags: 1 left, 2 right, 68 centred. The cell alignment paints and prints.
    void setColAlignment(int dc, int headerAlign, int cellAlign);
    void setColSortType(int dc, int type);
    void setColSortText(int dc) { setColSortType(dc, 0); }
    void setColSortNumber(int dc) { setColSortType(dc, 1); }
    void setColSortDate(int dc) { setColSortType(dc, 2); }
    void setColSortBirthday(int dc) { setColSortType(dc, 3); }

    // Rows ------------------------------------------------------------------------------------------
    // Appends a row: value i into data column i, missing values empty, surplus dropped; an
    // 8-character value without "." in a date or birthday column is shown as dd.MM.yyyy.
    void addLine(const QStringList &values);
    void addLineRaw(const QStringList &values);
    // Appends all rows at once, dates read as addLine reads them: one insertion the view handles
    // once, where a row added at a time costs the view a pass each.
    void addLines(const QList<QStringList> &rows);
    void setLine(const QStringList &values, int row);
    // One row per result row. Values of "Combo" columns (by name in definition column 0) are
    // replaced by their item texts; each row's result position goes into table column 0.
    void addLinesWithComboTexts(const QStringList &colNames, const QList<QStringList> &defRows,
                                const QList<QStringList> &rows);

    // Cells -----------------------------------------------------------------------------------------
    virtual QString cellText(int row, int dc) const;
    // cellText, with a shown date of a date or birthday column as yyyyMMdd.
    virtual QString cellValue(int row, int dc) const;
    void setCellText(int row, int dc, const QString &text);

    // Finding and selecting -------------------------------------------------------------------------
    int findLine(int dc, const QString &text, int fromRow = 0) const;
    int findLine(int dc1, const QString &text1, int dc2, const QString &text2, int fromRow = 0) const;
    void selectLine(int row);
    void setCurrentLine(int row);
    // The key of the row last made current with setCurrentLine or selectLine. When rows come in
    // while the list has no current row, the row with this key becomes current again, so the
    // current row survives a refill.
    QString rememberedKey() const { return m_rememberedKey; }

    // Hiding ----------------------------------------------------------------------------------------
    void hideLine(int row);
    bool isLineHidden(int row) const;
    bool isColHidden(int dc) const;

    // Widths, letters, search ------------------------------------------------------------------------
    PButtonSunken *setButtonBreakText(QWidget *parent, const QList<int> &dcs);
    PButtonSunken *setButtonAdjustCols(QWidget *parent);
    bool autoAdjustCols() const { return m_autoAdjust; }
    void setLetterCol(int dc);
    QScrollBar *setScrollBarLetters(QWidget *parent, int dc);
    PUpDown *setButtonsLetters(QWidget *parent, int dc);
    QLineEdit *setSearchEd(QWidget *parent, int dc, bool caseSensitive, bool contains);
    void setSignalReturn(bool on) { m_signalReturn = on; }
    void setDropEnabled(bool on);
    // Jumps from the current row to the first row of the next (or previous) initial letter of
    // the letter column; false when there is none.
    bool jumpToNextLetter();
    bool jumpToPreviousLetter();

    // Colours ---------------------------------------------------------------------------------------
    void setCellColor(int dc, int row, const QColor &colour);
    void setCheckedColor(const QColor &colour);

    // Output ----------------------------------------------------------------------------------------
    void print(const QString &title);
    QString toText() const;
    QString rowsAsText(const QString &colSep, const QString &rowSep) const;
    QToolButton *setButtonToWord(QWidget *parent);
    QToolButton *setButtonToExcel(QWidget *parent);
    // Word and Excel as the main window found them ("wordexcel"); the lists keep copies.
    static void setOfficePaths(const QString &wordPath, const QString &excelPath);
    // The file toExcel() and toWord() write: programFolder() + "temp_list.htm".
    static QString exportFileName();

    // Database --------------------------------------------------------------------------------------
    // Keeps the settings for the list's own later use (the items of "<sql>" choice columns).
    // Driver names: firebird/ibase -> QIBASE, sqlite -> SQLite, mysql -> QMYSQL3, odbc -> QODBC3,
    // postgressql/psql -> QPSQL7. For QIBASE a missing database file is created with the isql
    // program and waited for. Returns whether the database file exists afterwards.
    bool setDatabase(const QString &driver, const QString &database, const QString &host, int port,
                     const QString &user, const QString &password);
    QString databaseDriver() const { return m_driver; }
    QString databaseName() const { return m_database; }
    static QString mapDriverName(const QString &driver);

    // The standard context menu (built, not shown), for callers and tests.
    QMenu *createStandardMenu(int row, int tableCol, QWidget *parent);

public slots:
    void removeLine(int row);
    // Removes several rows at once (any order): the selection is read and restored once.
    void removeLines(const QList<int> &rows);
    void removeAllLines();
    void hideCol(int dc);
    void showCol(int dc);
    void showAllCols();
    void hideAllEmptyCols();
    void showAllLines();
    void popupColHide();
    void popupRowHide();
    void showLineNumbers(bool on);
    void adjustAllColumnWidths();
    void setAutoAdjustCols();
    void adjustRowHeight(int row);
    void adjustAllRowHeights();
    void breakText(int dc, bool on);
    void setBreakCols();
    void setColSearch(QLineEdit *field, int dc);
    virtual void sortColumn(int tableCol, bool ascending = true, bool wholeRows = true);
    void popupStandard(int row, int tableCol, const QPoint &globalPos);
    void clearCellColors();
    void generatePDF();
    void toExcel();
    void toWord();
    void changeListValues(const QString &db, PDataList *list, const QString &statement,
                          const QString &defFile, const QStringList &colNames, int sortCol);

signals:
    void doubleClicked(int row, int col, int button, const QPoint &pos);
    void clicked(int row, int col, int button, const QPoint &pos);
    void contextMenuRequested(int row, int col, const QPoint &globalPos);
    void currentChanged(int row, int col);
    void pressedSpaceBar(int row);
    void pressedDelete(int row);
    void pressedCopy(int row);
    void pressedPaste(int row);
    void pressedF2Key();
    void pressedEscapeKey();
    void signalReturn(int row);

private:
    // Fits the columns; true when a breaking column made it fit the rows' heights as well.
    bool adjustWidths();
    // Columns fitted, then the rows, each once.
    void adjustColumnsAndRows();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

    // Selects the row and makes it current without taking the focus (search fields keep it).
    void showRow(int row);
    QStringList selectedKeys() const;
    void reselectKeys(const QStringList &keys, const QString &currentKey);
    void syncHiddenRows();
    void scheduleAutoAdjust();
    int rowAtPos(const QPoint &viewportPos) const; // -1 below the last row
    bool exportToOffice(bool excel);

    PDataListModel *m_model;
    QString m_caption;
    QString m_rememberedKey;
    bool m_signalReturn = false;
    bool m_autoAdjust = false;
    bool m_autoAdjustPending = false;
    bool m_breakOn = false;
    QList<int> m_breakCols;
    int m_letterCol = -1;
    int m_searchCol = 2;
    int m_popupRow = -1;
    int m_popupCol = -1;
    int m_sortCol = -1;
    bool m_keysShown = false; // [Debug] DataList "on"
    bool m_sortAscending = true;
    QString m_driver, m_database, m_host, m_user, m_password;
    int m_port = 0;
    QPointer<PButtonSunken> m_breakButton;
};
