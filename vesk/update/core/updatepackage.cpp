// The program update package: signature, records and installation.
#include "updatepackage.h"
#include "atomicwriter.h"

#include "foldercontainer.h"
#include "platformnames.h"
#include "savefile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

namespace {

// What a signature check found: nothing wrong, or which of its steps failed.
enum class SignatureCheck { Good, Malformed, NoKey, BadKey, CannotCheck, Wrong };

// Checks the Ed25519 signature (64 bytes, raw or Base64 text) of the message with the public
// key (PEM) in keyPath.
SignatureCheck checkSignature(const QByteArray &message, const QByteArray &signature,
                              const QString &keyPath)
{
    QByteArray sig = signature;
    if (sig.size() != 64)
        sig = QByteArray::fromBase64(signature.trimmed());
    if (sig.size() != 64)
        return SignatureCheck::Malformed;
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return SignatureCheck::NoKey;
    const QByteArray pem = keyFile.readAll();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return SignatureCheck::BadKey;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return SignatureCheck::CannotCheck;
    const int ok = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char *>(sig.constData()), size_t(sig.size()),
        reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
    return ok == 1 ? SignatureCheck::Good : SignatureCheck::Wrong;
}

QString keyProblem(SignatureCheck check, const QString &keyPath)
{
    if (check == SignatureCheck::NoKey)
        return QStringLiteral("Der Schlüssel zum Prüfen der Updates (%1) fehlt.")
            .arg(QFileInfo(keyPath).fileName());
    if (check == SignatureCheck::BadKey)
        return QStringLiteral("Der Schlüssel zum Prüfen der Updates ist unbrauchbar.");
    return QString();
}

} // namespace

bool verify(const QByteArray &versionFile, const QString &packagePath, const QByteArray &signature,
            const QString &keyPath, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    bool read = false;
    const QByteArray message = signedMessage(versionFile, packagePath, &read);
    const SignatureCheck check = checkSignature(message, signature, keyPath);
    if (check == SignatureCheck::Malformed)
        return fail(QStringLiteral("Das Update-Paket hat keine gültige Signatur."));
    if (!keyProblem(check, keyPath).isEmpty())
        return fail(keyProblem(check, keyPath));
    if (!read)
        return fail(QStringLiteral("Das Update-Paket lässt sich nicht lesen."));
    if (check == SignatureCheck::CannotCheck)
        return fail(QStringLiteral("Die Signatur des Update-Pakets kann nicht geprüft werden."));
    if (check != SignatureCheck::Good)
        return fail(QStringLiteral(
            "Die Signatur des Update-Pakets stimmt nicht: das Paket stammt nicht vom "
            "Herausgeber oder wurde verändert."));
    return true;
}

QByteArray dataMessage(const QString &name, const QString &stamp, const QString &path, bool *ok)
{
    QFile file(path);
    QCryptographicHash sha(QCryptographicHash::Sha512);
    const bool read = file.open(QIODevice::ReadOnly) && sha.addData(&file);
    if (ok)
        *ok = read;
    QByteArray message("VESK-DATA-1");
    message += '\0';
    message += name.toUtf8();
    message += '\0';
    message += stamp.toLatin1();
    message += '\0';
    message += sha.result();
    return message;
}

namespace {

// A stamp is the publisher's wall clock as 14 digits (yyyyMMddHHmmss), read without a time zone:
// a time the local clock skips at the spring change is a stamp like any other. Invalid when the
// text is no such time.
QDateTime stampTime(const QString &stamp)
{
    for (const QChar c : stamp)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QDateTime();
    if (stamp.size() != 14)
        return QDateTime();
    const QDate date(stamp.leftRef(4).toInt(), stamp.midRef(4, 2).toInt(), stamp.midRef(6, 2).toInt());
    const QTime time(stamp.midRef(8, 2).toInt(), stamp.midRef(10, 2).toInt(), stamp.midRef(12, 2).toInt());
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

} // namespace

QString shownStamp(const QString &stamp)
{
    return stampTime(stamp).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

bool verifyData(const QString &name, const QString &path, const QByteArray &signatureFile,
                const QString &keyPath, const QDateTime &now, QString *stamp, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QList<QByteArray> lines = signatureFile.trimmed().split('\n');
    const QString signedStamp = QString::fromLatin1(lines.value(0).trimmed());
    const QDateTime when = stampTime(signedStamp);
    if (lines.size() != 2 || !when.isValid())
        return fail(QStringLiteral("Die Datei '%1' hat keine gültige Signatur; sie stammt nicht "
                                   "sicher vom Herausgeber und wird nicht verwendet.")
                        .arg(name));
    bool read = false;
    const QByteArray message = dataMessage(name, signedStamp, path, &read);
    const SignatureCheck check = checkSignature(message, lines.at(1), keyPath);
    if (!keyProblem(check, keyPath).isEmpty())
        return fail(keyProblem(check, keyPath));
    if (!read)
        return fail(QStringLiteral("Die Datei '%1' lässt sich nicht lesen.").arg(name));
    if (check != SignatureCheck::Good)
        return fail(QStringLiteral("Die Signatur der Datei '%1' stimmt nicht: die Datei stammt "
                                   "nicht vom Herausgeber oder wurde verändert. Sie wird nicht "
                                   "verwendet.")
                        .arg(name));
    // A stamp from the future would make every later genuine update look older.
    if (when > QDateTime(now.date(), now.time(), Qt::UTC))
        return fail(QStringLiteral("Die Datei '%1' trägt einen Zeitstempel in der Zukunft (%2); "
                                   "sie wird nicht verwendet. Stimmt die Uhr dieses Computers?")
                        .arg(name, shownStamp(signedStamp)));
    if (stamp)
        *stamp = signedStamp;
    return true;
}

namespace {

QByteArray signatureText(const QString &path)
{
    QFile signature(path + QStringLiteral(".sig"));
    return signature.open(QIODevice::ReadOnly) ? signature.read(4096) : QByteArray();
}

} // namespace

bool verifyDownloadedData(const QString &name, const QString &path, const QString &programFolder,
                          QString *stamp, QString *error, const QString &installedPath)
{
    QString signedStamp;
    if (!verifyData(name, path, signatureText(path),
                    programFolder + QStringLiteral("vesk_update_key.pem"),
                    QDateTime::currentDateTime(), &signedStamp, error))
        return false;
    const QString installed
        = installedPath.isEmpty() ? QString() : installedStamp(name, installedPath, programFolder);
    // Both stamps have 14 digits: their texts sort as their times.
    if (!installed.isEmpty() && signedStamp < installed) {
        if (error)
            *error = QStringLiteral("Die Datei '%1' ist vom %2 und damit älter als die "
                                    "installierte vom %3; sie wird nicht verwendet.")
                         .arg(name, shownStamp(signedStamp), shownStamp(installed));
        return false;
    }
    if (stamp)
        *stamp = signedStamp;
    return true;
}

QString installedStamp(const QString &name, const QString &installedPath,
                       const QString &programFolder)
{
    // Only the publisher's signature of the very file beside it counts: not one left beside a
    // list put back by hand, nor one of another list. Its stamp was checked against the clock
    // when it came.
    QString stamp;
    return verifyData(name, installedPath, signatureText(installedPath),
                      programFolder + QStringLiteral("vesk_update_key.pem"),
                      QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC), &stamp, nullptr)
               ? stamp
               : QString();
}

bool placeSignedFile(const QString &stagedPath, const QString &installedPath)
{
    const QString signature = installedPath + QStringLiteral(".sig");
    QFile earlier(signature);
    const bool hadSignature = earlier.open(QIODevice::ReadOnly);
    const QByteArray earlierText = hadSignature ? earlier.readAll() : QByteArray();
    earlier.close();
    if (!renameOver(stagedPath + QStringLiteral(".sig"), signature))
        return false;
    // The file replaces the one in use in one step as well: there is no moment without it.
    if (renameOver(stagedPath, installedPath))
        return true;
    if (hadSignature) {
        // Best effort on the way back: the caller reports the failed update either way.
        if (!Platform::writeFileAtomically(signature, earlierText))
            QFile::remove(signature);
    } else {
        QFile::remove(signature);
    }
    return false;
}

namespace {

// A compressed package starts with its unpacked size (big-endian, as qCompress writes it).
// Deflate never packs more than 1032 bytes into one, so a larger claim is no compressed package:
// it is not inflated, which would first reserve the claimed size (up to 4 GB for a few bytes).
bool compressedPackage(const QByteArray &package)
{
    if (package.size() <= 4)
        return false;
    const uchar *p = reinterpret_cast<const uchar *>(package.constData());
    const quint64 claimed = (quint64(p[0]) << 24) | (quint64(p[1]) << 16) | (quint64(p[2]) << 8) | p[3];
    return claimed <= quint64(package.size() - 4) * 1032 + 64;
}

} // namespace

QList<Entry> read(const QByteArray &package, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QList<Entry>();
    };
    const QString cutText = QStringLiteral("Das Update-Paket ist unvollständig.");
    QByteArray data = compressedPackage(package) ? qUncompress(package) : QByteArray();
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

QString journalName()
{
    return QStringLiteral(".update_journal");
}

bool isProgramFile(const QString &path, const QString &databaseFile)
{
    const QString clean
        = QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (clean.isEmpty() || clean.startsWith(QLatin1Char('/')) || clean == QLatin1String(".")
        || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return false;
    const QString lower = clean.toLower();
    // The practice database, wherever it lies, and every journal of a database: a journal
    // replayed over a database would change its content.
    const QString database = QDir::cleanPath(
        QString(databaseFile).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!databaseFile.trimmed().isEmpty()
        && (clean == database || clean.startsWith(database + QLatin1Char('-'))))
        return false;
    for (const char *end : {"-journal", "-wal", "-shm"})
        if (lower.endsWith(QLatin1String(end)))
            return false;
    const QStringList parts = lower.split(QLatin1Char('/'));
    const QString name = parts.last();
    if (parts.size() == 1) {
        // The programs of the suite, their libraries, the help pages and schemas beside them,
        // and the lists the publisher ships.
        for (const char *p : {"vesk", "vesk_card", "vesk_print", "vesk_transfer",
                              "vesk_validator", "vesk_formula", "vesk_mes2"})
            if (name == QLatin1String(p) || name == QLatin1String(p) + QLatin1String(".exe"))
                return true;
        for (const char *p : {"release.html", "sql_help.html", "work.gif", "lablist.txt",
                              "physiolist.txt", "migel.txt"})
            if (name == QLatin1String(p))
                return true;
        return name.endsWith(QLatin1String(".dll")) || name.endsWith(QLatin1String(".so"))
               || name.contains(QLatin1String(".so.")) || name.endsWith(QLatin1String(".xsd"));
    }
    // Folders that hold nothing but what the program brings: help, schemas, fonts, the transfer
    // program, the tariff databases and lists, the medicament list, Qt's plug-ins.
    for (const char *folder : {"help", "xsd_files", "ocrb", "vesk_transfer", "tariffs",
                               "tarmed_mdb", "medi_list", "platforms", "imageformats",
                               "sqldrivers", "printsupport", "styles", "iconengines"})
        if (parts.first() == QLatin1String(folder))
            return true;
    if (parts.size() == 3 && parts.at(0) == QLatin1String("medidata440")
        && parts.at(1) == QLatin1String("xsd_files"))
        return true;
    // In the clearing folder only its own files (the client, the partner database); its
    // sub-folders hold the practice's invoices, responses and logs.
    if (parts.size() == 2 && parts.first() == QLatin1String("medidata"))
        return !name.endsWith(QLatin1String(".db")) || name == QLatin1String("medidata.db");
    return false;
}

bool isPracticeFile(const QString &path, const QString &databaseFile)
{
    return !isProgramFile(path, databaseFile);
}

QList<Entry> withoutPracticeFiles(const QList<Entry> &entries, const QString &databaseFile,
                                  QStringList *leftOut)
{
    QList<Entry> kept;
    for (const Entry &e : entries) {
        if (isPracticeFile(e.path, databaseFile)) {
            if (leftOut)
                leftOut->append(e.path);
        } else {
            kept << e;
        }
    }
    return kept;
}

namespace {

// Where an install keeps a replaced file while the others take their places.
QString keptPathOf(const QDir &folder, const QString &path)
{
    if (path == Platform::exe(QStringLiteral("vesk.exe")))
        return folder.filePath(Platform::exe(QStringLiteral("veskOld00.exe")));
    return QDir(folder.filePath(keptFolderName())).filePath(path);
}

struct JournalLine
{
    bool existed = false;
    QString path;
};

QList<JournalLine> readJournal(const QString &file, bool *ok)
{
    QList<JournalLine> lines;
    QFile f(file);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return lines;
    const QByteArray text = f.readAll();
    // The last line ends the journal: a journal without it was cut while written.
    *ok = text.endsWith("END\n");
    for (const QByteArray &line : text.split('\n')) {
        if (line.size() > 2 && (line.startsWith("0\t") || line.startsWith("1\t"))) {
            const QString path = QString::fromUtf8(line.mid(2));
            if (path.contains(QLatin1String("..")) || QDir::isAbsolutePath(path)) {
                *ok = false;
                continue;
            }
            lines << JournalLine{line.at(0) == '1', path};
        }
    }
    return lines;
}

} // namespace

bool install(const QList<Entry> &allEntries, const QString &programFolder,
             const std::function<bool(const QString &, QString *)> &prepare, QString *error,
             const QString &databaseFile, QStringList *leftOut)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QList<Entry> entries = withoutPracticeFiles(allEntries, databaseFile, leftOut);
    if (entries.isEmpty())
        return fail(QStringLiteral("Das Update-Paket enthält keine Programmdateien."));
    const QDir folder(programFolder);
    const QString staging = folder.filePath(stagingFolderName());
    const QString kept = folder.filePath(keptFolderName());
    const QString journal = folder.filePath(journalName());
    QDir(staging).removeRecursively();
    QDir(kept).removeRecursively();

    // Everything is written before anything in use is touched.
    for (const Entry &e : entries) {
        const QString path = QDir(staging).filePath(e.path);
        QString written;
        if (!QDir().mkpath(QFileInfo(path).path())
            || !Platform::writeFileAtomically(path, e.content, &written,
                                              Platform::AtomicWriter::Access::Shared)) {
            QDir(staging).removeRecursively();
            return fail(
                QStringLiteral("Die Datei '%1' des Updates konnte nicht geschrieben werden. %2")
                    .arg(e.path, written).trimmed());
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
    {
        // The journal: every path and whether it was there, before the first one is touched.
        QByteArray text;
        for (const QString &path : paths)
            text += QByteArray(QFileInfo::exists(folder.filePath(path)) ? "1\t" : "0\t")
                    + path.toUtf8() + '\n';
        text += "END\n";
        if (!Platform::writeFileAtomically(journal, text)) {
            QDir(staging).removeRecursively();
            return fail(QStringLiteral("Das Protokoll des Updates konnte nicht geschrieben werden."));
        }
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
        QFile::remove(journal);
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
            move.keptAs = keptPathOf(folder, path);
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
    // The journal goes last: until then a stop leaves it to finish the work.
    QFile::remove(journal);
    return true;
}

QString recoverInterrupted(const QString &programFolder)
{
    const QDir folder(programFolder);
    const QString staging = folder.filePath(stagingFolderName());
    const QString kept = folder.filePath(keptFolderName());
    const QString journal = folder.filePath(journalName());
    if (!QFileInfo::exists(journal)) {
        // Stopped while the files were written: nothing in use was touched.
        if (QFileInfo::exists(staging))
            QDir(staging).removeRecursively();
        return QString();
    }
    bool ok = false;
    const QList<JournalLine> lines = readJournal(journal, &ok);
    if (!ok) {
        // A journal that was being written: no file had been touched yet.
        QDir(staging).removeRecursively();
        QFile::remove(journal);
        return QString();
    }
    // Finish: every staged file that has not yet taken its place does so now.
    QString failed;
    for (const JournalLine &line : lines) {
        const QString staged = QDir(staging).filePath(line.path);
        const QString target = folder.filePath(line.path);
        if (!QFileInfo::exists(staged)) {
            if (QFileInfo::exists(target))
                continue; // in place already
            // Neither staged nor in place: the stop came while a failed install put the old
            // files back, so the rest is undone as well.
            failed = line.path;
            break;
        }
        const QString keptAs = keptPathOf(folder, line.path);
        if (QFileInfo(target).isDir()) {
            failed = line.path;
            break;
        }
        if (QFileInfo::exists(target) && !QFileInfo::exists(keptAs)
            && (!QDir().mkpath(QFileInfo(keptAs).path()) || !QFile::rename(target, keptAs))) {
            failed = line.path;
            break;
        }
        if (QFileInfo::exists(target))
            QFile::remove(target); // a kept copy exists: this is a half-done move's left-over
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::rename(staged, target)) {
            failed = line.path;
            break;
        }
    }
    if (failed.isEmpty()) {
        QDir(staging).removeRecursively();
        QDir(kept).removeRecursively();
        QFile::remove(journal);
        return QStringLiteral("Ein Update von VESK war unterbrochen worden. Es wurde jetzt zu Ende "
                              "geführt; alle Dateien des Updates sind an ihrem Platz.");
    }
    // Undo: the files the update replaced come back, the ones it added go.
    QStringList stuck;
    for (const JournalLine &line : lines) {
        const QString target = folder.filePath(line.path);
        const QString keptAs = keptPathOf(folder, line.path);
        if (line.existed) {
            if (QFileInfo::exists(keptAs)) {
                QFile::remove(target);
                if (!QFile::rename(keptAs, target))
                    stuck << line.path;
            }
        } else if (!QFileInfo::exists(QDir(staging).filePath(line.path))) {
            QFile::remove(target);
        }
    }
    if (!stuck.isEmpty())
        return QStringLiteral("Ein Update von VESK war unterbrochen worden und konnte weder zu Ende "
                              "geführt noch rückgängig gemacht werden. Die bisherigen Dateien "
                              "liegen im Ordner %1:\n\n%2")
            .arg(kept, stuck.join(QLatin1Char('\n')));
    QDir(staging).removeRecursively();
    QDir(kept).removeRecursively();
    QFile::remove(journal);
    return QStringLiteral("Ein Update von VESK war unterbrochen worden und konnte nicht zu Ende "
                          "geführt werden (Datei '%1'). Es wurde rückgängig gemacht; VESK ist "
                          "wieder auf dem bisherigen Stand.")
        .arg(failed);
}

} // namespace UpdatePackage
