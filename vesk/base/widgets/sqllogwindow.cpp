// The SQL echo window and its hook into PSQLiteDatabase.
#include "sqllogwindow.h"

#include "psqlitedatabase.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace {

QPointer<QPlainTextEdit> &window()
{
    static QPointer<QPlainTextEdit> w;
    return w;
}

} // namespace

QPlainTextEdit *sqlLogWindow()
{
    return window().data();
}

void showSqlLog(bool on)
{
    if (on) {
        if (!window()) {
            auto *w = new QPlainTextEdit;
            w->setWindowTitle(QStringLiteral("VESK SQLite SQL-Befehle"));
            w->setReadOnly(true);
            w->resize(600, 400);
            window() = w;
            PSQLiteDatabase::setEchoSink([](const QString &sql) {
                // The user may have closed the window; it stays alive (hidden) until switched off.
                if (QPlainTextEdit *log = window().data())
                    log->appendPlainText(sql);
            });
        }
        window()->show();
        return;
    }
    if (!window())
        return;
    PSQLiteDatabase::setEchoSink({});
    QPlainTextEdit *w = window().data();
    window() = nullptr;
    w->clear();
    w->close();
    delete w;
}
