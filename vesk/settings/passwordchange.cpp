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
#include <QFileInfo>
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

// Puts the content a file had before back (or removes a file that was not there) and tells
// whether the file now holds it, judged by reading it: a write whose folder could not be synced
// fails although its content landed.
bool putBack(const QString &path, bool existed, const QByteArray &original)
{
    if (!existed) {
        QFile::remove(path);
        return !QFileInfo::exists(path);
    }
    QString writeError;
    if (!writeSecretFile(path, original, &writeError))
        qWarning().noquote() << writeError;
    QByteArray now;
    return readWholeFile(path, &now) && now == original;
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
    // Each step is judged by what the file holds afterwards: a write can fail after its content
    // landed (the folder could not be synced), and then the file holds the new password.
    const bool pwdWritten = writePasswordHashFile(password, pwdFile);
    if (!checkPasswordHashFile(password, pwdFile)) {
        removePasswordTemporaries(files);
        return refuse(error, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.")
                                 .arg(QDir::toNativeSeparators(pwdFile)));
    }
    QString failure = pwdWritten ? QString()
                                 : QStringLiteral("Die Datei %1 konnte nicht sicher gespeichert "
                                                  "werden (der Ordner konnte nicht auf das "
                                                  "Laufwerk geschrieben werden).")
                                       .arg(QDir::toNativeSeparators(pwdFile));
    for (ReencryptedFile &f : files) {
        if (!failure.isEmpty())
            break;
        f.replaced = renameOver(f.temporary, f.path);
        if (!f.replaced)
            failure = QStringLiteral("Die Datei %1 kann nicht ersetzt werden.")
                          .arg(QDir::toNativeSeparators(f.path));
    }
    if (failure.isEmpty()) {
        loginPassword = password;
        return true;
    }

    // All or nothing: back to the old files under the old password. What cannot be put back
    // (judged by its content again) is named: the files then disagree.
    QStringList notBack;
    for (const ReencryptedFile &f : files)
        if (f.replaced && !putBack(f.path, f.existed, f.original))
            notBack << QDir::toNativeSeparators(f.path);
    if (!putBack(pwdFile, hadPwd, pwdOriginal))
        notBack << QDir::toNativeSeparators(pwdFile);
    removePasswordTemporaries(files);
    if (notBack.isEmpty())
        return refuse(error, failure);
    if (error)
        *error = failure
                 + QStringLiteral(" Die folgenden Dateien konnten nicht in den Zustand vor der "
                                  "Änderung zurückgestellt werden und gehören schon zum neuen "
                                  "Passwort: %1. Das Passwort ist nur teilweise geändert: "
                                  "Prüfen Sie den Programmordner, bevor Sie das Programm "
                                  "beenden.")
                       .arg(notBack.join(QStringLiteral(", ")));
    return false;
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
