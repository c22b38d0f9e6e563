// The repeated-title strip of a form.
#include "ptitlestrip.h"

#include "inputcolors.h"
#include "pinputlines.h"

#include <QPainter>
#include <QScrollBar>
#include <qdrawutil.h>

namespace {

const QColor kRuleColor(80, 80, 80);

TitleStripItem item(TitleStripItem::Kind kind, const QRect &rect, const QColor &color,
                    const QString &text = QString())
{
    TitleStripItem i;
    i.kind = kind;
    i.rect = rect;
    i.color = color;
    i.text = text;
    return i;
}

} // namespace

QList<TitleStripItem> TitleStripDrawing::itemsOf(TitleStripItem::Kind kind) const
{
    QList<TitleStripItem> result;
    for (const TitleStripItem &i : items) {
        if (i.kind == kind)
            result.append(i);
    }
    return result;
}

PTitleStrip::PTitleStrip(PInputLines *form)
    : QWidget(form)
    , m_form(form)
{
    setObjectName(QStringLiteral("titleStrip"));
    setFocusPolicy(Qt::NoFocus);
}

TitleStripDrawing PTitleStrip::drawing() const
{
    TitleStripDrawing d;
    const PInputLines *f = m_form;
    if (!f->m_repeatTitle || f->m_topMargin <= 0 || f->m_data.groupOfFirstLine().isEmpty()
        || f->m_visibleRows.isEmpty())
        return d;
    const QList<QWidget *> rows = f->layoutRows();
    if (rows.isEmpty())
        return d;

    const InputColors &colors = inputColors();
    const bool single = f->m_oneColumn || f->m_oneGroup;
    const int rh = f->m_rowHeight;
    const int tm = f->m_topMargin;
    const int vw = f->visibleWidth();
    const int fw = f->frameWidth();
    const int top = fw; // the strip's top edge; the viewport starts at fw + tm
    const int cx = f->horizontalScrollBar()->value();
    const int cy = f->verticalScrollBar()->value();

    // A segment: the strip area of one column, the x of the column's left edge on screen, the
    // column's x in the contents and the index of the row at the column's top.
    struct Segment
    {
        QRect area;
        int origin;
        int columnX;
        int topRow;
    };
    QList<Segment> segments;
    if (single) {
        // The rows hide above the contents by as much as the first row box lies above 0.
        QWidget *firstBox = f->rowBoxOf(rows.first());
        const int topRow = firstBox && firstBox->y() < 0 ? -firstBox->y() / rh : 0;
        segments.append({QRect(0, top, vw + 2, tm), fw, 0, topRow});
    } else {
        int k = 1;
        int totalWidth = vw;
        int columnHeight = 0;
        // In the horizontal format nothing is drawn when fewer than two rows fit.
        if (!f->columnGrid(rows.size(), &k, &totalWidth, &columnHeight))
            return d;
        const int s = f->columnStep(totalWidth, k);
        for (int t : f->m_columnTops) {
            if (t < 0 || t >= rows.size())
                continue;
            const int columnX = f->rowPosition(rows.at(t)).x();
            const int origin = fw + columnX - cx;
            segments.append({QRect(origin, top, s, tm), origin, columnX, t});
        }
    }

    d.clip = QRect(QPoint(fw, fw), QPoint(fw + (single ? vw - 1 : vw - 5), fw + tm - 1));
    d.titleFont = rows.first()->font();
    d.titleFont.setWeight(75);
    d.markFont = rows.first()->font();
    d.markFont.setWeight(QFont::Normal);
    d.markFont.setPointSize(8);

    auto fill = [&d](const QRect &r, const QColor &c) {
        d.items.append(item(TitleStripItem::Fill, r, c));
    };
    auto rule = [&d](const QRect &r) {
        d.items.append(item(TitleStripItem::ShadedLine, r, kRuleColor));
    };

    QList<int> boundaries;
    for (const Segment &seg : segments) {
        if (!seg.area.intersects(d.clip))
            continue;
        if (!single)
            boundaries.append(seg.area.x() + seg.area.width());
        const int index = cy / rh + seg.topRow;
        if (index < 0 || index >= rows.size())
            continue;
        QWidget *row = rows.at(index);
        // In several columns a shorter column leaves the row to the next column.
        if (!single && f->rowPosition(row).x() != seg.columnX)
            continue;
        QWidget *box = f->rowBoxOf(row);
        const int offset = cy - (box ? box->y() : 0);
        const QString group = f->m_data.groupOfWidget(row);
        const bool current = !group.isEmpty() && group == f->m_currentGroup;
        const QColor textColor = current ? colors.colorMarkText_Sel : colors.colorTitelText;
        fill(seg.area, current ? colors.colorBoxBG_Sel : colors.colorBoxBG);

        if (PInputLines::isSpacerRow(row)) {
            // The group this spacer closes slides out upwards, aligned with the fields of the
            // first line of the next group.
            if (index + 2 >= rows.size())
                return d;
            const QWidget *below = rows.at(index + 2);
            d.items.append(item(TitleStripItem::Title,
                                QRect(seg.origin + below->x(), top - offset, below->width(), rh),
                                textColor, group));
            if (offset > rh - 3)
                rule(QRect(seg.area.x(), top + tm - 2, seg.area.width(), 2));
        } else if (PInputLines::isTitleRow(row)) {
            // The title comes in from below under a rule, while its own row leaves the view.
            const QWidget *below = index + 1 < rows.size() ? rows.at(index + 1) : row;
            const int textY = top + rh - offset;
            const int ruleY = textY - 2;
            if (!current && index >= 2) {
                const QWidget *twoAbove = f->rowBoxOf(rows.at(index - 2));
                if (twoAbove
                    && twoAbove->palette().color(QPalette::Window) == colors.colorBoxBG_Sel)
                    fill(QRect(seg.area.x(), top, seg.area.width(), ruleY - top),
                         colors.colorBoxBG_Sel);
            }
            d.items.append(item(TitleStripItem::Title,
                                QRect(seg.origin + below->x(), textY, below->width(), rh),
                                textColor, group));
            rule(QRect(seg.area.x(), ruleY, seg.area.width(), 2));
        } else {
            const int textX = seg.origin + row->x();
            d.items.append(item(TitleStripItem::Title, QRect(textX, top, row->width(), rh),
                                textColor, group));
            const bool continued = offset > rh / 2
                || (index > 0 && PInputLines::isInputRow(rows.at(index - 1)));
            if (continued) {
                d.items.append(item(TitleStripItem::Mark,
                                    QRect(seg.area.x(), top, textX - 3 - seg.area.x(), rh),
                                    textColor, QStringLiteral("<<<")));
            }
        }
    }
    // Rules on both sides of every column boundary, continuing the column separators upwards.
    for (int b : qAsConst(boundaries)) {
        rule(QRect(b - 5, top, 2, rh + 10));
        rule(QRect(b, top, 2, rh + 10));
    }
    return d;
}

void PTitleStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), inputColors().colorBoxBG);
    const TitleStripDrawing d = drawing();
    if (d.clip.isEmpty())
        return;
    p.translate(-pos());
    p.setClipRect(d.clip);
    for (const TitleStripItem &i : d.items) {
        switch (i.kind) {
        case TitleStripItem::Fill:
            p.fillRect(i.rect, i.color);
            break;
        case TitleStripItem::Title:
            p.setFont(d.titleFont);
            p.setPen(i.color);
            p.drawText(i.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, i.text);
            break;
        case TitleStripItem::Mark:
            p.setFont(d.markFont);
            p.setPen(i.color);
            p.drawText(i.rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, i.text);
            break;
        case TitleStripItem::ShadedLine: {
            const QBrush brush(i.color);
            qDrawShadePanel(&p, i.rect, QPalette(i.color), false, 1, &brush);
            break;
        }
        }
    }
}

#include "moc_ptitlestrip.cpp"
