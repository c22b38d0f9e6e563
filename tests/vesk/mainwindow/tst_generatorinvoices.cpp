// The invoice generator of the main window: each invoice bills what its row showed, and prints
// the NIF that the reminders and XML files of the invoice read back.
#include "invoicearchive.h"
#include "listboxes.h"
#include "mainwindowfixture.h"
#include "messagesink.h"
#include "opencases.h"
#include "pbillgenerator.h"
#include "pdfreadback.h"
#include "plistedit.h"
#include "psqlitedatabase.h"
#include "pworkspace.h"
#include "storeddocuments.h"
#include "testregistry.h"

#include <QMdiSubWindow>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Runs one statement over a connection of its own, opened and closed here, so a write reaches the
// file behind the main window's back and a read sees only what is stored. A database that doesn't
// open gives an empty list, which matches none of the expected results below.
QList<QStringList> generatorQuery(MainWindowFixture &f, const QString &sql)
{
    PSQLiteDatabase db(f.folder.file("praxis.db"));
    if (!db.open())
        return {};
    db.exec(sql);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

const char kGeneratorService[] = "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,"
                        "tpw,tpw_tl,total,liste,session,is_al,is_tl,mwst) VALUES "
                        "(%1,1,1,'20261102','%2','2321636','Dafalgan Supp 150 mg','12.50','12.50','','1.00','',"
                        "'%3','Medi',1,'1.00','1.00','0.000');";

// Therapist 1 (NIF 99.999.99) and Anna's case 1/1 of law lawCode with the case's own NIF, one
// service of 12.50.
void generatorPractice(MainWindowFixture &f, const QString &lawCode, const QString &caseNif)
{
    generatorQuery(f, "INSERT INTO therapeuten_1_vesk (nr,ean,zsr,titel,name,vorname,strasse,plz,ort,kanton,nif) VALUES "
             "(1,'7601000000001','Z123456','Dr. med.','Beispiel','Hans','Marktgasse 1','3011','Bern','BE',"
             "'99.999.99');");
    // The payer's number 33000 and its EAN come back in the patient's row below and must stay the
    // same in both.
    generatorQuery(f, "INSERT INTO zahler_2_vesk (nr,ean,gesetz,firma_bez,strasse,plz,ort) VALUES (33000,'7601003900001',"
             "'0','Beispiel Krankenversicherung','Kassenweg 5','3001','Bern');");
    // lawCode goes into zahl_gesetz without quotes and so must be a number; caseNif goes into
    // gesetz_id, where an empty string means the case has no NIF of its own.
    generatorQuery(f, QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,anrede,name,vorname,geb,geschlecht,strasse,plz,ort,"
                            "zahl_nr,zahl_ean,zahl_firma_bez,gesetz_typ,zahl_gesetz,gesetz_grund,gesetz_id,gar_bez,"
                            "therapeut) VALUES (1,1,'Frau','Aebi','Anna','19650302','1','Bernstrasse 1','3000','Bern',"
                            "33000,'7601003900001','Beispiel Krankenversicherung',0,%1,0,'%2','',1);")
                 .arg(lawCode, caseNif));
    generatorQuery(f, QString::fromLatin1(kGeneratorService).arg(1).arg(1).arg(QStringLiteral("12.50")));
}

// Opens the generator as the main window does and looks it up among the workspace's sub-windows;
// null when none appeared, which callers check first. The practice has to be stored before,
// because the generator's list is compared without a reload. The window belongs to the workspace,
// not to the caller.
PBillGenerator *openGenerator(MainWindowFixture &f)
{
    f.window->generateBills();
    QApplication::processEvents();
    for (QMdiSubWindow *sub : f.window->workspace()->subWindowList()) {
        if (auto *g = qobject_cast<PBillGenerator *>(sub->widget()))
            return g;
    }
    return nullptr;
}

} // namespace

class TestGeneratorInvoices : public QObject
{
    Q_OBJECT

private slots:
    // Replaces message sink and box asker for one test: texts are collected and each box is
    // answered with 0 at once, so no test waits for a user.
    void init()
    {
        m_notices.clear();
        m_oldSink = Messages::setSink([this](const Messages::Notice &n) { m_notices << n.text; });
        ListBoxes::setAsker([this](const ListBoxes::Box &b) {
            m_notices << b.text;
            return 0;
        });
    }

    // Qt Test runs this after a failed check too, so the lambdas, which hold this object, don't
    // outlive the test that set them.
    void cleanup()
    {
        ListBoxes::setAsker({});
        Messages::setSink(m_oldSink);
    }

    // Another window stores a service of the case after the generator read its list: the row
    // is refused by name, nothing is billed, and both services stay open; "Erneut laden" shows
    // and then bills both.
    void rowBillsWhatItShowed()
    {
        MainWindowFixture f;
        generatorPractice(f, QStringLiteral("0"), QString());
        PBillGenerator *gen = openGenerator(f);
        QVERIFY(gen);
        QCOMPARE(gen->list()->numRows(), 1);
        QCOMPARE(gen->list()->cellValue(0, CaseColumn::Total), QStringLiteral("12.50"));
        // Service 2 with 4 times 12.50 = 50.00: the case now holds 62.50, while the generator's
        // row still shows 12.50.
        generatorQuery(f, QString::fromLatin1(kGeneratorService).arg(2).arg(4).arg(QStringLiteral("50.00")));
        gen->list()->selectLine(0);
        gen->createSelected();
        QApplication::processEvents();
        QCOMPARE(generatorQuery(f, "SELECT COUNT(*) FROM r_vesk;"), QList<QStringList>{{"0"}});
        QCOMPARE(generatorQuery(f, "SELECT COUNT(*) FROM rechpos_1_vesk;"), QList<QStringList>{{"2"}});
        // The report has to name the amount shown and the amount now stored. "62.50" doesn't
        // contain "12.50", so neither check can pass on the other's text.
        const QString report = gen->report()->toPlainText();
        QVERIFY2(report.contains("12.50") && report.contains("62.50") && report.contains("Erneut laden"),
                 qPrintable(report));

        gen->reload();
        QApplication::processEvents();
        QCOMPARE(gen->list()->numRows(), 1);
        QCOMPARE(gen->list()->cellValue(0, CaseColumn::Total), QStringLiteral("62.50"));
        gen->list()->selectLine(0);
        gen->createSelected();
        QApplication::processEvents();
        // Without a WHERE clause the result also proves that exactly one invoice exists; a second
        // one would add a row.
        QCOMPARE(generatorQuery(f, "SELECT gesamt_betrag FROM r_vesk;"), QList<QStringList>{{"62.50"}});
    }

    // The NIF the generator prints is the one every later reader of the invoice takes: the IV
    // case's own, else its provider's.
    void printsTheInvoicesNif_data()
    {
        QTest::addColumn<QString>("caseNif");
        QTest::addColumn<QString>("nif");
        QTest::newRow("case's own") << "12.345.67" << "12.345.67";
        QTest::newRow("provider's") << "" << "99.999.99";
    }

    void printsTheInvoicesNif()
    {
        QFETCH(QString, caseNif);
        QFETCH(QString, nif);
        MainWindowFixture f;
        generatorPractice(f, QStringLiteral("2"), caseNif);
        // No WHERE clause is needed, as the practice has a single case.
        generatorQuery(f, "UPDATE patienten_1_vesk SET gesetz_ahv = '756.1234.5678.97', gesetz_ivg = '123.45-6', "
                 "gar_bez = 'IV-Stelle Bern';");
        PBillGenerator *gen = openGenerator(f);
        QVERIFY(gen);
        QCOMPARE(gen->list()->numRows(), 1);
        gen->list()->selectLine(0);
        gen->createSelected();
        QApplication::processEvents();
        QCOMPARE(generatorQuery(f, "SELECT COUNT(*) FROM r_vesk;"), QList<QStringList>{{"1"}});
        PSQLiteDatabase db(f.folder.file("praxis.db"));
        QVERIFY(db.open());
        const QString archived = InvoiceArchive::archivedNif(&db, "1").nif;
        const StoredDocuments::Document doc = StoredDocuments::load(&db, "1", 0);
        // Closed before the comparisons, since a failing one leaves the function at once.
        db.close();
        QCOMPARE(archived, nif);
        QVERIFY(doc.valid);
        const PdfReadBack::Pdf pdf(doc.pdf);
        QVERIFY(pdf.isValid());
        const QString text = pdf.text(0);
        QVERIFY2(text.contains(nif), qPrintable(text));
        // Only for the case's own NIF: in the other row 99.999.99 is the expected number itself.
        if (nif != QLatin1String("99.999.99"))
            QVERIFY2(!text.contains("99.999.99"), qPrintable(text));
    }

private:
    QStringList m_notices;
    Messages::Sink m_oldSink;
};

VESK_TEST(TestGeneratorInvoices)
#include "tst_generatorinvoices.moc"
