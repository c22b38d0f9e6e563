// The practice program. Its start-up and main window are not built yet; until they are,
// the program says so instead of pretending to run.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "vesk: Das Hauptfenster ist noch nicht gebaut. "
                           "Der Programmordner ist angelegt: "
                        << QCoreApplication::applicationDirPath() << "\n";
    return 1;
}
