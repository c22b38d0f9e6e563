// LabelField: the hidden-line mark and the clicks that hide, show and report lines.
#include "labelfield.h"

#include "inputcolors.h"

#include <QMouseEvent>
#include <QPainter>

// Turns mouse clicks on a label into line-number signals, with the object name given here deciding
// which clicks count, and draws dots along the bottom of a marked label.
LabelField::LabelField(const QString &text, QWidget *parent, const QString &name, int line)
    : QLabel(text, parent)
    , m_line(line)
    , m_form(parent)
    , m_text(text.trimmed())
{
    setObjectName(name);
}

void LabelField::setMarked(bool marked)
{
    if (marked == m_marked)
        return;
    m_marked = marked;
    update();
}

void LabelField::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (objectName().contains(QLatin1String("TitelFieldLeft")))
        emit sendLine(m_line);
}

void LabelField::mouseDoubleClickEvent(QMouseEvent *event)
{
    // "TitelFieldLeft" contains "TitelField" too, so neither kind of title hides or shows lines.
    if (m_form && !m_text.isEmpty() && !objectName().contains(QLatin1String("TitelField"))) {
        // The keypad flag is masked out first; Ctrl+Shift is not Shift alone and therefore shows.
        if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier)
            emit sendLineHide(m_line);
        else
            emit sendLineShow(m_line);
    }
    QLabel::mouseDoubleClickEvent(event);
}

void LabelField::paintEvent(QPaintEvent *event)
{
    if (m_marked) {
        QPainter p(this);
        // Five dots at x = 2, 6, 10, 14 and 18, whatever the label's width.
        for (int x = 2; x <= 18; x += 4)
            p.fillRect(x, height() - 2, 2, 2, inputColors().colorTriangle);
    }
    QLabel::paintEvent(event);
}

#include "moc_labelfield.cpp"
