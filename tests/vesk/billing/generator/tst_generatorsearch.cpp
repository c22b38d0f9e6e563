// "Rechnungen suchen nach" chooses cases by the amount the run bills for the period, services
// stored without an amount (a services file, the many-patient entry) or with an older version's
// decimal comma included; and no code of the generator sums the stored totals of open services
// itself.
#include "dialoginput.h"
#include "generatorfixture.h"
#include "manyentrystore.h"
#include "messagesink.h"
#include "modalwatch.h"
#include "pbillgenerator.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "samplefolder.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The SQL text of each statement of a C++ source: the contents of its string literals joined,
// one text per statement (the code split at ';' outside literals); comments left out.
QStringList statementTexts(const QString &code)
{
    QStringList statements;
    QString current;
    const int n = code.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        const QChar next = i + 1 < n ? code.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && code.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = code.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('\'')) {
            for (++i; i < n && code.at(i) != QLatin1Char('\''); ++i) {
                if (code.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('"')) {
            for (++i; i < n && code.at(i) != QLatin1Char('"'); ++i) {
                if (code.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                current += code.at(i);
            }
            current += QLatin1Char(' ');
        } else if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                statements << current.simplified();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.simplified();
    return statements;
}

// The statements of a source that read the stored totals of open services (a SELECT of total,
// or of every column, from rechpos_1_vesk): what a sum of its own would add up.
QStringList storedTotalReads(const QString &code)
{
    static const QRegularExpression select(
        QStringLiteral("\\bselect\\b(.*?)\\bfrom\\b(.*?)(?:\\bwhere\\b|\\border\\b|\\bgroup\\b|;|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression totalColumn(QStringLiteral("(?:^|[\\s,(.])(?:total|\\*)(?:$|[\\s,)])"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression openTable(QStringLiteral("\\brechpos_1_vesk\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList reads;
    for (const QString &sql : statementTexts(code)) {
        auto it = select.globalMatch(sql);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (totalColumn.match(m.captured(1)).hasMatch() && openTable.match(m.captured(2)).hasMatch())
                reads << sql;
        }
    }
    return reads;
}

} // namespace

class TestGeneratorSearch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Messages::setSink([](const Messages::Notice &) {});
    }
    void cleanup()
    {
        Messages::setSink({});
    }

    // 00.0010 recorded at 17.90 on 20.12.2024, and beside it a service stored without an amount
    // (a services file's 00.0030, the many-patient entry's) or an older row's medicament "4,82":
    // the list shows what the run bills, and the search for December 2024 chooses the case by
    // that amount and shows it, never the stored totals read as numbers (17.90).
    void searchChoosesByTheAmountTheRunBills_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("amountFrom");
        QTest::addColumn<QString>("amountTo");
        QTest::addColumn<bool>("chosen");
        for (const char *entry : {"services file", "many-patient entry", "decimal comma"}) {
            const QByteArray e(entry);
            QTest::newRow(QByteArray(e + ", from 20.00").constData()) << QString::fromLatin1(entry) << "20.00" << "" << true;
            QTest::newRow(QByteArray(e + ", up to 20.00").constData()) << QString::fromLatin1(entry) << "" << "20.00" << false;
            QTest::newRow(QByteArray(e + ", period only").constData()) << QString::fromLatin1(entry) << "" << "" << true;
        }
    }

    void searchChoosesByTheAmountTheRunBills()
    {
        QFETCH(QString, entry);
        QFETCH(QString, amountFrom);
        QFETCH(QString, amountTo);
        QFETCH(bool, chosen);
        GeneratorFixture f(1, 1);
        QVERIFY(f.isValid());
        const QString folder = QFileInfo(f.file()).absolutePath() + QLatin1Char('/');
        QVERIFY(SampleFolder::copyTariffsInto(folder));
        QVERIFY(f.exec("DELETE FROM rechpos_1_vesk WHERE k_nr = 1;"));
        QVERIFY(f.exec("INSERT INTO tpw_kvg_vesk (wert,datum_von,datum_bis,nr) VALUES ('0.89','20200101','20991231','1');"));
        QVERIFY(f.exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,"
                       "tpw_tl,total,liste,session,is_al,is_tl,mwst,bezif) VALUES (1,1,1,'20241220','1','00.0010',"
                       "'Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,'1','1','8.100','');"));
        if (entry == QLatin1String("services file")) {
            QVERIFY(f.exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session) VALUES "
                           "(2,1,1,'20241220','1','00.0030','TarM',1);"));
        } else if (entry == QLatin1String("many-patient entry")) {
            ManyEntry::EntryRow e;
            e.line = 1;
            e.patientNr = e.caseNr = QStringLiteral("1");
            e.name = QStringLiteral("Muster0001");
            e.firstName = QStringLiteral("Anna");
            e.date = QStringLiteral("20241220");
            e.position = QStringLiteral("00.0030");
            e.count = QStringLiteral("1");
            const ManyEntry::SaveResult saved = ManyEntry::saveRows(*f.db(), folder, {e});
            QVERIFY(saved.committed);
            QCOMPARE(f.count("rechpos_1_vesk", "k_nr = 1"), 2);
        } else {
            QVERIFY(f.exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpw,total,"
                           "liste,session,mwst) VALUES (2,1,1,'20241221','2','2321636','Dafalgan Supp 150 mg 10 Stk',"
                           "'2.35','1.00','4,82','Medi',1,'2.500');"));
        }

        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        QCOMPARE(list->numRows(), 1);
        // The list's total is what the run bills (its own rule); more than the 17.90 stored.
        const QString billed = list->cellValue(0, 7);
        QVERIFY2(!billed.isEmpty() && billed.toDouble() > 20.0, qPrintable(billed));

        onNextModal<dialogInput>([&](dialogInput *d) {
            d->inputLines->setText(QStringLiteral("date_from"), QStringLiteral("01.12.2024"));
            d->inputLines->setText(QStringLiteral("date_to"), QStringLiteral("31.12.2024"));
            d->inputLines->setText(QStringLiteral("amount_from"), amountFrom);
            d->inputLines->setText(QStringLiteral("amount_to"), amountTo);
            d->buttonOk->click();
        });
        w.chooseBy();
        QCOMPARE(list->isRowSelected(0), chosen);
        QCOMPARE(list->cellValue(0, 7), billed);
    }

    // Only the run's reading of the services (and the list's, whose totals it replaces by the
    // run's) reads their stored totals; every other generator source takes the amount the run
    // bills.
    void noGeneratorCodeSumsStoredTotals()
    {
        static const QStringList billing = {QStringLiteral("vesk/billing/generator/core/generatorrun.cpp"),
                                            QStringLiteral("vesk/billing/generator/core/opencases.cpp")};
        QStringList found;
        int files = 0;
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QDirIterator it(root + QStringLiteral("vesk/billing/generator"), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QStringList reads = storedTotalReads(QString::fromUtf8(file.readAll()));
            if (billing.contains(relative))
                QVERIFY2(!reads.isEmpty(), qPrintable(relative + QStringLiteral(" no longer reads the services")));
            else
                for (const QString &sql : reads)
                    found << relative + QStringLiteral(": ") + sql;
        }
        QVERIFY(files >= 5);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void theScanFindsStoredTotals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("reads");
        QTest::newRow("the period's totals") << "db->exec(QStringLiteral(\"SELECT datum,total FROM rechpos_1_vesk "
                                               "WHERE k_nr = ? AND datum >= ?;\"), {a, b});"
                                            << 1;
        QTest::newRow("split over literals") << "db.exec(QStringLiteral(\"SELECT k_nr,\"\n \"total \") + "
                                                "QStringLiteral(\"FROM rechpos_1_vesk;\"));"
                                             << 1;
        QTest::newRow("every column") << "q(\"SELECT * FROM rechpos_1_vesk WHERE i = ?\");" << 1;
        QTest::newRow("joined") << "q(\"SELECT a.nr,b.total FROM patienten_1_vesk a,rechpos_1_vesk b;\");" << 1;
        QTest::newRow("no total") << "q(\"SELECT datum,pos_nr FROM rechpos_1_vesk;\");" << 0;
        QTest::newRow("an invoice's archive") << "q(\"SELECT total FROM r_rechpos_1_vesk WHERE r_nr = ?;\");" << 0;
        QTest::newRow("in a comment") << "// SELECT total FROM rechpos_1_vesk\n/* SELECT total FROM rechpos_1_vesk */ f();"
                                      << 0;
        QTest::newRow("another table's total") << "q(\"SELECT total FROM r_vesk;\"); q(\"SELECT i FROM rechpos_1_vesk;\");"
                                               << 0;
    }

    void theScanFindsStoredTotals()
    {
        QFETCH(QString, code);
        QFETCH(int, reads);
        QCOMPARE(storedTotalReads(code).size(), reads);
    }
};

VESK_TEST(TestGeneratorSearch)
#include "tst_generatorsearch.moc"
