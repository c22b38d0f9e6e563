// A data-sheet widget over a small sheet, shown and active, for the widget tests.
#pragma once

#include "celleditor.h"
#include "columndefs.h"
#include "view.h"
#include "widget.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

// Builds a sheet, view, column definitions and widget that point to one another, and owns them for
// the length of a test. The constructor fills the sheet before the view takes its titles;
// showActive() must follow before events are sent.
struct WidgetFixture
{
    // rows x 2 cells "r<row>" and "<row>", or the tree text when given.
    explicit WidgetFixture(int rows = 5, const QString &treeText = QString())
    {
        if (treeText.isEmpty()) {
            // The first row becomes the titles, so rows = 0 leaves a sheet with titles only.
            QList<QStringList> data{{"N", "V"}};
            for (int r = 0; r < rows; ++r)
                data.append({QStringLiteral("r%1").arg(r), QString::number(r)});
            sheet.setRows(data, -1, true);
        } else {
            QString text = treeText;
            sheet.setText(text, true, QFont(), 16);
        }
        view.setSheet(&sheet);
        view.setTitles(sheet.titles());
        // Fixed widths let tests calculate with 120.
        view.columnWidths = {120, 120};
        if (!treeText.isEmpty())
            view.setLevelIndent(16);
        view.setColumnDefs(&defs);
        widget = new DATA::Widget;
        // Closing must not delete the widget, as the destructor does that.
        widget->setAttribute(Qt::WA_DeleteOnClose, false);
        widget->setView(&view, QApplication::font());
        widget->resize(400, 300);
    }
    // Runs before the members are destroyed, so the widget goes before the view it uses.
    ~WidgetFixture() { delete widget; }

    bool showActive()
    {
        widget->show();
        QApplication::setActiveWindow(widget);
        // False when the window is not active in time.
        return QTest::qWaitForWindowActive(widget);
    }

    void defineColumn(int column, int type, const QStringList &items = {},
                      const QList<QPixmap> &icons = {})
    {
        DATA::ColumnDef def;
        def.type = type;
        def.items = items;
        def.icons = icons;
        defs.setDefinition(column, def);
    }

    DATA::Sheet sheet;
    DATA::View view;
    DATA::ColumnDefs defs;
    QPointer<DATA::Widget> widget;
};
