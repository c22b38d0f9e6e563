/*
 * Builds parent-owned widgets: colouredBox installs the layout to which fixedWidthLabel later
 * appends, so the label needs a box that has one.
 */
#include "colouredbox.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPalette>

QWidget *colouredBox(QWidget *parent, bool horizontal, int spacing, int margin, const QColor &background)
{
    auto *box = new QWidget(parent);
    QBoxLayout *layout = horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, background);
    box->setPalette(p);
    // A plain child widget paints its Window colour only with this on.
    box->setAutoFillBackground(true);
    return box;
}

QLabel *fixedWidthLabel(QWidget *box, const QString &html, const QString &measured, int extra)
{
    auto *l = new QLabel(html, box);
    // Measured in the label's own font.
    l->setFixedWidth(l->fontMetrics().horizontalAdvance(measured) + extra);
    box->layout()->addWidget(l);
    return l;
}
