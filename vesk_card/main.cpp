// The insurance-card lookup program: looks up the card number given as first argument and writes
// the insured person's data to standard output for the practice program.
#include "cardoutput.h"
#include "covercard.h"
#include "germanbuttons.h"
#include "platformnames.h"

#include <QApplication>
#include <QLoggingCategory>

int main(int argc, char **argv)
{
    qInstallMessageHandler(messageOutput);
    // The data lines are debug messages; a logging configuration that silences debug output must
    // not silence them.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    QApplication app(argc, argv);
    Platform::useGermanDialogs(app);
    // The program ends when the lookup says so, not when a message window happens to be hidden.
    app.setQuitOnLastWindowClosed(false);

    // Without a card number there is nothing to look up and nothing to write.
    if (argc < 2)
        return 0;

    Covercard card;
    QObject::connect(&card, &Covercard::done, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    card.lookup(Platform::fromAnsi(QByteArray(argv[1])));
    app.exec();
    return 0;
}
