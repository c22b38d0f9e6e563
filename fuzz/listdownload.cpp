// What the update server sends for the lab, physio and MiGeL lists and the tariff database: the
// file and its signature file, as they arrive in the staging folder. The first byte chooses the
// download, the rest is the file, then (after a line "--sig--") its signature file. Nothing the
// fuzzer makes is signed with the program's key: every list is refused with a reason and never
// put in place; a tariff database is checked for its size and, as the update does only after its
// signature passed, opened and read, and is usable only with its stamp. A list is then read as
// the program reads a list file once its signature passed (the signature check never lets the
// fuzzer's bytes further, so the readers are called on them directly): as an outline of fields,
// and a MiGeL list's rows built into the tree's rows.
#include "fuzztarget.h"

#include "listupdate.h"
#include "migellist.h"
#include "outlinetext.h"
#include "tariffreplacement.h"
#include "updatepackage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {
namespace listdownload {

void run(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    const ListUpdate::Kind kinds[] = {ListUpdate::Kind::LabList, ListUpdate::Kind::PhysioList,
                                      ListUpdate::Kind::MigelList, ListUpdate::Kind::Tariffs};
    const ListUpdate::Kind kind = kinds[uchar(data.at(0)) % 4];
    QByteArray file = data.mid(1);
    QByteArray signature;
    const int split = file.indexOf("\n--sig--\n");
    if (split >= 0) {
        signature = file.mid(split + 9);
        file.truncate(split);
    }
    const QString name = ListUpdate::remoteFile(kind);
    const QString staged = Fuzz::writeScratchFile(name, file);
    const QString key = QStringLiteral(VESK_FUZZ_SOURCE_DIR "/data/programfolder/vesk_update_key.pem");
    QString stamp;
    QString error;
    const bool signedByUs = UpdatePackage::verifyData(name, staged, signature, key,
                                                      QDateTime(QDate(2026, 12, 1), QTime(12, 0)),
                                                      &stamp, &error);
    Fuzz::check(!signedByUs && !error.isEmpty(), "an unsigned download is refused with a reason");
    if (kind == ListUpdate::Kind::Tariffs) {
        const TariffReplacement::Download arrived
            = TariffReplacement::checkArrived(staged, file.size() + 1);
        Fuzz::check(!arrived.usable && !arrived.error.isEmpty(),
                    "a database of another size than listed is refused");
        const TariffReplacement::Download checked = TariffReplacement::checkDownload(staged, -1);
        Fuzz::check(!checked.usable || !checked.stamp.isEmpty(), "a usable database has a stamp");
        Fuzz::check(checked.usable || !checked.error.isEmpty(), "a refused database has a reason");
        TariffReplacement::readInstalled(staged);
    } else {
        bool read = false;
        const QList<OutlineLine> lines = parseOutline(readOutlineFile(staged, &read));
        Fuzz::check(read, "a staged list can be read");
        QList<QStringList> rows;
        for (const OutlineLine &line : lines) {
            Fuzz::check(line.depth >= 0 && !line.fields.isEmpty(), "an outline line has fields");
            if (kind == ListUpdate::Kind::MigelList)
                rows << (QStringList{QString::number(line.depth)} + line.fields);
        }
        const QList<QStringList> tree = migelTreeRows(rows);
        Fuzz::check(tree.size() == rows.size(), "each list row is a row of the tree");
    }
    QFile::remove(staged);
}

QList<QByteArray> seeds()
{
    return {
        QByteArray(1, '\0') + "1234.00\tTSH basal\t8.10\r\n1235.00\tT4 frei\t9.00\r\n",
        QByteArray("\x01" "7301\tAllgemeine Physiotherapie\t48\n--sig--\nstamp=20261201120000\n"
                   "signature=AAAA\n"),
        QByteArray("\x02" "01.01.01.00.1\tGehhilfe\t1\tStk\t12.50\n--sig--\n"),
        QByteArray("\x03" "SQLite format 3") + QByteArray(85, '\0'),
    };
}

} // namespace listdownload
} // namespace

VESK_FUZZ_TARGET(listdownload, listdownload::run, listdownload::seeds)
