// The insurer, therapist and MediData list windows, their forms and the checked deletions,
// driven through the lists' signals and the forms' lines on a real practice database.
#include "masterdatadriver.h"
#include "masterdatafixture.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "cppsource.h"
#include "testsupport.h"
#include "testregistry.h"

#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QtTest>

namespace {

// Gives an empty list for a null `list`, because the loop condition tests the pointer first, so a
// window that never opened fails the comparison instead of crashing. The rows come in display
// order, so comparing the result also checks how the list is sorted.
QStringList column(PDataList *list, int dc)
{
    QStringList out;
    for (int r = 0; list && r < list->numRows(); ++r)
        out << list->cellText(r, dc).trimmed();
    return out;
}

// Several boxes can carry the same name for a moment, for instance a closed one not yet destroyed
// beside its successor. All of them are looked at, and only a visible one counts as open.
bool formOpen(QMainWindow &window, const QString &name)
{
    for (PWorkBox *box : window.findChildren<PWorkBox *>(name)) {
        if (box->isVisible())
            return true;
    }
    return false;
}

// Takes ownership of `menu`, which must not be null, and deletes it after use. The text must match
// an action exactly; if none does, nothing is triggered and the caller notices only through its
// later checks.
void chooseFromMenu(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            a->trigger();
    }
    delete menu;
}

// Makes row `nr` current and presses Return on the list, as the user opens a record.
void openByReturn(PDataList *list, const QString &nr)
{
    // Column 0 of the lists holds the record number, so the row is found by number whatever the
    // sort order.
    const int row = list->findLine(0, nr);
    // Inside a helper, QVERIFY marks the test as failed but returns only from the helper. The
    // calling test runs on, so its own checks must cope with a form that was not opened.
    QVERIFY(row >= 0);
    list->setCurrentLine(row);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
}

// Every therapist gets the first name Eva, which is why the expected questions read «Eva Sieben»
// or «Eva Eins».
bool addTherapist(MasterDataFixture &f, const QString &nr, const QString &name)
{
    return f.exec(
        QStringLiteral("INSERT INTO therapeuten_1_vesk (nr, name, vorname) VALUES (?, ?, 'Eva');"),
        {nr, name});
}

// Callers pass `QVariant()` as `typ` for an insurer without a type. insurerListTypes expects such
// a row in the practice's own list, just like one of type 0.
bool addInsurer(MasterDataFixture &f, const QString &nr, const QString &name, const QVariant &typ,
                const QString &law = QString())
{
    return f.exec(
        QStringLiteral(
            "INSERT INTO zahler_2_vesk (nr, firma_bez, typ, gesetz) VALUES (?, ?, ?, ?);"),
        {nr, name, typ, law});
}

} // namespace


// Tests that open windows build their own MasterDataFixture, so no record, ini entry or form
// carries over from one to the next. An answer must be put into `f.answers` before the menu action
// runs, because the box is answered while the action is triggered. The answer is the index of the
// button: 0 is "Ja", 1 is "Nein, abbrechen". What was shown is read afterwards from `f.boxes` and
// `f.notices`.
class MasterListsTest : public QObject
{
    Q_OBJECT

private slots:
    // Therapist 1 typed into the new-therapist form lands in the table and in the open list.
    void therapistTypedIntoForm()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.masterData->showList(MasterDataController::Therapists));
        // The table must start empty, as the number 1 expected below is the first one given out.
        QCOMPARE(f.masterData->list(MasterDataController::Therapists)->numRows(), 0);
        const QString nr
            = MasterDataDriver::createRecord(f.masterData, MasterDataController::Therapists,
                                             {{"ean", "7601000000001"},
                                              {"zsr", "Z123456"},
                                              {"name", "Beispiel"},
                                              {"vorname", "Hans"},
                                              {"ort", "Bern"}});
        QCOMPARE(nr, QStringLiteral("1"));
        // Query results are compared as text, the number included, and the single expected row
        // also proves that saving did not insert a second one.
        QCOMPARE(
            f.query(QStringLiteral("SELECT nr,ean,zsr,name,vorname,ort FROM therapeuten_1_vesk;")),
            (QList<QStringList>{{"1", "7601000000001", "Z123456", "Beispiel", "Hans", "Bern"}}));
        // The list is asked for again after the save instead of being kept from before, so the
        // check holds for whatever list is open now.
        PDataList *list = f.masterData->list(MasterDataController::Therapists);
        QVERIFY(list);
        QCOMPARE(column(list, 3), QStringList{"Beispiel"});
    }

    // Return opens the row's form; opening therapist 1 leaves the form of therapist 12 open, and
    // opening 12 again replaces only its own form.
    void formsOfNumbersAreTheirOwn()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        // Inserted out of order on purpose, so that the list has to sort them itself.
        QVERIFY(addTherapist(f, "12", "Zwölf") && addTherapist(f, "1", "Eins")
                && addTherapist(f, "3", "Drei"));
        QVERIFY(f.masterData->showList(MasterDataController::Therapists));
        PDataList *list = f.masterData->list(MasterDataController::Therapists);
        // The order is numeric: sorted as text, the same numbers would come out as 1, 12, 3.
        QCOMPARE(column(list, 0), (QStringList{"1", "3", "12"}));
        openByReturn(list, "12");
        QVERIFY(formOpen(f.window, "PDataInput_childsOLDtherapeut_12"));
        openByReturn(list, "1");
        QVERIFY(formOpen(f.window, "PDataInput_childsOLDtherapeut_1"));
        // The name ending in `_1` is the beginning of the one ending in `_12`. Closing forms by a
        // name prefix would take away form 12 when 1 is opened; only a comparison of the whole
        // name keeps it.
        QVERIFY(formOpen(f.window, "PDataInput_childsOLDtherapeut_12"));
        openByReturn(list, "12");
        // Runs the event loop once, which also carries out deferred deletions. The count below
        // includes hidden forms, so a replaced form that still waited for its deletion would be
        // counted as a second one.
        QTest::qWait(0);
        QCOMPARE(f.window.findChildren<PDataInput *>("PDataInput_childsOLDtherapeut_12").size(), 1);
        auto *form = f.window.findChild<PDataInput *>("PDataInput_childsOLDtherapeut_1");
        QVERIFY(form);
        QCOMPARE(form->form()->text(QStringLiteral("name")), QStringLiteral("Eins"));
    }

    // `setup` holds SQL run before the list opens, `iniRole` the key in [Therapeut] that is to
    // name therapist 7, and `answer` the button index. The refused cases also carry the answer 0,
    // "Ja": if a question came up instead of the refusal, the therapist would be deleted and the
    // row would fail.
    void therapistDeletion_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("iniRole");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("open service")
            << "INSERT INTO rechpos_1_vesk (i, k_nr, th_nr) VALUES (1, 1, 7);"
            << "" << 0
            << "Diese/r Therapeut/in kann nicht gelöscht werden, weil sie/er bereits "
               "für die Verrechnung gebraucht wurde."
            << false;
        // The column is added first because the INSERT names it. Both statements travel in one
        // string and are separated again in therapistDeletion.
        QTest::newRow("patient")
            << "ALTER TABLE patienten_1_vesk ADD COLUMN therapeut_A INT4;"
               "INSERT INTO patienten_1_vesk (nr, f_nr, therapeut_A) VALUES (1, 1, 7);"
            << "" << 0
            << "Diese/r Therapeut/in kann nicht gelöscht werden, weil sie/er für einen "
               "Patienten gebraucht wurde."
            << false;
        QTest::newRow("role")
            << ""
            << "chefNrEZ" << 0
            << "Diese/r Therapeut/in kann nicht gelöscht werden, weil sie/er als "
               "Rechnungssteller, Leistungserbringer oder Zahlungsempfänger ausgewählt ist."
            << false;
        // Same question as in the next row; only the answer differs, so the pair shows that the
        // deletion depends on the button and not merely on the box having been shown.
        QTest::newRow("no") << ""
                            << "" << 1 << "Wollen Sie den Therapeuten «Eva Sieben» (Nr 7)\nwirklich löschen?"
                            << false;
        QTest::newRow("yes") << ""
                             << "" << 0 << "Wollen Sie den Therapeuten «Eva Sieben» (Nr 7)\nwirklich löschen?"
                             << true;
    }

    void therapistDeletion()
    {
        QFETCH(QString, setup);
        QFETCH(QString, iniRole);
        QFETCH(int, answer);
        QFETCH(QString, shown);
        QFETCH(bool, deleted);
        MasterDataFixture f;
        QVERIFY(f.isValid());
        // Therapist 8 is there to show that the deletion takes one record only: the count at the
        // end must be 1, not 0.
        QVERIFY(addTherapist(f, "7", "Sieben") && addTherapist(f, "8", "Acht"));
        // Cuts the setup at each semicolon and puts the semicolon back, so that every statement is
        // run and checked on its own. A setup text must therefore not contain a semicolon inside a
        // quoted value. An empty setup runs nothing.
        for (const QString &sql : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            QVERIFY(f.exec(sql + QLatin1Char(';')));
        if (!iniRole.isEmpty()) {
            PIniFile ini(f.folder.file("vesk.ini"));
            ini.setGroup("Therapeut");
            // The leading blank is deliberate: the stored role must be recognised as therapist 7
            // although its text is not equal to "7".
            ini.writeEntry(iniRole, " 7");
            QVERIFY(ini.save());
        }
        QVERIFY(f.masterData->showList(MasterDataController::Therapists));
        PDataList *list = f.masterData->list(MasterDataController::Therapists);
        list->setCurrentLine(list->findLine(0, "7"));
        // Queued before the menu is used, because the box asks for its answer during the trigger.
        f.answers << answer;
        chooseFromMenu(
            f.masterData->popupMenu(MasterDataController::Therapists, list->findLine(0, "7")),
            "Löschen");
        // Exactly one box: a refusal must not be followed by the question, nor the question by a
        // further message.
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.first().text, shown);
        QCOMPARE(f.boxes.first().title, QStringLiteral("Achtung!"));
        QCOMPARE(f.query("SELECT nr FROM therapeuten_1_vesk WHERE nr = 7;").isEmpty(), deleted);
        // Compares whole cell texts, so a number such as 17 would not pass for 7. Table and open
        // list are checked separately, since a deletion could succeed without the list being
        // refilled.
        QCOMPARE(column(f.masterData->list(MasterDataController::Therapists), 0).contains("7"),
                 !deleted);
        QCOMPARE(f.query("SELECT count(*) FROM therapeuten_1_vesk;").value(0).value(0),
                 deleted ? "1" : "2");
    }

    void defaultRoleHolder_data()
    {
        QTest::addColumn<QString>("chefNr");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("no roles stored: therapist 1 bills")
            << ""
            << "Diese/r Therapeut/in kann nicht gelöscht werden, weil sie/er als "
               "Rechnungssteller, Leistungserbringer oder Zahlungsempfänger ausgewählt ist."
            << false;
        // "01" must count as therapist 1, so the role has to be compared as a number and not as
        // text.
        QTest::newRow("stored with a leading zero")
            << "01"
            << "Diese/r Therapeut/in kann nicht gelöscht werden, weil sie/er als "
               "Rechnungssteller, Leistungserbringer oder Zahlungsempfänger ausgewählt "
               "ist."
            << false;
        // Only `chefNr` is written, yet therapist 1 becomes free: the other roles are left empty
        // and follow the biller, therapist 2, instead of falling back to 1.
        QTest::newRow("another biller for all roles")
            << "2"
            << "Wollen Sie den Therapeuten «Eva Eins» (Nr 1)\nwirklich löschen?" << true;
    }

    // The invoices take therapist 1 for every role left empty in [Therapeut] (the provider,
    // copies and payee follow the biller): that therapist is as much in use as a chosen one.
    void defaultRoleHolder()
    {
        QFETCH(QString, chefNr);
        QFETCH(QString, shown);
        QFETCH(bool, deleted);
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addTherapist(f, "1", "Eins") && addTherapist(f, "2", "Zwei"));
        // An empty value writes no entry at all, which is the case of a practice that never chose
        // its roles.
        if (!chefNr.isEmpty()) {
            PIniFile ini(f.folder.file("vesk.ini"));
            ini.setGroup("Therapeut");
            ini.writeEntry("chefNr", chefNr);
            QVERIFY(ini.save(f.folder.file("vesk.ini")));
        }
        QVERIFY(f.masterData->showList(MasterDataController::Therapists));
        PDataList *list = f.masterData->list(MasterDataController::Therapists);
        list->setCurrentLine(list->findLine(0, "1"));
        f.answers << 0;
        chooseFromMenu(
            f.masterData->popupMenu(MasterDataController::Therapists, list->findLine(0, "1")),
            "Löschen");
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.first().text, shown);
        QCOMPARE(f.query("SELECT nr FROM therapeuten_1_vesk WHERE nr = 1;").isEmpty(), deleted);
    }

    // A form whose unsaved changes the user keeps ("Abbrechen") stays the only form of its
    // record: a second one would let the later save silently undo the earlier.
    void keptFormStaysTheOnlyOne()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addInsurer(f, "12", "Zwölf", QVariant()));
        QVERIFY(f.masterData->showList(MasterDataController::Insurers));
        PDataList *list = f.masterData->list(MasterDataController::Insurers);
        openByReturn(list, "12");
        auto *form = f.window.findChild<PDataInput *>("PDataInput_childsOLDgarant_12");
        QVERIFY(form);
        // The form addresses its edits by line index, so the key of the column is first turned
        // into its line.
        QLineEdit *edit = form->form()->lineEdit(form->form()->data().lineOfKey("firma_bez"));
        QVERIFY(edit);
        edit->setFocus();
        // Typed as key events rather than set as text, so the form sees a user's change and counts
        // as modified.
        QTest::keyClicks(edit, " AG");
        QVERIFY(form->form()->isModified());
        // The asker is static and so serves all forms. Answer 2 stands for "Abbrechen" here, which
        // keeps the changed form when the record is opened again.
        PInputLines::setUnsavedChangesAsker([](const QString &) { return 2; });
        openByReturn(list, "12");
        QTest::qWait(0);
        const QList<PDataInput *> forms
            = f.window.findChildren<PDataInput *>("PDataInput_childsOLDgarant_12");
        // Set to another answer before the comparisons, because a failing QCOMPARE leaves the
        // function at once. The "Abbrechen" answer would then still be in force for the tests that
        // follow.
        PInputLines::setUnsavedChangesAsker([](const QString &) { return 1; });
        QCOMPARE(forms.size(), 1);
        // The same object, not merely one form of that name: a replacement would have lost the
        // typed " AG".
        QCOMPARE(forms.first(), form);
        QCOMPARE(form->form()->text("firma_bez"), QStringLiteral("Zwölf AG"));
    }

    // Deleting a record closes its open form: saving that form would bring the record back.
    void deletionClosesItsForm()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        // Insurer 13 is the control: its form has to stay open and its record has to stay in the
        // table.
        QVERIFY(addInsurer(f, "12", "Zwölf", QVariant())
                && addInsurer(f, "13", "Dreizehn", QVariant()));
        QVERIFY(f.masterData->showList(MasterDataController::Insurers));
        PDataList *list = f.masterData->list(MasterDataController::Insurers);
        openByReturn(list, "12");
        openByReturn(list, "13");
        list = f.masterData->list(MasterDataController::Insurers);
        list->setCurrentLine(list->findLine(0, "12"));
        f.answers << 0;
        chooseFromMenu(
            f.masterData->popupMenu(MasterDataController::Insurers, list->findLine(0, "12")),
            "Löschen");
        QTest::qWait(0);
        QVERIFY(!formOpen(f.window, "PDataInput_childsOLDgarant_12"));
        QVERIFY(formOpen(f.window, "PDataInput_childsOLDgarant_13"));
        // A form object that survived the deletion, even a hidden one, is saved on purpose. If it
        // could still write insurer 12, the query below would find the row again.
        for (PDataInput *left :
             f.window.findChildren<PDataInput *>("PDataInput_childsOLDgarant_12"))
            left->form()->save();
        QCOMPARE(f.query("SELECT nr FROM zahler_2_vesk;"), QList<QStringList>{{"13"}});
    }

    // A new-record form that saved its record is a form of that record: opening the record from
    // the list and deleting it close it as they close the record's own form.
    void savedNewFormBelongsToItsRecord()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.masterData->showList(MasterDataController::Insurers));
        // Types a name into a new form and saves it. Returns null when the form or its name line
        // is missing, or when the form still counts as new after saving, so a non-null result
        // means that the record was stored.
        const auto saveNew = [&f](const QString &name) -> PDataInput * {
            PDataInput *form = f.masterData->newRecord(MasterDataController::Insurers);
            if (!form)
                return nullptr;
            QLineEdit *edit = form->form()->lineEdit(form->form()->data().lineOfKey("firma_bez"));
            if (!edit)
                return nullptr;
            edit->setFocus();
            QTest::keyClicks(edit, name);
            form->form()->save();
            return form->form()->isNewRecord() ? nullptr : form;
        };
        // A QPointer becomes null when the form is destroyed. The later checks can thus accept
        // both outcomes of closing, a deleted form and a hidden one, without touching a dangling
        // pointer.
        QPointer<PDataInput> first = saveNew("Erste");
        QVERIFY(first);
        // The number is given by the program, not by the test, so it is read back from the form to
        // find the row and the expected form name.
        const QString nr = first->form()->text("nr").trimmed();
        openByReturn(f.masterData->list(MasterDataController::Insurers), nr);
        QTest::qWait(0);
        QVERIFY(!first || !first->isVisible());
        QVERIFY(formOpen(f.window, "PDataInput_childsOLDgarant_" + nr));
        // Clears the workspace between the two halves, so that the form opened for the first
        // insurer plays no part in the second. The list is shown anew below.
        f.workspace->closeAllSubWindows();
        QTest::qWait(0);

        QVERIFY(f.masterData->showList(MasterDataController::Insurers));
        QPointer<PDataInput> second = saveNew("Zweite");
        QVERIFY(second);
        const QString nr2 = second->form()->text("nr").trimmed();
        PDataList *list = f.masterData->list(MasterDataController::Insurers);
        list->setCurrentLine(list->findLine(0, nr2));
        f.answers << 0;
        chooseFromMenu(
            f.masterData->popupMenu(MasterDataController::Insurers, list->findLine(0, nr2)),
            "Löschen");
        QTest::qWait(0);
        // A form still visible would be able to bring the record back. Saving it turns that into a
        // row which the following query finds.
        if (second && second->isVisible())
            second->form()->save();
        QVERIFY(f.query("SELECT nr FROM zahler_2_vesk WHERE nr = ?;", {nr2}).isEmpty());
        QVERIFY(!second || !second->isVisible());
    }

    // Stored values the form's lines do not hold as they are stay when the form saves a change of
    // another line: a name longer than its line (imported), a law code the form does not list
    // (9), which the box shows.
    void storedValuesSurviveTheForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("law");
        // The unit is 15 characters long, so the name has 10 × 15 + 2 = 152. The Ä makes its
        // length in UTF-8 bytes differ from its length in characters.
        QTest::newRow("long name") << QString("Krankenkasse Ä ").repeated(10) + "AG" << QString();
        QTest::newRow("unlisted law") << "Kasse"
                                      << "9";
    }
    void storedValuesSurviveTheForm()
    {
        QFETCH(QString, name);
        QFETCH(QString, law);
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addInsurer(f, "12", name, QVariant(), law));
        QVERIFY(f.masterData->showList(MasterDataController::Insurers));
        openByReturn(f.masterData->list(MasterDataController::Insurers), "12");
        auto *form = f.window.findChild<PDataInput *>("PDataInput_childsOLDgarant_12");
        QVERIFY(form);
        QLineEdit *edit = form->form()->lineEdit(form->form()->data().lineOfKey("ort"));
        QVERIFY(edit);
        edit->setFocus();
        // Only the town is changed. The name must come back from the save as it was stored, not as
        // its line may have shortened it.
        QTest::keyClicks(edit, "Bern");
        form->form()->save();
        QCOMPARE(f.query("SELECT firma_bez, ort FROM zahler_2_vesk;"),
                 (QList<QStringList>{{name, "Bern"}}));
        // The long-name row stores no law, so the checks of the law box concern only the row with
        // code 9.
        if (law.isEmpty())
            return;
        QCOMPARE(f.query("SELECT gesetz FROM zahler_2_vesk;"), (QList<QStringList>{{law}}));
        // After the save the box must still show the bare code, so that the user sees the stored
        // value and not a listed law in its place.
        auto *box = qobject_cast<QComboBox *>(form->form()->data().widgetByKey("gesetz"));
        QVERIFY(box);
        QCOMPARE(box->currentText(), law);
    }

    // A record deleted meanwhile: neither opened nor deleted, the notice says why.
    void goneMeanwhile()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addTherapist(f, "5", "Fünf") && addInsurer(f, "40", "Kasse", QVariant()));
        QVERIFY(f.masterData->showList(MasterDataController::Therapists)
                && f.masterData->showList(MasterDataController::Insurers));
        // Deleted directly in the database behind the open lists, which go on showing the old
        // rows. Row 0 therefore still exists in both lists when it is used below.
        QVERIFY(f.exec("DELETE FROM therapeuten_1_vesk;") && f.exec("DELETE FROM zahler_2_vesk;"));
        QVERIFY(!f.masterData->openRecord(MasterDataController::Therapists, 0));
        chooseFromMenu(f.masterData->popupMenu(MasterDataController::Insurers, 0), "Löschen");
        // Compared with its blanks, and in the order of the actions: first the therapist that
        // could not be opened, then the insurer that could not be deleted.
        QCOMPARE(f.notices.texts(), (QStringList{"Therapeut ist gelöscht worden.",
                                                 " Kostenträger ist gelöscht worden. "}));
        QCOMPARE(f.notices.shown.at(1).caption, QStringLiteral("  Aktion nicht möglich, Grund:"));
        // No question was put, so the missing record is noticed before the user is asked to
        // confirm.
        QVERIFY(f.boxes.isEmpty());
    }

    // An insurer or therapist leaves the database only through MasterLists::deleteListed, which
    // compares the row as listed in its own transaction (and through the import, which replaces
    // them as a whole). Every SQL deletion in the program is looked at: one naming these tables
    // elsewhere, or one whose table is given at run time in a file not known here, fails.
    void deletionsOfPartnersGoThroughTheListedCheck()
    {
        // Files that build a DELETE's table at run time, and why that is not an insurer or
        // therapist deletion around the check.
        const QMap<QString, QString> dynamicDeletes = {
            {"vesk/masterdata/core/masterlists.cpp", "deleteListed itself"},
            {"vesk/masterdata/core/masterfiles.cpp", "the import replacing or updating a list"},
            {"vesk/tariffbuild/componenttariffs.cpp", "tariff build tables"},
            {"vesk/database/core/payernumbers.cpp", "the last-number table"},
            {"vesk/billing/core/invoicemaking.cpp", "the invoice copies r_*"},
            {"vesk/catalogue/core/taxpointtable.cpp", "the tax-point table"},
            {"vesk/database/core/servicedeletions.cpp", "the record of services deleted"}};
        // A file listed here is exempt as a whole, so a further literal deletion added to it would
        // pass unnoticed. The same holds for the files in the map above, whose values only give
        // the reason.
        const QStringList literalDeletes = {
            // the upgrade merging duplicate MediData partners, before any window opens
            "vesk/database/core/practiceupgrades.cpp"};
        // Allows any white space between the words, line breaks included. The closing word
        // boundary keeps out longer table names that merely begin the same way.
        const QRegularExpression partnerDelete(
            QStringLiteral("DELETE\\s+FROM\\s+(zahler_2_vesk|therapeuten_1_vesk)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        // Matches a literal that stops right after FROM, to be joined with a table name, or goes
        // on with a numbered placeholder. "DELETE FROM " and "DELETE FROM %1 WHERE nr = ?" match;
        // "DELETE FROM rechpos_1_vesk" names its table and does not.
        const QRegularExpression openDelete(QStringLiteral("DELETE\\s+FROM\\s*(%\\d.*)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression callOfDelete(QStringLiteral("\\bdeleteListed\\s*\\("));
        QStringList found;
        int deletes = 0;
        for (const CppSource::File &source : CppSource::files(CppSource::programFolders())) {
            const QString &file = source.name;
            const QString text = CppSource::read(source);
            for (const CppSource::Token &l : CppSource::stringLiterals(text)) {
                const QString where = file + QLatin1Char(':') + QString::number(l.line);
                // The fixed table names are tried first and the open form only after that, so a
                // literal is counted once at most.
                if (partnerDelete.match(l.text).hasMatch()) {
                    ++deletes;
                    if (!literalDeletes.contains(file))
                        found << where;
                } else if (openDelete.match(l.text).hasMatch()) {
                    ++deletes;
                    if (!dynamicDeletes.contains(file))
                        found << where + QStringLiteral(" (table given at run time)");
                }
            }
            // Headers are left out because a declaration looks like a call to this pattern. The
            // two .cpp files named here are the only ones in which deleteListed may appear with a
            // bracket.
            if (file.endsWith(QLatin1String(".cpp"))
                && file != QLatin1String("vesk/masterdata/core/masterlists.cpp")
                && file != QLatin1String("vesk/masterdata/widgets/masterdatacontroller.cpp")
                && callOfDelete.match(text).hasMatch())
                found << file + QStringLiteral(" (calls deleteListed beside the list's deletion)");
        }
        // Without this lower bound, a scan that read no files would find nothing wrong and pass.
        // The lists above name 7 + 1 = 8 files, each expected to hold a deletion.
        QVERIFY(deletes >= 8); // the scan finds the deletions it knows
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The expected numbers refer to the four insurers made in insurerListTypes: 1 without a type,
    // 2 of type 1, 3 of type 2 and 4 of type 0. The own list thus takes 1 and 4, the standard list
    // 2 and the MediData list 3.
    void insurerListTypes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("none stored") << "" << QStringList{"1", "4"};
        QTest::newRow("own") << "Eigene Liste" << QStringList{"1", "4"};
        QTest::newRow("standard, no box entry") << "Standard" << QStringList{"2"};
        QTest::newRow("medidata") << "MediData Versicherer" << QStringList{"3"};
        QTest::newRow("all") << "Alle Versicherer" << QStringList{"1", "2", "3", "4"};
        // The stored text contains the words of two list types, and the list of all insurers is
        // expected.
        QTest::newRow("later word wins") << "alle eigene" << QStringList{"1", "2", "3", "4"};
        QTest::newRow("favourites once each") << "Favoriten" << QStringList{"2"};
    }

    void insurerListTypes()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, numbers);
        MasterDataFixture f;
        QVERIFY(f.isValid());
        // The names A to D rise together with the numbers, so the expected order is the same
        // whether the list sorts by name or by number.
        QVERIFY(addInsurer(f, "1", "A Kasse", QVariant()) && addInsurer(f, "2", "B Kasse", "1")
                && addInsurer(f, "3", "C Kasse", "2") && addInsurer(f, "4", "D Kasse", "0"));
        // Two patients with the same insurer: a plain join of insurers and patients would list
        // insurer 2 twice among the favourites.
        QVERIFY(f.exec(
            "INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 2), (2, 1, 2);"));
        // The choice is written before the list is shown, since the list is filled according to it
        // on opening.
        if (!stored.isEmpty()) {
            PIniFile ini(f.folder.file("vesk.ini"));
            ini.setGroup("KostentraegerListe");
            ini.writeEntry("LetzteWahl", stored);
            QVERIFY(ini.save());
        }
        QVERIFY(f.masterData->showList(MasterDataController::Insurers));
        QCOMPARE(column(f.masterData->list(MasterDataController::Insurers), 0), numbers);
    }

    // The law column shows names; the type box refills the list and stores the choice.
    void insurerLawsAndTypeBox()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        // Covers the law codes one by one: an empty one and the unreadable "x" show as KVG, 1 as
        // UVG, and the unlisted 9 as itself. Insurer 5 has type 1, so it is missing from the own
        // list shown first and appears only among the favourites.
        QVERIFY(addInsurer(f, "1", "A", QVariant(), "") && addInsurer(f, "2", "B", QVariant(), "1")
                && addInsurer(f, "3", "C", QVariant(), "x")
                && addInsurer(f, "4", "D", QVariant(), "9") && addInsurer(f, "5", "E", "1", "4"));
        QVERIFY(f.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 5);"));
        QVERIFY(f.masterData->showList(MasterDataController::Insurers));
        PDataList *list = f.masterData->list(MasterDataController::Insurers);
        QCOMPARE(column(list, 2), (QStringList{"KVG", "UVG", "KVG", "9"}));
        auto *box = f.window.findChild<QComboBox *>("insurerListType");
        QVERIFY(box);
        QCOMPARE(box->currentText(), QStringLiteral("Eigene Liste"));
        box->setFocus();
        // End jumps to the last entry of the box. The key event makes the change the way a user
        // does.
        QTest::keyClick(box, Qt::Key_End);
        QCOMPARE(box->currentText(), QStringLiteral("Favoriten"));
        QCOMPARE(column(list, 0), QStringList{"5"});
        QCOMPARE(column(list, 2), QStringList{"VVG"});
        // Read afresh from the file while the window is still open, so the choice must have been
        // saved when it was made and not on closing.
        PIniFile ini(f.folder.file("vesk.ini"));
        ini.setGroup("KostentraegerListe");
        QCOMPARE(ini.readEntry("LetzteWahl", QString()), QStringLiteral("Favoriten"));
    }

    void insurerDeletion()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addInsurer(f, "12", "Zwölf", QVariant())
                && addInsurer(f, "123", "Hundert", QVariant()));
        // Patient 1 uses insurer 123 but not 12. The refusal must therefore hit 123 alone,
        // although its number begins with 12.
        QVERIFY(f.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 123);"));
        QVERIFY(f.masterData->showList(MasterDataController::Insurers));
        PDataList *list = f.masterData->list(MasterDataController::Insurers);
        // Both forms open side by side: 12 does not close 123.
        openByReturn(list, "123");
        openByReturn(list, "12");
        QVERIFY(formOpen(f.window, "PDataInput_childsOLDgarant_123"));
        QVERIFY(formOpen(f.window, "PDataInput_childsOLDgarant_12"));

        // No answer is queued for this attempt, because a refusal is expected and not a question.
        list->setCurrentLine(list->findLine(0, "123"));
        chooseFromMenu(
            f.masterData->popupMenu(MasterDataController::Insurers, list->findLine(0, "123")),
            "Löschen");
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.at(0).text,
                 QStringLiteral("Dieser Kostenträger kann nicht gelöscht werden, weil er für "
                                "einen Patienten gebraucht wurde."));
        list->setCurrentLine(list->findLine(0, "12"));
        f.answers << 0;
        chooseFromMenu(
            f.masterData->popupMenu(MasterDataController::Insurers, list->findLine(0, "12")),
            "Löschen");
        // The boxes add up over the test, so the second attempt is judged by the entry at index 1.
        QCOMPARE(f.boxes.size(), 2);
        QCOMPARE(f.boxes.at(1).text,
                 QStringLiteral("Wollen Sie den Kostenträger «Zwölf» (Nr 12)\nwirklich löschen?"));
        // Fixes the order of the buttons, on which the answers 0 and 1 in the other deletion tests
        // depend.
        QCOMPARE(f.boxes.at(1).buttons, (QStringList{"Ja", "Nein, abbrechen"}));
        QCOMPARE(f.query("SELECT nr FROM zahler_2_vesk;"), QList<QStringList>{{"123"}});
        QCOMPARE(column(f.masterData->list(MasterDataController::Insurers), 0), QStringList{"123"});
    }

    // The partner database's insurers, all of them, with law names and the practice's numbers
    // (not the partner file's line numbers, which no case knows): a partner the practice has not
    // taken over has none, and an own insurer of the same EAN is not a partner. Its type box
    // works without an insurer list and only stores the choice. A missing partner database shows
    // nothing and is not created.
    void medidataList()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(!f.masterData->showMedidataList());
        // Opening a SQLite file normally creates it when it is missing, so merely trying to show
        // the list could leave an empty database behind.
        QVERIFY(!QFile::exists(f.folder.file("medidata/medidata.db")));
        QVERIFY(QDir(f.folder.path()).mkpath("medidata"));
        {
            // The inner block ends the connection before the list opens the same file.
            PSQLiteDatabase db(f.folder.file("medidata/medidata.db"));
            QVERIFY(db.open());
            db.exec(createTableSql("zahler_2_vesk"));
            // The second partner has neither a law nor a type. It must be listed all the same, as
            // everything in this database is a partner.
            db.exec(
                "INSERT INTO zahler_2_vesk (nr, ean, ean_r, gesetz, firma_bez, ort, typ) VALUES "
                "(30001, '7601', '7602', '1', 'Bern Kasse', 'Bern', '2'), "
                "(30002, '7603', '7604', '', 'Aarau Kasse', 'Aarau', NULL);");
            QVERIFY(db.lastError().isEmpty());
            db.close();
        }
        // EAN 7601 is stored with type 2, so the partner counts as taken over and shows the number
        // 33005. EAN 7603 belongs to insurer 7, which has no type and is the practice's own, so
        // that partner's number stays empty.
        QVERIFY(f.exec("INSERT INTO zahler_2_vesk (nr, ean, gesetz, firma_bez, typ) VALUES "
                       "(33005, '7601', '1', 'Bern Kasse', '2'), "
                       "(7, '7603', '', 'Aarau Kasse', NULL);"));
        QVERIFY(f.masterData->showMedidataList());
        PDataList *list = f.masterData->medidataList();
        // Aarau comes before Bern, so the rows are sorted by name; by the partner file's numbers,
        // 30001 for Bern would come first. The two columns below follow the same order.
        QCOMPARE(column(list, 0), (QStringList{"", "33005"}));
        QCOMPARE(column(list, 2), (QStringList{"7604", "7602"}));
        QCOMPARE(column(list, 3), (QStringList{"KVG", "UVG"}));
        QCOMPARE(list->caption(), QStringLiteral("Liste der Kostenträger über MediPort"));
        auto *box = f.window.findChild<QComboBox *>("insurerListType");
        QVERIFY(box);
        box->setFocus();
        // One step down from "Eigene Liste", which is current when nothing is stored, reaches
        // "MediData Versicherer".
        QTest::keyClick(box, Qt::Key_Down);
        // The choice must not filter this list: Aarau Kasse has no type and would otherwise drop
        // out.
        QCOMPARE(list->numRows(), 2);
        PIniFile ini(f.folder.file("vesk.ini"));
        ini.setGroup("KostentraegerListe");
        QCOMPARE(ini.readEntry("LetzteWahl", QString()), QStringLiteral("MediData Versicherer"));
    }
};

VESK_TEST(MasterListsTest)
#include "tst_masterlists.moc"
