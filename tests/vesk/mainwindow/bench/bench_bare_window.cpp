// The baseline of the start-up benchmark: a bare Qt main window that opens the practice database
// and reports when it is shown.
#include "psqlitedatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    PSQLiteDatabase db(QString::fromLocal8Bit(argv[1]));
    db.open();
    db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    db.close();
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    QTimer::singleShot(0, &app, [&] {
        QTextStream(stdout) << "shown after " << sinceStart.elapsed() << " ms" << Qt::endl;
        QCoreApplication::quit();
    });
    return app.exec();
}
