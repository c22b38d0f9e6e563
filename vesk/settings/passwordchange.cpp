// The password change over pwd, db_con and backauto.
#include "passwordchange.h"

#include "cryptfile.h"
#include "mainsettings.h"
#include "practiceglobals.h"
#include "savefile.h"
#include "settingsfiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QList>

namespace {

struct ReencryptedFile
{
    QString path;
    QString temporary;
    QByteArray original;
    bool existed = true;
    bool replaced = false;
};

void removePasswordTemporaries(const QList<ReencryptedFile> &files)
{
    for (const ReencryptedFile &f : files)
        QFile::remove(f.temporary);
}

bool refuse(QString *error, const QString &reason)
{
    if (error)
        *error = reason + QStringLiteral(" Das Passwort wurde nicht geändert.");
    return false;
}

} // namespace

namespace PasswordChange {

bool commit(const QString &password, const QString &pwdFile, QString *error)
{
    if (password.isEmpty())
        return false;

    QList<ReencryptedFile> files;
    for (const char *name : {"backauto", "db_con"}) {
        ReencryptedFile f;
        f.path = SettingsFiles::inFolder(QString::fromLatin1(name));
        const bool isConnection = f.path.endsWith(QLatin1String("db_con"));
        // A missing db_con is written from the settings in use, as every start does: a change
        // cut off after the password file must leave db_con.neu behind, since the next start
        // decides by it whether backauto.neu belongs to the new password.
        f.existed = QFile::exists(f.path);
        if (!f.existed && !isConnection)
            continue;
        if (f.existed) {
            // A file that is there but cannot be read is never written anew: its settings would
            // be replaced by nothing (the automatic backup silently off). The change is refused
            // as a whole and names the file.
            QString readError;
            if (!readWholeFile(f.path, &f.original, &readError)) {
                removePasswordTemporaries(files);
                return refuse(error, readError);
            }
            if (!mayReplaceFile(f.path)) {
                removePasswordTemporaries(files);
                return refuse(error, QStringLiteral("Die Datei %1 darf nicht ersetzt werden.")
                                         .arg(QDir::toNativeSeparators(f.path)));
            }
        }
        QString text = f.existed ? decryptCryptText(f.original, loginPassword) : QString();
        // An empty result means nothing could be read: the settings in use are what db_con
        // receives, instead of six empty lines. Otherwise db_con keeps its own text under the new
        // password, also when another workstation changed it meanwhile: the running program keeps
        // the connection it works on, whose windows hold records of that database; the text of
        // db_con is taken at the next start.
        if (isConnection && text.isEmpty())
            text = MainSettings::connectionFileText();
        f.temporary = f.path + QStringLiteral(".neu");
        files << f;
        QString writeError;
        if (!writeCryptFile(text, f.temporary, password, &writeError)
            || readCryptFile(f.temporary, password, &writeError) != text) {
            removePasswordTemporaries(files);
            return refuse(error, writeError.isEmpty()
                                     ? QStringLiteral("Die Datei %1 wurde nicht richtig geschrieben.")
                                           .arg(QDir::toNativeSeparators(f.temporary))
                                     : writeError);
        }
    }

    // The old password file is what a failed replacement puts back: one that cannot be read
    // refuses the change, rather than a rollback that would write an empty one.
    const bool hadPwd = QFile::exists(pwdFile);
    QByteArray pwdOriginal;
    QString pwdReadError;
    if (hadPwd && !readWholeFile(pwdFile, &pwdOriginal, &pwdReadError)) {
        removePasswordTemporaries(files);
        return refuse(error, pwdReadError);
    }
    if (!writePasswordHashFile(password, pwdFile) || !checkPasswordHashFile(password, pwdFile)) {
        removePasswordTemporaries(files);
        return refuse(error, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.")
                                 .arg(QDir::toNativeSeparators(pwdFile)));
    }

    for (ReencryptedFile &f : files) {
        f.replaced = renameOver(f.temporary, f.path);
        if (f.replaced)
            continue;
        // Back to the state before: the old files under the old password.
        // Best effort: what cannot be put back is logged; the caller reports the failed change.
        for (const ReencryptedFile &done : files) {
            QString restoreError;
            if (done.replaced && done.existed
                && !writeSecretFile(done.path, done.original, &restoreError))
                qWarning().noquote() << restoreError;
            else if (done.replaced && !done.existed)
                QFile::remove(done.path);
        }
        QString pwdError;
        if (hadPwd && !writeSecretFile(pwdFile, pwdOriginal, &pwdError))
            qWarning().noquote() << pwdError;
        removePasswordTemporaries(files);
        return refuse(error, QStringLiteral("Die Datei %1 kann nicht ersetzt werden.")
                                 .arg(QDir::toNativeSeparators(f.path)));
    }

    loginPassword = password;
    return true;
}

namespace {

bool isConnectionText(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char('\n'));
    bool portIsNumber = false;
    fields.value(5).trimmed().toInt(&portIsNumber);
    return fields.size() == 6 && portIsNumber;
}

} // namespace

void completeInterrupted(const QString &pwdFile)
{
    const QString dbCon = SettingsFiles::inFolder(QStringLiteral("db_con"));
    const QString backauto = SettingsFiles::inFolder(QStringLiteral("backauto"));
    const QString dbConNew = dbCon + QStringLiteral(".neu");
    const QString backautoNew = backauto + QStringLiteral(".neu");
    if (!QFile::exists(dbConNew) && !QFile::exists(backautoNew))
        return;
    const bool passwordChanged = checkPasswordHashFile(loginPassword, pwdFile)
                                 && isConnectionText(readCryptFile(dbConNew, loginPassword))
                                 && !isConnectionText(readCryptFile(dbCon, loginPassword));
    if (passwordChanged) {
        // A file that cannot take its place now stays under its new name for the next start:
        // removed, the settings under the new password would be lost.
        const bool backautoPlaced = !QFile::exists(backautoNew) || renameOver(backautoNew, backauto);
        const bool dbConPlaced = renameOver(dbConNew, dbCon);
        if (!backautoPlaced || !dbConPlaced) {
            qWarning().noquote() << QStringLiteral("Die neu verschlüsselten Einstellungen konnten "
                                                   "nicht an ihren Platz gestellt werden.");
            return;
        }
    }
    QFile::remove(backautoNew);
    QFile::remove(dbConNew);
}

QString staleLoginRefusal(const QString &what)
{
    const QString pwdFile = SettingsFiles::inFolder(QStringLiteral("pwd"));
    if (!QFile::exists(pwdFile) || checkPasswordHashFile(loginPassword, pwdFile))
        return QString();
    return QStringLiteral("Das Passwort wurde inzwischen an einem anderen Arbeitsplatz geändert: ")
           + what
           + QStringLiteral(" wird nicht gespeichert, die verschlüsselte Datei bliebe sonst beim nächsten "
                            "Start unlesbar. Bitte das Programm beenden und mit dem neuen Passwort neu "
                            "starten.");
}

} // namespace PasswordChange
