// The context menu of P5::TableView: column operations and the multi view, chosen by keywords.
#include "actiontable.h"
#include "tablemodel.h"
#include "tableview.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace P5 {

// Keeps the keywords and actions from which popup rebuilds the menu each time it opens. An empty
// before or after list leaves the list of an earlier call in place, so passing an empty list does
// not remove old actions.
void TableView::enableContextMenu(const QStringList &keywords, const QList<QAction *> &before,
                                  const QList<QAction *> &after)
{
    if (!m_menu)
        m_menu = new QMenu(this);
    m_menu->clear();
    m_menuKeywords = keywords;
    if (!before.isEmpty())
        m_menuBefore = before;
    if (!after.isEmpty())
        m_menuAfter = after;
    connect(this, &TableView::contextMenu, this, &TableView::popup);
}

void TableView::popup(QContextMenuEvent *event, int row, int col)
{
    // A position outside the existing rows and columns opens no menu, since the entries below need
    // a valid column index.
    if (!m_menu || !m_model || row < 0 || row >= m_model->visibleRowCount() || col < 0
        || col >= m_model->visibleColumnCount())
        return;
    // clear deletes the actions the menu owns, here the text entries of the last popup with their
    // connections. Actions owned by another object are only taken out and can be added again.
    m_menu->clear();
    // The submenu of the last popup takes its column actions with it.
    if (m_hiddenColsMenu)
        m_hiddenColsMenu->deleteLater();
    if (!m_menuBefore.isEmpty())
        m_menu->addActions(m_menuBefore);

    const int columns = m_model->visibleColumnCount();
    const bool someHidden = visibleCols() != columns;
    const QString title = m_headerTitles.value(col);
    // Guards addSeparator. With showAllCols, addSeparator, emptySelectedCol and no hidden column,
    // the first keyword adds nothing, so the separator is dropped and the keyword entries do not
    // start with a line.
    bool entrySinceSeparator = false;
    for (const QString &keyword : qAsConst(m_menuKeywords)) {
        if (keyword == QLatin1String("showAllCols")) {
            if (someHidden) {
                connect(m_menu->addAction(QStringLiteral("Alle Spalten anzeigen")), &QAction::triggered, this,
                        &TableView::showAllCols);
                entrySinceSeparator = true;
            }
        } else if (keyword == QLatin1String("showHiddenCol")) {
            if (someHidden) {
                QMenu *sub = m_menu->addMenu(QStringLiteral("Spalte anzeigen"));
                // Kept so that the next popup can delete the submenu, because clearing m_menu
                // removes just its entry.
                m_hiddenColsMenu = sub;
                bool first = true;
                for (int c = 0; c < columns; ++c) {
                    if (!isColumnHidden(c))
                        continue;
                    if (!first)
                        sub->addSeparator();
                    first = false;
                    sub->addAction(new ActionTable(this, c, QLatin1Char('\'') + m_headerTitles.value(c)
                                                                + QLatin1Char('\''),
                                                   sub));
                }
                entrySinceSeparator = true;
            }
        } else if (keyword == QLatin1String("hideSelectedCol")) {
            // With a single visible column the entry is left out, so this menu cannot hide the
            // last one.
            if (visibleCols() > 1) {
                // The text names the clicked column, but col is not handed to the slot, which must
                // take the column from the table's own state.
                connect(m_menu->addAction(QStringLiteral("Spalte '") + title + QStringLiteral("' verstecken")),
                        &QAction::triggered, this, &TableView::hideSelectedCol);
                entrySinceSeparator = true;
            }
        } else if (keyword == QLatin1String("emptySelectedCol")) {
            connect(m_menu->addAction(QStringLiteral("Spalte '") + title + QStringLiteral("' leeren")),
                    &QAction::triggered, this, &TableView::emptySelectedCol);
            entrySinceSeparator = true;
        } else if (keyword == QLatin1String("setEqualAllColWidths")) {
            // setEqualAllColWidths is overloaded; the empty QOverload picks the version without
            // arguments.
            connect(m_menu->addAction(QStringLiteral("Spaltenbreiten anpassen")), &QAction::triggered, this,
                    QOverload<>::of(&TableView::setEqualAllColWidths));
            entrySinceSeparator = true;
        } else if (keyword == QLatin1String("multiView")) {
            connect(m_menu->addAction(QStringLiteral("Fenster horizontal teilen")), &QAction::triggered, this,
                    &TableView::setHorizontalMultiView);
            connect(m_menu->addAction(QStringLiteral("Fenster vertikal teilen")), &QAction::triggered, this,
                    &TableView::setVerticalMultiView);
            // Needs no check of entrySinceSeparator, as two entries were added just before.
            m_menu->addSeparator();
            connect(m_menu->addAction(QStringLiteral("Alle Teilungen aufheben")), &QAction::triggered, this,
                    &TableView::resetMultiView);
            entrySinceSeparator = true;
        } else if (keyword == QLatin1String("addSeparator")) {
            if (entrySinceSeparator) {
                m_menu->addSeparator();
                entrySinceSeparator = false;
            }
        }
    }
    if (!m_menuAfter.isEmpty())
        m_menu->addActions(m_menuAfter);
    // popup returns at once, so the menu has to outlive this call. Without an event it opens at
    // the widget's top left corner.
    m_menu->popup(event ? event->globalPos() : mapToGlobal(QPoint(0, 0)));
}

} // namespace P5
