// The program update package: signature, records and installation.
#include "updatepackage.h"

#include "platformnames.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

const char kMelted[] = "_DIRECTORY_MELTED_";

struct PackageCursor
{
    QDataStream in;
    bool cut = false;

    explicit PackageCursor(const QByteArray &bytes) : in(bytes) {}
    bool atEnd() const { return in.atEnd(); }
    qint32 integer()
    {
        qint32 v = 0;
        in >> v;
        if (in.status() != QDataStream::Ok)
            cut = true;
        return v;
    }
    QByteArray bytes(qint32 n)
    {
        if (n < 0 || cut) {
            cut = true;
            return QByteArray();
        }
        QByteArray b(n, Qt::Uninitialized);
        if (n > 0 && in.readRawData(b.data(), n) != n) {
            cut = true;
            return QByteArray();
        }
        return b;
    }
    // A zero-terminated text: its length with the zero byte, then the bytes.
    QByteArray zeroText()
    {
        QByteArray b = bytes(integer());
        if (!b.isEmpty() && b.endsWith('\0'))
            b.chop(1);
        return b;
    }
    QString countedText() { return QString::fromLatin1(bytes(integer())); }
};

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
    QString digits = version.trimmed();
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    return ok ? n : 0;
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
    QByteArray data = package.size() > 4 ? qUncompress(package) : QByteArray();
    if (data.isEmpty())
        data = package;
    PackageCursor c(data);
    if (c.zeroText() != QByteArray(kMelted) || c.cut)
        return fail(QStringLiteral("Die Datei hat nicht das korrekte Format!"));
    c.countedText(); // the source path of the publisher
    const QByteArray root = c.zeroText();
    if (c.cut || !root.startsWith('2'))
        return fail(QStringLiteral("Die Struktur ist unerwartet!"));
    c.countedText(); // the root's own name: its contents go straight into the program folder
    if (c.cut)
        return fail(QStringLiteral("Das Update-Paket ist unvollständig."));

    QList<Entry> entries;
    QStringList folders;
    bool closed = false;
    while (!c.atEnd()) {
        const QByteArray tag = c.zeroText();
        if (c.cut)
            return fail(QStringLiteral("Das Update-Paket ist unvollständig."));
        if (closed)
            return fail(QStringLiteral("Das Update-Paket führt aus dem Programmordner hinaus."));
        const char t = tag.isEmpty() ? ' ' : tag.at(0);
        if (t == '0') {
            const QString name = c.countedText();
            const QByteArray content = c.bytes(c.integer());
            if (c.cut)
                return fail(QStringLiteral("Das Update-Paket ist unvollständig."));
            if (!acceptableName(name))
                return fail(
                    QStringLiteral("Das Update-Paket enthält einen unzulässigen Dateinamen: %1")
                        .arg(name));
            entries << Entry{(folders + QStringList{name}).join(QLatin1Char('/')), content};
        } else if (t == '1') {
            if (folders.isEmpty())
                closed = true; // the root's own end; nothing may follow
            else
                folders.removeLast();
        } else if (t == '2') {
            const QString name = c.countedText();
            if (c.cut)
                return fail(QStringLiteral("Das Update-Paket ist unvollständig."));
            if (!acceptableName(name))
                return fail(
                    QStringLiteral("Das Update-Paket enthält einen unzulässigen Ordnernamen: %1")
                        .arg(name));
            folders << name;
        }
    }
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
        if (isSuiteProgram(e.path))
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
