// The encrypted folder container (encryption menu, backups, restore): any bytes after a valid
// marker and password check value, read compressed or not, with or without a stored path. What
// the reader makes stays inside the target folder, and a refused file leaves no target behind.
#include "fuzztarget.h"

#include "aes.h"
#include "cryptfile.h"
#include "foldercontainer.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>

#include <dirent.h>

namespace {
namespace foldercontainer {

const QString password = QStringLiteral("Sicherung-2026");

QByteArray header()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Container::ElementWriter w(buffer);
    w.writeZeroText(Container::FolderMarker);
    w.writeZeroText(Container::checkValue(cryptKeyText(password)));
    return buffer.data();
}

// The first byte chooses the reading (bit 0 compressed, bit 1 stored path); the rest follows
// the header.
void run(const QByteArray &data)
{
    const int options = data.isEmpty() ? 0 : static_cast<unsigned char>(data.at(0));
    const QString container
        = Fuzz::writeScratchFile(QStringLiteral("container"), header() + data.mid(1));
    const QString parent = Fuzz::scratchFolder() + QStringLiteral("/ziel");
    Container::removeFolderTree(parent);
    QDir().mkpath(parent);
    const QString target = parent + QStringLiteral("/restored");
    Container::FolderReadOptions read;
    read.compressed = options & 1;
    read.sourcePathStored = options & 2;
    AES aes;
    const QString error = Container::decryptFolderContainer(
        Container::Job(aes), cryptKeyText(password), 32, container, target, read);
    // Listed by the names' bytes: a name that is no UTF-8 counts too.
    QStringList made;
    if (DIR *dir = ::opendir(QFile::encodeName(parent).constData())) {
        while (dirent *e = ::readdir(dir))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                made << QString::fromLatin1(e->d_name);
        ::closedir(dir);
    }
    if (!error.isEmpty())
        Fuzz::check(made.isEmpty(), "a refused container leaves nothing behind");
    else
        Fuzz::check(made == QStringList{QStringLiteral("restored")},
                    "everything stays inside the target");
}

QList<QByteArray> seeds()
{
    QList<QByteArray> list;
    const QString folder = Fuzz::scratchFolder() + QStringLiteral("/seedsource");
    QDir().mkpath(folder + QStringLiteral("/sub"));
    for (const auto &file : {std::make_pair("a.txt", QByteArray("kurz")),
                             std::make_pair("sub/b.bin", QByteArray(3000, 'b'))}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(file.first));
        f.open(QIODevice::WriteOnly);
        f.write(file.second);
    }
    const QByteArray head = header();
    for (int options : {0, 3}) {
        Container::FolderWriteOptions w;
        w.compress = options & 1;
        w.storeSourcePath = options & 2;
        w.trailer = options ? QByteArray("_VESK_BACKUP_ENCRYPTED_COMPRESSED_V001_20261212_143000")
                            : QByteArray();
        const QString path = Fuzz::scratchFolder() + QStringLiteral("/seed");
        AES aes;
        Container::encryptFolderContainer(Container::Job(aes), cryptKeyText(password), 32, folder,
                                          path, w);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        list << char(options) + f.readAll().mid(head.size());
    }
    return list;
}

} // namespace foldercontainer
} // namespace

VESK_FUZZ_TARGET(foldercontainer, foldercontainer::run, foldercontainer::seeds)
