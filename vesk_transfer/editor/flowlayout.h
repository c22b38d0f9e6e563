// P5::FlowLayout: a row of widgets that breaks into further rows when the width runs out.
#pragma once

#include <QLayout>
#include <QList>

namespace P5 {

// Lays its items out left to right at their size hints and starts a new row wherever the next
// item would cross the right edge; a row is as high as its highest item, and every item gets that
// height unless its maximum forbids it. Hidden widgets take no place. The preferred size is the
// one row that holds everything, the minimum the widest item, so a window can be narrower than
// the row without cutting anything off. Owns its items, as every QLayout does.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return m_items.size(); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect (only measures when place is false); returns the height used.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
};

} // namespace P5
