/*
 * Turns a variant of the client into a program path and sets up a caller's QProcess with it. Each
 * variant maps to a settings key and an environment name; when the lookup with both yields
 * nothing, the system's own path is used.
 */
#include "externalprogram.h"

#include "platformconfig.h"
#include "platformnames.h"

#include <QProcess>
#include <QTextCodec>

namespace Platform {

namespace {

struct VariantKey {
    const char *key;
    const char *env;
};

VariantKey keyOf(ExternalProgram::Variant variant)
{
    switch (variant) {
    case ExternalProgram::MediPortSend: return {"Send", "VESK_MEDIPORT_SEND"};
    case ExternalProgram::MediPortSentList: return {"SentList", "VESK_MEDIPORT_SENTLIST"};
    case ExternalProgram::MediPortResponses: return {"Responses", "VESK_MEDIPORT_RESPONSES"};
    case ExternalProgram::MediPortSend440: return {"Send440", "VESK_MEDIPORT_SEND440"};
    }
    // Reached only by a value outside the enum, which then counts as MediPortSend.
    return {"Send", "VESK_MEDIPORT_SEND"};
}

const QString kSection = QStringLiteral("MediPort");

} // namespace

QString ExternalProgram::programPath(Variant variant, const QString &systemPath)
{
    const VariantKey k = keyOf(variant);
    const QString configured = setting(kSection, QLatin1String(k.key), k.env).trimmed();
    // A setting of blanks alone is empty after trimming and counts as unset.
    return configured.isEmpty() ? exe(systemPath) : configured;
}

void ExternalProgram::prepare(QProcess &process, Variant variant, const QString &systemPath,
                              const QStringList &arguments, const QString &workingFolder,
                              bool mergeChannels)
{
    const QString program = programPath(variant, systemPath);
    // Blanks part the launcher's words unless quoted; the program path is added later as one
    // argument, unsplit. Launcher "run -x" starts run with -x, the program path, then the caller's
    // arguments.
    const QStringList launcher = QProcess::splitCommand(
        setting(kSection, QStringLiteral("Launcher"), "VESK_MEDIPORT_LAUNCHER").trimmed());
    if (launcher.isEmpty()) {
        process.setProgram(program);
        process.setArguments(arguments);
    } else {
        process.setProgram(launcher.first());
        process.setArguments(launcher.mid(1) + QStringList{program} + arguments);
    }
    process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(mergeChannels ? QProcess::MergedChannels
                                                : QProcess::SeparateChannels);
}

QTextCodec *mediPortCodec()
{
    // Looked up once and owned by Qt: callers must not delete it.
    static QTextCodec *codec = QTextCodec::codecForName("IBM 850");
    return codec;
}

} // namespace Platform
