// The import of the person list another practice program exports (UTF-8 or the 8-bit code
// page, fixed field order), read from its file as the program reads it, into an empty practice
// database: what is stored is what the lines hold, in the columns the format gives each field.
#include "fuzztarget.h"

#include "personlistimport.h"
#include "practicefile.h"
#include "textimport.h"

#include <QDate>
#include <QSet>

namespace {
namespace personlist {

// The values a line of the file gives a patient, as the import takes them: family and first
// name, street, postal code, place and the three telephone numbers, trimmed.
QString personKey(const QStringList &fields)
{
    QStringList key;
    for (int i : {2, 3, 5, 6, 7, 8, 9, 10})
        key << fields.value(i).trimmed();
    return key.join(QLatin1Char('\t'));
}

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
    // Every stored patient is a line of the file, its values in the columns the person-list
    // format gives them, and its birth date a real date (or none).
    QSet<QString> lines;
    const QStringList all = TextImport::lines(text, QLatin1Char('\t'));
    for (int i = 1; i < all.size(); ++i)
        lines.insert(personKey(all.at(i).split(QLatin1Char('\t'))));
    db.exec(QStringLiteral("SELECT f_nr, name, vorname, geb, strasse, plz, ort, telP, telG, natel "
                           "FROM patienten_1_vesk;"));
    for (const QStringList &row : db.rows()) {
        Fuzz::check(row.value(0) == QLatin1String("1"), "a new patient has case 1");
        const QString geb = row.value(3);
        Fuzz::check(geb.isEmpty() || QDate::fromString(geb, QStringLiteral("yyyyMMdd")).isValid(),
                    "a stored birth date is a real date");
        QStringList fields{QString(), QString(), row.value(1), row.value(2), geb};
        fields << row.mid(4);
        Fuzz::check(lines.contains(personKey(fields)), "a stored patient holds a line's values");
    }
    bool complete = false;
    PersonListImport::reportText(result, &complete);
    db.close();
}

QList<QByteArray> seeds()
{
    // The fields of the person list in their order: birth date fifth, then the address, the
    // telephone numbers, the billing mode and the payer.
    const QByteArray header(
        "perId\tperAnrede\tperFamilienname\tperVorname\tperGeburtsdatum\tperStrasse\tperPlz"
        "\tperOrt\tperTelefonPrivat\tperTelefonGeschaeft\tperNatel\tperAbrechnung\tkkName"
        "\tkkEan\tkkStrasse\tkkPlz\tkkOrt\n");
    return {
        header
            + "1\tFrau\tMuster\tAnna\t01.02.1970\tBahnhofstr. 1\t3000\tBern\t031 111 22 33"
              "\t\t079 111 22 33\tTiers payant\tKasse\t7601003000016\tWeg 2\t6000\tLuzern\n"
              "2\tHerr\tM\xc3\xbcller\tUrs\t1980-12-31\t\t8000\tZ\xc3\xbcrich\n"
              "3\tFrau\tMuster\tAnna\t01.02.1970\n"
              "4\tHerr\tOhne\tDatum\t\tGasse 3\r\n",
        header + "\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n4\n",
        QByteArray("perId perAnrede\n1\n"),
    };
}

} // namespace personlist
} // namespace

VESK_FUZZ_TARGET(personlist, personlist::run, personlist::seeds)
