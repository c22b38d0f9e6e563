// The SQL echo window: switched on and off around real statements.
#include "psqlitedatabase.h"
#include "sqllogwindow.h"
#include "testregistry.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

class SqlLogTest : public QObject
{
    Q_OBJECT

private slots:
    void echoesStatementsWhileOn()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("praxis.db"));
        showSqlLog(false); // nothing to do yet
        QVERIFY(!sqlLogWindow());

        showSqlLog(true);
        QPointer<QPlainTextEdit> log = sqlLogWindow();
        QVERIFY(log);
        QCOMPARE(log->windowTitle(), QStringLiteral("VESK SQLite SQL-Befehle"));
        QCOMPARE(log->size(), QSize(600, 400));
        QVERIFY(log->isVisible());
        showSqlLog(true); // a second call keeps the one window
        QCOMPARE(sqlLogWindow(), log.data());

        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("CREATE TABLE t (a TEXT)"));
        db.exec(QStringLiteral("INSERT INTO t VALUES ('x')"));
        QVERIFY(log->toPlainText().contains(QLatin1String("CREATE TABLE t (a TEXT)")));
        QVERIFY(log->toPlainText().contains(QLatin1String("INSERT INTO t VALUES ('x')")));

        showSqlLog(false);
        QVERIFY(log.isNull());
        QVERIFY(!sqlLogWindow());
        db.exec(QStringLiteral("SELECT * FROM t")); // no window: the echo must be off
        db.close();
    }
};

VESK_TEST(SqlLogTest)
#include "tst_sqllog.moc"
