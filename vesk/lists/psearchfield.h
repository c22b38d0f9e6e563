// PSearchField: the search entry field of lists and trees.
#pragma once

#include <QLineEdit>

// A line edit that asks its list or tree to search while the user types.
// It does not search itself: the owner connects the signals to its own search functions.
// - every change of the text emits searchRequested(text) (the owner searches from the top);
// - F3 emits searchNextRequested(text), F4 searchPreviousRequested(text);
// - Return and Enter emit returnPressedToList() so the owner can take the focus.
// The column, case switch and contains/starts-with switch are kept here so the owner can read
// them when it searches; setColumn is how PDataList::setColSearch switches the column.
class PSearchField : public QLineEdit
{
    Q_OBJECT
public:
    explicit PSearchField(QWidget *parent = nullptr, int column = 0, bool caseSensitive = false,
                          bool contains = true);

    int column() const { return m_column; }
    void setColumn(int column) { m_column = column; }
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }
    bool contains() const { return m_contains; }
    void setContains(bool on) { m_contains = on; }

    // True when `cellText` matches `searchText` under this field's rules: anywhere in the cell
    // with contains(), else at its start; folded unless caseSensitive(). An empty search text
    // matches every cell.
    bool matches(const QString &cellText, const QString &searchText) const;
    static bool matches(const QString &cellText, const QString &searchText, bool caseSensitive,
                        bool contains);

signals:
    void searchRequested(const QString &text);
    void searchNextRequested(const QString &text);
    void searchPreviousRequested(const QString &text);
    void returnPressedToList();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_column;
    bool m_caseSensitive;
    bool m_contains;
};
