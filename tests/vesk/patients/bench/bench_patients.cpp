// Times the patient list of 20,000 patients (query, list window, sorting) and the phone search,
// each beside a floor: the same query and reading of every value by a bare program through the
// sqlite3 C API.
#include "messagewindow.h"
#include "patientlistquery.h"
#include "patientscontroller.h"
#include "pdatalist.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

namespace {

// Row count and modulus of the generated names at once. 7919 shares no factor with 20000, so (i *
// 7919) % 20000 gives each patient a different name number, in a scattered order that the sorting
// has to work for. The product peaks at 158,380,000; beyond about 271,000 patients it would
// overflow a 32-bit int.
const int kPatients = 20000;
const int kRuns = 5;

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

void makePatients(const QString &path)
{
    createPracticeDatabase(path);
    PSQLiteDatabase db(path);
    db.open();
    // One transaction around the inserts: outside one, SQLite commits after each statement, which
    // would mean 20,000 commits before the first measurement.
    db.exec(QStringLiteral("BEGIN;"));
    for (int i = 1; i <= kPatients; ++i) {
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,strasse,plz,ort,eintritt,austritt,"
                               "telP,telG,natel) VALUES (?,1,?,?,?,?,?,?,?,?,?,?,?);"),
                {i, QStringLiteral("Name%1").arg((i * 7919) % kPatients), QStringLiteral("Vorname%1").arg(i % 500),
                 QStringLiteral("19%1%2%3").arg(40 + i % 60).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                 QStringLiteral("Strasse %1").arg(i % 300), QString::number(1000 + i % 8000), QStringLiteral("Ort%1").arg(i % 900),
                 QStringLiteral("20200101"), i % 10 == 0 ? QStringLiteral("20220101") : QString(),
                 QStringLiteral("0%1 %2 %3").arg(21 + i % 70).arg(100 + i % 900).arg(1000 + i % 9000),
                 QStringLiteral("0%1/%2.%3").arg(31 + i % 60).arg(200 + i % 700).arg(i % 100),
                 QStringLiteral("07%1 %2").arg(6 + i % 4).arg(1000000 + i)});
    }
    db.exec(QStringLiteral("COMMIT;"));
    db.close();
}

// Returns the row count, -1 where the file does not open and 0 where the statement does not
// prepare. Opening, preparing and closing fall within the caller's timing, so the floor includes
// them.
int bareQuery(const QString &path, const PatientList::Query &q)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return -1;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = q.sql.toUtf8();
    int rows = 0;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        // SQLITE_STATIC below makes SQLite keep the pointers without copying, so params must stay
        // alive and unchanged until the last sqlite3_step.
        QList<QByteArray> params;
        for (const QVariant &v : q.params)
            params << v.toString().toUtf8();
        for (int i = 0; i < params.size(); ++i)
            sqlite3_bind_text(stmt, i + 1, params.at(i).constData(), params.at(i).size(), SQLITE_STATIC);
        QList<QStringList> sink;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
            sink << row;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    // Read when QApplication is constructed, so it has to be set before that; the windows then
    // need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    connectionSettings.databaseFile = QStringLiteral("praxis.db");
    const QString path = programFolder() + connectionSettings.databaseFile;
    makePatients(path);
    MessageWindow::Recorder quiet;

    QMainWindow window;
    auto *workspace = new QMdiArea(&window);
    window.setCentralWidget(workspace);
    window.resize(1200, 900);
    window.show();
    PatientsController patients(&window, workspace);

    // The digits 0441 have to be found in numbers written with separators: patient 23, for one,
    // has telP "044 123 1023".
    const struct {
        const char *label;
        const char *mode;
        const char *phone;
    } cases[] = {{"patient list (all)", "all", ""}, {"phone search", "tel", "0441"}};
    for (const auto &c : cases) {
        const PatientList::Query q =
            PatientList::query(PatientList::modeFromWord(QLatin1String(c.mode)), QLatin1String(c.phone));
        double best = 1e12;
        double floor = 1e12;
        int rows = 0;
        // The shortest run counts, since other work on the machine makes a run longer, not
        // shorter. Each run takes the floor first, so the file is already in the system's cache
        // when the list is timed.
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            rows = bareQuery(path, q);
            floor = qMin(floor, ms(t));

            t.restart();
            PWorkBox *box = patients.showList(QLatin1String(c.mode), QLatin1String(c.phone));
            best = qMin(best, ms(t));
            if (box)
                workspace->closeAllSubWindows();
            // No event loop runs here, so windows closed with deleteLater() would otherwise stay
            // alive through the following runs.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        out << c.label << ": " << rows << " rows, " << QString::number(best, 'f', 1) << " ms; bare SQLite "
            << QString::number(floor, 'f', 1) << " ms\n"
            << c.label << " / floor = " << QString::number(best / floor, 'f', 2) << " (goal: at most 2)\n";
        out.flush();
    }
    return 0;
}
