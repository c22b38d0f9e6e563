// The import of the person list another practice program exports (UTF-8 or the 8-bit code
// page, fixed field order), read from its file as the program reads it, into an empty practice
// database.
#include "fuzztarget.h"

#include "personlistimport.h"
#include "practicefile.h"

namespace {
namespace personlist {

void run(const QByteArray &data)
{
    const QString path = Fuzz::writeScratchFile(QStringLiteral("personen.txt"), data);
    bool ok = false;
    const QString text = PersonListImport::readFile(path, &ok);
    Fuzz::check(ok, "a written file is read");
    PSQLiteDatabase db(Fuzz::freshPracticeDatabase());
    Fuzz::check(db.open(), "the practice database opens");
    const PersonListImport::Result result = PersonListImport::import(db, text);
    const int stored = Fuzz::practiceRowCount(db, QStringLiteral("patienten_1_vesk"));
    if (result.formatError || result.failed || !result.committed)
        Fuzz::check(stored == 0, "a refused file writes nothing");
    else
        Fuzz::check(stored == result.added, "every added person is one stored patient");
    bool complete = false;
    PersonListImport::reportText(result, &complete);
    db.close();
}

QList<QByteArray> seeds()
{
    const QByteArray header(
        "perId\tperAnrede\tperFamilienname\tperVorname\tperLedigname\tperGeburtsdatum"
        "\tperStrasse\tperPlz\tperOrt\tperTelefon\n");
    return {
        header
            + "1\tFrau\tMuster\tAnna\t\t01.02.1970\tBahnhofstr. 1\t3000\tBern\t031 111 22 33\n"
              "2\tHerr\tM\xc3\xbcller\tUrs\tMeier\t1980-12-31\t\t8000\tZ\xc3\xbcrich\t\n"
              "3\tFrau\tMuster\tAnna\t\t01.02.1970\n",
        header + "\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n4\n",
        QByteArray("perId perAnrede\n1\n"),
    };
}

} // namespace personlist
} // namespace

VESK_FUZZ_TARGET(personlist, personlist::run, personlist::seeds)
