// ColorListBoxItem: an entry of the medicament chapter choice with two texts and a colour.
#pragma once

#include <QColor>
#include <QStandardItem>
#include <QStyledItemDelegate>

class QComboBox;

// The combo box shows and returns keyText followed directly by itemText; the drop-down list
// paints the two texts in two columns on the item's colour.
class ColorListBoxItem : public QStandardItem
{
public:
    enum Role { KeyRole = Qt::UserRole + 10, ItemTextRole, ColorRole };
    static constexpr int gap = 6;

    ColorListBoxItem(const QString &keyText, const QString &itemText, const QColor &color);

    QString keyText() const { return data(KeyRole).toString(); }
    QString itemText() const { return data(ItemTextRole).toString(); }
    QColor itemColor() const { return data(ColorRole).value<QColor>(); }

    // The colour of a medicament chapter key in the choice.
    static QColor colorForKey(const QString &key);
};

// Paints the items of a combo box filled with ColorListBoxItems: the key at x = 3, the text at
// the gap + the widest key among the items with a text + 3; the current item framed.
class ColorListBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ColorListBoxDelegate(QComboBox *combo);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int widestKey(const QFontMetrics &fm) const;
    QComboBox *m_combo;
};
