// vCards of the address list's rows: each line of the input is a row of the list (cells split at
// TAB, trimmed as the window takes them), turned into a person, its vCard text and file name,
// and written into a folder of its own, as the list's export does.
#include "fuzztarget.h"

#include "vcard.h"

#include <QDir>

namespace {
namespace vcard {

void run(const QByteArray &data)
{
    const QString folder = Fuzz::scratchFolder() + QStringLiteral("/VESK_vCards");
    QDir(folder).removeRecursively();
    Fuzz::check(QDir().mkpath(folder), "the vCard folder can be made");
    const QStringList before = QDir(Fuzz::scratchFolder()).entryList(QDir::Files);
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (int l = 0; l < lines.size() && l < 50; ++l) {
        QStringList cells = lines.at(l).split(QLatin1Char('\t'));
        for (QString &cell : cells)
            cell = cell.trimmed();
        const bool digitsOnly = l % 2 == 0;
        const VCard::Person person = VCard::personOfRow(cells, digitsOnly);
        VCard::isReferrerRow(cells);
        const QString text = VCard::text(person);
        Fuzz::check(text.endsWith(QLatin1String("END:VCARD")), "a vCard ends with END:VCARD");
        const QString name = VCard::fileName(person);
        // Only a person with a name is written (the list's export skips the others).
        if (!person.name.isEmpty()) {
            Fuzz::check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                            && !name.startsWith(QLatin1Char('.')),
                        "a vCard file name stays in its folder");
            if (VCard::write(folder + QLatin1Char('/'), person))
                Fuzz::check(QDir(folder).exists(name), "a written vCard is in the folder");
        }
        VCard::secondDirectorySearch(person.firstName, person.name, person.postalCode,
                                     person.place);
    }
    Fuzz::check(QDir(Fuzz::scratchFolder()).entryList(QDir::Files) == before,
                "no vCard is written outside its folder");
}

QList<QByteArray> seeds()
{
    return {
        QByteArray(
            "12\tMuster\tAnna Maria\t01.02.1970\tBahnhofstr. 1\t3000\tBern\tBE\t031 111 22 33"
            "\t031 444 55 66\t079 777 88 99\t031 000 00 00\n"),
        QByteArray("7601000000001\tHuber\tMax\tDr.\tSpital\t8000\tZ\xc3\xbcrich\tZH\t+41 44 123\n"
                   "3\t..\t\t\t\t\t\t\t\n4\tA/B\\C:D*E?F\"G<H>I|J\tx\n"),
        QByteArray("\t\t\t\t\n5\t.hidden\t\t31.12.99\n"),
    };
}

} // namespace vcard
} // namespace

VESK_FUZZ_TARGET(vcard, vcard::run, vcard::seeds)
