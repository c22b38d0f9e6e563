// PTitleStrip: the strip above a form's lines that repeats the title of the group at the top of
// each column.
#pragma once

#include <QWidget>

class PInputLines;

// Lives in the form's top margin and paints, per column, the title of the group whose rows are
// at the top of the visible area; the current group is highlighted and a group that began
// further up is marked with "<<<". It holds no state of its own.
class PTitleStrip : public QWidget
{
    Q_OBJECT
public:
    explicit PTitleStrip(PInputLines *form);

    // Titles drawn by the last paint, one per column segment (for tests and screenshots).
    const QStringList &lastTitles() const { return m_lastTitles; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PInputLines *m_form;
    QStringList m_lastTitles;
};
