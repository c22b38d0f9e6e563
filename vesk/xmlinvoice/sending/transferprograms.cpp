/*
 * Launches two outside programs detached, reads log files into a title and text for display, and
 * settles which input and output folders the trust centre uses. The functions keep no state
 * between calls: paths are built from the program folder passed in, and the file system and the
 * COM object are asked afresh. Folder lookup works down a chain of fallbacks, from the configured
 * path to the COM object's directories to a folder under the program's own control, creating what
 * is missing on the way.
 */
#include "transferprograms.h"

#include "sentrecord.h"

#include "comobject.h"
#include "ownerfiles.h"
#include "platformconfig.h"
#include "platformnames.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextCodec>
#include <QVariant>

namespace TransferPrograms {

namespace {
// Shared by trustCenterFolders and describeTrustX, so the diagnosis asks the same COM object that
// supplies the folders.
const QString kTrustXClassId = QStringLiteral("{A40A4257-972B-4D62-80EB-ABA22D9283CD}");
}

QString transferProgram(const QString &p)
{
    // Plain concatenation, here and in the argument list, so p has to end with "/".
    return Platform::exe(p + QStringLiteral("vesk_transfer/vesk_transfer.exe"));
}

QStringList transferArguments(const QString &mode, const QString &p, const QString &databaseFile, const QString &version)
{
    // The folder argument goes without its final slash: "/data/vesk/" is passed as "/data/vesk".
    // The paths below still need the slash and therefore use p itself.
    QString folder = p;
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // The arguments carry no option names, so their order is the contract with the started
    // program.
    return {mode,
            folder,
            QStringLiteral("MediData"),
            QStringLiteral("D"),
            p + QStringLiteral("medidata440/XMLinvoices/created"),
            p + QStringLiteral("medidata440/XMLinvoices/transmitted"),
            p + QStringLiteral("medidata440/XMLinvoices/archive"),
            p + databaseFile,
            p + QStringLiteral("vesk.ini"),
            version};
}

bool startTransferProgram(const QString &mode, const QString &p, const QString &databaseFile, const QString &version)
{
    // Parents stand before their children in this list; keep that order when adding a folder.
    for (const char *sub : {"medidata440", "medidata440/XMLinvoices", "medidata440/XMLinvoices/transmitted",
                            "medidata440/XMLinvoices/created", "medidata440/XMLinvoices/archive"})
        Platform::makeOwnerOnlyPath(p + QLatin1String(sub));
    // The result speaks only of the launch. A detached process outlives this one, and its exit
    // code is not seen here.
    return QProcess::startDetached(transferProgram(p), transferArguments(mode, p, databaseFile, version));
}

Protocol protocolOf(const QString &path)
{
    // These defaults stay for a missing file. An existing but blank file keeps only the default
    // text, under its own name as title.
    Protocol protocol{QStringLiteral("Protokoll leer"), QStringLiteral("\nBisher keine Aufzeichnungen.")};
    const QFileInfo info(path);
    if (!info.exists())
        return protocol;
    protocol.title = info.fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        protocol.text = QStringLiteral("\nProtokolldatei konnte nicht geöffnet werden.");
        return protocol;
    }
    // Log bytes are decoded with the platform's ANSI codec, so umlauts depend on that choice and
    // not on Qt's default.
    const QString text = Platform::ansiCodec()->toUnicode(f.readAll());
    if (!text.trimmed().isEmpty())
        protocol.text = text;
    return protocol;
}

TrustFolders trustCenterFolders(const QString &p, const QString &pfad)
{
    TrustFolders folders;
    folders.input = pfad;
    // Output is a sibling of the input folder: "/x/trust/Rechnungen" gives "/x/trust/output".
    if (!folders.input.isEmpty())
        folders.output = QFileInfo(QFileInfo(folders.input).absolutePath()).absoluteFilePath() + QStringLiteral("/output");
    // The COM object is created only when the configured folder is empty or absent; its answers
    // then replace both paths.
    if (folders.input.isEmpty() || !QFileInfo::exists(folders.input)) {
        Platform::ComObject trustx;
        if (trustx.setControl(kTrustXClassId)) {
            folders.input = trustx.property("inputDirectory").toString();
            qDebug().noquote() << ">>>>>>>> billDir: \n" + folders.input;
            if (!folders.input.isEmpty() && !QFileInfo::exists(folders.input))
                Platform::makeOwnerOnlyPath(folders.input);
            const QString work = trustx.property("workDirectory").toString();
            // Reached with a path only if the creation just above did not produce the folder; the
            // work directory then supplies the input folder instead.
            if (!folders.input.isEmpty() && !QFileInfo::exists(folders.input)) {
                folders.input = work + QStringLiteral("/Rechnungen");
                Platform::makeOwnerOnlyPath(folders.input);
            }
            folders.output = work + QStringLiteral("/output");
            qDebug().noquote() << ">>>>>>>> transmittedDir: \n" + folders.output;
            if (!QFileInfo::exists(folders.output))
                Platform::makeOwnerOnlyPath(folders.output);
        } else {
            // Only a flag for the caller: the fallbacks below still fill in both folders.
            folders.trustxMissing = true;
        }
    }
    // Last resort, also taken when the COM object was created but gave an empty input directory.
    if (folders.input.isEmpty() || !QFileInfo::exists(folders.input)) {
        folders.input = SentRecord::trustCenterFolder(p);
        Platform::makeOwnerOnlyPath(folders.input);
    }
    // Tested after input is final, because this fallback is placed inside it. An output folder
    // found earlier is kept even if input has changed since.
    if (folders.output.isEmpty() || !QFileInfo::exists(folders.output)) {
        folders.output = folders.input + QStringLiteral("/output");
        Platform::makeOwnerOnlyPath(folders.output);
    }
    return folders;
}

bool describeTrustX()
{
    Platform::ComObject trustx;
    if (!trustx.setControl(kTrustXClassId))
        return false;
    QStringList centres;
    // Without a list object the centres stay empty and the remaining properties are still logged.
    if (Platform::ComObject *list = trustx.querySubObject("trustCenters")) {
        const int count = list->property("Count").toInt();
        // Items are addressed from 0 to Count - 1.
        for (int i = 0; i < count; ++i) {
            QVariantList args{i};
            centres << list->dynamicCall(QStringLiteral("Item(int)"), args).toString();
        }
    }
    const QString home = QDir::homePath();
    qDebug().noquote() << "TrustX inputDirectory:" << trustx.property("inputDirectory").toString()
                       << "outputDirectory:" << trustx.property("outputDirectory").toString()
                       << "workDirectory:" << trustx.property("workDirectory").toString()
                       << "trustCenters:" << centres.join(QStringLiteral(", "))
                       << "trustCenter:" << trustx.property("trustCenter").toString()
                       << "withArchive:" << trustx.property("withArchive").toBool()
                       << "folders:" << home + QStringLiteral("/Anwendungsdaten/Arpage/trustx-Praxis")
                       << home + QStringLiteral("/AppData/Roaming/Arpage/trustx-Praxis");
    return true;
}

QString trustxFirstPath()
{
    // Returned whether or not the file exists; trustxProgramCandidate makes that test.
    return Platform::exe(QStringLiteral("C:\\Programme\\Arpage\\TrustX Praxis\\trustxui.exe"));
}

QString trustxProgramCandidate()
{
    // A configured path that is blank or names no regular file is passed over without a message,
    // and the installation paths are tried.
    const QString configured = Platform::setting(QStringLiteral("TrustX"), QStringLiteral("Program"), "VESK_TRUSTX_PROGRAM").trimmed();
    if (!configured.isEmpty() && QFileInfo(configured).isFile())
        return configured;
    if (QFileInfo(trustxFirstPath()).isFile())
        return trustxFirstPath();
    const QString second = Platform::exe(QStringLiteral("C:\\Program Files\\Arpage\\TrustX Praxis") + QStringLiteral("/trustxui.exe"));
    if (QFileInfo(second).isFile())
        return second;
    return QString();
}

bool startTrustX(const QString &program)
{
    return QProcess::startDetached(program, QStringList());
}

} // namespace TransferPrograms
