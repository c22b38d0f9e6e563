// The rows and column definitions behind a PDataList, usable without a window.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVector>

// Holds the table of a list: table column 0 is the line-number column, table column 1 the
// hidden running key, data column d is table column d + 2 and the last table column is an empty
// filler. Methods named with "table column" take table columns (the Qt 3 table API of the
// widget), all others data columns. Every row carries its key, so selection, hidden state,
// ticks and cell colours follow a row when it is sorted.
class PDataListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        QString title;
        int sortType = 0;    // ListValues::SortType
        int headerAlign = 1; // Qt 3 flags
        int cellAlign = 1;
        bool wordBreak = false;
        bool hidden = false;
        // Editing, used by PListEdit.
        bool editable = false;
        bool check = false;
        bool checkDefault = false;
        int decimals = -1; // -1: not a number column
        int maxLength = 0;
        QStringList comboItems;
        bool readOnly = false;
        QColor readOnlyColour;
    };

    struct Row {
        QString number; // table column 0
        QString key;    // table column 1
        QStringList cells;
        bool hidden = false;
        bool readOnly = false;
        QHash<int, bool> checks; // tick states set explicitly, by data column
        QHash<int, QColor> colours;
    };

    explicit PDataListModel(QObject *parent = nullptr);

    // Columns ---------------------------------------------------------------------------------
    // One data column per title; every column left-aligned, sorted as text, without word-break.
    void setColumnTitles(const QStringList &titles);
    QStringList columnTitles() const;
    // Whether columns made by setColumnTitles start editable (the editable list's default).
    void setDefaultEditable(bool on) { m_defaultEditable = on; }
    int numDataCols() const { return m_cols.size(); }
    int numCols() const { return m_cols.size() + 3; }
    bool isDataCol(int dc) const { return dc >= 0 && dc < m_cols.size(); }
    const Column &column(int dc) const { return m_cols.at(dc); }
    // For changing a column's definition; call columnChanged(dc) afterwards to repaint.
    Column &columnRef(int dc) { return m_cols[dc]; }
    void columnChanged(int dc);

    void setColSortType(int dc, int type);
    int colSortType(int dc) const;
    void setColAlignment(int dc, int headerAlign, int cellAlign);
    void setColHidden(int dc, bool hidden);

    // Rows ------------------------------------------------------------------------------------
    int numRows() const { return m_rows.size(); }
    // Appends rows; values beyond the data columns are dropped, missing ones are empty. With
    // convertDates, 8-character values without "." in date and birthday columns are shown as
    // dd.MM.yyyy. Each row gets the next running key. Returns the first new row.
    int appendRows(const QList<QStringList> &rows, bool convertDates = true);
    int addLine(const QStringList &values, bool convertDates = true);
    // Rewrites the data columns of a row the same way; the key stays.
    void setLine(const QStringList &values, int row);
    // Inserts a row before `row` (0 <= row <= numRows) with a new key; returns false otherwise.
    bool insertLine(int row, const QStringList &values);
    void removeLine(int row);
    // Removes the rows given (any order; rows out of range are skipped), each run of adjacent
    // rows at once, from the bottom up.
    void removeLines(QList<int> rows);
    // Removes every row and restarts the running key at 0.
    void removeAllLines();
    // Qt 3 table semantics: fewer rows cut the list, more append empty rows.
    void setNumRows(int rows);

    // Cells -----------------------------------------------------------------------------------
    QString text(int row, int tableCol) const;
    void setText(int row, int tableCol, const QString &text);
    // The text as shown; a tick column gives "1" when ticked and "" otherwise.
    QString cellText(int row, int dc) const;
    // cellText, with a date "d.M.yyyy" of a date or birthday column as "yyyyMMdd".
    QString cellValue(int row, int dc) const;
    void setCellText(int row, int dc, const QString &text);
    QString key(int row) const;
    int rowOfKey(const QString &key) const;
    // Every data column through cellText: the state of a row as the user sees it.
    QStringList rowState(int row) const;

    // First row at or after fromRow whose cell equals the text exactly; -1 when none.
    int findLine(int dc, const QString &text, int fromRow = 0) const;
    int findLine(int dc1, const QString &text1, int dc2, const QString &text2, int fromRow = 0) const;

    // Sorts whole rows by a table column according to its sort type; stable, so equal cells keep
    // their order. Text sorts without regard to case, numbers by value (empty cells first, text
    // that is no number after the numbers), dates and birthdays by their reordered digits.
    void sortColumn(int tableCol, bool ascending);

    // Hidden rows, line numbers -----------------------------------------------------------------
    bool isRowHidden(int row) const;
    void setRowHidden(int row, bool hidden);
    void showAllRows();
    int hiddenRowCount() const { return m_hiddenRows; }
    void setShowLineNumbers(bool on);
    bool lineNumbersShown() const { return m_showNumbers; }
    // 1-based number of a visible row among the visible rows; 0 for a hidden row.
    int visibleNumber(int row) const;

    // Ticks, colours, read-only -------------------------------------------------------------------
    bool isChecked(int row, int dc) const;
    void setChecked(int row, int dc, bool checked);
    void setCellColor(int dc, int row, const QColor &colour);
    void clearCellColors();
    void setCheckedColor(const QColor &colour);
    void setRowReadOnly(int row, bool readOnly);
    void setReadOnlyRowColour(const QColor &colour);
    bool isCellReadOnly(int row, int dc) const;

    // Output of the visible columns and rows ----------------------------------------------------
    QList<int> visibleDataCols() const;
    QList<int> visibleRows() const;
    // The visible titles and rows, every value followed by a TAB, every line ended by CR LF.
    QString toText() const;
    // All rows' data columns through cellValue, joined by the separators; none after the last row.
    QString rowsAsText(const QString &colSep, const QString &rowSep) const;
    // The visible list as an HTML table (titles in the first row), cells aligned as painted.
    QString htmlTable(const QString &tableAttributes = QStringLiteral("border=1")) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // The rows were sorted; the widget restores its selection and hidden rows by key.
    void rowsSorted();

private:
    QStringList normalised(QStringList values, bool convertDates) const;
    QString nextKey();
    void rowChanged(int row);
    void invalidateNumbers();

    QVector<Column> m_cols;
    QVector<Row> m_rows;
    qint64 m_nextKey = 0;
    int m_hiddenRows = 0;
    bool m_showNumbers = false;
    bool m_defaultEditable = false;
    QColor m_checkedColour;
    QColor m_readOnlyRowColour;
    mutable QVector<int> m_numberCache;
    mutable bool m_numbersValid = false;
};
