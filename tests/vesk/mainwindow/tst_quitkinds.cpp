// Quitting with unsaved work in each kind of window that edits records or files: "Nein" for the
// window, then "Abbrechen" for a later one keeps the window's work as it was, unsaved, and its own
// close still asks; "Nein" then "Ja" lets the program go without storing anything of the declined
// work.
#include "dayclinicwindow.h"
#include "leformany.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "messagewindow.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "ptt_window.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "servicewindowtyping.h"
#include "testregistry.h"
#include "unsavedwork.h"
#include "xmlviewerlibrary.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace QuitKinds {

// The answers to every question, by its number: 0 "Ja", 1 "Nein", 2 "Abbrechen" (the order of the
// buttons in every question box of the close protocol).
struct Answers
{
    QList<int> next;
    int asked = 0;
    int take()
    {
        ++asked;
        return next.isEmpty() ? 2 : next.takeFirst();
    }
};

// A later window: its answer is the second one given.
class LaterWindow : public QWidget, public UnsavedWork
{
public:
    bool unsaved = true;
    bool hasUnsavedWork() const override { return unsaved; }
    bool saveUnsavedWork() override
    {
        unsaved = false;
        return true;
    }
    void dropUnsavedWork() override { unsaved = false; }
    QWidget *unsavedWorkWindow() override { return this; }
};

// One window kind: made with unsaved work; whether it still shows and holds that work; what is
// stored of it (the database or the file); and the window to close.
struct Kind
{
    std::function<bool()> holdsWork; // shows the work and counts it as unsaved
    // Shows the work (unsaved or not); empty: the window goes when its work is dropped, and what
    // it shows meanwhile is not looked at.
    std::function<bool()> shows;
    std::function<QString()> stored;
    QPointer<QWidget> window;
    bool seenFromOutside = false; // a library's window: its work is seen through its close only
    // Before the window's own close: the service window stores its rows when it closes, and
    // asks only about what it could not store.
    std::function<void()> beforeOwnClose = [] {};
    std::function<void()> cleanup = [] {};
};

const QStringList kServiceColumns = {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste",
                                     "session", "th_nr", "pflicht", "total"};

int rowOf(PDataList *grid, const QString &number, const QString &text = QString())
{
    for (int r = 0; r < grid->numRows(); ++r) {
        if (grid->cellText(r, ServiceColumn::Number) == number
            && (text.isEmpty() || grid->cellText(r, ServiceColumn::Text) == text))
            return r;
    }
    return -1;
}

int gridRow(PListEdit *grid, const QString &nr)
{
    for (int r = 0; r < grid->numRows(); ++r) {
        if (grid->cellText(r, 0).trimmed() == nr)
            return r;
    }
    return -1;
}

QByteArray formDefinition()
{
    return "Name\tKey\tTyp\tGroesse\tGruppe\tLabel\tArt\tRO\tx\tDefault\tSuche\tListe\tItems\n"
           "nr\t1\tVARCHAR\t10\tPerson\tNummer\tNumber\t1\t\t\t\t1\t\n"
           "name\t\tCHAR\t40\tPerson\tName\tText\t\t\t\t1\t2\t\n";
}

QByteArray formConfig(const QString &definition)
{
    return "[default]\ncaption=Kontakt <name>\ncaption_for_new=Neuer Kontakt\ntop_bar=1\nbottom_bar=1\n"
           "\n[table]\ndb_tablename=kontakte_1_vesk\npath="
           + definition.toUtf8() + "\n\n[top_bar]\nsearch_fields=1\n\n[bottom_bar]\nsave=1\nnew=1\n";
}

QWidget *openedXmlEditor()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (QByteArray(w->metaObject()->className()) == "PXmlValidator" && w->isVisible())
            return w;
    }
    return nullptr;
}

// Answers the question boxes of the XML editor's library (its own message box) as they come.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(Answers *answers) : m_answers(answers)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            const int answer = m_answers->take();
            box->button(answer == 0 ? QMessageBox::Yes : answer == 1 ? QMessageBox::No : QMessageBox::Cancel)
                ->click();
        });
        m_timer.start();
    }

private:
    Answers *m_answers;
    QTimer m_timer;
};

} // namespace QuitKinds

using namespace QuitKinds;

class TestQuitKinds : public QObject
{
    Q_OBJECT

    std::unique_ptr<SampleFolder> m_folder;
    TarmedListSettings m_savedLists;
    Answers m_answers;
    UnsavedWork::Asker m_oldAsker;

    Kind serviceWindow()
    {
        Kind k;
        SampleFolder &f = *m_folder;
        f.insertPractice("tpw_kvg_vesk", {"wert", "datum_von", "datum_bis", "nr"}, {{"0.89", "20200101", "99999999", "1"}});
        f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "zahl_gesetz", "sprache"},
                         {{"1", "1", "Muster", "Anna", "0", "D"}});
        f.insertPractice("rechpos_1_vesk", kServiceColumns,
                         {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM", "1", "7", "", "10.00"},
                          {"2", "1", "1", "20261102", "2", "00.0020", "y", "TarM", "1", "7", "", "20.00"}});
        auto *w = new LEwindow(nullptr, "1", "1", "childLEWspace");
        w->show();
        // Another workstation adds a service meanwhile: the typing is refused and kept unsaved.
        f.insertPractice("rechpos_1_vesk", kServiceColumns,
                         {{"3", "1", "1", "20261101", "1", "00.0010", "other", "TarM", "1", "7", "", "9.00"}});
        w->edit(rowOf(w->gridWidget(), "00.0020"), ServiceColumn::Quantity, 1, QPoint());
        ServiceWindowTyping::type(*w, "5");
        ServiceWindowTyping::tab(*w);
        k.window = w;
        k.beforeOwnClose = [this] {
            m_folder->insertPractice("rechpos_1_vesk", kServiceColumns,
                                     {{"4", "1", "1", "20261101", "1", "00.0010", "again", "TarM", "1", "7", "", "9.00"}});
        };
        k.shows = [w] { return w->gridWidget()->cellText(rowOf(w->gridWidget(), "00.0020"), ServiceColumn::Quantity) == "5"; };
        k.holdsWork = [w, k] { return w->hasUnsavedWork() && k.shows(); };
        k.stored = [this] {
            return m_folder->practiceRows("SELECT CAST(anzahl AS INTEGER) FROM rechpos_1_vesk WHERE pos_nr = '00.0020'").value(0).value(0);
        };
        return k;
    }

    Kind dayClinic()
    {
        Kind k;
        m_folder->insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"},
                                 {{"1", "1", "Muster", "Anna", "19650302"}});
        auto *w = new DayClinicWindow(QDate(2009, 1, 5));
        w->setEmitClosed(false);
        if (!w->fill())
            return k;
        w->show();
        const int monday = w->period().firstColumns.at(0);
        w->list()->setChecked(gridRow(w->list(), "1"), monday, true);
        k.window = w;
        k.shows = [w, monday] { return w->list()->isChecked(gridRow(w->list(), "1"), monday); };
        k.holdsWork = [w, k] { return w->hasUnsavedWork() && k.shows(); };
        k.stored = [this] { return m_folder->practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk").value(0).value(0); };
        return k;
    }

    Kind manyEntry()
    {
        Kind k;
        m_folder->insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "austritt"},
                                 {{"1", "1", "Zeller", "Urs", "19700101", ""}});
        auto *w = new LEforMany(nullptr, "childTarmedMany");
        w->setEmitClosed(false);
        w->show();
        const int urs = gridRow(w->grid(), "1");
        if (urs < 0)
            return k;
        w->grid()->setCellText(urs, LEforMany::DateCol, "16.01.2024");
        w->grid()->setCellText(urs, LEforMany::PositionCol, "00.0010");
        w->grid()->setCellText(urs, LEforMany::CountCol, "1");
        k.window = w;
        k.shows = [w, urs] { return w->grid()->cellText(urs, LEforMany::PositionCol) == "00.0010"; };
        k.holdsWork = [w, k] { return w->hasUnsavedWork() && k.shows(); };
        k.stored = [this] { return m_folder->practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk").value(0).value(0); };
        return k;
    }

    Kind xmlEditor()
    {
        Kind k;
        const QString file = m_folder->file("request.xml");
        m_folder->write("request.xml", "<?xml version=\"1.0\"?>\n<a>original</a>\n");
        QString error;
        if (!openXmlValidatorWindow(file, QString(), QString(), &error))
            return k;
        QWidget *w = openedXmlEditor();
        if (!w)
            return k;
        QWidget *editor = nullptr;
        for (QWidget *child : w->findChildren<QWidget *>()) {
            if (child->inherits("QsciScintilla"))
                editor = child;
        }
        if (!editor)
            return k;
        editor->setFocus();
        QTest::keyClicks(editor, "declined");
        k.window = w;
        k.seenFromOutside = true;
        k.holdsWork = [w] { return w->isVisible(); };
        k.stored = [file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).simplified() : QString();
        };
        return k;
    }

    Kind form()
    {
        Kind k;
        const QString definition = m_folder->file("kontakte_1_vesk001.txt");
        m_folder->write("kontakte_1_vesk001.txt", formDefinition());
        m_folder->write("kontakte_1_vesk002.ini", formConfig(definition));
        const QString db = m_folder->file("praxis.db");
        auto *w = new PDataInput(nullptr, QStringLiteral("Kontakt"));
        if (!w->setDatabase(QStringLiteral("SQLite"), db, QStringLiteral("localhost"), 0, QString(), QString()))
            return k;
        w->loadConfig(m_folder->file("kontakte_1_vesk002.ini"), QString(), nullptr, nullptr, {}, {});
        auto *name = qobject_cast<QLineEdit *>(w->form()->data().widgetByKey("name"));
        if (!name)
            return k;
        name->setFocus();
        QTest::keyClicks(name, "Zaugg");
        k.window = w;
        k.holdsWork = [w, name] { return w->hasUnsavedWork() && name->text() == "Zaugg"; };
        k.stored = [this] {
            return m_folder->practiceRows("SELECT COUNT(*) FROM kontakte_1_vesk WHERE name = 'Zaugg'").value(0).value(0);
        };
        return k;
    }

    Kind bookkeeping()
    {
        Kind k;
        auto *w = new PTT_Window;
        w->setRows({{"05.01.2024", "Miete", "", "", "1500.00", "", "", "6000", "1020"}});
        w->show();
        w->list()->setCurrentLine(0);
        w->insertEmptyRow_BeforeSelected();
        k.window = w;
        k.holdsWork = [w] { return w->hasUnsavedWork() && w->list()->numRows() == 2; };
        k.stored = [w] {
            QFile f(w->listFileName());
            return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QStringLiteral("<keine>");
        };
        return k;
    }

    Kind make(const QString &kind)
    {
        if (kind == "bookkeeping")
            return bookkeeping();
        if (kind == "service window")
            return serviceWindow();
        if (kind == "day clinic")
            return dayClinic();
        if (kind == "many-entry")
            return manyEntry();
        if (kind == "XML editor")
            return xmlEditor();
        return form();
    }

private slots:
    void init()
    {
        m_folder.reset(new SampleFolder);
        m_savedLists = tarmedListSettings;
        tarmedListSettings = TarmedListSettings();
        tarmedListSettings.dateFolder = QStringLiteral("20180101/");
        m_answers = Answers();
        // Every question box of the protocol takes the answers in turn; other messages get "Ja"/OK.
        m_oldAsker = UnsavedWork::setAsker([this](QWidget *, const QString &) { return m_answers.take(); });
        ListBoxes::setAsker([this](const ListBoxes::Box &box) {
            return box.buttons.size() == 3 && box.buttons.value(2) == QLatin1String("Abbrechen") ? m_answers.take() : 0;
        });
        PInputLines::setUnsavedChangesAsker([this](const QString &) { return m_answers.take(); });
    }

    void cleanup()
    {
        UnsavedWork::setAsker(m_oldAsker);
        ListBoxes::setAsker({});
        PInputLines::setUnsavedChangesAsker({});
        tarmedListSettings = m_savedLists;
        m_folder.reset();
    }

    void neinThenAnotherAnswer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("later"); // the later window's answer; -1: no quit, the window's own close
        for (const char *kind : {"service window", "day clinic", "many-entry", "XML editor", "form", "bookkeeping"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1: Nein, Abbrechen").arg(kind))) << QString(kind) << 2;
            QTest::newRow(qPrintable(QStringLiteral("%1: Nein, Ja").arg(kind))) << QString(kind) << 0;
            QTest::newRow(qPrintable(QStringLiteral("%1: own close, Nein").arg(kind))) << QString(kind) << -1;
        }
    }

    void neinThenAnotherAnswer()
    {
        QFETCH(QString, kind);
        QFETCH(int, later);
        MessageWindow::Recorder notices;
        BoxAnswerer boxes(&m_answers);
        Kind k = make(kind);
        QVERIFY(k.window);
        QVERIFY(k.holdsWork());
        const QString before = k.stored();
        LaterWindow laterWindow;
        laterWindow.show();

        if (later < 0) {
            // Closed on its own with "Nein": the window goes, and its work with it.
            k.beforeOwnClose();
            m_answers = Answers{{1}};
            k.window->close();
            QCoreApplication::processEvents();
            QCOMPARE(m_answers.asked, 1);
            QVERIFY(!k.window || !k.window->isVisible());
            QCOMPARE(k.stored(), before);
            delete k.window.data();
            return;
        }

        m_answers = Answers{{1, later}};
        const bool quits = UnsavedWork::settleAll();
        QCOMPARE(m_answers.asked, 2); // the window first, then the later one
        QCOMPARE(quits, later == 0);
        QCOMPARE(k.stored(), before); // nothing of the declined work is stored
        if (later == 2)
            QVERIFY(k.holdsWork());
        else if (!k.seenFromOutside)
            QVERIFY(!k.holdsWork());
        // Dropped: the window no longer shows the declined work, should it stay open after all.
        if (later == 0 && k.shows)
            QVERIFY(!k.shows());

        // The window is closed on its own, "Abbrechen" to any question.
        m_answers = Answers{{2, 2}};
        k.window->close();
        QCoreApplication::processEvents();
        if (later == 2) {
            // The work is still there and unsaved: the close asks and the window stays with it,
            // or (the service window) the close stores it; it is never lost without a word.
            if (m_answers.asked > 0) {
                QVERIFY(k.window && k.window->isVisible());
                QVERIFY(k.holdsWork());
                QCOMPARE(k.stored(), before);
            } else {
                QVERIFY(k.stored() != before);
            }
        } else {
            // The declined work is gone: the window goes without a question and stores nothing.
            QCOMPARE(m_answers.asked, 0);
            QVERIFY(!k.window || !k.window->isVisible());
            QCOMPARE(k.stored(), before);
        }
        // Gone for good, whatever is left.
        if (k.window) {
            m_answers = Answers{{1, 1}};
            k.window->close();
            delete k.window.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

VESK_TEST(TestQuitKinds)
#include "tst_quitkinds.moc"
