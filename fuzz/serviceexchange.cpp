// The services file of the services exchange (four header lines, ten fields per service; Latin-1
// from us, any encoding from other editors) read as the import does: shape, case filter, the
// check pass against a practice database with one patient case, and the storing of the checked
// lines; and the services clipboard text with its check pass.
#include "fuzztarget.h"

#include "basetext.h"
#include "practicefile.h"
#include "serviceexchange.h"

namespace {
namespace serviceexchange {

// The first line decides the path. Clipboard text is checked and taken apart without a database,
// while a services file must pass the shape check, then the check against the database, before its
// lines are stored.
void run(const QByteArray &data)
{
    const QString text = ServiceExchange::fileText(data);
    QStringList lines = ServiceExchange::splitLines(text);
    // The emptiness test has to come first, because first() must not be called on an empty list.
    if (!lines.isEmpty() && lines.first() == ServiceExchange::clipboardHeader()) {
        const QStringList errors = ServiceExchange::checkClipboardLines(lines);
        ServiceExchange::rejectReport(errors, QString(), text);
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList fields = ServiceExchange::splitFields(lines.at(i));
            dateToStored(fields.value(2));
            ServiceExchange::sessionOrOne(fields.value(6));
        }
        return;
    }
    // An empty string means the shape is accepted. A file refused here never reaches the database.
    const QString shape = ServiceExchange::fileShapeError(lines);
    if (!shape.isEmpty()) {
        ServiceExchange::rejectReport({shape}, QStringLiteral("/tmp/leistungen.txt"), text);
        return;
    }
    // The row count further down covers the whole table, so this database must start without
    // service rows of its own.
    PSQLiteDatabase db(Fuzz::freshPracticeDatabase());
    Fuzz::check(db.open(), "the practice database opens");
    // The numbers 1 and 1 are the ones the case filter below asks for and the ones in the sound
    // service lines of the seeds.
    db.exec(QStringLiteral(
                "INSERT INTO patienten_1_vesk (nr, f_nr, name, vorname) VALUES (?, ?, ?, ?);"),
            {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Muster"),
             QStringLiteral("Anna")});
    Fuzz::check(db.lastError().isEmpty(), "the patient case is stored");
    // The parity of the input's length switches the case filter, so one byte more or less reaches
    // the other path: 200 bytes are checked unfiltered, 201 bytes filtered.
    if (data.size() % 2)
        lines = ServiceExchange::keepCase(lines, QStringLiteral("1"), QStringLiteral("1"));
    const QStringList errors = ServiceExchange::checkFileLines(db, lines);
    // The first four lines are the header, so a fifth is needed before there is anything to store.
    // A file without services can therefore reach the other branch with an empty error list.
    if (errors.isEmpty() && lines.size() > 4) {
        const ServiceExchange::ImportResult result = ServiceExchange::storeFileLines(db, lines);
        // Counting the rows in the table tests the reported number against what was really stored.
        // If storing five lines fails at the third, the count must be 0 and not 2.
        const int stored = Fuzz::practiceRowCount(db, QStringLiteral("rechpos_1_vesk"));
        Fuzz::check(stored == (result.ok ? result.stored : 0),
                    "all checked lines are stored or none");
    } else {
        ServiceExchange::rejectReport(errors, QStringLiteral("/tmp/leistungen.txt"), text);
    }
    db.close();
}

QList<QByteArray> seeds()
{
    const ServiceExchange::Party biller{QStringLiteral("7601000000001"), QStringLiteral("A123456"),
                                        QStringLiteral("Huber"), QStringLiteral("Max")};
    QStringList header = ServiceExchange::fileHeader(QDateTime(QDate(2026, 3, 1), QTime(10, 15)),
                                                     QStringLiteral("1.0"), biller, biller);
    const QStringList services{
        QStringLiteral("1\t1\t1\t20260301\t1\t00.0010\t001\t1\t0\t0"),
        QStringLiteral("2\t1\t1\t20260302\t2.5\t00.0020\t001\t0\t1\t1"),
    };
    // This line names 9 and 9 where the database has 1 and 1, and its date has month 13 and day
    // 99. Placed after sound lines, it gives a file that is only partly acceptable.
    const QStringList other{QStringLiteral("1\t9\t9\t20261399\t1\t7301\t311\tx\t\t")};
    return {
        ServiceExchange::fileBytes(header + services),
        ServiceExchange::fileBytes(header + services + other),
        ServiceExchange::fileBytes(header),
        (ServiceExchange::clipboardHeader()
         + QStringLiteral("\r\n1\t\t01.03.2026\t1\t00.0010\t001\t1\t\t\r\n"
                          "1\t\t20260301\t0\t7301\t311\t-2\tl\t3\r\n"))
            .toLatin1(),
        QByteArray("Datum/Zeit yyyyMMddhhmmss\t2026\n\n\n"),
    };
}

} // namespace serviceexchange
} // namespace

VESK_FUZZ_TARGET(serviceexchange, serviceexchange::run, serviceexchange::seeds)
