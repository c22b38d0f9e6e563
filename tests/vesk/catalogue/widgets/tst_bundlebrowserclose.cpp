// The bundle browser's close protocol: positions whose save the database refused stay in the
// window and are asked about ("Ja" / "Nein" / "Abbrechen") when its frame is closed, when all
// workspace windows close, when the program quits and when another bundle is chosen.
#include "billingsettings.h"
#include "dialogdriver.h"
#include "listboxes.h"
#include "metawindow.h"
#include "pdatalist.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "testregistry.h"
#include "unsavedwork.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest>

namespace bundleclose {

struct Values
{
    QStringList saved = billingValues;
    Values()
    {
        billingValues = QStringList();
        for (int i = 0; i < 10; ++i)
            billingValues << QStringLiteral("0");
    }
    ~Values() { billingValues = saved; }
};

QStringList stored(SampleFolder &f)
{
    PSQLiteDatabase db(f.file(QStringLiteral("praxis.db")));
    db.open();
    db.exec(QStringLiteral("SELECT metaNr,anz,nr FROM metatarife_2_vesk ORDER BY rowid;"));
    QStringList rows;
    for (const QStringList &r : db.rows())
        rows << r.join(QLatin1Char('|'));
    return rows;
}

const QString kRefuse = QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON metatarife_2_vesk "
                                       "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;");

} // namespace bundleclose

class TstBundleBrowserClose : public QObject
{
    Q_OBJECT

    QList<int> m_answers;
    QStringList m_questions;
    ListBoxes::Asker m_old;

    // A browser in a workspace frame showing bundle 1 (one stored position T1), with T2 added
    // while the database refuses every insert: the window shows two positions, one stored.
    QPointer<METAwindow> openWithRefusedPosition(SampleFolder &f, QMdiArea &area)
    {
        auto *w = new METAwindow(nullptr, QString(), "childMetaWspace");
        w->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow *sub = area.addSubWindow(w);
        sub->show();
        w->metaTitelListWidget()->selectLine(0);
        w->metaTitelshowItems(0, 0);
        f.exec(QStringLiteral("praxis.db"), bundleclose::kRefuse);
        w->tarifeListWidget()->setCurrentIndex(w->tarifeListWidget()->model()->index(1, 2));
        DialogDriver driver({fillAndOk({{"Anzahl", "2"}})});
        w->moveTarif();
        return w;
    }

private slots:
    void init()
    {
        m_answers.clear();
        m_questions.clear();
        m_old = ListBoxes::setAsker([this](const ListBoxes::Box &box) {
            m_questions << box.text;
            return m_answers.isEmpty() ? 2 : m_answers.takeFirst();
        });
    }
    void cleanup() { ListBoxes::setAsker(m_old); }

    void fixture(SampleFolder &f)
    {
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"T1", "Eins", "", "10"}, {"T2", "Zwei", "", "20"}}));
        QVERIFY(f.insertPractice(QStringLiteral("metatitel_vesk"), {"nr", "text"}, {{"1", "Eins"}, {"2", "Zwei"}}));
        QVERIFY(f.insertPractice(QStringLiteral("metatarife_2_vesk"),
                                 {"metaNr", "anz", "nr", "text", "bezif", "preis", "tpal", "tptl", "tpw_al",
                                  "tpw_tl", "mwst", "total", "liste"},
                                 {{"1", "1", "T1", "Eins", "", "10.00", "", "", "", "", "0", "10.00", "Talt"}}));
    }

    // The frame's close button and "Alle schliessen": "Abbrechen" and a save the database
    // refuses again keep the window with the position; "Ja" once the database takes it stores
    // it; "Nein" closes without it.
    void closingAsks_data()
    {
        QTest::addColumn<bool>("allWindows");
        QTest::newRow("frame closed") << false;
        QTest::newRow("all windows closed") << true;
    }
    void closingAsks()
    {
        QFETCH(bool, allWindows);
        SampleFolder f;
        bundleclose::Values values;
        fixture(f);
        QMdiArea area;
        area.show();
        QPointer<METAwindow> w = openWithRefusedPosition(f, area);
        QCOMPARE(w->metaListWidget()->numRows(), 2);
        QCOMPARE(bundleclose::stored(f), QStringList{"1|1|T1"});
        QVERIFY(m_questions.isEmpty());
        const auto closeIt = [&] {
            if (allWindows)
                area.closeAllSubWindows();
            else
                area.subWindowList().value(0)->close();
        };

        m_answers = {2};
        closeIt();
        QVERIFY(w);
        QCOMPARE(area.subWindowList().size(), 1);
        QCOMPARE(m_questions.size(), 1);
        QVERIFY2(m_questions.last().contains(QStringLiteral("nicht gespeichert")), qPrintable(m_questions.last()));
        QCOMPARE(w->metaListWidget()->numRows(), 2);

        // Escape does not close the browser, in the positions or in the window: nothing is lost
        // by it, and nothing is asked.
        QTest::keyClick(w->metaListWidget(), Qt::Key_Escape);
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->metaListWidget()->numRows(), 2);
        QCOMPARE(m_questions.size(), 1);

        // "Ja" while the database still refuses: said so, the window stays.
        f.notices.clear();
        m_answers = {0};
        closeIt();
        QVERIFY(w);
        QCOMPARE(w->metaListWidget()->numRows(), 2);
        QCOMPARE(f.notices.value(0).text, QStringLiteral(" Speichern war nicht erfolgreich! "));
        QCOMPARE(bundleclose::stored(f), QStringList{"1|1|T1"});

        QVERIFY(f.exec(QStringLiteral("praxis.db"), QStringLiteral("DROP TRIGGER refuse;")));
        m_answers = {0};
        closeIt();
        QTRY_VERIFY(!w);
        QCOMPARE(bundleclose::stored(f), (QStringList{"1|1|T1", "1|2|T2"}));
        QCOMPARE(m_questions.size(), 3);
    }

    // Quitting walks the open windows: "Abbrechen" stops it, "Nein" lets it go on without the
    // position; a browser with nothing unsaved is not asked.
    void quittingAsks()
    {
        SampleFolder f;
        bundleclose::Values values;
        fixture(f);
        QMdiArea area;
        area.show();
        QPointer<METAwindow> w = openWithRefusedPosition(f, area);
        m_answers = {2};
        QVERIFY(!UnsavedWork::settleAll());
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(w->metaListWidget()->numRows(), 2);
        m_answers = {1};
        QVERIFY(UnsavedWork::settleAll());
        QCOMPARE(m_questions.size(), 2);
        QVERIFY(UnsavedWork::settleAll());
        QCOMPARE(m_questions.size(), 2);
        QVERIFY(area.subWindowList().value(0)->close());
        QCOMPARE(m_questions.size(), 2);
        QCOMPARE(bundleclose::stored(f), QStringList{"1|1|T1"});
    }

    // Choosing another bundle asks as well: "Abbrechen" leaves the choice on the bundle with the
    // position; "Nein" shows the other bundle.
    void choosingAnotherBundleAsks()
    {
        SampleFolder f;
        bundleclose::Values values;
        fixture(f);
        QMdiArea area;
        area.show();
        QPointer<METAwindow> w = openWithRefusedPosition(f, area);
        PDataList *titles = w->metaTitelListWidget();
        m_answers = {2};
        titles->setCurrentIndex(titles->model()->index(1, 2));
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(titles->currentRow(), 0);
        QCOMPARE(w->metaListWidget()->numRows(), 2);
        QCOMPARE(w->windowTitle(), QStringLiteral("Metatarif (Nr 1) erstellen"));

        m_answers = {1};
        titles->setCurrentIndex(titles->model()->index(1, 2));
        QCOMPARE(m_questions.size(), 2);
        QCOMPARE(w->metaListWidget()->numRows(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Metatarif (Nr 2) erstellen"));
        QVERIFY(UnsavedWork::withUnsavedWork().isEmpty());
        QCOMPARE(bundleclose::stored(f), QStringList{"1|1|T1"});
    }
};

VESK_TEST(TstBundleBrowserClose)
#include "tst_bundlebrowserclose.moc"
