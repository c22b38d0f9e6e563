// PTitlesBar: the current title kept apart from clicks, and the painting of the titles.
#include "ptitlesbar.h"

#include "inputcolors.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

PTitlesBar::PTitlesBar(QWidget *parent, const QString &name)
    : QTabBar(parent)
    , m_textHeight(fontMetrics().height())
{
    setObjectName(name);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_settingCurrent && index >= 0)
            emit selected(index);
    });
    // A click on the tab that is current already changes nothing but still asks for its group.
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index == currentIndex())
            emit selected(index);
    });
}

void PTitlesBar::setInputLines(QWidget *form)
{
    if (m_form)
        disconnect(this, &PTitlesBar::selected, m_form, nullptr);
    m_form = form;
    connectForm();
}

void PTitlesBar::connectForm()
{
    if (m_form)
        connect(this, SIGNAL(selected(int)), m_form, SLOT(gotoTitel()), Qt::UniqueConnection);
}

void PTitlesBar::setCurrentTab(int index)
{
    m_current = index;
    if (m_form)
        disconnect(this, &PTitlesBar::selected, m_form, nullptr);
    m_settingCurrent = true;
    setCurrentIndex(index);
    m_settingCurrent = false;
    connectForm();
    update();
}

void PTitlesBar::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    const InputColors &colors = inputColors();
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        // Selected is what the form made current, not what was clicked last.
        if (i == m_current)
            option.state |= QStyle::State_Selected;
        else
            option.state &= ~QStyle::State_Selected;
        option.text.clear();
        p.drawControl(QStyle::CE_TabBarTabShape, option);
        const QRect r = tabRect(i);
        p.setPen(i == m_current ? colors.colorMarkText_Sel : colors.colorMarkText);
        p.drawText(r.left() + 4, r.top() + m_textHeight, tabText(i));
    }
}

#include "moc_ptitlesbar.cpp"
