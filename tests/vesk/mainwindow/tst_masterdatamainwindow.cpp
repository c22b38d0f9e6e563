// The master-data slots of the main window that work on its own windows: deleting a position of
// the own-tariff list through its context menu.
#include "listboxes.h"
#include "mainsettings.h"
#include "tarmedlists.h"
#include "mainwindowfixture.h"
#include "masterdatacontroller.h"
#include "masterfileactions.h"
#include "masterfiles.h"
#include "messagewindow.h"
#include "metawindow.h"
#include "pdatalist.h"
#include "psqlitedatabase.h"
#include "testregistry.h"

#include <QDir>
#include <QDirIterator>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace {

// Chooses the entry of the next popup menu.
void chooseInNextPopup(const QString &text)
{
    QTimer::singleShot(50, [text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            if (a->text() == text) {
                menu->close();
                a->trigger();
                return;
            }
        }
        menu->close();
    });
}

QStringList tariffNumbers(PDataList *list)
{
    QStringList out;
    for (int r = 0; list && r < list->numRows(); ++r)
        out << list->cellText(r, 0).trimmed();
    return out;
}

} // namespace

class MasterDataMainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // A number with a quote is found and deleted after "Ja"; the row after it becomes current;
    // deleting the last row leaves none selected; "Nein, abbrechen" keeps the position.
    void deleteOwnTariffs()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec("INSERT INTO tarife_vesk VALUES ('A''1', 'Eins', '1', '1.00'), ('B2', 'Zwei', "
                    "'2', '2.00'), "
                    "('C3', 'Drei', '3', '3.00');");
            QVERIFY(db.lastError().isEmpty());
            db.close();
        }
        QList<int> answers{0, 1, 0};
        QStringList asked;
        const auto previous = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box.text;
            return answers.isEmpty() ? 1 : answers.takeFirst();
        });
        f.window->tarifeListShow();
        auto *list = f.window->findChild<PDataList *>("tariffList");
        QVERIFY(list);
        QCOMPARE(tariffNumbers(list), (QStringList{"A'1", "B2", "C3"}));

        chooseInNextPopup(QStringLiteral("Löschen"));
        emit list->contextMenuRequested(0, 1, list->mapToGlobal(QPoint(10, 10)));
        QCOMPARE(asked,
                 QStringList{"Wollen Sie die Tarifposition Nr. \n\nA'1\n\nwirklich löschen?"});
        QCOMPARE(tariffNumbers(list), (QStringList{"B2", "C3"}));
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);

        chooseInNextPopup(QStringLiteral("Löschen"));
        emit list->contextMenuRequested(1, 1, list->mapToGlobal(QPoint(10, 10)));
        QCOMPARE(tariffNumbers(list), (QStringList{"B2", "C3"}));
        chooseInNextPopup(QStringLiteral("Löschen"));
        emit list->contextMenuRequested(1, 1, list->mapToGlobal(QPoint(10, 10)));
        QCOMPARE(tariffNumbers(list), QStringList{"B2"});
        QVERIFY(list->selectionModel()->selectedRows().isEmpty());

        PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
        QVERIFY(db.open());
        db.exec("SELECT nr FROM tarife_vesk;");
        QCOMPARE(db.rows(), QList<QStringList>{{"B2"}});
        db.close();
        ListBoxes::setAsker(previous);
    }

    // The position the list shows is deleted, never another stored under its number since: a
    // number deleted and given again, or a position changed elsewhere, is named and kept.
    void deleteRefusesAPositionChangedSinceListed()
    {
        MainWindowFixture f;
        const auto run = [&f](const char *sql) {
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec(sql);
            QVERIFY2(db.lastError().isEmpty(), qPrintable(db.lastError()));
            db.close();
        };
        run("INSERT INTO tarife_vesk VALUES ('1001', 'Massage 30 Min', '30', '45.00'), "
            "('1002', 'Lymphdrainage', '40', '60.00');");
        QStringList asked;
        const auto previous = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box.text;
            return 0;
        });
        f.window->tarifeListShow();
        auto *list = f.window->findChild<PDataList *>("tariffList");
        QVERIFY(list);
        // Elsewhere: 1001 deleted and made again as another position; 1002 corrected.
        run("DELETE FROM tarife_vesk WHERE nr = '1001';");
        run("INSERT INTO tarife_vesk VALUES ('1001', 'Physiotherapie Sitzung', '32', '48.50');");
        run("UPDATE tarife_vesk SET sfr = '65.00' WHERE nr = '1002';");
        for (int row : {0, 1}) {
            chooseInNextPopup(QStringLiteral("Löschen"));
            emit list->contextMenuRequested(row, 1, list->mapToGlobal(QPoint(10, 10)));
        }
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked.at(0).contains(QStringLiteral("Nr. 1001 wurde seit dem Öffnen"))
                     && asked.at(0).contains(QStringLiteral("«1001 Physiotherapie Sitzung»")),
                 qPrintable(asked.at(0)));
        QVERIFY2(asked.at(1).contains(QStringLiteral("Nr. 1002 wurde seit dem Öffnen")), qPrintable(asked.at(1)));
        PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
        QVERIFY(db.open());
        db.exec("SELECT nr, text FROM tarife_vesk ORDER BY nr;");
        QCOMPARE(db.rows(), (QList<QStringList>{{"1001", "Physiotherapie Sitzung"}, {"1002", "Lymphdrainage"}}));
        db.close();
        ListBoxes::setAsker(previous);
    }

    // A number stored with blanks around it (imports keep values as they stand) is deleted too.
    void deleteOwnTariffWithBlanks()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec("INSERT INTO tarife_vesk VALUES ('D4 ', 'Vier', '4', '4.00'), ('E5', 'Fünf', "
                    "'5', '5.00');");
            QVERIFY(db.lastError().isEmpty());
            db.close();
        }
        QStringList asked;
        const auto previous = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            asked << box.text;
            return 0;
        });
        f.window->tarifeListShow();
        auto *list = f.window->findChild<PDataList *>("tariffList");
        QVERIFY(list);
        chooseInNextPopup(QStringLiteral("Löschen"));
        emit list->contextMenuRequested(0, 1, list->mapToGlobal(QPoint(10, 10)));
        ListBoxes::setAsker(previous);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(tariffNumbers(list), QStringList{"E5"});
        PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
        QVERIFY(db.open());
        db.exec("SELECT nr FROM tarife_vesk;");
        QCOMPARE(db.rows(), QList<QStringList>{{"E5"}});
        db.close();
    }

    // With the database locked by another program the update of the positions cannot run: it
    // says so instead of ending as silently as after a successful run.
    void metatariffUpdateOnLockedDatabase()
    {
        MainWindowFixture f;
        MessageWindow::Recorder notices;
        PSQLiteDatabase lock(f.folder.file(connectionSettings.databaseFile));
        QVERIFY(lock.open());
        lock.exec("INSERT INTO metatarife_2_vesk (metaNr, nr, text, liste) VALUES "
                  "('M1', '00.0010', 'alt', 'TarM');");
        lock.exec("BEGIN EXCLUSIVE;");
        QVERIFY(lock.lastError().isEmpty());
        f.window->metatarifeActualize();
        lock.exec("ROLLBACK;");
        lock.close();
        QCOMPARE(notices.texts().size(), 1);
        QVERIFY2(notices.texts().first().startsWith(
                     " Die Positionswerte der Metatarife konnten nicht aktualisiert werden"),
                 qPrintable(notices.texts().first()));
    }

    // An insurer import from the menu shows the open insurer list anew: a row still listing the
    // insurer the import replaced would offer it for deletion under a number another one holds.
    void insurerImportShowsTheOpenListAnew()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec("INSERT INTO zahler_2_vesk (nr, firma_bez) VALUES (5, 'Helsana');");
            QVERIFY(db.lastError().isEmpty());
            db.close();
        }
        QStringList fields = MasterFiles::header(MasterFiles::Kind::Insurers).split('\t');
        for (QString &field : fields)
            field = field.trimmed() == "nr" ? "5" : field.trimmed() == "firma_bez" ? "CSS Versicherung" : QString();
        QVERIFY(f.folder.write("kassen.txt", MasterFiles::header(MasterFiles::Kind::Insurers).toLatin1()
                                                 + "\n" + fields.join('\t').toLatin1() + "\n"));
        const auto previousAsker = MasterFileActions::setFileAsker(
            [&f](const QString &, bool) { return f.folder.file("kassen.txt"); });
        const auto previousBoxes = ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        MessageWindow::Recorder notices;
        f.window->garantListShow();
        f.window->garantenImport();
        MasterFileActions::setFileAsker(previousAsker);
        ListBoxes::setAsker(previousBoxes);
        QVERIFY2(notices.texts().value(0).contains("erfolgreich"), qPrintable(notices.texts().join('|')));
        PDataList *list = f.window->masterData()->list(MasterDataController::Insurers);
        QVERIFY(list);
        const int row = list->findLine(0, "5");
        QVERIFY(row >= 0);
        QCOMPARE(list->cellText(row, 3).trimmed(), QStringLiteral("CSS Versicherung"));
    }

    // While the metatariff window is open, importing or updating metatariffs is refused: the
    // window stores all positions of its metatariff after each change, with the values it shows.
    void metatariffsRefusedWhileTheirWindowIsOpen()
    {
        MainWindowFixture f;
        MessageWindow::Recorder notices;
        QVERIFY(f.folder.write("meta.txt",
                               MasterFiles::header(MasterFiles::Kind::Metatariffs).toLatin1()
                                   + "\nM9\tNeu\t1\t00.0010\tText\n"));
        const auto previousAsker = MasterFileActions::setFileAsker(
            [&f](const QString &, bool) { return f.folder.file("meta.txt"); });
        const auto previousBoxes = ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        f.window->metatarifeList();
        QVERIFY(f.window->findChild<METAwindow *>("childMetaWspace"));
        f.window->metatarifeImport();
        f.window->metatarifeAddImport();
        f.window->metatarifeActualize();
        MasterFileActions::setFileAsker(previousAsker);
        ListBoxes::setAsker(previousBoxes);
        const QString refusal = " Bitte schliessen Sie zuerst das Fenster der Metatarife: es "
                                "speichert sonst seine alten Werte zurück. ";
        QCOMPARE(notices.texts(), (QStringList{refusal, refusal, refusal}));
        PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
        QVERIFY(db.open());
        db.exec("SELECT count(*) FROM metatitel_vesk;");
        QCOMPARE(db.rows(), QList<QStringList>{{"0"}});
        db.close();
    }

    // "Auflisten" again replaces the open browser only once its positions not stored are settled:
    // "Abbrechen" keeps the open one with them, "Nein" lets the new one take its place.
    void secondBrowserAsksAboutTheOpenOne()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec("INSERT INTO metatitel_vesk (nr, text) VALUES ('1', 'Eins');");
            QVERIFY(db.lastError().isEmpty());
        }
        QList<int> answers{2, 1};
        QStringList questions;
        const auto previousBoxes = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            questions << box.text;
            return answers.isEmpty() ? 2 : answers.takeFirst();
        });
        f.window->metatarifeList();
        QPointer<METAwindow> first = f.window->findChild<METAwindow *>("childMetaWspace");
        QVERIFY(first);
        // A position the database did not take, as a refused save leaves it in the window.
        first->metaListWidget()->addLine({"1", "T1", "Bericht", "", "12.50", "", "", "", "0", "12.50", "Talt"});

        f.window->metatarifeList();
        QCOMPARE(questions.size(), 1);
        QVERIFY(first);
        QCOMPARE(f.window->findChildren<METAwindow *>("childMetaWspace").size(), 1);
        QCOMPARE(first->metaListWidget()->numRows(), 1);

        f.window->metatarifeList();
        QCOMPARE(questions.size(), 2);
        QTRY_VERIFY(!first);
        QCOMPARE(f.window->findChildren<METAwindow *>("childMetaWspace").size(), 1);
        ListBoxes::setAsker(previousBoxes);
    }

    // "Aktualisieren der Positionswerte" takes the practice's TARMED list, whatever list was
    // shown before in the metatariff window: the date folder in force today and the language of
    // the practice's menus, not the 2004 list or the French one last chosen.
    void metatariffUpdateTakesThePracticeList_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::newRow("2004 list shown") << "01.01.2004";
        QTest::newRow("chapter 39 of 2004 shown") << "01.01.2004 39";
        QTest::newRow("French list shown") << "francais";
        QTest::newRow("nothing shown") << QString();
    }
    void metatariffUpdateTakesThePracticeList()
    {
        QFETCH(QString, shown);
        MainWindowFixture f;
        const QString source = TestSupport::sourceDir() + "/data/programfolder/tariffs/tar_list";
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = f.folder.path() + "tariffs/tar_list/" + QDir(source).relativeFilePath(from);
            QVERIFY(QDir().mkpath(QFileInfo(to).path()));
            QVERIFY(QFile::copy(from, to));
        }
        {
            PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
            QVERIFY(db.open());
            db.exec("INSERT INTO metatarife_2_vesk (metaNr, anz, nr, text, preis, tpal, tptl, liste) "
                    "VALUES ('M1', '1', '00.0010', 'alt', '16.56', '1', '1', 'TarM');");
            QVERIFY(db.lastError().isEmpty());
        }
        const auto previousBoxes = ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        MessageWindow::Recorder notices;
        // The list chosen last, as a tariff window's language and date choice leaves it.
        if (shown == "francais")
            setTarmedLanguageFolder(shown);
        else if (!shown.isEmpty())
            setTarmedDateFolder(tarmedDateFolderFromText(shown.left(10)));
        if (shown.endsWith("39"))
            setTarmedListName("39");
        updateTarmedListPaths();
        MainSettings::setTarmedListFiles();
        f.window->metatarifeActualize();
        ListBoxes::setAsker(previousBoxes);
        QVERIFY2(notices.texts().isEmpty(), qPrintable(notices.texts().join('|')));
        PSQLiteDatabase db(f.folder.file(connectionSettings.databaseFile));
        QVERIFY(db.open());
        db.exec("SELECT text, tpal, tptl, preis FROM metatarife_2_vesk;");
        QCOMPARE(db.rows(), (QList<QStringList>{{"Konsultation, erste 5 Min. (Grundkonsultation)",
                                                 "10.42", "8.19", "16.56"}}));
    }
};

VESK_TEST(MasterDataMainWindowTest)
#include "tst_masterdatamainwindow.moc"
