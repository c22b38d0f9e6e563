// Benchmark of the patient work that must grow with its input, not faster: the person-list
// import, the add-import of a patient file, the save of the many-patient grid, the list's text
// for Excel and the filling of the import preview, each for n and for four times n lines. Each beside a linear floor on the same
// data: the rows written by a bare program through the sqlite3 C API, the cells joined into
// lines, the rows copied. A lookup that reads every stored row per line shows as a growth far
// above four.
// Prints "... = R (goal: at most G)". Arguments (person, add, save, excel, preview) run only
// those parts.
#include "benchmeasures.h"
#include "listtexts.h"
#include "manyentrystore.h"
#include "patientfile.h"
#include "personlistimport.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "sampletariffbuilder.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <cstdlib>

namespace {

QString person(int i, const char *kind)
{
    return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(i);
}

// Birth dates spread over eighty years as a practice's are, a different one for each of the
// first 29,220 persons: a few patients share a birthday, not one in 1,680 as a short cycle of
// dates made them, which let each line's search grow with the practice.
QString birth(int i)
{
    return QDate(1930, 1, 1).addDays((qint64(i) * 7919) % 29220).toString(QStringLiteral("yyyyMMdd"));
}

// A practice file of `count` patients numbered from `first`, each with one service row.
bool makePractice(const QString &path, int first, int count, const char *kind)
{
    QFile::remove(path);
    if (!createPracticeDatabase(path))
        return false;
    PSQLiteDatabase db(path);
    if (!db.open())
        return false;
    db.exec(QStringLiteral("BEGIN;"));
    for (int i = first; i < first + count; ++i) {
        db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,strasse,plz,ort) "
                               "VALUES (?,1,?,?,?,?,?,?);"),
                {i, person(i, kind), person(i % 700, "Vorname"), birth(i),
                 QStringLiteral("Weg %1").arg(i % 300), QString::number(1000 + i % 8000),
                 QStringLiteral("Ort%1").arg(i % 900)});
        db.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr) "
                               "VALUES (1,?,1,'20260105','1','00.0010');"),
                QVariantList{i});
    }
    db.exec(QStringLiteral("COMMIT;"));
    const bool ok = db.lastError().isEmpty();
    db.close();
    return ok;
}

// A person list of `count` lines: every other one a person stored by makePractice(0, count).
QString personList(int count)
{
    QString text = QStringLiteral("perId\tperAnrede\tperFamilienname\tperVorname\tperGeb\tperStrasse\t"
                                  "perPlz\tperOrt\ttelP\ttelG\tnatel\tpay\tfirma\tean\tstr\tplz\tort\n");
    for (int i = 1; i <= count; ++i) {
        const bool known = i % 2 == 0;
        const QString name = known ? person(i, "Name") : person(i, "Neu");
        const QString date = birth(i);
        text += QStringLiteral("%1\tHerr\t%2\t%3\t%4.%5.%6\tWeg 1\t3000\tBern\t\t\t\ttiers garant\tKasse\t"
                               "7601003000000\t\t\t\n")
                    .arg(i)
                    .arg(name, person(i % 700, "Vorname"), date.mid(6, 2), date.mid(4, 2), date.left(4));
    }
    return text;
}

// The bare floor: `count` patient rows inserted in one transaction with one prepared statement.
double bareInsertMs(const QString &path, int count)
{
    return TestSupport::bestMs(
        3,
        [&] {
            sqlite3 *db = nullptr;
            if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
                return;
            sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db,
                               "INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,strasse,plz,ort) "
                               "VALUES (?,1,?,?,?,?,?,?);",
                               -1, &stmt, nullptr);
            for (int i = 0; i < count; ++i) {
                const QByteArray name = person(i, "Bare").toUtf8();
                const QByteArray date = birth(i).toUtf8();
                sqlite3_bind_int(stmt, 1, 1000000 + i);
                sqlite3_bind_text(stmt, 2, name.constData(), name.size(), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 3, "Vorname", -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 4, date.constData(), date.size(), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 5, "Weg 1", -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 6, "3000", -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 7, "Bern", -1, SQLITE_STATIC);
                sqlite3_step(stmt);
                sqlite3_reset(stmt);
            }
            sqlite3_finalize(stmt);
            sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
}

ListTexts::Snapshot listOf(int count)
{
    ListTexts::Snapshot list;
    list.caption = QStringLiteral("Patientenliste");
    list.titles = QStringList{"Nr", "Name", "Vorname", "Geburtsdatum", "Strasse", "PLZ", "Ort", "Saldo"};
    for (int i = 0; i < count; ++i)
        list.rows.append({QString::number(i), person(i, "Name"), person(i % 700, "Vorname"),
                          QStringLiteral("01.02.1960"), QStringLiteral("Weg %1").arg(i % 300),
                          QString::number(1000 + i % 8000), QStringLiteral("Bern"),
                          i % 5 == 0 ? QString() : QStringLiteral("12.50")});
    return list;
}

struct Growth
{
    double small = 0;
    double large = 0;
    double floorLarge = 0;
};

void report(QTextStream &out, const QString &what, int n, const Growth &g, double floorGoal)
{
    out << what << ": " << n << " lines " << QString::number(g.small, 'f', 1) << " ms, " << 4 * n
        << " lines " << QString::number(g.large, 'f', 1) << " ms; floor "
        << QString::number(g.floorLarge, 'f', 1) << " ms\n";
    out << what << ", four times the lines / the lines = " << QString::number(g.large / g.small, 'f', 2)
        << " (goal: at most 6)\n";
    out << what << " / floor = " << QString::number(g.large / g.floorLarge, 'f', 2)
        << " (goal: at most " << floorGoal << ")\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("praxis.db"));
    const QString other = dir.filePath(QStringLiteral("andere.db"));
    const QStringList parts = app.arguments().mid(1);
    const auto runs = [&parts](const char *part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };

    // --- Person-list import --------------------------------------------------------------------
    if (runs("person")) {
        const int n = 2000;
        Growth g;
        for (int size : {n, 4 * n}) {
            const QString text = personList(size);
            PersonListImport::Result result;
            const double best = TestSupport::bestMs(
                3,
                [&] {
                    PSQLiteDatabase db(path);
                    db.open();
                    result = PersonListImport::import(db, text);
                    db.close();
                },
                [&] { makePractice(path, 1, size, "Name"); });
            if (!result.committed || result.added != size / 2 || result.known != size / 2) {
                out << "person-list import: " << result.added << " added, " << result.known << " known\n";
                return 1;
            }
            (size == n ? g.small : g.large) = best;
            if (size == 4 * n)
                g.floorLarge = bareInsertMs(path, size / 2);
        }
        report(out, QStringLiteral("person-list import"), n, g, 40);
    }

    // --- Add-import of a patient file ----------------------------------------------------------
    if (runs("add")) {
        const int n = 2000;
        Growth g;
        for (int size : {n, 4 * n}) {
            makePractice(other, 1, size, "Andere");
            PSQLiteDatabase source(other);
            source.open();
            const QString text = PatientFile::exportText(source);
            source.close();
            PatientFile::ImportResult result;
            const double best = TestSupport::bestMs(
                2,
                [&] {
                    PSQLiteDatabase db(path);
                    db.open();
                    result = PatientFile::addImport(db, text);
                    db.close();
                },
                [&] { makePractice(path, size + 1, size, "Name"); });
            if (!result.committed || result.added != size) {
                out << "add-import: " << result.added << " added of " << size << "\n";
                return 1;
            }
            (size == n ? g.small : g.large) = best;
            if (size == 4 * n)
                g.floorLarge = bareInsertMs(path, size);
        }
        report(out, QStringLiteral("add-import"), n, g, 80);
    }

    // --- Saving the many-patient grid ------------------------------------------------------------
    // One service row per patient, as many patients as rows: the lookup of each row's case reads
    // the patient table.
    if (runs("save")) {
        SampleTariffBuilder builder;
        const QString folder = dir.path() + QLatin1Char('/');
        if (!builder.build(QStringLiteral(VESK_SOURCE_DIR "/data/tariffs-sample"), folder)) {
            out << "sample catalogues not built: " << builder.errorText() << "\n";
            return 1;
        }
        const int n = 2500;
        Growth g;
        for (int size : {n, 4 * n}) {
            QList<ManyEntry::EntryRow> rows;
            for (int i = 1; i <= size; ++i) {
                ManyEntry::EntryRow e;
                e.line = i;
                e.patientNr = QString::number(i);
                e.caseNr = QStringLiteral("1");
                e.date = QStringLiteral("20240115");
                e.position = QStringLiteral("00.0010");
                e.count = QStringLiteral("1");
                rows << e;
            }
            int saved = 0;
            const double best = TestSupport::bestMs(
                2,
                [&] {
                    PSQLiteDatabase db(path);
                    db.open();
                    saved = ManyEntry::saveRows(db, folder, rows).insertCount;
                    db.close();
                },
                [&] {
                    makePractice(path, 1, size, "Name");
                    PSQLiteDatabase db(path);
                    db.open();
                    db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;"));
                    db.close();
                });
            if (saved != size) {
                out << "many-patient save: " << saved << " rows saved of " << size << "\n";
                return 1;
            }
            (size == n ? g.small : g.large) = best;
            if (size == 4 * n)
                g.floorLarge = bareInsertMs(path, size);
        }
        report(out, QStringLiteral("many-patient save"), n, g, 80);
    }

    // --- The list's text for Excel -------------------------------------------------------------
    if (runs("excel")) {
        const int n = 8000;
        Growth g;
        for (int size : {n, 4 * n}) {
            const ListTexts::Snapshot list = listOf(size);
            qsizetype length = 0;
            const double best = TestSupport::bestMs(3, [&] {
                length = ListTexts::excelBytes(ListTexts::text(list, QDate(2026, 3, 2))).size();
            });
            (size == n ? g.small : g.large) = best;
            if (size == 4 * n) {
                g.floorLarge = TestSupport::bestMs(3, [&] {
                    QString joined;
                    for (const QStringList &row : list.rows)
                        joined += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
                    length = QByteArray(reinterpret_cast<const char *>(joined.utf16()), joined.size() * 2).size();
                });
            }
            if (length == 0)
                return 1;
        }
        report(out, QStringLiteral("Excel text of the patient list"), n, g, 10);
    }

    // --- The import preview ----------------------------------------------------------------------
    if (runs("preview")) {
        const int n = 20000;
        Growth g;
        for (int size : {n, 4 * n}) {
            const QList<QStringList> rows = listOf(size).rows;
            PListEdit list;
            // Some milliseconds each: the best of several, so that one pause of a shared machine
            // does not decide the growth.
            const double best = TestSupport::bestMs(
                7, [&] { list.addLines(rows); },
                [&] {
                    list.removeAllLines();
                    list.setColumnTitles({"Nr", "Name", "Vorname", "Geburtsdatum", "Strasse", "PLZ", "Ort", "Saldo"});
                });
            if (list.numRows() != size)
                return 1;
            (size == n ? g.small : g.large) = best;
            if (size == 4 * n) {
                g.floorLarge = TestSupport::bestMs(3, [&] {
                    QList<QStringList> copy;
                    for (const QStringList &row : rows) {
                        QStringList cells;
                        for (const QString &cell : row)
                            cells << QString(cell.constData(), cell.size());
                        copy << cells;
                    }
                });
            }
        }
        report(out, QStringLiteral("import preview fill"), n, g, 10);
        // Row by row, as the list is filled where rows come one at a time.
        Growth byRow;
        for (int size : {n, 4 * n}) {
            const QList<QStringList> rows = listOf(size).rows;
            PListEdit list;
            list.setColumnTitles({"Nr", "Name", "Vorname", "Geburtsdatum", "Strasse", "PLZ", "Ort", "Saldo"});
            const double best = TestSupport::bestMs(1, [&] {
                for (const QStringList &row : rows)
                    list.addLine(row);
            });
            if (list.numRows() != size)
                return 1;
            (size == n ? byRow.small : byRow.large) = best;
            if (size == 4 * n)
                byRow.floorLarge = g.floorLarge;
        }
        report(out, QStringLiteral("list filled row by row"), n, byRow, 10);
    }
    std::_Exit(0);
}
