// The check of a stored invoice and the correction forms of its payer, therapist and patient.
#include "toolsfixture.h"

#include "dialoginput.h"
#include "messagesink.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "programfolder.h"
#include "storedinvoicecheck.h"
#include "storedinvoicechecktool.h"
#include "storedinvoiceforms.h"

#include "testregistry.h"
#include "validationreport.h"

#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextBrowser>
#include <QtTest>

using namespace StoredInvoiceCheck;
using StoredInvoiceMembers::Member;

namespace {

// The form files as the program folder holds them.
void copyForms()
{
    // QFile::copy creates no folders, so config_1 has to exist before the loop runs. It doesn't
    // overwrite either: a form file already in place stays as it is.
    const QString from = TestSupport::sourceDir() + QStringLiteral("/data/programfolder/config_1/");
    QDir().mkpath(programFolder() + QStringLiteral("config_1"));
    for (const QString &name : QDir(from).entryList({QStringLiteral("r_*")}, QDir::Files))
        QFile::copy(from + name, programFolder() + QStringLiteral("config_1/") + name);
}

// Names of the forms still alive under the main window, sorted so that a test can compare them
// with a fixed list whatever order the forms were opened in.
QStringList openForms(QMainWindow *main)
{
    // A form closed through deleteLater() stays a child until its DeferredDelete event is
    // delivered. Without this flush findChildren would still count forms that are already closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList names;
    for (PDataInput *f : main->findChildren<PDataInput *>())
        names << f->objectName();
    names.sort();
    return names;
}

} // namespace

// Each test that needs stored invoices builds its own XmlBatchFixture, so rows deleted or edited
// in one don't reach the next. The message sink is shared beyond a single test, which is why each
// test that replaces it puts the previous one back.
class TestStoredInvoiceTools : public QObject
{
    Q_OBJECT

private slots:
    void caseTexts_data();
    void caseTexts();
    void positions_data();
    void positions();
    void reportSizes();
    void checkTool();
    void forms();
    void therapistFormSavesOnlyItsRow();
};

// Expected are six texts: the two numbers handed through, then tiers, law and reason as words, and
// last JA or Nein for the guarantor. Nein appears only where gar_bez and gar_name are both empty;
// one of them filled is enough for JA.
void TestStoredInvoiceTools::caseTexts_data()
{
    QTest::addColumn<QStringList>("codes"); // tiers, law, reason, gar_bez, gar_name
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty codes read 0") << QStringList{"", "", "", "", ""}
                                        << QStringList{"7", "1", "TG", "KVG", "Krankheit", "Nein"};
    QTest::newRow("tiers payant, other law") << QStringList{"1", "5", "4", " ", "Meier"}
                                             << QStringList{"7", "1", "TP", "Andere", "Geburtsgebrechen", "JA"};
    // A code without a table entry gives an empty text and not the entry for 0. The reason "x"
    // therefore must not turn into "Krankheit", as an empty reason does.
    QTest::newRow("outside the tables") << QStringList{"2", "6", "x", "Amt", ""}
                                        << QStringList{"7", "1", "", "", "", "JA"};
}

void TestStoredInvoiceTools::caseTexts()
{
    QFETCH(QStringList, codes);
    QFETCH(QStringList, expected);
    // The order of the codes is fixed by the column comment in the data function: tiers, law,
    // reason, gar_bez, gar_name.
    QCOMPARE(caseData(QStringLiteral("7"), QStringLiteral("1"), codes.at(0), codes.at(1), codes.at(2), codes.at(3),
                      codes.at(4)),
             expected);
}

void TestStoredInvoiceTools::positions_data()
{
    // pflicht, datum, anzahl, pos_nr, liste, session, koerper, bezif, preis, tpal, tptl, tpw
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("datum");
    QTest::addColumn<int>("session");
    QTest::addColumn<QString>("tpal");
    // The stored form yyyymmdd is trimmed and turned into dd.mm.yyyy, session 0 becomes 1, and a
    // filled tpal is taken over unchanged.
    QTest::newRow("stored date, session 0") << QStringList{"1", " 20090131 ", "1", "00.0010", "001", "0", "", "", "", "9.57", "8.19", "1.00"}
                                            << "31.01.2009" << 1 << "9.57";
    // A date already written with dots passes through. An empty session also counts as 1, and as
    // tpal is empty the amount comes from preis, 12.50.
    QTest::newRow("empty session, price") << QStringList{"1", "31.01.2009", "1", "x", "402", "", "", "", "12.50", "", "", ""}
                                          << "31.01.2009" << 1 << "12.50";
    // With preis and tpal both empty the amount is "0.00", not an empty text. A session above 0,
    // here 3, is kept.
    QTest::newRow("nothing at all") << QStringList{"1", "20090131", "1", "x", "402", "3", "", "", "", "", "", ""}
                                    << "31.01.2009" << 3 << "0.00";
}

void TestStoredInvoiceTools::positions()
{
    QFETCH(QStringList, row);
    QFETCH(QString, datum);
    QFETCH(int, session);
    QFETCH(QString, tpal);
    // The invoice number and the number after it come from the arguments, as the row has no
    // columns for them. Everything else is read by position, so a changed column order in the
    // query shifts all the values.
    const ServicePosition p = positionFromRow(QStringLiteral("7"), QStringLiteral("2"), row);
    QCOMPARE(p.datum, datum);
    QCOMPARE(p.session, session);
    QCOMPARE(p.tpal, tpal);
    QCOMPARE(p.k_nr, QStringLiteral("7"));
    QCOMPARE(p.k_f_nr, QStringLiteral("2"));
    QCOMPARE(p.pos_nr, row.at(3));
}

void TestStoredInvoiceTools::reportSizes()
{
    // One position has a singular form of its own, nine is still spelled out, and twelve is
    // written in digits.
    QCOMPARE(reportCountWords(1), QStringLiteral("<br>Eine Position"));
    QCOMPARE(reportCountWords(9), QStringLiteral("<br>Neun Positionen"));
    QCOMPARE(reportCountWords(12), QStringLiteral("<br>12 Positionen"));
    QCOMPARE(reportHeight(12, false), 700);
    // With the flag set, the height grows with the positions: 400 for none, 500 for two. The tool
    // test below meets the same 400 for a report without positions.
    QCOMPARE(reportHeight(0, true), 400);
    QCOMPARE(reportHeight(2, true), 500);
}

// Three runs of the tool, the last two on the same invoice 12. Each of these first deletes more of
// its rows, so the order matters: the last case relies on the positions already being gone.
void TestStoredInvoiceTools::checkTool()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    QList<Messages::Notice> notices;
    // The sink collects the notices in the local list instead of showing them. It holds a
    // reference to that list, so the previous sink has to be back before the function ends.
    const Messages::Sink previous = Messages::setSink([&](const Messages::Notice &n) { notices << n; });

    // A number without stored invoice; the prompt takes at most eight characters.
    int maxLength = 0;
    {
        DialogScript script({[&maxLength](QDialog *d) {
            // Nine characters are typed key by key to see how many the field takes, then the
            // number is set to 99 and the dialog accepted. The length is only recorded here,
            // because QCOMPARE leaves its function with a plain return and can't stand in a lambda
            // that returns a value.
            auto *dialog = qobject_cast<dialogInput *>(d);
            QLineEdit *edit = dialog->inputLines->data().lineEditByKey(QStringLiteral("Nummer"));
            QTest::keyClicks(edit, QStringLiteral("123456789"));
            maxLength = edit->text().size();
            return fillAndAccept({{QStringLiteral("Nummer"), QStringLiteral("99")}})(d);
        }});
        QVERIFY(!StoredInvoiceCheckTool::run());
        QCOMPARE(script.captions, QStringList{QStringLiteral("Rechnungsnummer Eingabe")});
    }
    QCOMPARE(maxLength, 8);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().text, QStringLiteral("Eine Rechnung mit Nummer '99' existiert nicht."));
    QCOMPARE(notices.first().ms, 2000);

    // Without positions and with sound master data: the short notice.
    fx.db()->exec(QStringLiteral("DELETE FROM r_rechpos_1_vesk WHERE r_nr = 12;"));
    // Emptied before each run, so that the count of one below speaks for this run alone.
    notices.clear();
    {
        DialogScript script({fillAndAccept({{QStringLiteral("Nummer"), QStringLiteral("12")}})});
        QWidget *window = StoredInvoiceCheckTool::run();
        // If a report opens against expectation, its text goes to the log before the check fails,
        // which shows what was found wrong.
        if (window)
            qDebug() << window->findChild<QTextBrowser *>()->toPlainText();
        QVERIFY(!window);
    }
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().text, QStringLiteral("Die Patientenstammdaten sind als fehlerfrei beurteilt worden.\nEs sind "
                                                  "keine Leistungspositionen in der Rechnung."));
    QCOMPARE(notices.first().caption, QStringLiteral("VESK Validator"));

    // Without positions and with the biller gone from the archive: the master-data report only.
    fx.db()->exec(QStringLiteral("DELETE FROM r_therapeuten_1_vesk WHERE r_nr = 12;"));
    notices.clear();
    {
        DialogScript script({fillAndAccept({{QStringLiteral("Nummer"), QStringLiteral("12")}})});
        QWidget *window = StoredInvoiceCheckTool::run();
        // value(0) yields a default notice when the list is empty, which is the normal case if the
        // report opens; first() must not be called on an empty list.
        QVERIFY2(window, qPrintable(notices.value(0).text));
        QCOMPARE(window->windowTitle(), QStringLiteral("Validation der Stammdaten und Positionen der Rechnung Nr. 12"));
        QCOMPARE(window->property("requestedHeight").toInt(), 400);
        QCOMPARE(window->width(), 600);
        const QString text = window->findChild<QTextBrowser *>()->toPlainText();
        QVERIFY(text.contains(QStringLiteral("FEHLER")));
        QVERIFY(!text.contains(QStringLiteral("Nachbearbeitung")));
        window->close();
    }
    Messages::setSink(previous);
}

void TestStoredInvoiceTools::forms()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(17, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    QVERIFY2(fx.makeInvoice(123, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    QVERIFY2(fx.makeInvoice(12, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    copyForms();
    const Messages::Sink previous = Messages::setSink([](const Messages::Notice &) {});
    // Declared after the fixture and so destroyed before it: the forms, which are children of this
    // window, go while the database is still there. The workspace belongs to the window too and is
    // not deleted by hand.
    QMainWindow main;
    auto *workspace = new QMdiArea(&main);
    main.setCentralWidget(workspace);
    main.resize(900, 700);
    main.show();

    PDataInput *first = StoredInvoiceForms::openNumber(&main, workspace, Member::Payer, QStringLiteral("17"));
    QVERIFY(first);
    QCOMPARE(first->form()->text(QStringLiteral("r_nr")), QStringLiteral("17"));
    QCOMPARE(first->form()->text(QStringLiteral("ean")), QStringLiteral("7601003000015"));
    // Maximised before the second opening, so that the check below can tell whether the window
    // state is carried over to the form that remains.
    qobject_cast<QMdiSubWindow *>(first->parentWidget())->showMaximized();
    PDataInput *second = StoredInvoiceForms::openNumber(&main, workspace, Member::Payer, QStringLiteral("17"));
    QVERIFY(second);
    QCOMPARE(openForms(&main), QStringList{QStringLiteral("PDataInputchildsRRRgarant_17")});
    QVERIFY(qobject_cast<QMdiSubWindow *>(second->parentWidget())->isMaximized());

    // Payer and therapist of one invoice side by side; 12 also closes the payer form of 123.
    QVERIFY(StoredInvoiceForms::openNumber(&main, workspace, Member::Therapist, QStringLiteral("17")));
    QVERIFY(StoredInvoiceForms::openNumber(&main, workspace, Member::Payer, QStringLiteral("123")));
    QVERIFY(StoredInvoiceForms::openNumber(&main, workspace, Member::Patient, QStringLiteral("123")));
    // Two forms for 17, payer and therapist, and two for 123, payer and patient.
    QCOMPARE(openForms(&main).size(), 4);
    QVERIFY(StoredInvoiceForms::openNumber(&main, workspace, Member::Payer, QStringLiteral("12")));
    // Still four: the payer form of 12 has come and that of 123 has gone. "garant_12" is the
    // beginning of "garant_123" but not of "garant_17", and the patient form of 123 has another
    // name, so both of those stay.
    QCOMPARE(openForms(&main), QStringList({QStringLiteral("PDataInputchildsRRRgarant_12"),
                                            QStringLiteral("PDataInputchildsRRRgarant_17"),
                                            QStringLiteral("PDataInputchildsRRRkunde_123"),
                                            QStringLiteral("PDataInputchildsRRRtherapeut_17")}));
    // No row: no form.
    QVERIFY(!StoredInvoiceForms::openNumber(&main, workspace, Member::Patient, QStringLiteral("55")));

    // The prompts: "Patient" 280 pixels wide, the others 400; cancel opens nothing.
    QList<int> widths;
    QStringList captions;
    for (Member m : {Member::Payer, Member::Therapist, Member::Patient}) {
        // The width is noted while the dialog exists. The 0 returned is QDialog::Rejected, the
        // cancel of the prompt.
        DialogScript script({[&widths](QDialog *d) {
            widths << d->width();
            return 0;
        }});
        QVERIFY(!StoredInvoiceForms::open(&main, workspace, m));
        captions << script.captions;
    }
    QCOMPARE(widths, (QList<int>{400, 400, 280}));
    QCOMPARE(captions, QStringList({QStringLiteral("Versichererdaten ändern"), QStringLiteral("Therapeutdaten ändern"),
                                    QStringLiteral("Patientendaten ändern")}));
    Messages::setSink(previous);
}

void TestStoredInvoiceTools::therapistFormSavesOnlyItsRow()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(17, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.db()->exec(QStringLiteral("DELETE FROM r_therapeuten_1_vesk WHERE r_nr = 17 AND tel2P = 'Leistungserbringer';"));
    // The invoice now has two therapist rows with different roles, the biller's and this one. A
    // save that picked its row by r_nr alone would change this one as well and show up in the
    // comparison.
    fx.db()->exec(QStringLiteral("INSERT INTO r_therapeuten_1_vesk (r_nr,nr,ean,name,tel2P) VALUES "
                                 "(17,2,'7601000000002','Delegiert','Leistungserbringer');"));
    copyForms();
    const Messages::Sink previous = Messages::setSink([](const Messages::Notice &) {});
    QMainWindow main;
    auto *workspace = new QMdiArea(&main);
    main.setCentralWidget(workspace);

    // Taken after the rows were exchanged, otherwise the exchange itself would count as a change.
    const QMap<QString, QString> before = archiveCells(fx.db(), 17);
    for (const auto &[member, column, value] :
         {std::make_tuple(Member::Therapist, "ean", "7601000000088"), std::make_tuple(Member::Patient, "name", "Neumann"),
          std::make_tuple(Member::Payer, "ort", "Thun")}) {
        PDataInput *form = StoredInvoiceForms::openNumber(&main, workspace, member, QStringLiteral("17"));
        QVERIFY(form);
        form->form()->setText(QLatin1String(column), QLatin1String(value));
        form->form()->save();
    }
    const QStringList changed = changedCells(before, archiveCells(fx.db(), 17));
    // Exactly three cells, one for each form saved, listed by table name and not in the order of
    // saving. The therapist's entry carries the role in brackets, which proves that the biller's
    // row was the one written.
    QCOMPARE(changed,
             QStringList({QStringLiteral("r_patienten_1_vesk().name=Neumann"),
                          QStringLiteral("r_therapeuten_1_vesk(Rechnungssteller).ean=7601000000088"),
                          QStringLiteral("r_zahler_1_vesk().ort=Thun")}));
    Messages::setSink(previous);
}

VESK_TEST(TestStoredInvoiceTools)
#include "tst_storedinvoicetools.moc"
