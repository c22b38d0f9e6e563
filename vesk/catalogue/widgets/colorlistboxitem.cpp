// ColorListBoxItem: an entry of the medicament chapter choice with two texts and a colour.
#include "colorlistboxitem.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStandardItemModel>

// Stores a chapter entry as two texts and a colour under separate item roles and draws it in two
// columns. The constructor also joins both texts into the item's display text, so code that reads
// only that sees one string. The delegate reads the roles back through the model, and an item
// without a valid colour is painted on white unless it is current. The second column is measured
// over the whole model at each paint, so it follows added or changed items.
ColorListBoxItem::ColorListBoxItem(const QString &keyText, const QString &itemText, const QColor &color)
    : QStandardItem(keyText + itemText)
{
    setData(keyText, KeyRole);
    setData(itemText, ItemTextRole);
    setData(color, ColorRole);
    setData(color, Qt::BackgroundRole);
}

QColor ColorListBoxItem::colorForKey(const QString &key)
{
    if (key == QLatin1String("Alle Medikamente"))
        return QColor(255, 255, 180);
    if (key == QLatin1String("Generika"))
        return QColor(220, 250, 210);
    if (key == QLatin1String("Eigene Medikamente"))
        return QColor(220, 210, 250);
    if (key == QLatin1String("Alle verrechneten Medikamente"))
        return QColor(255, 240, 240);
    if (key == QLatin1String("Diesem Patienten verrechnete Medikamente"))
        return QColor(255, 210, 230);
    // After the fixed names the key's length gives the level: "01." has 3 characters, "01.02." has
    // 6, and "01.02.03." falls through to white.
    if (key.size() == 3)
        return QColor(220, 210, 210);
    if (key.size() == 6)
        return QColor(245, 235, 235);
    return QColor(255, 255, 255);
}

ColorListBoxDelegate::ColorListBoxDelegate(QComboBox *combo)
    : QStyledItemDelegate(combo)
    , m_combo(combo)
{
}

int ColorListBoxDelegate::widestKey(const QFontMetrics &fm) const
{
    int widest = 0;
    const QAbstractItemModel *model = m_combo->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex i = model->index(row, 0);
        // Entries without a second text are left out, otherwise a long fixed name would push the
        // text column far to the right.
        if (!i.data(ColorListBoxItem::ItemTextRole).toString().isEmpty())
            widest = qMax(widest, fm.horizontalAdvance(i.data(ColorListBoxItem::KeyRole).toString()));
    }
    return widest;
}

void ColorListBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const QString key = index.data(ColorListBoxItem::KeyRole).toString();
    const QString text = index.data(ColorListBoxItem::ItemTextRole).toString();
    const QColor colour = index.data(ColorListBoxItem::ColorRole).value<QColor>();
    const QFontMetrics fm(option.font);
    const QRect r = option.rect;
    // drawText at a point expects the baseline, not the top. In a row 20 high at top 0, a font of
    // height 16 and ascent 13 gives 2 + 13 = 15.
    const int baseline = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
    const int second = ColorListBoxItem::gap + widestKey(fm) + 3;
    // The view uses one painter for many items, so the pen set below must not carry over to the
    // next.
    painter->save();
    const bool current = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    if (current) {
        painter->fillRect(r, option.palette.highlight());
        painter->setPen(option.palette.highlightedText().color());
    } else {
        painter->fillRect(r, colour.isValid() ? colour : QColor(Qt::white));
        painter->setPen(Qt::black);
    }
    painter->drawText(r.left() + 3, baseline, key);
    if (!text.isEmpty())
        painter->drawText(r.left() + second, baseline, text);
    painter->restore();
}

QSize ColorListBoxDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics fm(option.font);
    const QString key = index.data(ColorListBoxItem::KeyRole).toString();
    const QString text = index.data(ColorListBoxItem::ItemTextRole).toString();
    return QSize(fm.horizontalAdvance(key + text) + ColorListBoxItem::gap + 6, fm.lineSpacing() + 2);
}

#include "moc_colorlistboxitem.cpp"
