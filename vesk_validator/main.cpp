// The validator program. Its window is not built yet; until it is, the program says so.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "vesk_validator: Der Validator ist noch nicht gebaut.\n";
    return 1;
}
