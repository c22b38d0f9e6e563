#include "arrival.h"

#include "ownerfiles.h"
#include "sentrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SentRecord {

QString transmittedFolderBeside(const QString &path, const QString &fallback)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (folder.fileName() != QLatin1String("created"))
        return fallback;
    return folder.absolutePath() + QStringLiteral("/transmitted/");
}

Arrival takeArrival(Journal &journal, const HandedFile &file, const QString &fallbackFolder)
{
    Arrival a;
    const QString name = QFileInfo(file.path).fileName();
    // Recorded before the hand-over is settled: a journal that cannot take the choice leaves the
    // file held and asked about again, never a file settled as arrived that the record does not
    // know.
    if (!journal.recordArrived(file) || !journal.settle(file.handedPath, true, QString())) {
        a.error = journal.error();
        return a;
    }
    if (file.bytes.isEmpty()) {
        if (QFileInfo::exists(file.path)) {
            a.outcome = Arrival::Changed;
            a.note = name + QStringLiteral(": die Datei wurde seit der Übergabe geändert; die übergebene Fassung "
                                           "ist als versandt vermerkt, die geänderte bleibt im Ordner 'created' "
                                           "zurückgehalten. Erstellen Sie die Rechnung als Kopie oder als "
                                           "Korrektur neu.");
        } else {
            a.outcome = Arrival::Gone;
            a.note = name + QStringLiteral(": als versandt vermerkt (die Datei liegt nicht mehr im Ordner 'created').");
        }
        return a;
    }
    // Into the folder of sent files of the program that handed it over, under the name of an
    // acceptance without an id.
    QString folder = transmittedFolderBeside(file.path, fallbackFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    Platform::makeOwnerOnlyPath(folder);
    const QString target = folder + QFileInfo(file.path).completeBaseName() + QLatin1Char('_')
                           + documentIdForName(QString()) + QStringLiteral(".xml");
    bool renamed = false;
    if (!placeSentFile(file.path, file.bytes, target, &renamed)) {
        a.outcome = Arrival::NotMoved;
        a.note = name + QStringLiteral(": als versandt vermerkt, konnte aber nicht in den Ordner 'transmitted' "
                                       "verschoben werden. Sie ist versandt: bitte nicht noch einmal versenden.");
        return a;
    }
    if (!renamed && !QFile::remove(file.path)) {
        a.outcome = Arrival::SourceLeft;
        a.note = name + QStringLiteral(": als versandt vermerkt; die Datei konnte nicht aus dem Ordner 'created' "
                                       "entfernt werden, ihre Kopie im Ordner 'transmitted' hält sie als versandt "
                                       "fest.");
        return a;
    }
    a.outcome = Arrival::Moved;
    a.note = name + QStringLiteral(": als versandt vermerkt und in den Ordner 'transmitted' verschoben.");
    return a;
}

} // namespace SentRecord
