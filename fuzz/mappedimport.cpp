// The expert import of payers and patients: a TAB-separated file of any origin, its columns
// assigned to the table's columns in order (the assignment written and read back as the window
// keeps it), and the records transferred into an empty practice database. The input's length
// chooses the table and the mode.
#include "fuzztarget.h"

#include "mappedimport.h"
#include "patientfile.h"
#include "practicefile.h"

namespace {
namespace mappedimport {

void run(const QByteArray &data)
{
    const QString path = Fuzz::writeScratchFile(QStringLiteral("import.txt"), data);
    bool ok = false;
    const QString text = PatientFile::readFile(path, &ok);
    Fuzz::check(ok, "a written file is read");
    MappedImport::File file;
    QString error;
    if (!MappedImport::parse(text, &file, &error)) {
        Fuzz::check(!error.isEmpty(), "a refused file has a reason");
        return;
    }
    const auto target
        = data.size() % 2 ? MappedImport::Target::Payers : MappedImport::Target::Patients;
    const MappedImport::Texts texts = MappedImport::texts(target);
    const int lines = MappedImport::mappingLineCount(target, file);
    Fuzz::check(lines <= file.header.size(), "no more mapping lines than file columns");
    // Each file column to the table column at its place; the file's own names where they fit.
    const QStringList offered = MappedImport::offeredColumns(target);
    QStringList choices = texts.keys;
    for (int i = texts.keys.size(); i < lines; ++i)
        choices << (offered.contains(file.header.at(i)) ? file.header.at(i) : offered.value(i));
    const QString mappingPath = Fuzz::scratchFolder() + QStringLiteral("/mapping.txt");
    Fuzz::check(MappedImport::writeMapping(mappingPath, choices), "the mapping is written");
    choices = MappedImport::readMapping(mappingPath, target, lines);
    const MappedImport::Mapping mapping = MappedImport::mapping(target, choices);
    Fuzz::check(mapping.columns.size() == mapping.fileColumns.size(), "a column per file column");
    MappedImport::badKeys(target, file.records);

    PSQLiteDatabase db(Fuzz::freshPracticeDatabase());
    Fuzz::check(db.open(), "the practice database opens");
    const auto mode = MappedImport::Mode(data.size() % 3 + 1);
    const MappedImport::Result result
        = MappedImport::transfer(db, target, mapping, file.records, mode);
    const int stored = Fuzz::practiceRowCount(db, texts.table);
    if (!result.committed)
        Fuzz::check(stored == 0, "a failed transfer writes nothing");
    else
        Fuzz::check(stored == result.inserted, "every inserted record is one stored row");
    db.close();
}

QList<QByteArray> seeds()
{
    return {
        QByteArray(
            "nr\tf_nr\tname\tvorname\tort\n1\t1\tMuster\tAnna\tBern\n2\t1\tZ\xfcrcher\tUrs\tChur\n"
            "1\t1\tMuster\tAnna Maria\tThun\nx\t2\tKein\tSchl\xfcssel\n"),
        QByteArray(
            "nr\tname\tstrasse\tplz\tort\n10\tKasse AG\tWeg 1\t3000\tBern\n11\tVersicherung\n"
            "12\ta\tb\tc\td\te\tf\n"),
        QByteArray("a\tb\tc\n\n-1\t99999999999999999999\t\n"),
        QByteArray("a\tb\n1\t2\n"),
    };
}

} // namespace mappedimport
} // namespace

VESK_FUZZ_TARGET(mappedimport, mappedimport::run, mappedimport::seeds)
