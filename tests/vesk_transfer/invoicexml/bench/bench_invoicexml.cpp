// 100 stored invoices written as generalInvoiceRequest 4.40 files and checked against the schema
// by the transfer program's creation, beside xmllint validating the same 100 files.
#include "invoicevalues.h"
#include "xmlcreation.h"
#include "xmlfixture.h"
#include "xmlinvoice.h"

#include "psqlitedatabase.h"
#include "tabletexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include "database.h"
#include "databasefactory.h"

#include <memory>

namespace {

// Copies the archive rows of invoice 1 under the numbers 2 .. count.
bool cloneInvoice(XmlFixture &f, int count)
{
    // Each table is paired with the column that holds the invoice number: nr in r_vesk and
    // r_opt_vesk, r_nr in the others. The copy changes that column alone, so a clone differs from
    // invoice 1 only in its number.
    const QList<QPair<QString, QString>> tables = {
        {"r_vesk", "nr"}, {"r_opt_vesk", "nr"}, {"r_patienten_1_vesk", "r_nr"}, {"r_therapeuten_1_vesk", "r_nr"},
        {"r_zahler_1_vesk", "r_nr"}, {"r_rechpos_1_vesk", "r_nr"}};
    // One transaction spans all inserts, 6 tables times 99 numbers = 594 statements for a count of
    // 100, which spares a commit per statement.
    f.db()->exec(QStringLiteral("BEGIN;"));
    for (const auto &t : tables) {
        QStringList columns = Z5::tableColumnNames(t.first);
        QStringList select = columns;
        // The select list is the column list with the key replaced by a placeholder: columns a,
        // nr, b become a, ?, b, and n is bound there. The key must be among the table's column
        // names, since indexOf would otherwise give -1 as the index.
        select[columns.indexOf(t.second)] = QStringLiteral("?");
        // Number 1 is the source and already exists, so the copies start at 2. One statement
        // copies every row of invoice 1 in the table, which matters for r_rechpos_1_vesk with its
        // several positions.
        for (int n = 2; n <= count; ++n) {
            if (!f.exec(QStringLiteral("INSERT INTO ") + t.first + QStringLiteral(" (") + columns.join(QLatin1Char(','))
                            + QStringLiteral(") SELECT ") + select.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + t.first
                            + QStringLiteral(" WHERE ") + t.second + QStringLiteral(" = 1;"),
                        {n}))
                return false;
        }
    }
    f.db()->exec(QStringLiteral("COMMIT;"));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Must agree with the range "1-100" given to the creation below, because each round expects
    // exactly this many written files.
    const int count = 100;
    XmlFixture f;
    // The order counts: cloneInvoice reads the rows of invoice 1, which makeInvoice has to store
    // first. The || chain stops at the first step that fails.
    if (!f.isValid() || !f.makeInvoice({}) || !cloneInvoice(f, count)) {
        out << "fixture failed\n";
        return 1;
    }
    const Z5::CreationContext context = f.context();
    QDir created(context.createdFolder);

    // -1 stands for "no round yet". The shortest of five rounds is kept, since other load on the
    // machine can only lengthen a round.
    qint64 best = -1;
    QStringList files;
    for (int round = 0; round < 5; ++round) {
        // The files of the round before go away before the timer starts, so deleting them is not
        // measured.
        for (const QString &name : created.entryList(QDir::Files))
            created.remove(name);
        Z5::XmlCreation creation(context);
        // Messages are swallowed because nobody can answer them here. The texts in the outcome are
        // checked after the run instead.
        creation.showMessage = [](const QString &, const QString &, int) {};
        QElapsedTimer timer;
        timer.start();
        const Z5::CreationOutcome outcome = creation.run(XmlFixture::dialog(QStringLiteral("1-100")));
        const qint64 ns = timer.nsecsElapsed();
        // The fixture's GLNs are the main road's, whose check digits are named as warnings; any
        // error or information would mean the run did other work than the one measured.
        if (outcome.writtenFiles.size() != count || !outcome.errorText.isEmpty()
            || !outcome.informationText.isEmpty()) {
            out << "creation failed: " << outcome.writtenFiles.size() << " files; " << outcome.report << "\n";
            return 1;
        }
        // The files of the last round stay on disk, as removal happens only at the start of a
        // round. xmllint reads them later by these names.
        files = outcome.writtenFiles;
        best = best < 0 ? ns : qMin(best, ns);
    }

    // The writer with its schema check on the value maps of the same 100 invoices.
    QList<Z5::XmlValueMap> maps;
    {
        // Reading the rows and filling the maps happens before the writer's timer starts, so the
        // writer figure contains no database work.
        std::unique_ptr<P5::Database> db(P5::createDatabase(QStringLiteral("sqlite2"), context.databaseFile));
        db->open(false);
        for (int n = 1; n <= count; ++n) {
            Z5::InvoiceRows rows;
            // Each table name travels with the address of the map it fills, so one loop serves the
            // four tables from which a single row per invoice is taken.
            for (const auto &t : {std::make_pair("r_vesk", &rows.invoice), std::make_pair("r_patienten_1_vesk", &rows.patient),
                                  std::make_pair("r_therapeuten_1_vesk", &rows.biller), std::make_pair("r_zahler_1_vesk", &rows.payer)}) {
                const QString table = QLatin1String(t.first);
                const QString key = table == QLatin1String("r_vesk") ? QStringLiteral("nr") : QStringLiteral("r_nr");
                db->execBound(QStringLiteral("SELECT ") + Z5::tableColumnList(table) + QStringLiteral(" FROM ") + table
                                  + QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?;"),
                              {n});
                *t.second = Z5::columnValueMap(table, db->resultRows().value(0));
            }
            db->execBound(QStringLiteral("SELECT ") + Z5::tableColumnList(QStringLiteral("r_rechpos_1_vesk"))
                              + QStringLiteral(" FROM r_rechpos_1_vesk WHERE r_nr = ?;"),
                          {n});
            for (const QStringList &row : db->resultRows())
                rows.positions << Z5::columnValueMap(QStringLiteral("r_rechpos_1_vesk"), row);
            maps << Z5::fillValueMap(rows, XmlFixture::dialog(), context, false, nullptr);
        }
        db->close();
    }
    qint64 writer = -1;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        int valid = 0;
        for (const Z5::XmlValueMap &map : qAsConst(maps)) {
            Z5::XmlInvoice invoice(map);
            // A document counts only if it is valid and its text is not empty. The sum is compared
            // with count after the time has been read.
            valid += invoice.isValid() && !invoice.xml().isEmpty() ? 1 : 0;
        }
        const qint64 ns = timer.nsecsElapsed();
        if (valid != count) {
            out << "writer: " << valid << " valid documents of " << count << "\n";
            return 1;
        }
        writer = writer < 0 ? ns : qMin(writer, ns);
    }

    qint64 lint = -1;
    // All files go to a single xmllint process, so its start and the loading of the schema are
    // paid once per round, not once per file.
    QStringList arguments = {QStringLiteral("--noout"), QStringLiteral("--schema"),
                             TestSupport::sharedDir() + QStringLiteral("/xsd/generalInvoiceRequest_440.xsd")};
    arguments << files;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const TestSupport::RunResult r = TestSupport::runProgram(QStringLiteral(VESK_XMLLINT), arguments);
        const qint64 ns = timer.nsecsElapsed();
        if (r.exitCode != 0) {
            out << "xmllint failed: " << r.err.left(300) << "\n";
            return 1;
        }
        lint = lint < 0 ? ns : qMin(lint, ns);
    }
    auto ms = [](qint64 ns) -> QString { return QString::number(ns / 1e6, 'f', 1) + QStringLiteral(" ms"); };
    out << "xmllint validating the " << count << " files: " << ms(lint) << "\n";
    out << "whole creation run (database, files written with a flush to disk each): " << ms(best)
        << ", / xmllint = " << QString::number(double(best) / double(lint), 'f', 2) << " (for information)\n";
    // The ratio compares the best rounds: 300 ms for the writer against 200 ms for xmllint prints
    // 1.50. The goal is only printed; a slower result does not change the exit code.
    out << count << " invoices written and checked (document text and schema check) / xmllint = "
        << QString::number(double(writer) / double(lint), 'f', 2) << " (goal: at most 1.5)\n";
    return 0;
}
