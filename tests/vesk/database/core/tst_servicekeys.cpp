// The key of an open service: the next one is above every key of its case, and no code but
// ServiceKeys reads the highest key of the open services to number a new row.
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "servicekeys.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The text of the string literals of each statement of C++ source (split at ';' outside
// literals and comments), joined: a statement built from several literals reads as one.
QStringList statementLiterals(const QString &source)
{
    QStringList statements;
    QString current;
    const int n = source.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < n ? source.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && source.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = source.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"')) {
            // R"delim( ... )delim"
            const int open = source.indexOf(QLatin1Char('('), i + 2);
            if (open < 0)
                break;
            const QString close = QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const int end = source.indexOf(close, open + 1);
            current += source.mid(open + 1, (end < 0 ? n : end) - open - 1);
            i = end < 0 ? n : end + close.size() - 1;
        } else if (c == QLatin1Char('"')) {
            for (++i; i < n && source.at(i) != QLatin1Char('"'); ++i) {
                if (source.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                current += source.at(i);
            }
        } else if (c == QLatin1Char('\'')) {
            for (++i; i < n && source.at(i) != QLatin1Char('\''); ++i) {
                if (source.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            if (!current.trimmed().isEmpty())
                statements << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current;
    return statements;
}

// The statements of source that read the highest key of the open services.
QStringList keyReads(const QString &source)
{
    static const QRegularExpression highest(
        QStringLiteral("\\bMAX\\s*\\(\\s*(CAST\\s*\\(\\s*)?i\\b[^()]*\\)*\\s*FROM\\s+rechpos_1_vesk\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString &statement : statementLiterals(source)) {
        if (highest.match(statement).hasMatch())
            found << statement.simplified();
    }
    return found;
}

} // namespace

class TestServiceKeys : public QObject
{
    Q_OBJECT

private slots:
    // The next key is above every key of the case, also one stored as text, and 1 for a case
    // without rows; other cases say nothing.
    void nextKey()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr) VALUES (3,1,1),('9',1,1),"
                               "(40,2,1),(NULL,1,1);"));
        QVERIFY2(db.lastError().isEmpty(), qPrintable(db.lastError()));
        QCOMPARE(ServiceKeys::next(db, QStringLiteral("1"), QStringLiteral("1")), qint64(10));
        QCOMPARE(ServiceKeys::next(db, QStringLiteral("1"), QStringLiteral("2")), qint64(1));
        db.close();
    }

    void scanFindsAKeyRead_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        QTest::newRow("cast") << "db.exec(QStringLiteral(\"SELECT MAX(CAST(i AS INTEGER)) FROM "
                                 "rechpos_1_vesk WHERE k_nr = ?;\"), {p});"
                              << true;
        QTest::newRow("plain") << "q(\"SELECT MAX(i) FROM rechpos_1_vesk WHERE k_nr = ?\");" << true;
        QTest::newRow("split literal")
            << "db.exec(QStringLiteral(\"SELECT MAX(CAST(i AS INTEGER)) FROM rechpos_1_vesk \"\n"
               "                       \"WHERE k_nr = ? AND k_f_nr = ?;\"), {p, c});"
            << true;
        QTest::newRow("archive") << "q(\"SELECT MAX(CAST(i AS INTEGER)) FROM r_rechpos_1_vesk;\");"
                                 << false;
        QTest::newRow("date") << "q(\"SELECT MAX(datum) FROM rechpos_1_vesk;\");" << false;
        QTest::newRow("comment") << "// SELECT MAX(i) FROM rechpos_1_vesk\nint a;" << false;
        QTest::newRow("escaped quote")
            << "q(\"a \\\" b\"); q(\"SELECT MAX(i) FROM rechpos_1_vesk\");" << true;
    }
    void scanFindsAKeyRead()
    {
        QFETCH(QString, source);
        QFETCH(bool, found);
        QCOMPARE(!keyReads(source).isEmpty(), found);
    }

    // A new open service is numbered by ServiceKeys::next and by no statement of its own.
    void noCodeReadsTheHighestKeyItself()
    {
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QStringList found;
        int scanned = 0;
        for (const char *folder : {"vesk", "vesk_transfer", "vesk_validator", "vesk_card",
                                   "vesk_print", "platform"}) {
            QDirIterator it(root + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString name = path.mid(root.size());
                if (name == QLatin1String("vesk/database/core/servicekeys.cpp"))
                    continue;
                ++scanned;
                for (const QString &statement :
                     keyReads(QString::fromUtf8(TestSupport::readFile(path))))
                    found << name + QStringLiteral(": ") + statement;
            }
        }
        QVERIFY(scanned > 100);
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("the highest service key read outside ServiceKeys:\n")
                            + found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestServiceKeys)
#include "tst_servicekeys.moc"
