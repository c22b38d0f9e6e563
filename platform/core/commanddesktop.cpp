#include "commanddesktop.h"

#include "platformconfig.h"

#include <QDebug>
#include <QProcess>

namespace Platform {

namespace {

const QString kDesktop = QStringLiteral("Desktop");
const QString kPlaceholder = QStringLiteral("%1");

// A file or folder name beginning with "-" would be read as an option by the opener or lp.
QString asOperand(const QString &path)
{
    return path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + path : path;
}

} // namespace

QString CommandDesktop::openCommand()
{
    return setting(kDesktop, QStringLiteral("OpenCommand"), "VESK_OPEN_COMMAND",
                   QStringLiteral("xdg-open %1"));
}

QString CommandDesktop::folderCommand()
{
    return setting(kDesktop, QStringLiteral("FolderCommand"), "VESK_FOLDER_COMMAND", openCommand());
}

QString CommandDesktop::printCommand()
{
    return setting(kDesktop, QStringLiteral("PrintCommand"), "VESK_PRINT_COMMAND",
                   QStringLiteral("lp %1"));
}

int CommandDesktop::graceMs()
{
    return qMax(0, settingInt(kDesktop, QStringLiteral("GraceMs"), "VESK_OPEN_GRACE_MS", 1500));
}

QStringList CommandDesktop::commandLine(const QString &commandTemplate, const QString &target)
{
    QStringList parts = QProcess::splitCommand(commandTemplate);
    if (parts.isEmpty())
        return parts;
    bool placed = false;
    // Plain replace, not QString::arg(): a "%2" inside the path must stay as it is.
    for (int i = 1; i < parts.size(); ++i) {
        if (parts.at(i).contains(kPlaceholder)) {
            parts[i].replace(kPlaceholder, target);
            placed = true;
        }
    }
    if (!placed)
        parts.append(target);
    return parts;
}

bool CommandDesktop::run(const QString &commandTemplate, const QString &target)
{
    QStringList command = commandLine(commandTemplate, target);
    if (command.isEmpty()) {
        qDebug() << "desktop command is empty, cannot open" << target;
        return false;
    }
    const QString program = command.takeFirst();

    auto *process = new QProcess;
    // The opener's output must not mix into ours (vesk reads the validator's standard output).
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, command);
    if (!process->waitForStarted()) {
        qDebug() << "desktop command could not be started:" << program << process->errorString();
        delete process;
        return false;
    }
    if (!process->waitForFinished(graceMs())) {
        // Still running after the grace time: accepted. Destroying the QProcess would kill the
        // program, so the object lives on until the program ends (when an event loop runs to
        // notice it; otherwise until this process ends).
        QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                         process, &QObject::deleteLater);
        return true;
    }
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!ok)
        qDebug() << "desktop command" << program << "failed with exit code" << process->exitCode()
                 << "for" << target;
    delete process;
    return ok;
}

bool CommandDesktop::openDocument(const QString &path, const QString &verb)
{
    const bool print = verb.compare(QLatin1String("print"), Qt::CaseInsensitive) == 0;
    return run(print ? printCommand() : openCommand(), asOperand(path));
}

bool CommandDesktop::openUrl(const QString &rawUrl)
{
    return run(openCommand(), rawUrl);
}

bool CommandDesktop::openFolder(const QString &folder)
{
    return run(folderCommand(), asOperand(folder));
}

} // namespace Platform
