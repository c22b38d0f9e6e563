// The command structure of the main window as data, and the builder that turns it into the menu
// bar, the all-menus pop-up, the status-line menu box and the five tool bars.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class PButton;
class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;

namespace MenuData {

// When an entry exists. Read once when the menus are built.
enum class Condition {
    Always,
    DefaultNotOn,     // program-type switch VESK_DEFAULT holds anything but "ON"
    DayClinicOn,      // TAGESKLINIK is ON
    DayClinicNotOn,
    FinanceOn,        // VESK_FINANCE is ON
    KgOn,             // [VESK_TYPE] VESK_KG lower-cased is "on"
    ReportingOn,
    ReportingOff,
    ReductionOn,
    ReductionOff,
    RfeOn,
    RfeOff,
    MediEanOn,
    MediEanOff,
    LabSupplementOn,
    LabSupplementOff,
};

// Entries that carry a check mark or change their text later; the main window keeps them.
enum class Mark {
    None,
    Validator,
    Birthdays,
    Reporting,       // the sub-menu entries of "Einstellungen" ...
    Reduction,
    Rfe,
    MediEan,
    LabSupplement,
    ReportingSwitch, // ... and the first entry of each switch sub-menu
    ReductionSwitch,
    RfeSwitch,
    MediEanSwitch,
    LabSupplementSwitch,
    BillDateManual,
    BillDateAuto,
    BillNumberManual,
    BillNumberAuto,
    TariffsToday,
    TariffsOwnDate,
};

struct Item
{
    enum Kind { Entry, Separator, SubMenu };
    Kind kind = Entry;
    const char *text = nullptr;     // German; for a sub-menu its id and title
    const char *slot = nullptr;     // signature of the receiver's slot, "tarifNew()"
    const char *shortcut = nullptr; // "Ctrl+E"
    const char *icon = nullptr;     // PIconFactory key
    Condition condition = Condition::Always;
    Mark mark = Mark::None;
    bool translate = true;
};

struct Menu
{
    const char *id;    // the German title without its trailing blank
    const char *title; // as shown, trailing blank included
    bool translateTitle;
    QList<Item> items;
};

struct ToolButton
{
    bool separator;
    const char *label;
    const char *slot;
    const char *icon;
};

struct ToolBar
{
    const char *objectName;
    bool translateObjectName;
    const char *label;
    bool translateLabel;
    const char *settingsKey; // key in [Symbolleiste]
    QList<ToolButton> buttons;
};

struct MenuBarEntry
{
    const char *menuId;
    Condition condition;
};

// Every menu and sub-menu by id.
const QList<Menu> &menus();
const Menu *menu(const QString &id);
// The menus of the menu bar in order, with their conditions.
const QList<MenuBarEntry> &menuBar();
// The menus of the all-menus pop-up in order.
const QStringList &allMenusPopup();
const QList<ToolBar> &toolBars();

struct StatusButton
{
    const char *icon;
    const char *toolTip;
    const char *menuId; // nullptr: the all-menus pop-up
};
const QList<StatusButton> &statusButtons();

} // namespace MenuData

// The switches under which the menus are built. The module switches and marks come from the
// caller (the main window reads them from vesk.ini); programTypes() fills the rest.
struct MenuSwitches
{
    bool defaultOn = true;
    bool dayClinicOn = false;
    bool financeOn = false;
    bool kgOn = false;
    bool reportingOn = false;
    bool reductionFactorOn = false;
    bool rfeCodesOn = false;
    bool medicamentEanOn = false;
    bool labSupplementOn = false;
    bool validatorMarked = true;
    bool birthdayMarked = false;
    QString language = QStringLiteral("deutsch");

    // VESK_DEFAULT, TAGESKLINIK, VESK_FINANCE through getVESK_Type and VESK_KG read directly.
    static MenuSwitches programTypes();
    bool holds(MenuData::Condition condition) const;
};

// What the builder made. A child of the main window; the menus, tool bars and buttons are
// children of the window and die with it.
class MainMenus : public QObject
{
    Q_OBJECT
public:
    explicit MainMenus(QObject *parent);

    QMenu *menu(const QString &id) const { return m_menus.value(id); }
    QMenu *allMenus() const { return m_allMenus; }
    // The entry with the mark, or null when it was not built.
    QAction *action(MenuData::Mark mark) const { return m_marked.value(int(mark)); }
    // The five tool bars in the order of MenuData::toolBars().
    const QList<QToolBar *> &toolBars() const { return m_toolBars; }
    QWidget *statusMenuBox() const { return m_statusBox; }
    const QList<PButton *> &statusButtons() const { return m_statusButtons; }

    // Exactly one of each pair marked.
    void setChoiceMarks(bool billDateManual, bool billNumberManual, bool tariffDateKept);

    // [Symbolleiste] of programFolder() + "vesk.ini": show or hide, and store, the tool bars.
    void readToolbarSettings();
    void saveToolbarSettings();

private:
    friend class MenuBuilder;
    QHash<QString, QMenu *> m_menus;
    QMenu *m_allMenus = nullptr;
    QHash<int, QAction *> m_marked;
    QList<QToolBar *> m_toolBars;
    QWidget *m_statusBox = nullptr;
    QList<PButton *> m_statusButtons;
};

// Builds the command structure on a window. Each entry is connected to the slot of the receiver
// with the entry's signature when the receiver has one; otherwise it is added disabled with the
// tool tip "noch nicht verfügbar", so that nothing pretends to work.
class MenuBuilder
{
public:
    MenuBuilder(QMainWindow *window, const MenuSwitches &switches);

    // Builds everything; busyBoxWidth places the status-line menu box. The result is a child of
    // the window.
    MainMenus *build(int busyBoxWidth);

    static QString notAvailableText();

private:
    QMenu *buildMenu(const MenuData::Menu &data);
    QAction *addEntry(QMenu *menu, const MenuData::Item &item);
    void connectAction(QAction *action, const char *slot);
    // The index of the window's slot of that normalized signature, -1 when it has none (as
    // QMetaObject::indexOfSlot, from a table of the window's slots made at the first call).
    int slotIndex(const QByteArray &signature);
    void buildStatusBox(int busyBoxWidth);
    void buildToolBars();
    QString tr(const char *german, bool translate = true) const;

    QMainWindow *m_window;
    QHash<QByteArray, int> m_slotIndex;
    MenuSwitches m_switches;
    MainMenus *m_result = nullptr;
};
