// The program update package as read after its signature was checked: records of a folder
// container, possibly compressed as a whole. No entry leaves the program folder, and a package
// written of the entries read reads back to the same entries.
#include "fuzztarget.h"

#include "updatepackage.h"

namespace {
namespace updatepackage {

bool samePackage(const QList<UpdatePackage::Entry> &a, const QList<UpdatePackage::Entry> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).path != b.at(i).path || a.at(i).content != b.at(i).content)
            return false;
    }
    return true;
}

void run(const QByteArray &data)
{
    QString error;
    const QList<UpdatePackage::Entry> entries = UpdatePackage::read(data, &error);
    if (!error.isEmpty())
        return;
    for (const UpdatePackage::Entry &entry : entries) {
        Fuzz::check(!entry.path.isEmpty() && !entry.path.startsWith(QLatin1Char('/'))
                        && !entry.path.contains(QLatin1Char('\\')),
                    "an entry's path is relative");
        for (const QString &part : entry.path.split(QLatin1Char('/')))
            Fuzz::check(!part.isEmpty() && part != QLatin1String(".")
                            && part != QLatin1String(".."),
                        "no entry leaves the program folder");
    }
    const QByteArray written = UpdatePackage::write(entries, QStringLiteral("C:/source"));
    QString again;
    Fuzz::check(samePackage(UpdatePackage::read(written, &again), entries) && again.isEmpty(),
                "a package written of the entries reads back equal");
}

QList<QByteArray> seeds()
{
    const QList<UpdatePackage::Entry> entries{
        {QStringLiteral("vesk"), QByteArray("\x7f" "ELF program")},
        {QStringLiteral("galinfo/readme.txt"), QByteArray("Lies mich\r\n")},
        {QStringLiteral("a/b/c/leer"), QByteArray()},
    };
    const QByteArray plain = UpdatePackage::write(entries, QStringLiteral("C:/vesk/update"));
    return {plain, qCompress(plain), plain.left(plain.size() / 2),
            UpdatePackage::write({}, QString())};
}

} // namespace updatepackage
} // namespace

VESK_FUZZ_TARGET(updatepackage, updatepackage::run, updatepackage::seeds)
