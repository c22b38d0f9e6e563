// The repeated-title strip of a form.
#include "ptitlestrip.h"

#include "inputcolors.h"
#include "pinputlines.h"

#include <QPainter>
#include <QScrollBar>

PTitleStrip::PTitleStrip(PInputLines *form)
    : QWidget(form)
    , m_form(form)
{
    setObjectName(QStringLiteral("titleStrip"));
    setFocusPolicy(Qt::NoFocus);
}

void PTitleStrip::paintEvent(QPaintEvent *)
{
    m_lastTitles.clear();
    PInputLines *f = m_form;
    const InputColors &colors = inputColors();
    QPainter p(this);
    p.fillRect(rect(), colors.colorBoxBG);
    if (!f->m_repeatTitle || f->m_data.groupOfFirstLine().isEmpty() || f->m_visibleRows.isEmpty())
        return;
    const QList<QWidget *> rows = f->layoutRows();
    if (rows.isEmpty())
        return;
    const bool single = f->m_oneColumn || f->m_oneGroup;
    const int rh = f->m_rowHeight;
    const int vw = f->visibleWidth();
    const int vh = f->visibleHeight();
    const int cx = f->horizontalScrollBar()->value();
    const int cy = f->verticalScrollBar()->value();
    if (!single && f->m_horizontal && vh / rh < 2)
        return;

    struct Segment { int x; int width; int topRow; };
    QList<Segment> segments;
    if (single) {
        segments.append({0, vw + 2, 0});
    } else {
        const int step = qMax(1, f->m_lastColumnStep);
        int col = 0;
        for (int top : f->m_columnTops) {
            segments.append({col * step - cx, step, top});
            ++col;
        }
    }

    QFont titleFont = rows.first()->font();
    titleFont.setWeight(75);
    QFont smallFont = rows.first()->font();
    smallFont.setPointSize(8);
    p.setClipRect(2, 2, (single ? vw + 1 : vw - 3) - 2, height() - 1);

    for (const Segment &seg : segments) {
        if (seg.x + seg.width < 0 || seg.x > vw)
            continue;
        int rowIndex = seg.topRow + cy / rh;
        if (single)
            rowIndex = cy / rh;
        rowIndex = qBound(0, rowIndex, rows.size() - 1);
        // In several columns a row of the next column must not be taken for this one.
        QWidget *row = rows.at(rowIndex);
        if (!single) {
            const QPoint pos = f->rowPosition(row);
            const QPoint top = f->rowPosition(rows.at(qBound(0, seg.topRow, rows.size() - 1)));
            if (pos.x() != top.x())
                continue;
        }
        QWidget *rowBox = f->rowBoxOf(row);
        const int offset = cy - (rowBox ? rowBox->y() : 0);
        QString group = f->m_data.groupOfWidget(row);
        if (PInputLines::isTitleRow(row) && offset < rh / 2 && rowIndex > 0) {
            // The title below slides in; until then the previous group still owns the strip.
            QWidget *above = rows.at(rowIndex - 1);
            if (!PInputLines::isSpacerRow(above))
                group = f->m_data.groupOfWidget(above);
        }
        const bool current = !group.isEmpty() && group == f->m_currentGroup;
        const QRect r(seg.x, 0, seg.width, height());
        p.fillRect(r, current ? colors.colorBoxBG_Sel : colors.colorBoxBG);
        if (group.isEmpty())
            continue;
        m_lastTitles << group;
        // Titles stand above the input fields of their column.
        int textX = seg.x + f->m_leftDistance;
        if (QWidget *input = (PInputLines::isInputRow(row) ? row : nullptr))
            textX = seg.x + input->x();
        else if (f->m_data.lineCount() > 0 && f->m_data.widget(0))
            textX = seg.x + f->m_data.widget(0)->x();
        p.setFont(titleFont);
        p.setPen(current ? colors.colorMarkText_Sel : colors.colorTitelText);
        const QRect textRect(textX, 0, seg.x + seg.width - textX - 4, height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, group);
        const bool continued = PInputLines::isInputRow(row)
            && (offset > rh / 2
                || (rowIndex > 0 && PInputLines::isInputRow(rows.at(rowIndex - 1))));
        if (continued) {
            p.setFont(smallFont);
            p.drawText(QRect(seg.x, 0, textX - seg.x - 2, height()),
                       Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("<<<"));
        }
        if (!single) {
            // Shaded separators on both sides of the column boundary.
            p.fillRect(seg.x + seg.width - 4, 0, 2, rh + 10, QColor(80, 80, 80));
            p.fillRect(seg.x + seg.width - 1, 0, 2, rh + 10, QColor(80, 80, 80));
        }
    }
    p.setClipping(false);
    p.fillRect(0, height() - 2, width(), 2, QColor(80, 80, 80));
}
