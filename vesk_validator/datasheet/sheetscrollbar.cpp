// DATA::ScrollBar.
#include "sheetscrollbar.h"

namespace DATA {

ScrollBar::ScrollBar(const QString &index, Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent), m_index(index)
{
    // Qt emits valueChanged only when the value differs, so setting the current value again
    // reports nothing.
    connect(this, &QScrollBar::valueChanged, this, &ScrollBar::indexChanged);
}

void ScrollBar::sliderChange(SliderChange change)
{
    // The base call repaints the bar; without it the drawn slider would lag behind the value.
    QScrollBar::sliderChange(change);
}

void ScrollBar::indexChanged(int value)
{
    emit indexValueChanged(m_index, value);
}

} // namespace DATA

#include "moc_sheetscrollbar.cpp"
