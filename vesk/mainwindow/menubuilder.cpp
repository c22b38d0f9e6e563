// MenuBuilder: menus, status-line menu box and tool bars from the tables of menudata.cpp.
#include "menubuilder.h"

#include "pbutton.h"
#include "piconfactory.h"
#include "pinifile.h"
#include "programfolder.h"
#include "settingsave.h"
#include "translation.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QStatusBar>
#include <QToolBar>

using namespace MenuData;

// Builds the menus, the menu box in the status line and the tool bars from the MenuData tables.
// MenuSwitches holds the options and decides by condition which menus and entries appear;
// MenuBuilder creates the widgets and connects them to slots of the main window by signature,
// greying out entries whose slot it does not find. The finished parts are collected in a MainMenus
// object, which later sets the choice marks and loads or saves which tool bars are shown. The
// menus have to be built before the status box, whose buttons look them up.
MenuSwitches MenuSwitches::programTypes()
{
    MenuSwitches s;
    // A type is on when getVESK_Type() returns the name it was given.
    const auto on = [](const char *key) {
        const QString k = QString::fromLatin1(key);
        return getVESK_Type(k) == k;
    };
    s.defaultOn = on("VESK_DEFAULT");
    s.dayClinicOn = on("TAGESKLINIK");
    s.financeOn = on("VESK_FINANCE");
    // VESK_KG is no program type of its own: read as it stands, any letter case.
    PIniFile ini(veskIniPath());
    // If the ini file can't be loaded, kgOn keeps its initial value.
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("VESK_TYPE"));
        s.kgOn = ini.readEntry(QStringLiteral("VESK_KG")).toLower() == QLatin1String("on");
    }
    // The other switches, such as reportingOn, rfeCodesOn and language, are not read here and keep
    // their initial values; a caller that wants them otherwise sets them before the menus are
    // built.
    return s;
}

bool MenuSwitches::holds(Condition condition) const
{
    switch (condition) {
    case Condition::Always: return true;
    case Condition::DefaultNotOn: return !defaultOn;
    case Condition::DayClinicOn: return dayClinicOn;
    case Condition::DayClinicNotOn: return !dayClinicOn;
    case Condition::FinanceOn: return financeOn;
    case Condition::KgOn: return kgOn;
    case Condition::ReportingOn: return reportingOn;
    case Condition::ReportingOff: return !reportingOn;
    case Condition::ReductionOn: return reductionFactorOn;
    case Condition::ReductionOff: return !reductionFactorOn;
    case Condition::RfeOn: return rfeCodesOn;
    case Condition::RfeOff: return !rfeCodesOn;
    case Condition::MediEanOn: return medicamentEanOn;
    case Condition::MediEanOff: return !medicamentEanOn;
    case Condition::LabSupplementOn: return labSupplementOn;
    case Condition::LabSupplementOff: return !labSupplementOn;
    }
    // Reached only by a value that no case names; its entry is then left out.
    return false;
}

MainMenus::MainMenus(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("MainMenus"));
}

void MainMenus::setChoiceMarks(bool billDateManual, bool billNumberManual, bool tariffDateKept)
{
    // An entry whose condition did not hold was never built, so its action may be null.
    // setChecked() does not emit triggered(), so setting a mark does not run the entry's slot.
    const auto mark = [this](Mark m, bool on) {
        if (QAction *a = action(m))
            a->setChecked(on);
    };
    // Each choice is a pair of entries with opposite marks: billDateManual true checks the manual
    // entry and clears the automatic one. Both are set together, as nothing else here keeps them
    // exclusive.
    mark(Mark::BillDateManual, billDateManual);
    mark(Mark::BillDateAuto, !billDateManual);
    mark(Mark::BillNumberManual, billNumberManual);
    mark(Mark::BillNumberAuto, !billNumberManual);
    mark(Mark::TariffsOwnDate, tariffDateKept);
    mark(Mark::TariffsToday, !tariffDateKept);
}

void MainMenus::readToolbarSettings()
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return;
    ini.setGroup(QStringLiteral("Symbolleiste"));
    const QList<ToolBar> &data = MenuData::toolBars();
    // Bars and table rows belong together by position, since buildToolBars() appends one bar per
    // row in table order. The second limit covers bars that are not built yet. A missing key shows
    // the bar.
    for (int i = 0; i < data.size() && i < m_toolBars.size(); ++i)
        m_toolBars.at(i)->setVisible(ini.readBoolEntry(QString::fromLatin1(data.at(i).settingsKey), true));
}

void MainMenus::saveToolbarSettings()
{
    // PIniFile creates a missing file empty before loading it.
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return;
    ini.setGroup(QStringLiteral("Symbolleiste"));
    const QList<ToolBar> &data = MenuData::toolBars();
    for (int i = 0; i < data.size() && i < m_toolBars.size(); ++i) {
        QToolBar *bar = m_toolBars.at(i);
        // isVisible() is false for every bar while the main window itself is hidden. isVisibleTo()
        // asks whether the bar would show with its parent, so saving at such a moment does not
        // record all bars as switched off.
        const bool shown = bar->parentWidget() ? bar->isVisibleTo(bar->parentWidget()) : bar->isVisible();
        ini.writeEntry(QString::fromLatin1(data.at(i).settingsKey), shown);
    }
    saveSettingOrTell(ini);
}

MenuBuilder::MenuBuilder(QMainWindow *window, const MenuSwitches &switches)
    : m_window(window)
    , m_switches(switches)
{
}

QString MenuBuilder::notAvailableText()
{
    return QStringLiteral("noch nicht verfügbar");
}

QString MenuBuilder::tr(const char *german, bool translate) const
{
    const QString text = QString::fromUtf8(german);
    // The tables hold the German text as UTF-8; it is translated only where the table row asks for
    // it.
    return translate ? translateMenuText(text, m_switches.language) : text;
}

MainMenus *MenuBuilder::build(int busyBoxWidth)
{
    // The window is the parent and frees the result. Everything built below is entered in it, so
    // it has to exist first.
    m_result = new MainMenus(m_window);

    // Every menu of the bar and of the pop-up is one object, inserted in both places.
    QMenuBar *bar = m_window->menuBar();
    for (const MenuBarEntry &entry : menuBar()) {
        if (!m_switches.holds(entry.condition))
            continue;
        // An id without a table is passed over, here and in the pop-up below.
        if (const Menu *data = menu(QString::fromUtf8(entry.menuId)))
            bar->addMenu(buildMenu(*data));
    }
    m_result->m_allMenus = new QMenu(m_window);
    m_result->m_allMenus->setObjectName(QStringLiteral("allMenus"));
    for (const QString &id : allMenusPopup()) {
        if (const Menu *data = menu(id))
            m_result->m_allMenus->addMenu(buildMenu(*data));
    }

    // Comes after the menus: the buttons of the box fetch theirs, and the pop-up of all menus,
    // from m_result.
    buildStatusBox(busyBoxWidth);
    buildToolBars();
    return m_result;
}

QMenu *MenuBuilder::buildMenu(const Menu &data)
{
    const QString id = QString::fromUtf8(data.id);
    // A menu asked for again, by the bar, the pop-up or another menu, is the same object. Its
    // entries and their marks thus exist once and can't differ between the places.
    if (QMenu *built = m_result->m_menus.value(id))
        return built;
    auto *menu = new QMenu(tr(data.title, data.translateTitle), m_window);
    menu->setObjectName(id);
    menu->setToolTipsVisible(true);
    // Entered before its items are built. Should a submenu lead back to this id, it gets this menu
    // instead of building it again without end.
    m_result->m_menus.insert(id, menu);

    for (const Item &item : data.items) {
        if (!m_switches.holds(item.condition))
            continue;
        switch (item.kind) {
        case Item::Separator:
            menu->addSeparator();
            break;
        case Item::SubMenu: {
            // For a submenu, text holds the id of the menu to insert, not a label; the label comes
            // from that menu's own title. An unknown id adds nothing.
            const Menu *subData = MenuData::menu(QString::fromUtf8(item.text));
            if (!subData)
                break;
            QMenu *sub = buildMenu(*subData);
            // addMenu() returns the submenu's own action, which is shared by every place that
            // shows it, so a mark set here appears in all of them.
            QAction *a = menu->addMenu(sub);
            if (item.mark != Mark::None) {
                a->setCheckable(true);
                bool on = false;
                // The mark shows the state of the switch at building time. The action is entered
                // in m_marked so that it can be found again by its mark.
                switch (item.mark) {
                case Mark::Reporting: on = m_switches.reportingOn; break;
                case Mark::Reduction: on = m_switches.reductionFactorOn; break;
                case Mark::Rfe: on = m_switches.rfeCodesOn; break;
                case Mark::MediEan: on = m_switches.medicamentEanOn; break;
                case Mark::LabSupplement: on = m_switches.labSupplementOn; break;
                default: break;
                }
                a->setChecked(on);
                m_result->m_marked.insert(int(item.mark), a);
            }
            break;
        }
        case Item::Entry:
            addEntry(menu, item);
            break;
        }
    }
    return menu;
}

QAction *MenuBuilder::addEntry(QMenu *menu, const Item &item)
{
    const QString text = tr(item.text, item.translate);
    QAction *a = item.icon ? menu->addAction(PIconFactoryIcon(QString::fromLatin1(item.icon)), text)
                           : menu->addAction(text);
    if (item.shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
    // Kept on the entry so that the command structure can be listed and checked.
    a->setProperty("slot", QByteArray(item.slot));
    a->setProperty("iconKey", QByteArray(item.icon));

    switch (item.mark) {
    case Mark::None:
        break;
    case Mark::ReportingSwitch:
    case Mark::ReductionSwitch:
    case Mark::RfeSwitch:
    case Mark::MediEanSwitch:
    case Mark::LabSupplementSwitch:
        // Relabelled ("Ausschalten"/"Einschalten") by the slot that toggles the switch.
        m_result->m_marked.insert(int(item.mark), a);
        break;
    default: {
        a->setCheckable(true);
        if (item.mark == Mark::Validator)
            a->setChecked(m_switches.validatorMarked);
        else if (item.mark == Mark::Birthdays)
            a->setChecked(m_switches.birthdayMarked);
        // The settings slots move the marks themselves (the user may cancel); undo the toggle
        // that a click on a checkable entry makes before the slot runs.
        QObject::connect(a, &QAction::triggered, a, [a](bool checked) { a->setChecked(!checked); });
        m_result->m_marked.insert(int(item.mark), a);
        break;
    }
    }

    // Must follow the connection above: Qt calls the slots of a signal in the order they were
    // connected. If a mark is off, the click turns it on, the lambda turns it off again, and only
    // then does the window's slot run and see the mark as it was before the click.
    connectAction(a, item.slot);
    // connectAction() decides whether the entry is enabled, so the tool tip can be chosen only
    // after it.
    a->setToolTip(a->isEnabled() ? text : notAvailableText());
    return a;
}

void MenuBuilder::connectAction(QAction *action, const char *slot)
{
    // A null slot and a signature the window does not have both give -1. The action then stays
    // visible but greyed out and unconnected.
    const int index = slot ? slotIndex(QMetaObject::normalizedSignature(slot)) : -1;
    if (index < 0) {
        action->setEnabled(false);
        return;
    }
    // Connecting by method index works for slots known only by name. triggered() carries the
    // checked state; a slot without parameters ignores it.
    QObject::connect(action, QMetaMethod::fromSignal(&QAction::triggered), m_window,
                     m_window->metaObject()->method(index));
}

int MenuBuilder::slotIndex(const QByteArray &signature)
{
    // Some hundred entries ask among the window's some hundred slots: one table instead of a
    // search through all of them per entry. A slot of the window's own class comes after the
    // base classes' one of the same signature and takes its place, as indexOfSlot finds it.
    if (m_slotIndex.isEmpty()) {
        const QMetaObject *meta = m_window->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // Signals and other invokable methods are left out, so a table entry naming one of
            // them counts as not available.
            if (method.methodType() == QMetaMethod::Slot)
                m_slotIndex.insert(method.methodSignature(), i);
        }
    }
    return m_slotIndex.value(signature, -1);
}

void MenuBuilder::buildStatusBox(int busyBoxWidth)
{
    QStatusBar *status = m_window->statusBar();
    auto *box = new PButton(QString(), status);
    box->setObjectName(QStringLiteral("statusMenuBox"));
    box->setFixedSize(240, 22);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAutoDefault(false);
    box->setDefault(false);
    box->setMovable(true);
    box->setMinX(60);
    box->setRightLimit(280);
    // Centres the box in the space left beside the busy box; 120 is half its width of 240. A
    // window 1200 wide with a busy box of 200 gives (1200 - 200) / 2 - 120 = 380, so the box
    // reaches from 380 to 620, around the middle at 500.
    box->move((m_window->width() - busyBoxWidth) / 2 - 120, 0);
    // The width the position belongs to: a window not shown yet reports no old width in its
    // first resize event, and the box follows the width from here.
    box->setProperty("windowWidth", m_window->width());
    m_result->m_statusBox = box;

    int x = 0;
    for (const StatusButton &data : statusButtons()) {
        auto *button = new PButton(box, QString(), PIconFactory(QString::fromLatin1(data.icon)),
                                   Qt::NoFocus, 40, 22, QString::fromUtf8(data.toolTip));
        button->setObjectName(QStringLiteral("statusMenuButton_") + QString::fromLatin1(data.icon));
        button->setFlat(true);
        button->setAutoDefault(false);
        button->move(x, 0);
        // The buttons stand side by side, each 40 wide: 0, 40, 80 and so on. The box of 240 has
        // room for six; a seventh would need a wider box, and with it a new offset for centring.
        x += 40;
        // A row without a menu id gets the pop-up of all menus.
        button->setMenu(data.menuId ? m_result->menu(QString::fromUtf8(data.menuId))
                                    : m_result->allMenus());
        m_result->m_statusButtons << button;
    }
}

void MenuBuilder::buildToolBars()
{
    for (const ToolBar &data : toolBars()) {
        auto *bar = new QToolBar(tr(data.label, data.translateLabel), m_window);
        bar->setObjectName(tr(data.objectName, data.translateObjectName));
        bar->setIconSize(QSize(22, 22));
        for (const ToolButton &b : data.buttons) {
            if (b.separator) {
                bar->addSeparator();
                continue;
            }
            const QString label = tr(b.label);
            QAction *a = bar->addAction(PIconFactoryIcon(QString::fromLatin1(b.icon)), label);
            a->setProperty("slot", QByteArray(b.slot));
            a->setProperty("iconKey", QByteArray(b.icon));
            connectAction(a, b.slot);
            // Uses the enabled state set by connectAction() just before. The label stays in front
            // of the notice so that the tip of a greyed button still tells which command it stands
            // for.
            a->setToolTip(a->isEnabled() ? label : label + QStringLiteral(": ") + notAvailableText());
        }
        m_window->addToolBar(bar);
        // Appended in table order, on which reading and saving the tool bar settings rely. A row
        // skipped here would shift every later bar to the wrong key.
        m_result->m_toolBars << bar;
    }
}

#include "moc_menubuilder.cpp"
