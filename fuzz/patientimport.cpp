// The add-import of the patient text file (the export of another installation): the file read
// in the 8-bit code page and added to an empty practice database.
#include "fuzztarget.h"

#include "patientfile.h"
#include "practicefile.h"

namespace {
namespace patientimport {

void run(const QByteArray &data)
{
    const QString path = Fuzz::writeScratchFile(QStringLiteral("patienten.txt"), data);
    bool ok = false;
    const QString text = PatientFile::readFile(path, &ok);
    Fuzz::check(ok, "a written file is read");
    PSQLiteDatabase db(Fuzz::freshPracticeDatabase());
    Fuzz::check(db.open(), "the practice database opens");
    const PatientFile::ImportResult result = PatientFile::addImport(db, text);
    const int stored = Fuzz::practiceRowCount(db, QStringLiteral("patienten_1_vesk"));
    if (result.formatError || !result.committed)
        Fuzz::check(stored == 0, "a refused file writes nothing");
    else
        Fuzz::check(stored == result.added, "every added line is one stored patient");
    db.close();
}

QList<QByteArray> seeds()
{
    const QByteArray header = PatientFile::header().toLatin1() + '\n';
    return {
        header + "1\t1\tFrau\tMuster\t\tAnna\n2\t1\tHerr\tZ\xfcrcher\t\tUrs\n1\t1\tFrau\tDoppelt\n",
        header + "x\ty\n\n3\t2" + QByteArray(200, '\t') + "zuviel\n",
        header,
        QByteArray("nr\tf_nr\n1\t1\n"),
    };
}

} // namespace patientimport
} // namespace

VESK_FUZZ_TARGET(patientimport, patientimport::run, patientimport::seeds)
