/*
 * Paints tab labels in several colours. The style draws each tab's frame from an option whose text
 * was emptied; labelParts() then splits the label into coloured pieces, which are painted side by
 * side, each starting where the previous one ends. PTabWidget installs this bar in its
 * constructor, and pTabBar() relies on that.
 */
#include "ptabwidget.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

PTabBar::PTabBar(QWidget *parent)
    : QTabBar(parent)
    , m_lineHeight(fontMetrics().height())
{
}

QList<PTabBar::LabelPart> PTabBar::labelParts(const QString &label, bool current)
{
    const QColor pen = current ? QColor(150, 0, 0) : QColor(0, 0, 0);
    if (!label.contains(QLatin1Char('\'')))
        return {{label, pen}};

    // "Suchen('" term "')": the term starts at position 8; its length follows from the brackets.
    const int open = label.indexOf(QLatin1Char('('));
    const int close = label.indexOf(QLatin1Char(')'));
    // "Suchen('abc')" has its brackets at 6 and 12, so 12 - 6 - 3 = 3 characters; the 3 covers the
    // bracket and both quotes. Without brackets, -3 is raised to 0.
    const int termLength = qMax(0, close - open - 3);
    return {{label.left(8), pen},
            {label.mid(8, termLength), QColor(255, 0, 0)},
            {QStringLiteral("')"), QColor(0, 0, 0)}};
}

void PTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        const QString label = option.text;
        option.text.clear(); // the frame from the style, the label painted below
        painter.drawControl(QStyle::CE_TabBarTab, option);

        const QRect r = tabRect(i);
        int x = r.left() + 4;
        const int baseline = r.top() + m_lineHeight;
        for (const LabelPart &part : labelParts(label, i == currentIndex())) {
            painter.setPen(part.colour);
            painter.drawText(x, baseline, part.text);
            x += fontMetrics().horizontalAdvance(part.text);
        }
    }
}

PTabWidget::PTabWidget(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QTabWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (flags)
        setWindowFlags(flags);
    setTabBar(new PTabBar(this));
}

PTabBar *PTabWidget::pTabBar() const
{
    // The cast is unchecked: a subclass that calls setTabBar() must pass a PTabBar.
    return static_cast<PTabBar *>(tabBar());
}

#include "moc_ptabwidget.cpp"
