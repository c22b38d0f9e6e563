// The program update package: signature, records and installation.
#include "updatepackage.h"

#include "foldercontainer.h"
#include "platformnames.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTextCodec>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

const char kMelted[] = "_DIRECTORY_MELTED_";

// The publisher's source path after the marker: any text of reasonable length.
constexpr int kSourcePathLimit = 65536;

bool acceptableName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1String(".."))
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0)) && name != QLatin1String(".");
}

bool isSuiteProgram(const QString &path)
{
    const QString base = QFileInfo(path).fileName();
    for (const char *p : {"vesk.exe", "vesk_card.exe", "vesk_print.exe", "vesk_transfer.exe",
                          "vesk_validator.exe"}) {
        if (base == Platform::exe(QString::fromLatin1(p)))
            return true;
    }
    return false;
}

bool replacesProgram(const QString &target)
{
    const QFileInfo info(target);
    return info.isFile() && info.isExecutable();
}

void writePackageTag(QDataStream &out, char tag)
{
    out << qint32(2);
    out.writeRawData(&tag, 1);
    out.writeRawData("", 1);
}

void writePackageCounted(QDataStream &out, const QString &text)
{
    const QByteArray b = text.toLatin1();
    out << qint32(b.size());
    out.writeRawData(b.constData(), b.size());
}

struct PkeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

} // namespace

namespace UpdatePackage {

qlonglong versionNumber(const QString &version)
{
    QString digits = version;
    digits.remove(QChar(0xfeff));
    digits = digits.trimmed();
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    return ok ? n : 0;
}

QString versionText(const QByteArray &versionFile)
{
    QTextCodec *codec
        = QTextCodec::codecForUtfText(versionFile, QTextCodec::codecForName("ISO-8859-1"));
    QString text = codec->toUnicode(versionFile);
    text.remove(QChar(0xfeff));
    return text.trimmed();
}

QByteArray signedMessage(const QByteArray &versionFile, const QString &packagePath, bool *ok)
{
    QFile package(packagePath);
    QCryptographicHash sha(QCryptographicHash::Sha512);
    const bool read = package.open(QIODevice::ReadOnly) && sha.addData(&package);
    if (ok)
        *ok = read;
    QByteArray message("VESK-UPDATE-1");
    message += '\0';
    message += versionFile;
    message += '\0';
    message += sha.result();
    return message;
}

bool verify(const QByteArray &versionFile, const QString &packagePath, const QByteArray &signature,
            const QString &keyPath, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QByteArray sig = signature;
    if (sig.size() != 64)
        sig = QByteArray::fromBase64(signature.trimmed());
    if (sig.size() != 64)
        return fail(QStringLiteral("Das Update-Paket hat keine gültige Signatur."));
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Der Schlüssel zum Prüfen der Updates (%1) fehlt.")
                        .arg(QFileInfo(keyPath).fileName()));
    const QByteArray pem = keyFile.readAll();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return fail(QStringLiteral("Der Schlüssel zum Prüfen der Updates ist unbrauchbar."));
    bool read = false;
    const QByteArray message = signedMessage(versionFile, packagePath, &read);
    if (!read)
        return fail(QStringLiteral("Das Update-Paket lässt sich nicht lesen."));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return fail(QStringLiteral("Die Signatur des Update-Pakets kann nicht geprüft werden."));
    const int ok = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char *>(sig.constData()), size_t(sig.size()),
        reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
    if (ok != 1)
        return fail(QStringLiteral(
            "Die Signatur des Update-Pakets stimmt nicht: das Paket stammt nicht vom "
            "Herausgeber oder wurde verändert."));
    return true;
}

QList<Entry> read(const QByteArray &package, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QList<Entry>();
    };
    const QString cutText = QStringLiteral("Das Update-Paket ist unvollständig.");
    QByteArray data = package.size() > 4 ? qUncompress(package) : QByteArray();
    if (data.isEmpty())
        data = package;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    Container::ElementReader reader(buffer);
    if (reader.readZeroText(int(sizeof kMelted)) != QByteArray(kMelted) || !reader.ok())
        return fail(QStringLiteral("Die Datei hat nicht das korrekte Format!"));
    reader.readCountedText(kSourcePathLimit); // the source path of the publisher
    if (!reader.ok())
        return fail(cutText);

    // The records are those of the folder container; a package may stop after any record and
    // skips tags it does not know. The root's own name is not used: its contents go straight
    // into the program folder.
    Container::FolderRecordWalker walker(reader);
    walker.setSkipUnknownTags(true);
    walker.setEndOfDataEnds(true);
    using Kind = Container::FolderRecordWalker::Kind;
    Container::FolderRecordWalker::Record rec = walker.next();
    if (rec.kind == Kind::Error)
        return fail(walker.error() == Container::textDamaged()
                        ? cutText
                        : QStringLiteral("Die Struktur ist unerwartet!"));

    QList<Entry> entries;
    for (;;) {
        rec = walker.next();
        if (rec.kind == Kind::End)
            break;
        if (rec.kind == Kind::Error) {
            const QString name = QString::fromLatin1(walker.refusedName());
            if (walker.refusedKind() == Kind::File)
                return fail(
                    QStringLiteral("Das Update-Paket enthält einen unzulässigen Dateinamen: %1")
                        .arg(name));
            if (walker.refusedKind() == Kind::Enter)
                return fail(
                    QStringLiteral("Das Update-Paket enthält einen unzulässigen Ordnernamen: %1")
                        .arg(name));
            return fail(walker.error() == Container::textDamaged()
                            ? cutText
                            : QStringLiteral("Die Struktur ist unerwartet!"));
        }
        const QString name = QString::fromLatin1(rec.name);
        if (rec.kind == Kind::Enter && !acceptableName(name))
            return fail(
                QStringLiteral("Das Update-Paket enthält einen unzulässigen Ordnernamen: %1")
                    .arg(name));
        if (rec.kind != Kind::File)
            continue;
        // The content follows the record: m bytes, never more than the package still holds.
        if (rec.size > buffer.bytesAvailable())
            return fail(cutText);
        QByteArray content(int(rec.size), Qt::Uninitialized);
        if (!reader.readRaw(content.data(), rec.size))
            return fail(cutText);
        if (!acceptableName(name))
            return fail(QStringLiteral("Das Update-Paket enthält einen unzulässigen Dateinamen: %1")
                            .arg(name));
        QStringList path;
        for (const QByteArray &folder : walker.currentFolders())
            path << QString::fromLatin1(folder);
        path << name;
        entries << Entry{path.join(QLatin1Char('/')), content};
    }
    // The walk ends where the root is left; a record after that would climb above it.
    if (!buffer.atEnd())
        return fail(QStringLiteral("Das Update-Paket führt aus dem Programmordner hinaus."));
    if (entries.isEmpty())
        return fail(QStringLiteral("Das Update-Paket enthält keine Dateien."));
    return entries;
}

QByteArray write(const QList<Entry> &entries, const QString &sourcePath)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(sizeof kMelted);
    out.writeRawData(kMelted, sizeof kMelted);
    writePackageCounted(out, sourcePath);
    writePackageTag(out, '2');
    writePackageCounted(out, QStringLiteral("vesk0000"));
    QStringList current;
    for (const Entry &e : entries) {
        QStringList parts = e.path.split(QLatin1Char('/'));
        const QString name = parts.takeLast();
        int common = 0;
        while (common < current.size() && common < parts.size()
               && current.at(common) == parts.at(common))
            ++common;
        while (current.size() > common) {
            writePackageTag(out, '1');
            current.removeLast();
        }
        for (int i = common; i < parts.size(); ++i) {
            writePackageTag(out, '2');
            writePackageCounted(out, parts.at(i));
            current << parts.at(i);
        }
        writePackageTag(out, '0');
        writePackageCounted(out, name);
        out << qint32(e.content.size());
        out.writeRawData(e.content.constData(), e.content.size());
    }
    while (!current.isEmpty()) {
        writePackageTag(out, '1');
        current.removeLast();
    }
    writePackageTag(out, '1');
    return bytes;
}

QString stagingFolderName()
{
    return QStringLiteral(".update_staging");
}

QString keptFolderName()
{
    return QStringLiteral(".update_previous");
}

bool install(const QList<Entry> &entries, const QString &programFolder,
             const std::function<bool(const QString &, QString *)> &prepare, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QDir folder(programFolder);
    const QString staging = folder.filePath(stagingFolderName());
    const QString kept = folder.filePath(keptFolderName());
    QDir(staging).removeRecursively();
    QDir(kept).removeRecursively();

    // Everything is written before anything in use is touched.
    for (const Entry &e : entries) {
        const QString path = QDir(staging).filePath(e.path);
        QSaveFile file(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly)
            || file.write(e.content) != e.content.size() || !file.commit()) {
            QDir(staging).removeRecursively();
            return fail(
                QStringLiteral("Die Datei '%1' des Updates konnte nicht geschrieben werden.")
                    .arg(e.path));
        }
        // Programs: the suite's own, every ELF file or script, and whatever replaces a file that
        // was executable.
        if (isSuiteProgram(e.path)
            || e.content.startsWith("\x7f"
                                    "ELF")
            || e.content.startsWith("#!") || replacesProgram(folder.filePath(e.path)))
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup
                                            | QFile::ExeOther);
    }
    if (prepare && !prepare(staging, error)) {
        QDir(staging).removeRecursively();
        return false;
    }

    const QString running = Platform::exe(QStringLiteral("vesk.exe"));
    const QString oldRunning = folder.filePath(Platform::exe(QStringLiteral("veskOld00.exe")));
    QSet<QString> paths;
    for (const Entry &e : entries)
        paths.insert(e.path);
    if (paths.contains(running) && QFile::exists(oldRunning) && !QFile::remove(oldRunning)) {
        QDir(staging).removeRecursively();
        return fail(QStringLiteral("Die alte Datei '%1' konnte nicht entfernt werden.")
                        .arg(QFileInfo(oldRunning).fileName()));
    }

    struct Move
    {
        QString target;
        QString keptAs; // empty: the target did not exist
    };
    QList<Move> done;
    auto rollBack = [&]() {
        for (int i = done.size() - 1; i >= 0; --i) {
            QFile::remove(done.at(i).target);
            if (!done.at(i).keptAs.isEmpty())
                QFile::rename(done.at(i).keptAs, done.at(i).target);
        }
        QDir(staging).removeRecursively();
        QDir(kept).removeRecursively();
    };
    for (const QString &path : paths) {
        const QString target = folder.filePath(path);
        Move move{target, QString()};
        if (!QDir().mkpath(QFileInfo(target).path())) {
            rollBack();
            return fail(
                QStringLiteral("Der Ordner für '%1' konnte nicht angelegt werden.").arg(path));
        }
        if (QFileInfo(target).isDir()) {
            rollBack();
            return fail(QStringLiteral("An der Stelle der Datei '%1' liegt ein Ordner.").arg(path));
        }
        if (QFileInfo::exists(target)) {
            move.keptAs = path == running ? oldRunning : QDir(kept).filePath(path);
            if (!QDir().mkpath(QFileInfo(move.keptAs).path())
                || !QFile::rename(target, move.keptAs)) {
                rollBack();
                return fail(
                    QStringLiteral("Die Datei '%1' konnte nicht umbenannt werden.").arg(path));
            }
        }
        if (!QFile::rename(QDir(staging).filePath(path), target)) {
            if (!move.keptAs.isEmpty())
                QFile::rename(move.keptAs, target);
            rollBack();
            return fail(QStringLiteral("Die Datei '%1' konnte nicht ersetzt werden.").arg(path));
        }
        done << move;
    }
    QDir(staging).removeRecursively();
    QDir(kept).removeRecursively();
    return true;
}

} // namespace UpdatePackage
