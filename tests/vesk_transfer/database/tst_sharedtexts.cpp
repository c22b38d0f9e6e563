// Texts in the files both programs use: what the practice program writes reads back unchanged in
// the transfer program's "SQLite 2" driver, and the other way round, in every encoding mode.
#include "psqlitedatabase.h"
#include "sqlite2database.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QtTest>

using P5::SQLite2Database;

class SharedTextsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    // A practice file with one row the practice program wrote.
    QString practiceFile()
    {
        const QString file = m_dir.filePath(QStringLiteral("praxis%1.db").arg(++m_files));
        PSQLiteDatabase db(file);
        if (!db.open())
            return QString();
        db.exec(QStringLiteral("CREATE TABLE pat (nr INT4, name CHAR(40), ort TEXT);"));
        db.exec(QStringLiteral("INSERT INTO pat (nr, name, ort) VALUES (?, ?, ?);"),
                {QStringLiteral("1"), QStringLiteral("Müller-Lüdenscheid"),
                 QStringLiteral("Zürich, Bärenplatz")});
        const bool ok = db.lastError().isEmpty();
        db.close();
        return ok ? file : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void bothWays_data()
    {
        QTest::addColumn<QString>("resultEncoding");
        QTest::addColumn<QString>("sqlEncoding");
        QTest::newRow("library's own") << QString() << QString();
        QTest::newRow("UTF-8 by name") << QStringLiteral("UTF-8") << QStringLiteral("utf-8");
        QTest::newRow("utf8 without dash") << QStringLiteral("utf8") << QStringLiteral("UTF8");
        QTest::newRow("ISO 8859-1 both") << QStringLiteral("iso8859-1") << QStringLiteral("iso8859-1");
        QTest::newRow("ISO result, library's statement") << QStringLiteral("ISO8859-1") << QString();
        QTest::newRow("UTF-8 result, ISO statement") << QStringLiteral("UTF-8") << QStringLiteral("iso8859-1");
        QTest::newRow("any other name") << QStringLiteral("latin1") << QStringLiteral("latin1");
    }

    void bothWays()
    {
        QFETCH(QString, resultEncoding);
        QFETCH(QString, sqlEncoding);
        const QString file = practiceFile();
        QVERIFY(!file.isEmpty());

        SQLite2Database transfer(file);
        QVERIFY(transfer.open());
        // The umlauts of the statement find the stored row; the row reads as written.
        QVERIFY2(transfer.exec(QStringLiteral("SELECT name, ort FROM pat WHERE name = 'Müller-Lüdenscheid'"),
                               false, resultEncoding, sqlEncoding),
                 qPrintable(transfer.lastError()));
        QCOMPARE(transfer.resultRows(),
                 (QList<QStringList>{{QStringLiteral("Müller-Lüdenscheid"), QStringLiteral("Zürich, Bärenplatz")}}));

        // Written by the transfer program, in the statement and bound.
        QVERIFY(transfer.execBound(QStringLiteral("INSERT INTO pat (nr, name, ort) VALUES (2, 'Bär', ?)"),
                                   {QStringLiteral("Öl & Käse")}, false, resultEncoding, sqlEncoding));
        QVERIFY(transfer.close());

        PSQLiteDatabase practice(file);
        QVERIFY(practice.open());
        QCOMPARE(practice.exec(QStringLiteral("SELECT name, ort FROM pat WHERE nr = 2;")), 1);
        QCOMPARE(practice.rows().value(0), (QStringList{QStringLiteral("Bär"), QStringLiteral("Öl & Käse")}));
        // Found by the practice program's own search, so stored in the form it writes.
        QCOMPARE(practice.exec(QStringLiteral("SELECT nr FROM pat WHERE ort = ?;"), {QStringLiteral("Öl & Käse")}), 1);
        practice.close();
    }
};

VESK_TEST(SharedTextsTest)
#include "tst_sharedtexts.moc"
