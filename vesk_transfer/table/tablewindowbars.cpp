// Tool bars of P5::TableWindow: items by name, placement along the top and bottom edges.
#include "tablewindow.h"

#include "button.h"
#include "iconpixmap.h"

#include <QApplication>
#include <QToolBar>
#include <QToolButton>

namespace P5 {

namespace {

// Builds the tool bars from item names and keeps them fitted to the window's edges.
// addToolBarItems creates a bar on first use and fills it, while placeBar sets its position, its
// width and the margin reserved for it. Both go by the visibility flags, which may be set before
// or after a bar exists. A change of flag or of window size runs the placement again.
const int barHeight = 36;
const int barStrip = 40;

} // namespace

bool TableWindow::truthValue(const QString &value)
{
    // So "1", "01", "Yes" and "TRUE" count as true, while "0", "2", "on" and an empty value count
    // as false.
    bool ok = false;
    if (value.toInt(&ok) == 1 && ok)
        return true;
    const QString lower = value.toLower();
    return lower.startsWith(QLatin1Char('y')) || lower == QLatin1String("true");
}

QToolBar *TableWindow::addToolBarItems(bool top, const QStringList &items)
{
    // Only the margin on this bar's edge changes; the other edge keeps its current value. A bar
    // that is not visible reserves no space.
    if (top && m_topVisible)
        setOuterMargins(0, 0, barStrip, outerMarginBottom());
    else if (!top && m_bottomVisible)
        setOuterMargins(0, 0, outerMarginTop(), barStrip);

    // This is a reference to the member pointer, so the bar created below is stored in the window
    // and found again by the next call.
    QToolBar *&bar = top ? m_topBar : m_bottomBar;
    if (!bar) {
        bar = new QToolBar(this);
        bar->setWindowTitle(top ? QStringLiteral("Top ToolBar") : QStringLiteral("Bottom ToolBar"));
        if (!(top ? m_topVisible : m_bottomVisible))
            bar->hide();
    }
    bar->setFixedHeight(barHeight);

    // The lambdas copy the bar pointer when they are defined, so they have to come after the bar
    // is created. The last button is returned so that a call with a single icon can be connected
    // directly.
    auto iconButtons = [bar](std::initializer_list<const char *> icons) {
        QToolButton *last = nullptr;
        for (const char *icon : icons) {
            auto *button = new QToolButton(bar);
            button->setCursor(Qt::PointingHandCursor);
            button->setIcon(QIcon(iconPixmap(QLatin1String(icon), -1, -1)));
            bar->addWidget(button);
            last = button;
        }
        return last;
    };
    auto textButton = [bar](const QString &text) {
        auto *button = new Button(text, bar);
        bar->addWidget(button);
        return button;
    };

    for (const QString &item : items) {
        // Names are compared in lower case, so "btx_saveToFile" from setProperty matches
        // "btx_savetofile" below. An unknown name adds nothing.
        const QString name = item.toLower();
        if (name == QLatin1String("separator")) {
            bar->addSeparator();
        } else if (name == QLatin1String("bookmarks")) {
            iconButtons({"setMark", "markForward", "markBack", "markCont", "marksDelete"});
        } else if (name == QLatin1String("history")) {
            iconButtons({"undo", "redo"});
        } else if (name == QLatin1String("searchtext")) {
            connect(iconButtons({"findText"}), &QToolButton::clicked, this, &TableView::findText);
        } else if (name == QLatin1String("fontsize")) {
            iconButtons({"zoomIn", "zoomOut"});
        } else if (name == QLatin1String("loadfromfile")) {
            connect(iconButtons({"fileOpen"}), &QToolButton::clicked, this,
                    &TableWindow::loadDataFromFile);
        } else if (name == QLatin1String("savetofile")) {
            connect(iconButtons({"fileSave"}), &QToolButton::clicked, this,
                    &TableWindow::saveDataToFile);
        } else if (name == QLatin1String("topdf")) {
            connect(iconButtons({"pdf"}), &QToolButton::clicked, this,
                    &TableView::generatePDFtoTempFile);
        } else if (name == QLatin1String("print")) {
            iconButtons({"print"});
        } else if (name == QLatin1String("exit")) {
            connect(iconButtons({"exit"}), &QToolButton::clicked, qApp, &QCoreApplication::quit);
        } else if (name == QLatin1String("btx_loadfromfile")) {
            connect(textButton(QStringLiteral("Load from file")), &QAbstractButton::clicked, this,
                    &TableWindow::loadDataFromFile);
        } else if (name == QLatin1String("btx_savetofile")) {
            connect(textButton(QStringLiteral("Save to file")), &QAbstractButton::clicked, this,
                    &TableWindow::saveDataToFile);
        } else if (name == QLatin1String("btx_savetofileas")) {
            connect(textButton(QStringLiteral("Save to file as")), &QAbstractButton::clicked, this,
                    &TableWindow::saveDataToFileAs);
        }
    }
    return bar;
}

void TableWindow::placeBar(QToolBar *bar, bool visible, bool top)
{
    // Without a bar no margin is reserved either; the caller's flag takes effect once
    // addToolBarItems creates the bar.
    if (!bar)
        return;
    if (visible) {
        if (top)
            setOuterMargins(0, 0, barStrip, outerMarginBottom());
        else
            setOuterMargins(0, 0, outerMarginTop(), barStrip);
        // In a window 600 high the bottom bar, 36 high, starts at 564. The reserved strip starts
        // at 560, which leaves 4 pixels between the rows and the bar.
        bar->move(0, top ? 0 : height() - bar->height());
        bar->setFixedWidth(width());
        bar->show();
    } else {
        bar->hide();
        // The margin goes back to 0, so the rows get the strip of the hidden bar.
        if (top)
            setOuterMargins(0, 0, 0, outerMarginBottom());
        else
            setOuterMargins(0, 0, outerMarginTop(), 0);
        bar->move(0, -1000);
    }
}

void TableWindow::updateToolBarTop()
{
    placeBar(m_topBar, m_topVisible, true);
}

void TableWindow::updateToolBarBottom()
{
    placeBar(m_bottomBar, m_bottomVisible, false);
}

void TableWindow::setVisibilityToolBarTop(bool visible)
{
    m_topVisible = visible;
    updateToolBarTop();
}

void TableWindow::setVisibilityToolBarBottom(bool visible)
{
    m_bottomVisible = visible;
    updateToolBarBottom();
}

void TableWindow::resizeEvent(QResizeEvent *e)
{
    TableEdit::resizeEvent(e);
    // The bars have fixed widths, and the bottom one is placed by the window height, so both are
    // placed again after each resize.
    updateToolBarTop();
    updateToolBarBottom();
}

} // namespace P5
