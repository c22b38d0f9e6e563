// PDataTree: the program's tree list.
#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTreeWidget>
#include <QVector>
#include <cstddef>
#include <memory>
#include <vector>

class PButtonSunken;
class PSearchField;
class progressBar;

// A tree list of up to eight columns, built from tab-indented outline texts or from result rows.
// Paints with the program-wide tree colours (treeColors()), offers search fields, word-break per
// column, fitted column widths and an A4 PDF list of its rows. It owns its items; the search
// fields and buttons it creates belong to the parent handed in.
class PDataTree : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr int MaxColumns = 8;
    // Item data role holding the sort key of a column sorted with setColSortKey.
    static constexpr int SortKeyRole = Qt::UserRole + 1;
    enum SortKind { SortPlain, SortText, SortNumber, SortKey };

    explicit PDataTree(QWidget *parent = nullptr, const char *name = nullptr);

    void setCaption(const QString &caption) { setWindowTitle(caption); }
    QString caption() const { return windowTitle(); }

    // Appends one column per title (at most MaxColumns in all), word-break off.
    void setColumnTitles(const QStringList &titles);
    // Qt 3 alignment flags (1 left, 2 right, 4 centre), one per column, for items loaded later.
    void setColumnAlignments(const QList<int> &qt3Alignments);
    template<std::size_t N>
    void setColumnAlignments(const int (&qt3Alignments)[N])
    {
        setColumnAlignments(QList<int>(qt3Alignments, qt3Alignments + N));
    }
    // The columns in which the user may edit loaded items (F2, or a click on the current item).
    void setRenameColumns(const QList<int> &columns);

    // Sorting by a click on the header is off until a column gets a sort kind.
    void setColSortNumber(int col) { setColSortKind(col, SortNumber); }
    void setColSortText(int col) { setColSortKind(col, SortText); }
    void setColSortKey(int col) { setColSortKind(col, SortKey); }
    SortKind sortKind(int col) const;

    void setDoubleClickWithPixmap(bool on) { m_doubleClickWithPixmap = on; }
    void setReturnPressedWithPixmap(bool on) { m_returnPressedWithPixmap = on; }

    // Builds the tree (emptied first) from an outline: the text itself, or with isFile the file
    // it names, read as Latin-1 (a file that cannot be opened leaves the tree empty). Each line is
    // an item; its leading empty fields give its depth and it becomes a child of the nearest
    // earlier item of smaller depth. Leaves with text in column pixCol1 or pixCol2 get the
    // position pixmap in column 0 (a pixmap column of 0 or less means none, since column 0 always
    // holds the item's name). Items shallower than `level` are opened. With renameCol >= 0 the
    // user may edit that column.
    void loadData(const QString &textOrFile, uint level, int pixCol1, int pixCol2,
                  bool isFile = true, int renameCol = -1);
    // Builds the tree from result rows whose first value is the depth and whose further values
    // are the columns; pixmap columns as above.
    void loadData(const QList<QStringList> &rows, int pixCol1, int pixCol2);
    // Flat loads: one top-level item per row with its first columnCount values. A value after
    // those is the row's sort key for columns sorted with setColSortKey.
    void loadDataQuick(const QList<QStringList> &rows, int columnCount);
    void loadDataQuickProgress(const QList<QStringList> &rows, int columnCount,
                               progressBar *progress, int totalSteps = -1);

    // Search fields, added to the parent's layout when it has one. Typing searches from the top;
    // F3 and F4 repeat downwards and upwards; Return gives the tree the focus.
    PSearchField *setSearchEdit(QWidget *parent, int col, bool caseSensitive, bool contains);
    // Jumps to the first item beginning with the typed text.
    PSearchField *setGotoSearchEdit(QWidget *parent, int col, bool caseSensitive);
    // With true, the item found is also selected (otherwise it only becomes current).
    void setSelectFound(bool on) { m_selectFound = on; }

    // The item a search would find: from `from` (exclusive; nullptr = from the top or bottom),
    // downwards or upwards, in every item whether open or not.
    QTreeWidgetItem *findItem(int col, const QString &text, bool caseSensitive, bool contains,
                              QTreeWidgetItem *from, bool down) const;

    void breakText(int col, bool on);
    bool isTextBroken(int col) const { return m_breakColumns.contains(col); }
    PButtonSunken *setButtonBreakText(QWidget *parent, const QList<int> &columns);
    bool isBreakButtonOn() const;
    PButtonSunken *setButtonAdjustCols(QWidget *parent);
    void setAutoAdjustCols(bool on = true);
    bool isAutoAdjustCols() const { return m_autoAdjust; }

    // The A4 PDF list generatePDF shows: the caption with today's date in parentheses as title.
    QByteArray pdfData() const;

    // The picture leaves with a position get in column 0.
    static QPixmap positionPixmap();

public slots:
    // Selects (or makes current) the first item matching the text under the search field's rules
    // (without a field: column 0, from the beginning, case ignored).
    void search(const QString &text);
    // The next / previous item after the current one whose column begins with the text;
    // `caseSensitive` as named.
    void repeateSearch(int col, bool caseSensitive, const QString &text);
    void repeateSearchUp(int col, bool caseSensitive, const QString &text);

    void openItem(QTreeWidgetItem *item);
    void openAll();
    void closeAll();
    void openAllChildren(QTreeWidgetItem *item);
    void closeAllChildren(QTreeWidgetItem *item);
    void generatePDF();
    void changeHeights();
    void adjustAllColumnWidths();
    // Takes the current tree colours and repaints.
    void triggerUpdate();

signals:
    void doubleClicked(QTreeWidgetItem *item);
    void returnPressed(QTreeWidgetItem *item);
    void doubleRightClicked(QTreeWidgetItem *item);
    // Global position; item nullptr and column -1 below the last item.
    void contextMenuRequested(QTreeWidgetItem *item, const QPoint &pos, int col);
    void doubleClickWithPixmap(QTreeWidgetItem *item);
    void returnPressedWithPixmap(QTreeWidgetItem *item);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    friend class PDataTreeDelegate;
    // Items of one load are copied from a template per number of texts that carries the
    // alignments and flags, so each new item costs little more than its texts.
    using ItemTemplates = std::vector<std::unique_ptr<QTreeWidgetItem>>;
    QTreeWidgetItem *newItem(QTreeWidgetItem *parent, const QStringList &texts,
                             ItemTemplates &templates);
    QTreeWidgetItem *newItem(QTreeWidgetItem *parent, const QString *texts, int count,
                             ItemTemplates &templates);
    QTreeWidgetItem *templatedItem(int count, ItemTemplates &templates);
    // A tree being built from outline lines (depth and texts), handed to the view at the end.
    struct OutlineBuild
    {
        QList<QTreeWidgetItem *> topLevel;
        QList<QTreeWidgetItem *> toOpen;
        QVector<QPair<int, QTreeWidgetItem *>> chain; // the open path: depth and item
        ItemTemplates templates;
        uint openLevel = 0;
    };
    void addOutlineLine(OutlineBuild &build, int depth, const QString *texts, int count);
    void finishOutline(OutlineBuild &build, int pixCol1, int pixCol2);
    void showFound(QTreeWidgetItem *item);
    void afterLoad();
    PSearchField *addSearchField(QWidget *parent, int col, bool caseSensitive, bool contains);
    void applyColours();
    void enableSorting();
    void setColSortKind(int col, SortKind kind);

    QStringList m_titles;
    QList<Qt::Alignment> m_alignments;
    QList<int> m_renameColumns;
    QList<SortKind> m_sortKinds;
    QSet<int> m_breakColumns;
    QPointer<PSearchField> m_searchField;
    QPointer<PButtonSunken> m_breakButton;
    int m_searchColumn = 0;
    bool m_searchCaseSensitive = false;
    bool m_searchContains = false;
    bool m_selectFound = false;
    bool m_doubleClickWithPixmap = false;
    bool m_returnPressedWithPixmap = false;
    bool m_autoAdjust = false;
};
