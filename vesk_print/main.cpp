// The batch print helper: prints the files named on its command line one after the other,
// after every instance of itself that was already running has ended.
// Command line: folder text, ";", then names each followed by ";". Exit code: the number of names
// handed to printing (modulo 256, as exit codes go here).
#include "batchprint.h"
#include "printcommand.h"
#include "processlist.h"

int main(int argc, char **argv)
{
    QByteArray argumentText;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            argumentText += ' ';
        argumentText += argv[i];
    }
    if (argumentText.isEmpty())
        return 0;

    const int tick = BatchPrint::tickMs();
    const QByteArray ownName = ProcessList::ownName(argc > 0 ? argv[0] : nullptr);
    ProcessList::waitForEnd(ProcessList::earlierInstances(ownName), ownName, 2 * tick);

    const PrintCommand command(PrintCommand::configuredTemplate());
    const int count = BatchPrint::printAll(argumentText, [&](const QByteArray &path) {
        return BatchPrint::printFile(path, command, tick);
    });
    return count % 256;
}
