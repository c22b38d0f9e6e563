// The validator program: with three or more arguments it validates the case given on the command
// line at once and answers on standard output; with fewer it opens the developer window.
#include "germanbuttons.h"
#include "tarmedvalidator.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <QStringList>

namespace {

// The developer window's sample case.
void loadValidatorSample(Z5::TarmedValidator *window)
{
    Z5::BasicData d;
    d.birthDate = QStringLiteral("02.03.1988");
    d.canton = 26;
    d.treatmentType = 0;
    d.notPassed = 0;
    d.ean1 = d.ean2 = QStringLiteral("1112223334445");
    d.ean3 = QStringLiteral("1112223334449");
    d.dignities
        = QStringList{QStringLiteral("1234"), QStringLiteral("5555"), QStringLiteral("1100")};
    d.sections = QStringList{QStringLiteral("0001")};
    window->setBasicData(d);
    QList<Z5::ServiceData> services;
    const QList<QPair<QString, QString>> codes
        = {{QStringLiteral("00.0010"), QString()},
           {QStringLiteral("00.0015"), QStringLiteral("00.0010")},
           {QStringLiteral("plapper mal was"), QStringLiteral("00.0010")}};
    for (const auto &c : codes) {
        Z5::ServiceData s;
        s.code = c.first;
        s.referenceCode = c.second;
        s.quantity = 1;
        s.date = QStringLiteral("02.03.2018");
        s.session = 1;
        services << s;
    }
    window->setServices(services);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Platform::useGermanDialogs(app);
    // The practice program writes the arguments as UTF-8, whatever this process's locale says.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromUtf8(argv[i]);

    if (args.size() < 4) {
        auto *window = new Z5::TarmedValidator(false);
        window->resize(600, 400);
        window->show();
        if (window->isValidatorInstalled()) {
            window->databaseOpen(1);
            window->databaseSetDate(QDate::currentDate());
            loadValidatorSample(window);
            const QList<Z5::ValidationError> errors = window->validate();
            if (!errors.isEmpty())
                qDebug() << "1. Fehler in validate: " << errors.first().text;
        }
        app.exec();
        return 0;
    }

    QPointer<Z5::TarmedValidator> window = new Z5::TarmedValidator(true);
    if (!window->isValidatorInstalled()) {
        window->resize(600, 400);
        window->show();
        app.exec();
        return 0;
    }
    window->setProgramFolder(args.at(3));
    window->parseBasicData(args.at(1));
    window->parseServiceData(args.at(2));
    if (args.size() > 4)
        window->setLanguageLetter(args.at(4));
    if (args.size() > 5)
        window->setFontSizeArgument(args.at(5));
    window->validateAndAnswer();
    window->resize(600, 400);
    window->show();
    app.exec();
    delete window.data(); // closes the component, unless closing the window already deleted it
    return 0;
}
