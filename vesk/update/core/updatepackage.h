// The program update package "vesk_medidata_update_win": its signature, its records and their
// installation into the program folder.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace UpdatePackage {

// A version text as a number: the digits after every point was removed ("1.070.08" -> 107008);
// 0 for a text that is then no number.
qlonglong versionNumber(const QString &version);
// The text of the version file: Latin-1, or UTF-8/UTF-16 when it starts with a byte order mark;
// surrounding white space and the mark removed.
QString versionText(const QByteArray &versionFile);

// The message the publisher signs: "VESK-UPDATE-1", a zero byte, the version file's bytes, a zero
// byte, the SHA-512 digest of the package. A signature thus vouches for both files together.
QByteArray signedMessage(const QByteArray &versionFile, const QString &packagePath, bool *ok);

// Checks the detached Ed25519 signature (64 bytes, raw or Base64 text) of the version file and
// the package with the public key (PEM) in keyPath. False with a German text in *error.
bool verify(const QByteArray &versionFile, const QString &packagePath, const QByteArray &signature,
            const QString &keyPath, QString *error);

// Downloaded tariff data (the tariff database and the tariff lists) are signed with the same key:
// the file NAME.sig beside it holds the stamp (14 digits, yyyyMMddhhmmss) on its first line and
// the Base64 Ed25519 signature of this message on its second: "VESK-DATA-1", a zero byte, the
// file's name on the server, a zero byte, the stamp, a zero byte, the SHA-512 digest of the file.
QByteArray dataMessage(const QString &name, const QString &stamp, const QString &path, bool *ok);
// A stamp of 14 digits as the user reads it: "dd.MM.yyyy HH:mm:ss".
QString shownStamp(const QString &stamp);
// Checks the downloaded file at path (named `name` on the server) against the text of its
// signature file; a stamp later than `now` (both read as wall-clock times) is refused. The signed
// stamp in *stamp. False with a German text in *error.
bool verifyData(const QString &name, const QString &path, const QByteArray &signatureFile,
                const QString &keyPath, const QDateTime &now, QString *stamp, QString *error);
// The same for a file downloaded into path: its signature file lies beside it (path + ".sig"),
// the key is vesk_update_key.pem of the program folder (with its trailing "/"), now is the clock.
// With installedPath, the file that the download is to replace: a stamp older than the one kept
// beside it (installedStamp()) is refused too, so that an older signed file cannot be put back
// over a newer one.
bool verifyDownloadedData(const QString &name, const QString &path, const QString &programFolder,
                          QString *stamp, QString *error,
                          const QString &installedPath = QString());
// The stamp of an installed data file of the given name: the first line of its accepted
// signature, kept beside it (installedPath + ".sig"), when that signature still belongs to the
// file; "" when it has none (installed before the signatures were kept) or one that does not
// belong to it (a list put back by hand, a signature copied from another list).
QString installedStamp(const QString &name, const QString &installedPath,
                       const QString &programFolder);
// Puts a checked download in place: first its signature (stagedPath + ".sig") beside the
// installed file, then the file itself at installedPath, each replacing the one there in one
// step, so that the file in use is never missing. When the file cannot take its place the
// earlier signature comes back. Should the program stop in between, the signature beside the
// file is not the file's own and counts for nothing (see installedStamp).
bool placeSignedFile(const QString &stagedPath, const QString &installedPath);

// One file of the package, at a path relative to the program folder with "/" between folders.
struct Entry
{
    QString path;
    QByteArray content;
};

// Reads the package: optionally qCompress-ed as a whole; the marker "_DIRECTORY_MELTED_", the
// source path, then the records of the folder container (Container::FolderRecordWalker): "2"
// (enter folder), "1" (leave), "0" (file: name, length, bytes); unknown tags are skipped and the
// data may end after any record. Names with "..", "/" or "\", a "1" above the root and a package
// that ends inside a record are refused with a German text in *error, as are a wrong marker or a
// first record that is not "2".
QList<Entry> read(const QByteArray &package, QString *error);

// Writes a package of the entries (uncompressed; the source path as given): for tests and for
// the publishing tool.
QByteArray write(const QList<Entry> &entries, const QString &sourcePath);

// Installs the entries into the program folder: all files are first written into the staging
// folder ".update_staging" (with execute bits: the suite's programs, ELF files, scripts and files
// that replace an executable one), then prepare() may
// change the staged files (it gets the staging folder; false stops the update), then the files
// take their places one by one. The running program "vesk" is renamed to "veskOld00" before the
// new one takes its name; every other replaced file is kept until all are in place and put back
// when a later one fails. False with a German text in *error; the program folder is then as it
// was (apart from a left-over veskOld00 when the old program could not be put back).
// Whether an update may write the path (relative to the program folder): only the program's own
// files are written, by an allow-list: the suite's programs, libraries (.so, .dll), help pages,
// schemas (.xsd) and the lists the publisher ships in the program folder itself; everything in
// help/, xsd_files/, medidata440/xsd_files/, ocrb/, vesk_transfer/, tariffs/, tarmed_mdb/,
// medi_list/ and Qt's plug-in folders; the client and medidata.db directly in medidata/. Never
// the practice database (databaseFile, the name of the connection settings), a journal of any
// database, or any other path (settings, secret files, invoices, responses, payments, reminders,
// the bookkeeping, the public key): those are the practice's.
bool isProgramFile(const QString &path, const QString &databaseFile);
// Not isProgramFile: the paths an update leaves alone.
bool isPracticeFile(const QString &path, const QString &databaseFile);
// The entries without the practice's own files; the paths left out in *leftOut.
QList<Entry> withoutPracticeFiles(const QList<Entry> &entries, const QString &databaseFile,
                                  QStringList *leftOut);

// Installs the entries into the program folder (never a practice file: see isPracticeFile; the
// paths left out in *leftOut). Before the first file in use is touched, a journal names every
// path; an update killed while the files take their places is finished at the next start by
// recoverInterrupted().
bool install(const QList<Entry> &entries, const QString &programFolder,
             const std::function<bool(const QString &stagingFolder, QString *error)> &prepare,
             QString *error, const QString &databaseFile = QString(),
             QStringList *leftOut = nullptr);

// An update that was stopped while its files took their places (the journal is there): its
// staged files are put in place, or, when that fails, the files it replaced come back. "" when
// there was nothing to do; else the German message for the user. A staging folder without a
// journal (nothing in use was touched) is removed silently.
QString recoverInterrupted(const QString &programFolder);
// The name of the journal below the program folder.
QString journalName();

// The names of the staging and keeping folders below the program folder.
QString stagingFolderName();
QString keptFolderName();

} // namespace UpdatePackage
