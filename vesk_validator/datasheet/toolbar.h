// DATA::ToolBar: the ready-made tool bar of the data-sheet library, built from keywords and
// acting on the data-sheet widget the user works in; DATA::Action: a menu action that carries a
// widget, its view, two numbers and a text to its receivers.
#pragma once

#include <QAction>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QToolBar>

class QLineEdit;

namespace P5 {
class Button;
class ComboBox;
} // namespace P5

namespace DATA {

class View;
class Widget;

// A host creates the tool bar, builds its controls with createTools (keywords such as "zoom",
// "bookmarks", "searchtext200", case-insensitive) and attaches one or more widgets. Every control
// ends in a slot that finds the active widget (the focused one among those in MDI sub-windows,
// else the one whose window is active) and forwards to it; without one the slot does nothing.
// The widgets are not owned. The bookmark box is one for the process: the newest tool bar with a
// "bookmarkstext" group shows it, and it outlives every tool bar.
class ToolBar : public QToolBar
{
    Q_OBJECT

public:
    ToolBar(const QString &title, QWidget *parent = nullptr);
    ~ToolBar() override;

    void createTools(const QStringList &keywords);
    void attachWidget(Widget *widget);
    void detachWidget(Widget *widget);
    QList<Widget *> attachedWidgets() const;
    Widget *activeWidget();

    // Refills the bookmark box with the widget's bookmarks, "Zeile <data row + 1>: <text>", and
    // points its choice at that widget. Nothing while no box exists.
    static void updateBookmarkBox(Widget *widget);
    // The process-wide bookmark box (null until the first "bookmarkstext" group).
    static P5::ComboBox *bookmarkBox();

    void setSourceButtonText(const QString &text);
    QString sourceButtonText() const;
    QLineEdit *rowField() const { return m_rowField; }
    P5::ComboBox *searchBox() const { return m_searchBox; }

public slots:
    void gotoRow();
    void showSourceInSecondEditor();
    void setUnsetMultiLines();
    void setMaximumLinesPerRow();
    void optimizeAllColWidths();
    void optimizeCurrentColWidth();
    void resetToFirstLook();
    void showHideSecondEditor();
    void enableDisableCalculating();
    void historyBack();
    void historyForward();
    void historyCurrentRowBack();
    void historyCurrentRowForward();
    void setAllDataToOriginValuesFromHistory();
    void setAllDataToLastValuesFromHistory();
    void showHistory();
    void gotoRowBack();
    void gotoRowForward();
    void zoomIn();
    void zoomStandard();
    void zoomOut();
    void setUnsetFontBold();
    void setUnsetBookmark();
    void gotoNextBookmark();
    void gotoPrevBookmark();
    void continueToBookmark();
    void deleteAllBookmarks();
    void setTextToFind(const QString &text);
    void findText();
    void findTextRev();
    void findTextByReturn();
    void findTextExact();
    void findTextOnlyLeft();
    void loadFromFile();
    void saveToFile();
    void saveToFileAs();

private:
    struct ToolMetrics;
    void addIconButton(const ToolMetrics &m, const char *icon, const QString &tip,
                       void (ToolBar::*slot)());
    void addMenuButton(const ToolMetrics &m, const char *icon, const QString &tip,
                       void (ToolBar::*slot)(),
                       const QList<QPair<QString, void (ToolBar::*)()>> &entries);
    P5::Button *addTextButton(const ToolMetrics &m, const QString &caption, const QString &tip,
                              void (ToolBar::*slot)());
    void addLabel(const ToolMetrics &m, const QString &caption, const QString &tip);
    void addBookmarkGroup(const ToolMetrics &m, int extraWidth);
    void addSearchGroup(const ToolMetrics &m, int minimumWidth);

    QList<QPointer<Widget>> widgets;
    QLineEdit *m_rowField = nullptr;
    P5::ComboBox *m_searchBox = nullptr;
    P5::Button *sourceButton = nullptr;
    // The place of the bookmark box in this tool bar (the box itself is not a child of it).
    QWidget *bookmarkHolder = nullptr;
};

// A menu action that hands its widget, view, numbers and text on when triggered.
class Action : public QAction
{
    Q_OBJECT

public:
    explicit Action(QObject *parent = nullptr);
    Action(const QString &text, QObject *parent = nullptr);
    Action(const QIcon &icon, const QString &text, QObject *parent = nullptr);

    // Stores the values; the action sends them once per trigger however often this is called.
    void setData(int number1, int number2, Widget *widget, View *view, const QString &text);
    int number1() const { return m_number1; }
    int number2() const { return m_number2; }

signals:
    void signalData(DATA::Widget *widget, DATA::View *view, int number1, int number2);
    void signalData(DATA::Widget *widget, DATA::View *view, int number1, int number2,
                    const QString &text);

private slots:
    void sendData(bool checked = false);

private:
    int m_number1 = 0;
    int m_number2 = 0;
    QPointer<Widget> m_widget;
    View *m_view = nullptr;
    QString m_text;
};

} // namespace DATA
