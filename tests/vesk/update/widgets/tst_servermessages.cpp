// The starts of the server-message program, with the recorder installed under its name: the
// arguments of the four kinds, the working folder, LetzteAbruf, and no start without program or
// without the practice head's EAN.
#include "pinifile.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "samplefolder.h"
#include "servermessages.h"
#include "testregistry.h"

#include <QtTest>

namespace {

// Reads the recorder's log: one line for a start, its fields separated by tabs. While the log does
// not exist the result is empty, so a test can poll it before the first start has written
// anything.
QList<QStringList> recorded(const QString &log)
{
    QFile f(log);
    QList<QStringList> starts;
    if (!f.open(QIODevice::ReadOnly))
        return starts;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The newline at the end of the log leaves an empty last piece, which is no start.
        // Splitting at tabs keeps empty fields, so an empty last argument still appears as "".
        if (!line.isEmpty())
            starts << QString::fromUtf8(line).split(QLatin1Char('\t'));
    }
    return starts;
}

} // namespace

class TstServerMessages : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function, failed ones included, so the variable does not
    // reach the next test.
    void cleanup() { qunsetenv("RECORDER_LOG"); }

    // The sample folder has no vesk_mes2, so all four starts must return false, without creating
    // the messages folder and without a notice.
    void withoutProgramNothingStarts()
    {
        SampleFolder f;
        QVERIFY(!ServerMessages::startStandard(QString()));
        QVERIFY(!ServerMessages::startInfo());
        QVERIFY(!ServerMessages::startInfoUser());
        QVERIFY(!ServerMessages::startMediData());
        QVERIFY(!QFileInfo::exists(f.file(QStringLiteral("messages"))));
        QVERIFY(f.notices.isEmpty());
    }

    void fourKinds()
    {
        SampleFolder f;
        const QString p = programFolder();
        QVERIFY(QFile::copy(QStringLiteral(RECORDER), f.file(QStringLiteral("vesk_mes2"))));
        const QString log = f.file(QStringLiteral("recorder.log"));
        // Set before the first start, because a started process takes over the environment as it
        // is at that moment.
        qputenv("RECORDER_LOG", log.toUtf8());
        const QString oldVersion = programVersion;
        programVersion = QStringLiteral("1.070.08");
        QVERIFY(f.write(QStringLiteral("vesk.ini"),
                        "[vesk_webserver]\nname=update.example\nLetzteAbruf=19800101\n"));
        // Two practice heads: the first has an EAN, the second has none and serves for the last
        // check.
        QVERIFY(f.insertPractice(
            QStringLiteral("therapeuten_1_vesk"),
            {"nr", "ean", "zsr", "name", "vorname", "postf", "strasse", "plz", "ort"},
            {{"1", "7601000000001", "Z123456", "Muster", "Anna", "", "Hauptstrasse 1", "3000",
              "Bern"},
             {"2", "", "Z1", "Ohne", "Ean", "", "", "", ""}}));

        QVERIFY(ServerMessages::startStandard(
            QStringLiteral("<center><b>Zur Zeit kein Update verfügbar</b>.")));
        QVERIFY(ServerMessages::startInfo());
        QVERIFY(ServerMessages::startInfoUser());
        QVERIFY(ServerMessages::startMediData());
        // The started programs run beside the test and write in their own time, so the log is
        // polled until it has four lines.
        QTRY_COMPARE(recorded(log).size(), 4);
        QList<QStringList> starts = recorded(log);
        // The order of the lines is left to chance; sorting by field 2, the kind, gives info,
        // info_7601000000001, medidata, standard.
        std::sort(starts.begin(), starts.end(), [](const QStringList &a, const QStringList &b) {
            return a.value(2) < b.value(2);
        });
        const QString messages = f.file(QStringLiteral("messages"));
        QCOMPARE(starts.at(0), (QStringList{messages, p + "vesk_mes2", "info", "update.example", p,
                                            "1.070.08", ""}));
        // The separator in the last argument is a backslash followed by "t", not a tab, so
        // recorded() leaves it in one piece. The empty postf shows as two separators in a row.
        QCOMPARE(
            starts.at(1),
            (QStringList{
                messages, p + "vesk_mes2", "info_7601000000001", "update.example", p, "1.070.08",
                "",
                "7601000000001\\tZ123456\\tMuster\\tAnna\\t\\tHauptstrasse 1\\t3000\\tBern\\t"}));
        QCOMPARE(starts.at(2), (QStringList{messages, p + "vesk_mes2", "medidata", "update.example",
                                            p, "1.070.08", ""}));
        QCOMPARE(starts.at(3),
                 (QStringList{messages, p + "vesk_mes2", "standard", "update.example", p,
                              "1.070.08", "<center><b>Zur Zeit kein Update verfügbar</b>."}));
        PIniFile ini(f.file(QStringLiteral("vesk.ini")));
        ini.setGroup(QStringLiteral("vesk_webserver"));
        QCOMPARE(ini.readEntry(QStringLiteral("LetzteAbruf")),
                 QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));

        // A practice head without EAN: no "info_" start.
        QVERIFY(f.write(QStringLiteral("vesk.ini"), "[Therapeut]\nchefNrLe=2\n"));
        // chefNrLe=2 picks the record with nr 2, whose ean is empty; before, without that entry,
        // record 1 was used.
        QVERIFY(!ServerMessages::startInfoUser());
        programVersion = oldVersion;
    }
};

VESK_TEST(TstServerMessages)
#include "tst_servermessages.moc"
