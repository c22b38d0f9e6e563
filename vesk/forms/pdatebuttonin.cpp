// PDateButtonIn: placing the calendar button inside the field.
#include "pdatebuttonin.h"

#include "plinebuttonin.h"

#include <QPushButton>
#include <QResizeEvent>

PDateButtonIn::PDateButtonIn(QWidget *parent, const QString &name)
    : PDateIn(parent, name)
    , m_button(PLineButtonIn::makeChooserButton(this, QStringLiteral("Datum vom Kalender holen")))
{
    connect(m_button, &QPushButton::clicked, this, &PDateIn::setInput);
}

void PDateButtonIn::resizeEvent(QResizeEvent *event)
{
    if (width() < fontMetrics().horizontalAdvance(QStringLiteral("99.99.9999")) + 38) {
        m_button->hide();
    } else {
        const int h = qMax(0, height() - 4); // a field laid out before its first sizing can be 0 high
        m_button->setGeometry(width() - 32, 2, 30, h);
        m_button->setFixedHeight(h);
        if (m_button->isHidden())
            m_button->show();
    }
    PDateIn::resizeEvent(event);
}

#include "moc_pdatebuttonin.cpp"
