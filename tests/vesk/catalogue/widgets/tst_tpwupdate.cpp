// The update of the tax-point values in the dialog: results of the TarmedTPV stand-in into the
// table, the list downloaded from a loopback FTP server when the component is missing, and a
// failed download or a later unrelated one that leaves the table alone; only a list the publisher
// signed replaces the one in use.
#include "ftptestservers.h"
#include "listboxes.h"
#include "plistedit.h"
#include "pprogressbars.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "samplefolder.h"
#include "taxpoints.h"
#include "testregistry.h"
#include "tpwlistdownload.h"
#include "tpwwindow.h"
#include "updatefixture.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

const QByteArray kList = "KVG\tBE\t0.86\t0\t01.01.2018\t\n"
                         "KVG\tZH\t0.89\t0\t01.01.2018\t31.12.2019\n"
                         "UVG\tZH\t1.00\t0\t01.01.2018\t\n"
                         "KVG\tZH\t0.90\t0\t01.01.2020\t";

QStringList shown(const TPW_Window &w)
{
    QStringList rows;
    for (const TaxPointRow &r : w.shownRows())
        rows << r.value + QLatin1Char(',') + r.from + QLatin1Char(',') + r.to + QLatin1Char(',') + r.nr;
    return rows;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The update server's settings in vesk.ini and the port of the test server.
struct ServerSettings
{
    explicit ServerSettings(SampleFolder &f, quint16 port)
    {
        const QByteArray ini = readAll(f.file(QStringLiteral("vesk.ini")));
        f.write(QStringLiteral("vesk.ini"), ini + "\n[vesk_webserver]\nname=127.0.0.1\nuser=update@praxis.example\n"
                                                  "password=mix_ten_plod\n");
        qputenv("VESK_FTP_PORT", QByteArray::number(port));
        qputenv("VESK_FTP_TIMEOUT_MS", "3000");
    }
    ~ServerSettings()
    {
        qunsetenv("VESK_FTP_PORT");
        qunsetenv("VESK_FTP_TIMEOUT_MS");
    }
};

// The update server of the list downloads: the files of its folder on a loopback FTP server,
// and the publisher whose key the program folder holds.
struct ListServer
{
    explicit ListServer(SampleFolder &f) : publisher(f) {}
    QString list() const { return root.filePath(QStringLiteral("tpwList.txt")); }
    bool start()
    {
        return publisher.ready
               && ftp.start(root.path(), QString::fromLatin1(UpdateFixture::user()),
                            QString::fromLatin1(UpdateFixture::password()));
    }

    QTemporaryDir root;
    UpdateFixture::Publisher publisher;
    PyFtpServer ftp;
};

// The dialog with the list downloads of a host behind it.
struct TpwDownload
{
    TpwDownload()
    {
        TPW_Window::setDownloadHost(&host);
        window.reset(new TPW_Window);
    }
    // The update of KVG in ZH: downloads the list while the TarmedTPV component is missing.
    void run()
    {
        window->setUpdateChoice(QStringLiteral("KVG"), QStringLiteral("ZH"));
        window->runUpdate();
    }

    ListDownloadHost host;
    QSignalSpy ok{&host, &ListDownloadHost::downloadOk};
    QSignalSpy failed{&host, &ListDownloadHost::downloadFailed};
    std::unique_ptr<TPW_Window> window;
};

// A failed download: no success, the table as it was, the download window still open with the
// reasons, and the failure said in a message.
void checkFailure(TpwDownload &download, SampleFolder &f)
{
    QTRY_COMPARE_WITH_TIMEOUT(download.failed.count(), 1, 10000);
    QCOMPARE(download.ok.count(), 0);
    TPW_Window &w = *download.window;
    QCOMPARE(shown(w), QStringList{"0.97,01.01.2003,,"});
    QVERIFY(w.table()->changedLines().isEmpty());
    QVERIFY(w.downloadWindow());
    QVERIFY(w.downloadWindow()->isVisible());
    QCOMPARE(f.notices.size(), 1);
    QVERIFY2(f.notices.first().text.contains(QStringLiteral("nicht aktualisiert")),
             qPrintable(f.notices.first().text));
    QCOMPARE(f.notices.first().caption, QStringLiteral("Taxpunktwerte aktualisieren. Fehler:"));
}

} // namespace

class TstTpwUpdate : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        qunsetenv("VESK_COMPONENTS");
        TPW_Window::setDownloadHost(nullptr);
    }

    void componentResultsReplaceRows()
    {
        SampleFolder f;
        QVERIFY(f.write(QStringLiteral("components/tarmed_tpv/component.ini"), "[Behaviour]\nOpenResult=true\n"));
        QVERIFY(f.write(QStringLiteral("components/tarmed_tpv/tpv.tsv"),
                        "Law\tCanton\tValue1\tValue2\tText\tValidFrom\tValidTo\n"
                        "KVG\tCantonUndefined\t0.89\t1\tCH\t01.01.2018\t31.12.2019\n"
                        "KVG\tCantonUndefined\t0.91\t1\tCH\t01.01.2020\t\n"));
        qputenv("VESK_COMPONENTS", f.file(QStringLiteral("components")).toUtf8());
        ListDownloadHost host;
        TPW_Window::setDownloadHost(&host);
        TPW_Window w;
        QCOMPARE(shown(w), QStringList{"0.97,01.01.2003,,"});

        w.setUpdateChoice(QStringLiteral("KVG"), QStringLiteral("Schweiz"));
        QCOMPARE(w.updateCanton(), QStringLiteral("CantonUndefined"));
        w.runUpdate();
        QCOMPARE(shown(w), (QStringList{"0.89,01.01.2018,31.12.2019,", "0.91,01.01.2020,,"}));
        QCOMPARE(w.table()->changedLines().size(), 2);
        QCOMPARE(f.notices.value(0).text, QStringLiteral(" Daten aktualisiert. Bitte noch speichern! "));
        QCOMPARE(f.notices.value(0).caption, QStringLiteral("Taxpunktwerte KVG in CantonUndefined"));

        // Installed, no values for the canton: its message, the rows stay, nothing is downloaded.
        w.setUpdateChoice(QStringLiteral("KVG"), QStringLiteral("ZH"));
        w.runUpdate();
        QCOMPARE(f.notices.value(1).text,
                 QStringLiteral("\n Der Sumex Validator 'TarmedTPV' gab keine Resultate zurück. \n"));
        QCOMPARE(f.notices.value(1).caption, QStringLiteral("Taxpunktwerte aktualisieren. Fehler:"));
        QCOMPARE(shown(w).size(), 2);
        QVERIFY(!w.downloadWindow());
    }

    // An update whose periods all run open (0.89 from 2018, 0.92 from 2024): saving asks to end
    // 0.89 the day before 2024, and 2026 is priced at 0.92 whatever the rows' order.
    void openPeriodsOfAnUpdateEndAtTheNextStart()
    {
        SampleFolder f;
        QVERIFY(f.write(QStringLiteral("components/tarmed_tpv/component.ini"), "[Behaviour]\nOpenResult=true\n"));
        QVERIFY(f.write(QStringLiteral("components/tarmed_tpv/tpv.tsv"),
                        "Law\tCanton\tValue1\tValue2\tText\tValidFrom\tValidTo\n"
                        "KVG\tCantonUndefined\t0.89\t1\tCH\t01.01.2018\t\n"
                        "KVG\tCantonUndefined\t0.92\t1\tCH\t01.01.2024\t\n"));
        qputenv("VESK_COMPONENTS", f.file(QStringLiteral("components")).toUtf8());
        QStringList questions;
        const ListBoxes::Asker old = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            questions << box.text;
            return 0;
        });
        ListDownloadHost host;
        TPW_Window::setDownloadHost(&host);
        TPW_Window w;
        w.setUpdateChoice(QStringLiteral("KVG"), QStringLiteral("Schweiz"));
        w.runUpdate();
        QCOMPARE(shown(w), (QStringList{"0.89,01.01.2018,,", "0.92,01.01.2024,,"}));
        w.saveTpw();
        ListBoxes::setAsker(old);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().contains(QStringLiteral("am 31.12.2023 enden")), qPrintable(questions.first()));
        QCOMPARE(f.notices.last().text, QStringLiteral(" Speichern war erfolgreich. "));
        QCOMPARE(f.practiceRows(QStringLiteral("SELECT wert,datum_von,datum_bis FROM tpw_kvg_vesk ORDER BY nr;")),
                 (QList<QStringList>{{"0.89", "20180101", "20231231"}, {"0.92", "20240101", "99999999"}}));
        QCOMPARE(taxPointValue(QStringLiteral("15.06.2026"), QStringLiteral("KVG")), QStringLiteral("0.92"));
        QCOMPARE(taxPointValue(QStringLiteral("31.12.2023"), QStringLiteral("KVG")), QStringLiteral("0.89"));
    }

    // An update for another law shows that law's list and goes into it, never into the list
    // shown; typing in the list shown is asked about before the update replaces anything.
    void updateGoesIntoItsOwnLaw_data()
    {
        QTest::addColumn<QString>("updateLaw");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("lawAfter");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QString>("kvgStored");
        QTest::newRow("other law, Nein") << "UVG" << 1 << "UVG" << "0.92" << ""; // KVG stays unkept
        QTest::newRow("other law, Abbrechen") << "UVG" << 2 << "KVG" << "0.95" << "0.95";
        QTest::newRow("same law, Abbrechen") << "KVG" << 2 << "KVG" << "0.95" << "0.95";
        QTest::newRow("same law, Nein") << "KVG" << 1 << "KVG" << "0.89" << "0.89";
    }

    void updateGoesIntoItsOwnLaw()
    {
        QFETCH(QString, updateLaw);
        QFETCH(int, answer);
        QFETCH(QString, lawAfter);
        QFETCH(QString, shownAfter);
        QFETCH(QString, kvgStored);
        SampleFolder f;
        QVERIFY(f.write(QStringLiteral("components/tarmed_tpv/component.ini"), "[Behaviour]\nOpenResult=true\n"));
        QVERIFY(f.write(QStringLiteral("components/tarmed_tpv/tpv.tsv"),
                        "Law\tCanton\tValue1\tValue2\tText\tValidFrom\tValidTo\n"
                        "UVG\tCantonUndefined\t0.92\t1\tCH\t01.01.2018\t\n"
                        "KVG\tCantonUndefined\t0.89\t1\tCH\t01.01.2018\t\n"));
        qputenv("VESK_COMPONENTS", f.file(QStringLiteral("components")).toUtf8());
        QStringList questions;
        const ListBoxes::Asker old = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            questions << box.text;
            return questions.size() == 1 ? answer : 0;
        });
        ListDownloadHost host;
        TPW_Window::setDownloadHost(&host);
        TPW_Window w;
        w.table()->setCurrentIndex(w.table()->model()->index(0, 2));
        w.table()->setText(QStringLiteral("0.95"));
        w.setUpdateChoice(updateLaw, QStringLiteral("Schweiz"));
        w.runUpdate();
        QCOMPARE(questions.size(), 1);
        QCOMPARE(w.law(), lawAfter);
        QCOMPARE(w.shownRows().value(0).value, shownAfter);
        w.saveTpw();
        ListBoxes::setAsker(old);
        PSQLiteDatabase db(f.file(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        db.exec(QStringLiteral("SELECT wert FROM tpw_kvg_vesk;"));
        QCOMPARE(db.rows(), kvgStored.isEmpty() ? QList<QStringList>{} : QList<QStringList>{{kvgStored}});
    }

    void listDownloadedWhenComponentMissing()
    {
        SampleFolder f;
        qputenv("VESK_COMPONENTS", f.file(QStringLiteral("no-components")).toUtf8());
        ListServer server(f);
        QVERIFY(UpdateFixture::writeFile(server.list(), kList));
        QVERIFY(server.publisher.sign(server.list(), QStringLiteral("20240101120000")));
        QVERIFY2(server.start(), qPrintable(server.ftp.output()));
        ServerSettings settings(f, server.ftp.port());
        QVERIFY(f.write(QStringLiteral("tpwList.txt"), "KVG\tZH\t0.50\t0\t01.01.2010\t\n"));
        TpwDownload download;
        TPW_Window &w = *download.window;
        QSignalSpy &ok = download.ok;
        download.run();
        QVERIFY(w.downloadWindow());
        QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, 10000);
        QCOMPARE(readAll(f.file(QStringLiteral("tpwList.txt"))), kList);
        const QStringList kept = QDir(f.path()).entryList({QStringLiteral("tpwList_old_*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readAll(f.file(kept.first())), QByteArray("KVG\tZH\t0.50\t0\t01.01.2010\t\n"));
        QCOMPARE(shown(w), (QStringList{"0.89,01.01.2018,31.12.2019,", "0.90,01.01.2020,,"}));
        QCOMPARE(w.table()->changedLines().size(), 2);
        QTRY_VERIFY(!w.downloadWindow());

        // A later download of another window does not reach the table any more.
        w.table()->clearChangedLines();
        QVERIFY(f.write(QStringLiteral("tpwList.txt"), "KVG\tZH\t0.10\t0\t01.01.2021\t\n"));
        emit download.host.downloadOk();
        QCOMPARE(shown(w).first(), QStringLiteral("0.89,01.01.2018,31.12.2019,"));
        QVERIFY(w.table()->changedLines().isEmpty());
        // Nothing reached the database before "Speichern".
        PSQLiteDatabase db(f.file(QStringLiteral("praxis.db")));
        QVERIFY(db.open());
        db.exec(QStringLiteral("SELECT wert FROM tpw_kvg_vesk;"));
        QCOMPARE(db.rows(), QList<QStringList>{});
    }

    // The values billed come from this list: a list changed after signing, signed with another
    // key or a stamp from the future, or not signed at all, leaves the list in use as it was.
    void listOnlyFromThePublisher_data()
    {
        QTest::addColumn<QString>("served");
        QTest::newRow("changed after signing") << "tampered";
        QTest::newRow("signed by another key") << "other key";
        QTest::newRow("no signature") << "unsigned";
        QTest::newRow("stamp in the future") << "future";
        QTest::newRow("older than the installed list") << "older";
    }
    void listOnlyFromThePublisher()
    {
        QFETCH(QString, served);
        SampleFolder f;
        qputenv("VESK_COMPONENTS", f.file(QStringLiteral("no-components")).toUtf8());
        const QByteArray inUse = "KVG\tZH\t0.50\t0\t01.01.2010\t\n";
        QVERIFY(f.write(QStringLiteral("tpwList.txt"), inUse));
        ListServer server(f);
        if (served == QLatin1String("older")) // the list in use came signed with a later stamp
            QVERIFY(server.publisher.sign(f.file(QStringLiteral("tpwList.txt")),
                                          QStringLiteral("20250101120000")));
        QVERIFY(UpdateFixture::writeFile(server.list(), kList));
        if (served != QLatin1String("unsigned"))
            QVERIFY(server.publisher.sign(server.list(),
                                          served == QLatin1String("future")
                                              ? QStringLiteral("20991231235959")
                                              : QStringLiteral("20240101120000"),
                                          served == QLatin1String("other key")));
        if (served == QLatin1String("tampered"))
            QVERIFY(UpdateFixture::writeFile(server.list(),
                                             QByteArray(kList).replace("0.90", "9.90")));
        QVERIFY2(server.start(), qPrintable(server.ftp.output()));
        ServerSettings settings(f, server.ftp.port());
        TpwDownload download;
        TPW_Window &w = *download.window;
        QSignalSpy &ok = download.ok;
        download.run();
        QVERIFY(w.downloadWindow());
        auto *log = w.downloadWindow()->findChild<QTextEdit *>();
        QVERIFY(log);
        const QString refusal = QStringLiteral("Die bisherige Liste bleibt in Gebrauch.");
        QString logText;
        bool refusalRed = false;
        connect(log, &QTextEdit::textChanged, this, [&, log] {
            logText = log->toPlainText();
            const QTextCursor found = log->document()->find(refusal);
            refusalRed = !found.isNull()
                         && found.charFormat().foreground().color() == QColor(Qt::red);
        });
        checkFailure(download, f);
        QCOMPARE(ok.count(), 0);

        QCOMPARE(readAll(f.file(QStringLiteral("tpwList.txt"))), inUse);
        QVERIFY(QDir(f.path()).entryList({QStringLiteral("tpwList_old_*")}, QDir::Files).isEmpty());
        QVERIFY(!QFileInfo::exists(f.file(QStringLiteral(".update_download_tpw"))));
        QVERIFY2(logText.contains(refusal), qPrintable(logText));
        QVERIFY(refusalRed); // as the other refusals of the download
        // Neither the refused list nor the one in use reaches the table (checkFailure).
    }

    // A list the server does not have, a server that does not answer: the table
    // stays, also when an earlier list lies in the program folder, and the failure is said.
    void failedDownloadKeepsRows_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("listInUse");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("no list on the server") << "no list" << false << "nicht angekommen";
        QTest::newRow("no list on the server, earlier list") << "no list" << true << "nicht angekommen";
        QTest::newRow("server not reachable, earlier list") << "closed" << true << "Verbindung";
    }
    void failedDownloadKeepsRows()
    {
        QFETCH(QString, server);
        QFETCH(bool, listInUse);
        QFETCH(QString, logLine);
        SampleFolder f;
        qputenv("VESK_COMPONENTS", f.file(QStringLiteral("no-components")).toUtf8());
        std::unique_ptr<FakeFtpServer> ftp(new FakeFtpServer);
        ftp->listLines = {"03-15-11  02:30PM                  100 labList.txt"};
        const quint16 port = ftp->port();
        if (server == QLatin1String("closed"))
            ftp.reset();
        ServerSettings settings(f, port);
        if (listInUse)
            QVERIFY(f.write(QStringLiteral("tpwList.txt"), "KVG\tZH\t0.50\t0\t01.01.2010\t\n"));
        TpwDownload download;
        download.run();
        checkFailure(download, f);
        auto *log = download.window->downloadWindow()->findChild<QTextEdit *>();
        QVERIFY(log);
        QVERIFY2(log->toPlainText().contains(logLine), qPrintable(log->toPlainText()));
    }

    // A list the server does not have leaves the list in use where it is.
    void missingListKeepsListInUse()
    {
        SampleFolder f;
        qputenv("VESK_COMPONENTS", f.file(QStringLiteral("no-components")).toUtf8());
        FakeFtpServer server; // lists no tpwList.txt
        server.listLines = {"03-15-11  02:30PM                  100 labList.txt"};
        ServerSettings settings(f, server.port());
        QVERIFY(f.write(QStringLiteral("tpwList.txt"), "alt"));
        TpwDownload download;
        download.run();
        QTRY_COMPARE_WITH_TIMEOUT(download.failed.count(), 1, 10000);
        QCOMPARE(readAll(f.file(QStringLiteral("tpwList.txt"))), QByteArray("alt"));
        QVERIFY(QDir(f.path()).entryList({QStringLiteral("tpwList_old_*")}, QDir::Files).isEmpty());
    }

    // While the window's own download runs, the end of another one (a tariff list of the update
    // windows, failed or not, passed on by the main window) is not taken for it: the old list in
    // use is not shown as updated, and no failure is said that did not happen.
    void anotherDownloadsEndIsNotThisWindows()
    {
        SampleFolder f;
        qputenv("VESK_COMPONENTS", f.file(QStringLiteral("no-components")).toUtf8());
        FakeFtpServer server;
        server.listLines = {"03-15-11  02:30PM                 5000 tpwList.txt"};
        server.retrData = QByteArray(5000, 'x');
        server.stallRetr = true;
        ServerSettings settings(f, server.port());
        QVERIFY(f.write(QStringLiteral("tpwList.txt"), "KVG\tZH\t0.86\t0\t01.01.2018\t\n"));
        TpwDownload download;
        TPW_Window &w = *download.window;
        download.run();
        QTRY_VERIFY_WITH_TIMEOUT(server.received.contains(QStringLiteral("RETR")), 10000);
        emit download.host.downloadOk();
        emit download.host.downloadFailed();
        QCOMPARE(shown(w), QStringList{"0.97,01.01.2003,,"});
        QVERIFY(w.table()->changedLines().isEmpty());
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.value(0).text));
        QVERIFY(w.downloadWindow()->isVisible());

        // Cancelled by the user, the window waits for nothing any more: a later end is another's.
        auto *bars = w.downloadWindow()->findChild<PProgressBars *>();
        QVERIFY(bars);
        QTest::mouseClick(bars->cancelButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        emit download.host.downloadOk();
        emit download.host.downloadFailed();
        QCOMPARE(shown(w), QStringList{"0.97,01.01.2003,,"});
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.value(0).text));
    }

    void cancelledDownloadPutsListBack()
    {
        SampleFolder f;
        qputenv("VESK_COMPONENTS", f.file(QStringLiteral("no-components")).toUtf8());
        FakeFtpServer server;
        server.listLines = {"03-15-11  02:30PM                 5000 tpwList.txt"};
        server.retrData = QByteArray(5000, 'x');
        server.stallRetr = true;
        ServerSettings settings(f, server.port());
        QVERIFY(f.write(QStringLiteral("tpwList.txt"), "alt"));
        TpwDownload download;
        TPW_Window &w = *download.window;
        QSignalSpy &ok = download.ok;
        download.run();
        QTRY_VERIFY_WITH_TIMEOUT(server.received.contains(QStringLiteral("RETR")), 10000);
        auto *bars = w.downloadWindow()->findChild<PProgressBars *>();
        QVERIFY(bars);
        QTest::mouseClick(bars->cancelButton, Qt::LeftButton);
        QCOMPARE(readAll(f.file(QStringLiteral("tpwList.txt"))), QByteArray("alt"));
        QVERIFY(QDir(f.path()).entryList({QStringLiteral("tpwList_old_*")}, QDir::Files).isEmpty());
        QCOMPARE(bars->cancelButton->text(), QStringLiteral("Schliessen"));
        QCOMPARE(ok.count(), 0);
        QCOMPARE(download.failed.count(), 0); // the user's own stop is no failure to report
        QCOMPARE(shown(w), QStringList{"0.97,01.01.2003,,"});
    }
};

VESK_TEST(TstTpwUpdate)
#include "tst_tpwupdate.moc"
