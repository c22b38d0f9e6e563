// PTitleStrip: the strip above a form's lines that repeats the title of the group at the top of
// each column.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class PInputLines;

// One thing the strip draws. Rectangles are in the form's own coordinates (the frame around the
// viewport), so that they can be compared with a grab of the whole form.
struct TitleStripItem
{
    enum Kind {
        Fill,       // a plain rectangle in color
        Title,      // text in the bold title font, left-aligned, vertically centred, one line
        Mark,       // text in the small font, right-aligned, vertically centred ("<<<")
        ShadedLine, // a 2-pixel shaded rule in color (horizontal or vertical by the rectangle)
    };
    Kind kind = Fill;
    QRect rect;
    QColor color;
    QString text;
};

// What one paint of the strip consists of: nothing at all when clip is empty.
struct TitleStripDrawing
{
    QRect clip;
    QFont titleFont;
    QFont markFont;
    QList<TitleStripItem> items;

    QList<TitleStripItem> itemsOf(TitleStripItem::Kind kind) const;
};

// Lives in the form's top margin and paints, per column, the title of the group whose rows are
// at the top of the visible area: the current group highlighted, a group that began further up
// marked with "<<<", and a title sliding in from below while its title row scrolls out of
// sight. It holds no state of its own; drawing() computes everything from the form.
class PTitleStrip : public QWidget
{
    Q_OBJECT
public:
    explicit PTitleStrip(PInputLines *form);

    TitleStripDrawing drawing() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PInputLines *m_form;
};
