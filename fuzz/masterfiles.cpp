// The master-data TAB files (own tariffs, metatariffs, insurers, therapists) read from their file
// into an empty practice as the imports read them. What an import takes in is what the export
// writes out: every line of the file is taken in or refused by name, and exported, read again
// into another empty practice and exported once more, the file holds the same lines.
#include "fuzztarget.h"

#include "masterfiles.h"
#include "practicefile.h"

#include <algorithm>

namespace {
namespace masterfiles {

using MasterFiles::Kind;

// Imports the text into an empty practice; the export of what was taken in, or a null string
// when the import was refused.
QString importAndExport(Kind kind, const QString &text, MasterFiles::Result *result)
{
    PSQLiteDatabase db(Fuzz::freshPracticeDatabase());
    Fuzz::check(db.open(), "the practice database opens");
    *result = MasterFiles::importText(db, kind, MasterFiles::Mode::Replace, text);
    QString exported;
    if (result->committed) {
        QString error;
        exported = MasterFiles::exportText(db, kind, &error);
        Fuzz::check(error.isEmpty(), "what was imported can be exported");
    }
    db.close();
    return exported;
}

// The lines of an export in a fixed order. The export sorts by the number as stored and writes
// it stripped, so a number with blanks at its ends (a no-break space taken in from a file) may
// sort elsewhere once read back stripped: the same lines, in another order.
QStringList sortedLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    std::sort(lines.begin(), lines.end());
    return lines;
}

void run(const QByteArray &data)
{
    const QString path = Fuzz::writeScratchFile(QStringLiteral("stamm.txt"), data);
    bool ok = false;
    const QString text = MasterFiles::readFile(path, &ok);
    Fuzz::check(ok, "a written file is read");
    Kind kind = Kind::Tariffs;
    for (Kind k : {Kind::Metatariffs, Kind::Insurers, Kind::Therapists}) {
        if (MasterFiles::formatAccepted(k, text))
            kind = k;
    }
    MasterFiles::Result first;
    const QString exported = importAndExport(kind, text, &first);
    if (!first.committed)
        return;
    // Every line is taken in or refused by name: a reader that drops a line the same way on
    // every reading gives an export that reads back equal.
    Fuzz::check(first.lines
                    == first.added + first.changed + first.skipped + first.refused.size(),
                "every line of the file is taken in or refused by name");
    // A metatariff's title line may add no row; the other files are one record per line, and
    // the practice was empty.
    if (kind != Kind::Metatariffs)
        Fuzz::check(exported.count(QLatin1Char('\n')) - (kind == Kind::Tariffs ? 0 : 1)
                        == first.added,
                    "every record taken in is exported");
    Fuzz::check(first.refused.isEmpty(), "a committed import refused no line");
    MasterFiles::Result second;
    const QString again = importAndExport(kind, exported, &second);
    Fuzz::check(second.committed, "an exported file is taken in again");
    Fuzz::check(sortedLines(again) == sortedLines(exported), "an exported file reads back equal");
}

QList<QByteArray> seeds()
{
    QList<QByteArray> list{
        QByteArray("A'1\tGespr\xe4" "ch\t12.50\t21.20\nB2\t\t\t5.00\n"),
        QByteArray("X\ty\n\n"),
    };
    for (Kind k : {Kind::Metatariffs, Kind::Insurers, Kind::Therapists}) {
        const QByteArray header = MasterFiles::header(k).toLatin1();
        QByteArray line = "1";
        for (int i = 1; i < header.count('\t') + 1; ++i)
            line += "\tW\xfc" + QByteArray::number(i);
        const QByteArray second = "2" + line.mid(1);
        list << header + '\n' + line + '\n' + second + '\n';
        const QByteArray older = MasterFiles::olderHeader(k).toLatin1();
        if (!older.isEmpty())
            list << older + "\n7\n";
    }
    return list;
}

} // namespace masterfiles
} // namespace

VESK_FUZZ_TARGET(masterfiles, masterfiles::run, masterfiles::seeds)
