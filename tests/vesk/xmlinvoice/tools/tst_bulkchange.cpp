// The bulk change of the tiers mode: the run list, the choice of the invoices under
// conditions, the all-or-nothing update, and the dialog cycle with its two questions.
#include "archivefixture.h"
#include "toolsfixture.h"

#include "bulkchange.h"
#include "bulkchangetool.h"
#include "dialoginput.h"
#include "invoicearchiveremoval.h"
#include "messagesink.h"
#include "pinputlines.h"

#include "testregistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace BulkChange;

namespace {

// Tests the bulk change on five stored invoices, first through the functions of BulkChange and
// then through the whole tool with scripted dialogs. The tests that touch invoices build their own
// ArchiveFixture, so they don't depend on each other or on their order. A selection is read first
// and then handed to setTiersMode(), and several tests alter rows between these two steps to see
// which invoices are left alone. The outcome is checked in the returned lists and in the modes
// read back from the database.
QList<int> ints(std::initializer_list<int> l)
{
    return QList<int>(l);
}

// Five stored invoices of patients 10 and 20 under several laws.
bool fill(ArchiveFixture &fx)
{
    // The numbers 4, 6 and 7 are left out, so that ranges such as 1-4 or 1-10 cover numbers that
    // aren't stored. The tiers mode is not set here and stays at the default TG, which the
    // expected modes below rely on.
    const struct { int nr; int patient; const char *law; const char *reason; const char *canton; } rows[] = {
        {1, 10, "0", "0", "BE"}, {2, 10, "3", "1", "BE"}, {3, 10, "3", "0", "ZH"}, {5, 20, "0", "1", "ZH"},
        {8, 20, "1", "1", "BE"}};
    for (const auto &r : rows) {
        ArchiveFixture::Invoice in;
        in.number = r.nr;
        in.patient = r.patient;
        in.law = QLatin1String(r.law);
        in.reason = QLatin1String(r.reason);
        in.canton = QLatin1String(r.canton);
        if (!fx.add(in))
            return false;
    }
    return true;
}

// Gives an empty string when the dialog has no such label, so a comparison fails instead of
// crashing.
QString infoText(QDialog *d)
{
    auto *label = d->findChild<QLabel *>(QStringLiteral("information"));
    return label ? label->text() : QString();
}

// The warning the dialog shows above its input lines.
const QString kWarning
    = QStringLiteral("<table border=1><tr><td><font color=#aa0000>Achtung!</font> Mit diesem "
                     "Werkzeug können die Daten bei "
                     "<u>vielen</u> Rechnungen geändert werden. Es ist daher Vorsicht angebracht. "
                     "Wir empfehlen zuvor immer ein "
                     "Backup. Klicken Sie auf 'Hilfe' um sich zu instruieren.</td></tr></table>");

} // namespace

// Qt Test calls the private slots in the order of their declaration; a slot ending in _data
// supplies the rows for the test of the same name.
class TestBulkChange : public QObject
{
    Q_OBJECT

private slots:
    void runList_data();
    void runList();
    void selection_data();
    void selection();
    void updateIsAllOrNothing();
    void updateLeavesFreedNumbers();
    void updateSkipsInvoicesChangedSince_data();
    void updateSkipsInvoicesChangedSince();
    void toolNamesInvoiceCorrectedMeanwhile();
    void dialogCycle();
    void typingIsLimited();
};

void TestBulkChange::runList_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("text");
    // The input is unsorted on purpose, as the text must come out in number order. 1, 2 and 3 join
    // to "1 bis 3", while 8 and 9 stay separate because two neighbours don't make a run.
    QTest::newRow("runs") << ints({9, 1, 2, 3, 5, 8}) << "1 bis 3, 5, 8, 9";
    QTest::newRow("two") << ints({4, 5}) << "4, 5";
    QTest::newRow("one") << ints({7}) << "7";
    // Here the run reaches the last number, so it must be written out although no gap follows to
    // end it.
    QTest::newRow("long run at the end") << ints({2, 10, 11, 12, 13}) << "2, 10 bis 13";
}

void TestBulkChange::runList()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QString, text);
    QCOMPARE(BulkChange::runList(numbers), text);
}

void TestBulkChange::selection_data()
{
    QTest::addColumn<bool>("byPatient");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("law");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("canton");
    QTest::addColumn<QList<int>>("selected");
    // An empty law, reason or canton sets no condition. 4 and 100 are not stored and drop out
    // without an error.
    QTest::newRow("invoice numbers, missing ones dropped") << false << "1-4,8,100" << "" << "" << "" << ints({1, 2, 3, 8});
    QTest::newRow("only MVG") << false << "1-10" << "MVG" << "" << "" << ints({2, 3});
    // Conditions add up: invoices 2 and 3 are both MVG, but only 2 also has the reason for an
    // accident.
    QTest::newRow("MVG and accident") << false << "1-10" << "MVG" << "Unfall" << "" << ints({2});
    QTest::newRow("canton") << false << "1-10" << "" << "" << "ZH" << ints({3, 5});
    QTest::newRow("patients") << true << "20" << "" << "" << "" << ints({5, 8});
    // No hits is a valid outcome: the list is empty, yet ok must still be true.
    QTest::newRow("patient without invoices") << true << "30" << "" << "" << "" << ints({});
    // Both patients are named, but of their five invoices just number 8 has the law code of UVG.
    QTest::newRow("patients under a law") << true << "10,20" << "UVG" << "" << "" << ints({8});
    // The upper bound is far above 2147483647, the largest 32-bit int, so it must neither overflow
    // nor make the list invalid. The canton BE then leaves 1, 2 and 8.
    QTest::newRow("huge range") << false << "1-99999999999" << "" << "" << "BE" << ints({1, 2, 8});
}

void TestBulkChange::selection()
{
    QFETCH(bool, byPatient);
    QFETCH(QString, list);
    QFETCH(QString, law);
    QFETCH(QString, reason);
    QFETCH(QString, canton);
    QFETCH(QList<int>, selected);
    ArchiveFixture fx;
    QVERIFY(fx.isValid() && fill(fx));
    Conditions c;
    // Law and reason are turned from the words of the dialog into the codes stored in the rows;
    // the canton is stored as it is written.
    c.law = lawCode(law);
    c.reason = reasonCode(reason);
    c.canton = canton;
    bool ok = false;
    const QList<int> got = byPatient ? selectByPatientNumbers(fx.db(), list, c, &ok).invoices
                                     : selectByInvoiceNumbers(fx.db(), list, c, &ok).invoices;
    // Checked before the list, since an empty result alone could also come from a number list that
    // was refused.
    QVERIFY(ok);
    QCOMPARE(got, selected);
}

void TestBulkChange::updateIsAllOrNothing()
{
    ArchiveFixture fx;
    QVERIFY(fx.isValid() && fill(fx));
    // Reads a new selection for each call, because setTiersMode() compares the rows with what the
    // selection holds, and one read before an earlier change would count as out of date.
    const auto chosen = [&fx](const char *list) {
        return selectByInvoiceNumbers(fx.db(), QLatin1String(list), Conditions());
    };
    TiersResult r = setTiersMode(fx.db(), chosen("1,3"), QStringLiteral("TP"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.written, ints({1, 3}));
    QCOMPARE(r.freed, ints({}));
    QCOMPARE(r.changed, ints({}));
    QCOMPARE(fx.tiersModes(), QStringList({"1=TP", "2=TG", "3=TP", "5=TG", "8=TG"}));

    // One row refuses: none of them changes.
    fx.db()->exec(QStringLiteral("CREATE TRIGGER keep8 BEFORE UPDATE ON r_vesk WHEN old.nr = 8 "
                                 "BEGIN SELECT RAISE(ABORT, 'Rechnung 8 gesperrt'); END;"));
    // The trigger refuses row 8 alone. RAISE(ABORT) undoes just the failing statement and leaves
    // the transaction open, so the tool itself must roll back whatever else it has written; 2 and
    // 5 must still be TG.
    r = setTiersMode(fx.db(), chosen("2,5,8"), QStringLiteral("TP"));
    QVERIFY(!r.ok);
    // The trigger's own message must reach the caller, so that the user learns which row refused.
    QVERIFY2(r.error.contains(QStringLiteral("gesperrt")), qPrintable(r.error));
    QCOMPARE(fx.tiersModes(), QStringList({"1=TP", "2=TG", "3=TP", "5=TG", "8=TG"}));
}

// Invoice 3 is undone after the selection was read and its number given to another patient's
// invoice: that one keeps its mode, the others change, and the freed number is named.
void TestBulkChange::updateLeavesFreedNumbers()
{
    ArchiveFixture fx;
    QVERIFY(fx.isValid() && fill(fx));
    bool ok = false;
    const Selection selection = selectByPatientNumbers(fx.db(), QStringLiteral("10"), Conditions(), &ok);
    QVERIFY(ok);
    QCOMPARE(selection.invoices, ints({1, 2, 3}));

    QString error;
    // From here on the selection is out of date: it still holds invoice 3 of patient 10, while the
    // number is about to belong to patient 40.
    QVERIFY2(freeInvoiceNumber(fx.db(), QStringLiteral("3"), &error), qPrintable(error));
    ArchiveFixture::Invoice next;
    next.number = 3;
    next.patient = 40;
    next.law = QStringLiteral("0");
    next.reason = QStringLiteral("0");
    next.canton = QStringLiteral("BE");
    QVERIFY(fx.add(next));

    const TiersResult r = setTiersMode(fx.db(), selection, QStringLiteral("TP"));
    QVERIFY2(r.ok, qPrintable(r.error));
    // The reused number is reported as freed and not as changed, although the patient and the law
    // of the row differ too. The new invoice keeps the TG it was stored with.
    QCOMPARE(r.freed, ints({3}));
    QCOMPARE(r.written, ints({1, 2}));
    QCOMPARE(fx.tiersModes(), QStringList({"1=TP", "2=TP", "3=TG", "5=TG", "8=TG"}));
}

// An invoice corrected elsewhere after the selection was read (on another connection, inside
// the questions) is not written over: it is left as it is and named with what differs; the
// others change. A correction that already gives the mode chosen is no conflict.
void TestBulkChange::updateSkipsInvoicesChangedSince_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QStringList>("changes");
    // The mode chosen is the one already stored. The invoices still count as written, as the sum
    // of 5 in the test demands with no change reported.
    QTest::newRow("nothing") << QString() << "TG" << QStringList({"1=TG", "2=TG", "3=TG", "5=TG", "8=TG"})
                             << QStringList();
    // Invoice 1 went from TG to TP after the selection, and TG is chosen. Writing it would undo
    // the correction, so it stays TP and the message gives its present mode.
    QTest::newRow("Tiers mode corrected")
        << "UPDATE r_vesk SET vergart = 'TP' WHERE nr = 1;" << "TG"
        << QStringList({"1=TP", "2=TG", "3=TG", "5=TG", "8=TG"}) << QStringList({"Nr 1: Tiers-Modus jetzt TP"});
    QTest::newRow("corrected to the mode chosen")
        << "UPDATE r_vesk SET vergart = 'TP' WHERE nr = 1;" << "TP"
        << QStringList({"1=TP", "2=TP", "3=TP", "5=TP", "8=TP"}) << QStringList();
    // The mode of invoice 2 is untouched here, but its law is not the one it was selected under,
    // so it keeps TG while the others get TP.
    QTest::newRow("law corrected")
        << "UPDATE r_patienten_1_vesk SET zahl_gesetz = '1' WHERE r_nr = 2;" << "TP"
        << QStringList({"1=TP", "2=TG", "3=TP", "5=TP", "8=TP"})
        << QStringList({"Nr 2: Patient, Fall, Gesetz, Grund oder Kanton geändert"});
    // The row vanishes by a plain DELETE and not through freeInvoiceNumber(), so the number is
    // expected among the changed ones and not among the freed ones. The list of modes then has
    // four entries.
    QTest::newRow("deleted without a record")
        << "DELETE FROM r_vesk WHERE nr = 8;" << "TP" << QStringList({"1=TP", "2=TP", "3=TP", "5=TP"})
        << QStringList({"Nr 8: nicht mehr gespeichert"});
}

void TestBulkChange::updateSkipsInvoicesChangedSince()
{
    QFETCH(QString, elsewhere);
    QFETCH(QString, mode);
    QFETCH(QStringList, modes);
    QFETCH(QStringList, changes);
    ArchiveFixture fx;
    QVERIFY(fx.isValid() && fill(fx));
    bool ok = false;
    const Selection selection = selectByInvoiceNumbers(fx.db(), QStringLiteral("1-8"), Conditions(), &ok);
    QVERIFY(ok);
    QCOMPARE(selection.invoices, ints({1, 2, 3, 5, 8}));
    if (!elsewhere.isEmpty()) {
        // A connection of its own to the same file. No transaction is open on it, so the statement
        // is committed at once and the next read through fx sees it.
        PSQLiteDatabase other(fx.db()->databaseName());
        QVERIFY(other.open());
        other.exec(elsewhere);
        QCOMPARE(other.lastError(), QString());
        other.close();
    }
    const TiersResult r = setTiersMode(fx.db(), selection, mode);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.changes, changes);
    QCOMPARE(r.changed.size(), changes.size());
    // Each of the five chosen invoices must turn up either as written or as changed, so that none
    // is dropped in silence.
    QCOMPARE(r.written.size() + r.changed.size(), 5);
    QCOMPARE(fx.tiersModes(), modes);
}

// The same through the tool: "Rechnung Nr 1 korrigieren" sets TP while the two questions are
// open; "Tiers Garant" for invoices 1 to 3 leaves invoice 1 and names it.
void TestBulkChange::toolNamesInvoiceCorrectedMeanwhile()
{
    ArchiveFixture fx;
    QVERIFY(fx.isValid() && fill(fx));
    // 2 and 3 start as TP, so that the change to TG shows on them. Invoice 1 is still TG when the
    // tool selects it.
    fx.db()->exec(QStringLiteral("UPDATE r_vesk SET vergart = 'TP' WHERE nr IN (2, 3);"));
    QCOMPARE(fx.db()->lastError(), QString());
    QStringList notices;
    // Collects the messages of the tool instead of showing them; the earlier sink is put back
    // after the run.
    const Messages::Sink previous = Messages::setSink([&](const Messages::Notice &n) { notices << n.text; });
    {
        // The inner block ends the script, and with it the replaced dialog runner, before the
        // results are checked.
        DialogScript script({fillAndAccept({{QStringLiteral("11010"), QStringLiteral("Tiers Garant")},
                                            {QStringLiteral("Rechnungsnummern"), QStringLiteral("1-3")}}),
                             pressButton(QStringLiteral("Ja, weiter")),
                             [&fx](QDialog *d) {
                                 // This step answers the last question, but first sets invoice 1
                                 // to TP on another connection. The change thus falls after the
                                 // selection and before the update, the moment the tool has to
                                 // guard.
                                 PSQLiteDatabase other(fx.db()->databaseName());
                                 if (other.open())
                                     other.exec(QStringLiteral("UPDATE r_vesk SET vergart = 'TP' WHERE nr = 1;"));
                                 other.close();
                                 return pressButton(QStringLiteral("Ja, ändern"))(d);
                             }});
        BulkChangeTool::run(nullptr);
        QCOMPARE(script.unexpected, 0);
    }
    Messages::setSink(previous);
    QCOMPARE(fx.tiersModes(), QStringList({"1=TP", "2=TG", "3=TG", "5=TG", "8=TG"}));
    // One notice must cover both parts, the invoice left alone with its reason and the ones that
    // were changed.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains(QStringLiteral("Die Rechnungen mit den Nummern 1 wurden seit der Auswahl "
                                                     "anderswo geändert und nicht geändert (Nr 1: Tiers-Modus jetzt TP)")),
             qPrintable(notices.first()));
    QVERIFY2(notices.first().contains(QStringLiteral("Die übrigen Rechnungen (2, 3) wurden geändert.")),
             qPrintable(notices.first()));
}

void TestBulkChange::dialogCycle()
{
    ArchiveFixture fx;
    QVERIFY(fx.isValid() && fill(fx));
    const QStringList before = fx.tiersModes();
    QStringList labels;
    // Wraps a step so that the label is read before the dialog is answered. An error caused by one
    // answer is therefore found in the label of the following dialog.
    auto keepLabel = [&labels](DialogScript::Step step) {
        return [&labels, step](QDialog *d) {
            labels << infoText(d);
            return step(d);
        };
    };
    QString confirmation;
    auto readConfirmation = [&confirmation](DialogScript::Step step) {
        return [&confirmation, step](QDialog *d) {
            // The text is taken from the box's property first and then, if its label is found,
            // from the label, so the test compares what the user sees.
            confirmation = d->property("text").toString();
            if (auto *box = d->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                confirmation = box->text();
            return step(d);
        };
    };

    // Nothing given, both given, a wrong list; then a list whose questions are answered "Nein"
    // twice (the dialog comes back with the inputs) and at last confirmed.
    {
        DialogScript script({
            keepLabel(fillAndAccept({{QStringLiteral("11010"), QStringLiteral("Tiers Payant")}})),
            keepLabel(fillAndAccept({{QStringLiteral("Rechnungsnummern"), QStringLiteral("1")},
                                     {QStringLiteral("Patientennummern"), QStringLiteral("10")}})),
            keepLabel(fillAndAccept({{QStringLiteral("Patientennummern"), QString()},
                                     {QStringLiteral("Rechnungsnummern"), QStringLiteral("12,")}})),
            keepLabel(fillAndAccept({{QStringLiteral("Rechnungsnummern"), QStringLiteral("1-3, 5, 8, 9")},
                                     {QStringLiteral("16000"), QStringLiteral("Bei allen Gesetzen")}})),
            pressButton(QStringLiteral("Nein, abbrechen")),
            [&](QDialog *d) {
                // The second question was reached from this list and answered with no, so the
                // dialog is back. It is accepted without filling anything in, which works only if
                // the earlier inputs are still there.
                labels << infoText(d);
                // The inputs are kept.
                auto *dialog = qobject_cast<dialogInput *>(d);
                // The text of the number line goes into the same list, so labels 4 and 5 come from
                // one dialog and label 6 from the next one.
                labels << dialog->inputLines->text(QStringLiteral("Rechnungsnummern"));
                return 1;
            },
            pressButton(QStringLiteral("Ja, weiter")),
            pressButton(QStringLiteral("Nein, abbrechen")),
            keepLabel([](QDialog *) { return 1; }),
            pressButton(QStringLiteral("Ja, weiter")),
            readConfirmation(pressButton(QStringLiteral("Ja, ändern"))),
        });
        // The tool is handed no database, yet its changes are read back through fx, so the
        // fixture's program folder must be in place before this call.
        BulkChangeTool::run(nullptr);
        // Zero means that no dialog came up beyond the scripted ones: after the last yes the tool
        // ends and does not open its input dialog again.
        QCOMPARE(script.unexpected, 0);
    }
    // Each label is what the dialog shows when it opens again.
    QCOMPARE(labels.at(0), kWarning);
    QVERIFY(labels.at(1).contains(QStringLiteral("Geben Sie bitte Rechnungs- oder Patientennummern ein.")));
    QVERIFY(labels.at(2).contains(QStringLiteral("Es dürfen nur Rechnungs- <u>oder</u> Patientennummern")));
    QVERIFY(labels.at(3).contains(QStringLiteral("Bitte geben Sie die Rechnungsnummern korrekt ein.")));
    // After a question answered with no, the dialog shows its plain warning again and no error.
    QCOMPARE(labels.at(4), kWarning);
    QCOMPARE(labels.at(5), QStringLiteral("1-3, 5, 8, 9"));
    QCOMPARE(labels.at(6), kWarning);
    // 9 was typed but is not stored, so the question leaves it out and writes 1-3, 5, 8 as "1 bis
    // 3, 5, 8".
    QCOMPARE(confirmation, QStringLiteral("Die Rechnungen mit den Nummern:\n\n1 bis 3, 5, 8\n\nwerden geändert. Ausführen?"));
    QCOMPARE(fx.tiersModes(), QStringList({"1=TP", "2=TP", "3=TP", "5=TP", "8=TP"}));
    QVERIFY(before != fx.tiersModes());

    // "Unverändert lassen", both questions confirmed: nothing written, the tool ends.
    fx.db()->exec(QStringLiteral("UPDATE r_vesk SET vergart = 'TG';"));
    {
        // The line for the mode, 11010, is not filled in and so keeps its default. Both questions
        // must still appear, or their steps would be left over for the wrong dialog.
        DialogScript script({fillAndAccept({{QStringLiteral("Rechnungsnummern"), QStringLiteral("1-8")}}),
                             pressButton(QStringLiteral("Ja, weiter")), pressButton(QStringLiteral("Ja, ändern"))});
        BulkChangeTool::run(nullptr);
        QCOMPARE(script.unexpected, 0);
    }
    QCOMPARE(fx.tiersModes(), QStringList({"1=TG", "2=TG", "3=TG", "5=TG", "8=TG"}));

    // A patient without invoices: the error, then cancel; nothing written.
    {
        // No question is scripted here: with no invoice found, the input dialog must come straight
        // back with the error, and the second step reads it before cancelling.
        DialogScript script({keepLabel(fillAndAccept({{QStringLiteral("11010"), QStringLiteral("Tiers Payant")},
                                                      {QStringLiteral("Patientennummern"), QStringLiteral("30")}})),
                             keepLabel(cancelDialog())});
        BulkChangeTool::run(nullptr);
        QCOMPARE(script.unexpected, 0);
    }
    // The last label belongs to the dialog that was cancelled, the one opened after the failed
    // search.
    QVERIFY(labels.last().contains(QStringLiteral("Es sind keine Rechnungen unter den gewünschten Bedingungen")));
    QCOMPARE(fx.tiersModes(), QStringList({"1=TG", "2=TG", "3=TG", "5=TG", "8=TG"}));
}

void TestBulkChange::typingIsLimited()
{
    // The lines take only what can still become a number list.
    ArchiveFixture fx;
    // An empty database is enough, because the dialog is cancelled and nothing gets selected.
    QVERIFY(fx.isValid());
    QString typed;
    DialogScript script({[&typed](QDialog *d) {
        auto *dialog = qobject_cast<dialogInput *>(d);
        QLineEdit *edit = dialog->inputLines->data().lineEditByKey(QStringLiteral("Rechnungsnummern"));
        // Sends key presses instead of setting the text, because QLineEdit applies a validator to
        // typing but not to setText().
        QTest::keyClicks(edit, QStringLiteral("1-3,x 5"));
        typed = edit->text();
        // Cancels, so the tool ends without searching for the numbers typed.
        return 0;
    }});
    BulkChangeTool::run(nullptr);
    // The x is refused while the comma before it and the blank after it are taken, as both can
    // still lead to a valid list.
    QCOMPARE(typed, QStringLiteral("1-3, 5"));
}

// The class with Q_OBJECT is declared in a source file and not in a header, so its moc file must
// be included after it, at the end.
VESK_TEST(TestBulkChange)
#include "tst_bulkchange.moc"
