// Outside programs started by the system, resolved for this platform: the MediData client in its
// four variants. The callers keep their own QProcess; this only sets it up.
#pragma once

#include <QString>
#include <QStringList>

class QProcess;
class QTextCodec;

namespace Platform {

class ExternalProgram
{
public:
    enum Variant {
        MediPortSend,      // [MediPort] Send, VESK_MEDIPORT_SEND
        MediPortSentList,  // [MediPort] SentList, VESK_MEDIPORT_SENTLIST
        MediPortResponses, // [MediPort] Responses, VESK_MEDIPORT_RESPONSES
        MediPortSend440,   // [MediPort] Send440, VESK_MEDIPORT_SEND440
    };

    // The program file: the configured one when set, else the path as the system writes it
    // ("medidata\mediPortAppl_R.exe") with forward slashes and without ".exe".
    static QString programPath(Variant variant, const QString &systemPath);

    // Sets program, arguments, working folder and channel mode of the process. A configured
    // [MediPort] Launcher (VESK_MEDIPORT_LAUNCHER; a command line, e.g. an interpreter with its
    // options) is put in front of the program. The caller connects and starts the process.
    static void prepare(QProcess &process, Variant variant, const QString &systemPath,
                        const QStringList &arguments, const QString &workingFolder,
                        bool mergeChannels);
};

// The code page of the MediData client's output and of the transfer logs: IBM 850.
QTextCodec *mediPortCodec();

} // namespace Platform
