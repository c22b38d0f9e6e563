// Menus, status-line menu box and tool bars of the main window under the program-type switches.
#include "menubuilder.h"
#include "pbutton.h"
#include "pinifile.h"
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"
#include "translation.h"
#include "workspacemanager.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace {

// A main window with a handful of the real slots, so that the rest of the entries have none.
class Receiver : public QMainWindow
{
    Q_OBJECT
public:
    QStringList called;
public slots:
    void tarifNew() { called << QStringLiteral("tarifNew"); }
    void childsCascade() { called << QStringLiteral("childsCascade"); }
    void quitMain() { called << QStringLiteral("quitMain"); }
    void option_validator() { called << QStringLiteral("option_validator"); }
};

void dumpMenu(const QMenu *menu, int depth, QStringList &out)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            out << indent + QStringLiteral("---");
        } else if (a->menu()) {
            out << indent + QStringLiteral("> ") + a->text();
            dumpMenu(a->menu(), depth + 1, out);
        } else {
            const QString line = indent + a->text() + QStringLiteral(" | ")
                                 + QString::fromLatin1(a->property("slot").toByteArray()) + QStringLiteral(" | ")
                                 + a->shortcut().toString() + QStringLiteral(" | ")
                                 + QString::fromLatin1(a->property("iconKey").toByteArray());
            int end = line.size();
            while (end > 0 && line.at(end - 1).isSpace())
                --end;
            out << line.left(end);
        }
    }
}

QStringList dumpBar(const QMenuBar *bar)
{
    QStringList out;
    for (const QAction *a : bar->actions()) {
        out << QLatin1Char('[') + a->text() + QLatin1Char(']');
        dumpMenu(a->menu(), 1, out);
    }
    return out;
}

QStringList titles(const QList<QAction *> &actions)
{
    QStringList t;
    for (const QAction *a : actions)
        t << a->text();
    return t;
}

QList<QAction *> allActions(const QMenu *menu)
{
    QList<QAction *> list;
    for (QAction *a : menu->actions()) {
        if (a->menu())
            list << allActions(a->menu());
        else if (!a->isSeparator())
            list << a;
    }
    return list;
}

QAction *find(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

const QStringList kDefaultBar = {
    QStringLiteral("Tarife "),      QStringLiteral("Patienten "), QStringLiteral("Kostenträger "),
    QStringLiteral("Therapeuten "), QStringLiteral("LE/Faktura"), QStringLiteral("Transfer"),
    QStringLiteral("Krypt "),       QStringLiteral("SQL "),       QStringLiteral("Ordner "),
    QStringLiteral("Einstellungen "), QStringLiteral("Fenster"),  QStringLiteral("Hilfe "),
    QStringLiteral("Update "),
};

} // namespace

class MenuTest : public QObject
{
    Q_OBJECT

    TestSupport::TempProgramFolder *m_folder = nullptr;

    void writeIni(const QByteArray &content)
    {
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), content));
    }

    QStringList readFixture(const QString &name)
    {
        QFile f(TestSupport::sourceDir() + QStringLiteral("/tests/vesk/mainwindow/data/") + name);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("missing fixture ") + name};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void init()
    {
        m_folder = new TestSupport::TempProgramFolder;
        setProgramFolder(m_folder->path());
        menuDictionary.clear();
    }

    void cleanup()
    {
        delete m_folder;
        m_folder = nullptr;
        menuDictionary.clear();
    }

    // Every menu, entry, slot, shortcut and icon, against the lists of the command structure.
    void commandStructure_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("modulesOn");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("default installation") << QByteArray() << false << "menus_default.txt";
        QTest::newRow("every switch on")
            << QByteArray("[VESK_TYPE]\nVESK_DEFAULT = OFF\nTAGESKLINIK = ON\nVESK_FINANCE = ON\n"
                          "VESK_KG = On\n")
            << true << "menus_all_switches.txt";
    }

    void commandStructure()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, modulesOn);
        QFETCH(QString, fixture);
        writeIni(ini);
        MenuSwitches s = MenuSwitches::programTypes();
        s.reportingOn = s.reductionFactorOn = s.rfeCodesOn = s.medicamentEanOn = s.labSupplementOn = modulesOn;
        Receiver w;
        MenuBuilder(&w, s).build(0);
        const QStringList actual = dumpBar(w.menuBar());
        const QStringList expected = readFixture(fixture);
        for (int i = 0; i < qMin(actual.size(), expected.size()); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
        QCOMPARE(actual.size(), expected.size());
    }

    // Where each switch puts its menu; the all-menus pop-up never changes.
    void menuBarUnderSwitches_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("bar");
        QStringList dev = kDefaultBar;
        dev.insert(8, QStringLiteral("Backup "));
        QStringList finance = kDefaultBar;
        finance.insert(6, QStringLiteral("Buchhaltung "));
        QStringList kg = kDefaultBar;
        kg.insert(2, QStringLiteral("KG "));
        QTest::newRow("none") << QByteArray() << kDefaultBar;
        QTest::newRow("VESK_DEFAULT ON") << QByteArray("[VESK_TYPE]\nVESK_DEFAULT = ON\n") << kDefaultBar;
        QTest::newRow("VESK_DEFAULT OFF") << QByteArray("[VESK_TYPE]\nVESK_DEFAULT = OFF\n") << dev;
        QTest::newRow("VESK_FINANCE ON") << QByteArray("[VESK_TYPE]\nVESK_FINANCE = ON\n") << finance;
        QTest::newRow("VESK_FINANCE on") << QByteArray("[VESK_TYPE]\nVESK_FINANCE = on\n") << kDefaultBar;
        QTest::newRow("VESK_KG On") << QByteArray("[VESK_TYPE]\nVESK_KG = On\n") << kg;
        QTest::newRow("VESK_KG yes") << QByteArray("[VESK_TYPE]\nVESK_KG = yes\n") << kDefaultBar;
    }

    void menuBarUnderSwitches()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, bar);
        writeIni(ini);
        Receiver w;
        MainMenus *menus = MenuBuilder(&w, MenuSwitches::programTypes()).build(0);
        QCOMPARE(titles(w.menuBar()->actions()), bar);
        QCOMPARE(titles(menus->allMenus()->actions()), kDefaultBar);
        // The pop-up and the bar share the menu objects.
        QCOMPARE(menus->allMenus()->actions().first()->menu(), w.menuBar()->actions().first()->menu());
    }

    void dayClinicServiceEntries()
    {
        writeIni("[VESK_TYPE]\nTAGESKLINIK = ON\n");
        Receiver w;
        MainMenus *menus = MenuBuilder(&w, MenuSwitches::programTypes()).build(0);
        const QList<QAction *> le = menus->menu(QStringLiteral("LE/Faktura"))->actions();
        QCOMPARE(le.at(0)->text(), QStringLiteral("Leistungen erfassen/fakturieren"));
        QVERIFY(le.at(0)->shortcut().isEmpty());
        QCOMPARE(le.at(1)->text(), QStringLiteral("TK-Leistungen erfassen/fakturieren"));
        QCOMPARE(le.at(1)->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
        QVERIFY(le.at(2)->isSeparator());
    }

    // Entries reach the slots the window has; all others are disabled and say why.
    void entriesWithoutSlotAreDisabled()
    {
        Receiver w;
        MainMenus *menus = MenuBuilder(&w, MenuSwitches::programTypes()).build(0);
        int enabled = 0;
        for (QAction *bar : w.menuBar()->actions()) {
            for (QAction *a : allActions(bar->menu())) {
                const QByteArray slot = a->property("slot").toByteArray();
                const bool present = w.metaObject()->indexOfSlot(slot.constData()) >= 0;
                QCOMPARE(a->isEnabled(), present);
                if (present)
                    ++enabled;
                else
                    QCOMPARE(a->toolTip(), QStringLiteral("noch nicht verfügbar"));
            }
        }
        QCOMPARE(enabled, 3); // "Neu erstellen", "Alle überlappen", "Validator"

        find(menus->menu(QStringLiteral("Eigene Tarife")), QStringLiteral("Neu erstellen"))->trigger();
        find(menus->menu(QStringLiteral("Fenster")), QStringLiteral("Alle überlappen"))->trigger();
        QCOMPARE(w.called, QStringList({QStringLiteral("tarifNew"), QStringLiteral("childsCascade")}));

        for (QToolBar *bar : menus->toolBars()) {
            for (QAction *a : bar->actions()) {
                if (a->isSeparator())
                    continue;
                const bool present =
                    w.metaObject()->indexOfSlot(a->property("slot").toByteArray().constData()) >= 0;
                QCOMPARE(a->isEnabled(), present);
                QCOMPARE(a->toolTip().contains(QStringLiteral("noch nicht verfügbar")), !present);
            }
        }
        menus->toolBars().last()->actions().first()->trigger();
        QCOMPARE(w.called.last(), QStringLiteral("quitMain"));
    }

    // Marks follow the switches; a click does not move a mark by itself, the slot does.
    void checkMarks()
    {
        MenuSwitches s = MenuSwitches::programTypes();
        s.validatorMarked = false;
        s.birthdayMarked = true;
        s.rfeCodesOn = true;
        Receiver w;
        MainMenus *menus = MenuBuilder(&w, s).build(0);
        using MenuData::Mark;
        QAction *validator = menus->action(Mark::Validator);
        QVERIFY(validator && validator->isCheckable());
        QVERIFY(!validator->isChecked());
        QVERIFY(menus->action(Mark::Birthdays)->isChecked());
        QVERIFY(menus->action(Mark::Rfe)->isChecked());
        QVERIFY(!menus->action(Mark::Reporting)->isChecked());
        QCOMPARE(menus->action(Mark::RfeSwitch)->text(), QStringLiteral("Ausschalten"));
        QCOMPARE(menus->action(Mark::ReportingSwitch)->text(), QStringLiteral("Einschalten"));

        validator->trigger();
        QCOMPARE(w.called, QStringList{QStringLiteral("option_validator")});
        QVERIFY(!validator->isChecked());

        menus->setChoiceMarks(true, false, true);
        QVERIFY(menus->action(Mark::BillDateManual)->isChecked());
        QVERIFY(!menus->action(Mark::BillDateAuto)->isChecked());
        QVERIFY(!menus->action(Mark::BillNumberManual)->isChecked());
        QVERIFY(menus->action(Mark::BillNumberAuto)->isChecked());
        QVERIFY(menus->action(Mark::TariffsOwnDate)->isChecked());
        QVERIFY(!menus->action(Mark::TariffsToday)->isChecked());
    }

    // Through the language file: translated where the dictionary has a text, except the texts
    // that always stay German.
    void frenchMenus()
    {
        writeIni("[VESK_TYPE]\nVESK_DEFAULT = OFF\n");
        const QString lines = QStringLiteral(
            "Tarife\tTarifs\tTariffe\n"
            "Neu erstellen\tCréer\tCreare\n"
            "Trustcenter\tCentre fiduciaire\t\n"
            "MediData\tMD-fr\t\n"
            "Transfer\tTransfert\t\n"
            "Tarmed-Liste erstellen\tCréer liste\t\n"
            "Debug-TEST 1\tTest 1\t\n"
            "Inhalt aller txt-Dateien eines Ordners in Unicode-Codierung umwandeln\tConvertir\t\n"
            "Verwaltung\tGestion\t\n"
            "Krypt\tCrypto\t\n"
            "Fenster\tFenêtres\t\n"
            "Exit\tSortie\t\n"
            "Format / Farben\tFormat / Couleurs\t\n"
            "Neuen Tarif erfassen\tNouveau tarif\t\n"
            "Alle Menüs anzeigen\tTous les menus\t\n");
        QVERIFY(m_folder->write(QStringLiteral("tariffs/languageMenues.txt"), lines.toLatin1()));
        QVERIFY(loadTranslationFile(m_folder->file(QStringLiteral("tariffs/languageMenues.txt")), menuDictionary));

        MenuSwitches s = MenuSwitches::programTypes();
        s.language = QStringLiteral("français");
        Receiver w;
        MainMenus *menus = MenuBuilder(&w, s).build(0);

        QCOMPARE(w.menuBar()->actions().first()->text(), QStringLiteral("Tarifs "));
        QCOMPARE(menus->menu(QStringLiteral("Transfer"))->title(), QStringLiteral("Transfert"));
        QCOMPARE(menus->menu(QStringLiteral("Trustcenter"))->title(), QStringLiteral("Trustcenter"));
        QCOMPARE(menus->menu(QStringLiteral("MediData"))->title(), QStringLiteral("MediData"));
        QCOMPARE(menus->menu(QStringLiteral("Eigene Tarife"))->actions().first()->text(), QStringLiteral("Créer"));
        QCOMPARE(menus->menu(QStringLiteral("Krypt"))->title(), QStringLiteral("Crypto "));

        const QMenu *tarife = menus->menu(QStringLiteral("Tarife"));
        QVERIFY(find(tarife, QStringLiteral("Convertir")));
        QVERIFY(find(tarife, QStringLiteral("Tarmed-Liste erstellen")));
        QVERIFY(find(tarife, QStringLiteral("Debug-TEST 1")));

        const QList<QToolBar *> bars = menus->toolBars();
        QCOMPARE(bars.at(0)->windowTitle(), QStringLiteral("Verwaltung"));
        QCOMPARE(bars.at(0)->objectName(), QStringLiteral("Verwaltung"));
        QCOMPARE(bars.at(1)->windowTitle(), QStringLiteral("Krypt"));
        QCOMPARE(bars.at(1)->objectName(), QStringLiteral("Crypto"));
        QCOMPARE(bars.at(2)->windowTitle(), QStringLiteral("Fenster"));
        QCOMPARE(bars.at(3)->windowTitle(), QStringLiteral("Format / Couleurs"));
        QCOMPARE(bars.at(4)->windowTitle(), QStringLiteral("Exit"));
        QCOMPARE(bars.at(4)->objectName(), QStringLiteral("Exit"));
        QCOMPARE(bars.at(0)->actions().first()->text(), QStringLiteral("Nouveau tarif"));
        QCOMPARE(menus->statusButtons().first()->toolTip(), QStringLiteral("Alle Menüs anzeigen"));
    }

    void statusLineMenuBox()
    {
        Receiver w;
        w.resize(1000, 600);
        MainMenus *menus = MenuBuilder(&w, MenuSwitches::programTypes()).build(200);
        QWidget *box = menus->statusMenuBox();
        QCOMPARE(box->parentWidget(), static_cast<QWidget *>(w.statusBar()));
        QCOMPARE(box->size(), QSize(240, 22));
        QCOMPARE(box->pos(), QPoint((1000 - 200) / 2 - 120, 0));
        const QStringList tips = {QStringLiteral("Alle Menüs anzeigen"), QStringLiteral("Menü Tarife"),
                                  QStringLiteral("Menü Patienten"),      QStringLiteral("Menü Kostenträger"),
                                  QStringLiteral("Menü Therapeuten"),    QStringLiteral("Menü Fenster")};
        const QList<QMenu *> popups = {menus->allMenus(), menus->menu(QStringLiteral("Tarife")),
                                       menus->menu(QStringLiteral("Patienten")),
                                       menus->menu(QStringLiteral("Kostenträger")),
                                       menus->menu(QStringLiteral("Therapeuten")),
                                       menus->menu(QStringLiteral("Fenster"))};
        QCOMPARE(menus->statusButtons().size(), 6);
        for (int i = 0; i < 6; ++i) {
            PButton *b = menus->statusButtons().at(i);
            QCOMPARE(b->geometry(), QRect(40 * i, 0, 40, 22));
            QCOMPARE(b->toolTip(), tips.at(i));
            QCOMPARE(b->menu(), popups.at(i));
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        }
    }

    // The box keeps its relative place when the window's width changes and hides when too narrow.
    void statusBoxFollowsWidth_data()
    {
        QTest::addColumn<int>("newWidth");
        QTest::addColumn<int>("oldWidth");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("expectedX");
        QTest::addColumn<bool>("visible");
        QTest::newRow("doubled") << 1600 << 800 << 200 << 400 << true;
        QTest::newRow("right limit") << 800 << 400 << 300 << 520 << true;
        QTest::newRow("left limit") << 800 << 1600 << 60 << 50 << true;
        QTest::newRow("no old width") << 1000 << 0 << 300 << 50 << true;
        QTest::newRow("too narrow") << 539 << 800 << 200 << 134 << false;
        QTest::newRow("just wide enough") << 540 << 800 << 200 << 135 << true;
    }

    void statusBoxFollowsWidth()
    {
        QFETCH(int, newWidth);
        QFETCH(int, oldWidth);
        QFETCH(int, x);
        QFETCH(int, expectedX);
        QFETCH(bool, visible);
        QCOMPARE(WorkspaceManager::statusBoxX(newWidth, oldWidth, x), expectedX);
        QCOMPARE(WorkspaceManager::statusBoxVisible(newWidth, 240), visible);
    }

    void toolbarSettings()
    {
        writeIni("[Symbolleiste]\nKrypt = 0\nFenster = off\nFormat = true\nExit = 1\n");
        Receiver w;
        MainMenus *menus = MenuBuilder(&w, MenuSwitches::programTypes()).build(0);
        w.show();
        menus->readToolbarSettings();
        const QList<QToolBar *> bars = menus->toolBars();
        QCOMPARE(bars.size(), 5);
        QVERIFY(bars.at(0)->isVisible()); // missing key
        QVERIFY(!bars.at(1)->isVisible());
        QVERIFY(!bars.at(2)->isVisible());
        QVERIFY(!bars.at(3)->isVisible());
        QVERIFY(bars.at(4)->isVisible());

        bars.at(1)->show();
        bars.at(3)->show();
        menus->saveToolbarSettings();
        PIniFile ini(m_folder->file(QStringLiteral("vesk.ini")));
        ini.setGroup(QStringLiteral("Symbolleiste"));
        QStringList stored;
        for (const char *key : {"Verwaltung", "Krypt", "Fenster", "Format", "Exit"})
            stored << ini.readEntry(QString::fromLatin1(key));
        QCOMPARE(stored, QStringList({"1", "1", "0", "1", "1"}));
    }
};

VESK_TEST(MenuTest)
#include "tst_menus.moc"
