// The patient forms, the patient lists and the case menu, driven through their widgets on a real
// practice database.
#include "casedeletions.h"
#include "casestate.h"
#include "dialoginput.h"
#include "fakedesktop.h"
#include "listboxes.h"
#include "messagewindow.h"
#include "modalwatch.h"
#include "patientdriver.h"
#include "patientsfixture.h"
#include "pdatainput.h"
#include "patientcases.h"
#include "pdatalist.h"
#include "pdatein.h"
#include "pinputlines.h"
#include "psearchfield.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "testregistry.h"

#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu()) {
            if (QAction *inner = action(a->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

int rowOf(PDataList *list, const QString &nr, const QString &caseNr)
{
    return list ? list->findLine(0, nr, 1, caseNr) : -1;
}

// Saves a form as the user does, with its "Speichern" button.
void clickSave(PDataInput *form)
{
    for (QPushButton *b : form->bottomBar()->findChildren<QPushButton *>()) {
        if (b->text() == QLatin1String("Speichern"))
            QTest::mouseClick(b, Qt::LeftButton);
    }
}

} // namespace

class PatientFormsTest : public QObject
{
    Q_OBJECT

private:
    QStringList m_boxes;
    QList<int> m_boxAnswers;

private slots:
    void init()
    {
        m_boxes.clear();
        m_boxAnswers.clear();
        ListBoxes::setAsker([this](const ListBoxes::Box &box) {
            m_boxes << box.title + QLatin1Char('|') + box.text;
            return m_boxAnswers.isEmpty() ? 0 : m_boxAnswers.takeFirst();
        });
    }
    void cleanup() { ListBoxes::setAsker({}); }

    // New patients through the short form, found again by name and by phone; the phone dialog
    // comes back with a number that found nothing.
    void newPatientSavedAndFound()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;

        const QString first = PatientDriver::createPatient(
            f.patients, {{"name", "Zaugg"}, {"vorname", "Beat"}, {"geb", "09.03.1970"}, {"telP", "044 123 45 67"},
                         {"geschlecht", QString::fromUtf8("männlich")}, {"zahl_gesetz", "UVG"}});
        QCOMPARE(first, QStringLiteral("1"));
        const QString second = PatientDriver::createPatient(
            f.patients, {{"name", "Amstutz"}, {"vorname", "Eva"}, {"natel", "079/555.66.77"}});
        QCOMPARE(second, QStringLiteral("2"));
        QCOMPARE(f.query(QStringLiteral("SELECT nr,f_nr,name,geb,geschlecht,zahl_gesetz,austritt FROM patienten_1_vesk "
                                        "ORDER BY nr;")),
                 QList<QStringList>({{"1", "1", "Zaugg", "19700309", "2", "1", ""}, {"2", "1", "Amstutz", "", "0", "0", ""}}));

        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        QCOMPARE(list->numRows(), 2);
        QCOMPARE(list->parentWidget()->windowTitle(), QStringLiteral("Verwaltung: Liste aller Patienten"));
        QCOMPARE(list->cellText(0, 2), QStringLiteral("Amstutz"));
        QCOMPARE(list->cellText(1, 4), QStringLiteral("09.03.1970"));
        // The name search field of the window finds the patient while the user types.
        QList<PSearchField *> fields = list->parentWidget()->findChildren<PSearchField *>();
        QCOMPARE(fields.size(), 3);
        QTest::keyClicks(fields.first(), QStringLiteral("zau"));
        QCOMPARE(list->cellText(list->currentRow(), 2), QStringLiteral("Zaugg"));

        QStringList asked;
        QStringList entries = {QStringLiteral("0799"), QStringLiteral("0795556")};
        // The phone dialog answered as the user would, as often as it comes back.
        std::function<void()> answerPhone = [&]() {
            onNextModal<dialogInput>([&](dialogInput *dialog) {
                asked << dialog->inputLines->text(QStringLiteral("tel"));
                dialog->inputLines->lineEdit(0)->setText(entries.takeFirst());
                QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
                if (!entries.isEmpty())
                    answerPhone();
            });
        };
        answerPhone();
        f.patients->askPhoneAndList();
        // 0799 finds nothing: the notice, the dialog again with 0799, then 0795556 finds Amstutz.
        QCOMPARE(asked, QStringList({QString(), QStringLiteral("0799")}));
        QVERIFY(messages.texts().contains(QStringLiteral("Die Telefon-Nr: 0799 konnte nicht gefunden werden.")));
        list = f.newestList();
        QCOMPARE(list->numRows(), 1);
        QCOMPARE(list->cellText(0, 0), QStringLiteral("2"));
        QCOMPARE(list->parentWidget()->windowTitle(),
                 QStringLiteral("Verwaltung: Liste der Patienten mit gesuchter Telefon-Nr: 0795556"));
        QCOMPARE(f.patients->lastTelSearch(), QString());
        // The phone list replaced the list of all patients (same object name).
        QTRY_COMPARE(f.window.findChildren<PWorkBox *>(QStringLiteral("childKundenliste")).size(), 1);
    }

    // The full forms open on every column; the short new-patient form replaces a changed one,
    // the full one leaves a form that refuses to close and opens a second.
    void fullFormsAndReplacing()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,gname) VALUES (6,2,'Roth','Weiss');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        QPointer<PDataInput> full = f.patients->openCase(f.newestList(), 0, false);
        QVERIFY(full);
        QCOMPARE(full->form()->text(QStringLiteral("gname")), QStringLiteral("Weiss"));
        QVERIFY(full->form()->hasKey(QStringLiteral("a3_tel")));
        bool services = false;
        for (QPushButton *b : full->bottomBar()->findChildren<QPushButton *>())
            services = services || b->toolTip() == QStringLiteral("Leistungen erfassen");
        QVERIFY(services);

        QPointer<PDataInput> first = f.patients->newPatient(false);
        QVERIFY(first);
        QCOMPARE(first->form()->text(0), QStringLiteral("7"));
        first->form()->setText(QStringLiteral("name"), QStringLiteral("Neu"));
        f.unsavedAnswers = {2}; // "Abbrechen": the form refuses to close
        QPointer<PDataInput> second = f.patients->newPatient(false);
        QVERIFY(first && second && first != second);
        QCOMPARE(f.unsavedAsked, 1);

        // The short form keeps them too: both are asked, "Abbrechen" leaves their typed data.
        second->form()->setText(QStringLiteral("name"), QStringLiteral("Zweit"));
        f.unsavedAnswers = {2, 2};
        QPointer<PDataInput> quick = f.patients->newPatient(true);
        QVERIFY(quick);
        QCOMPARE(f.unsavedAsked, 3);
        QTest::qWait(20);
        QVERIFY(first && second);
        QCOMPARE(first->form()->text(QStringLiteral("name")), QStringLiteral("Neu"));
        QCOMPARE(second->form()->text(QStringLiteral("name")), QStringLiteral("Zweit"));
        QVERIFY(first->isVisible() && second->isVisible());
        QCOMPARE(f.window.findChildren<PDataInput *>(QStringLiteral("PDataInput_childsNEWkunde")).size(), 3);

        // "Nein" lets them go: the next short form is the only one left.
        f.unsavedAnswers = {1, 1};
        QPointer<PDataInput> again = f.patients->newPatient(true);
        QVERIFY(again);
        QTRY_VERIFY(!first);
        QVERIFY(!second && !quick);
        QCOMPARE(f.window.findChildren<PDataInput *>(QStringLiteral("PDataInput_childsNEWkunde")).size(), 1);
    }

    // Names and a street longer than their columns come from the card whole, are saved whole
    // (SQLite keeps any length) and read back whole.
    void cardNamesAndLongStreetKeptWhole()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        const QString name = QStringLiteral("Hernández Rodríguez de la Santísima Trinidad");
        const QString vorname = QStringLiteral("María de los Ángeles Guadalupe Esperanza");
        const QString street = QStringLiteral("Chemin des Vignes-de-la-Côte-Dessous 12");
        QPointer<PDataInput> card = f.patients->fillFromCardOutput(
            (QStringLiteral("Client Name\t") + name + QStringLiteral("\nClient Vorname\t") + vorname
             + QStringLiteral("\nClient Strasse\t") + street + QStringLiteral("\nx\t1\n"))
                .toUtf8());
        QVERIFY(card);
        QCOMPARE(card->form()->text(QStringLiteral("name")), name);
        QCOMPARE(card->form()->text(QStringLiteral("vorname")), vorname);
        QCOMPARE(card->form()->text(QStringLiteral("strasse")), street);
        clickSave(card);
        QVERIFY(messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")));
        QCOMPARE(f.query(QStringLiteral("SELECT name,vorname,strasse FROM patienten_1_vesk;")),
                 QList<QStringList>({{name, vorname, street}}));
    }

    // A card answer that arrives while a new-patient form holds typed data asks the form's
    // question; kept with "Abbrechen", the form and its data stay and the card data open beside it.
    void lateCardAnswerKeepsTypedForm()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        QPointer<PDataInput> typed = f.patients->newPatient(true);
        QVERIFY(typed);
        typed->form()->setText(QStringLiteral("name"), QStringLiteral("Getippt"));
        typed->form()->setText(QStringLiteral("vorname"), QStringLiteral("Ida"));
        f.unsavedAnswers = {2};
        QPointer<PDataInput> card
            = f.patients->fillFromCardOutput("Client Name\tBRAND\nClient Vorname\tANNA\nx\t1\ny\t2\n");
        QCOMPARE(f.unsavedAsked, 1);
        QVERIFY(card);
        QTest::qWait(20);
        QVERIFY(typed && typed != card);
        QVERIFY(typed->isVisible());
        QCOMPARE(typed->form()->text(QStringLiteral("name")), QStringLiteral("Getippt"));
        QCOMPARE(typed->form()->text(QStringLiteral("vorname")), QStringLiteral("Ida"));
        QCOMPARE(card->form()->text(QStringLiteral("name")), QStringLiteral("Brand"));
    }

    // Two new-patient forms open at once ("Abbrechen" keeps the first): each save takes its own
    // number, neither overwrites the other, and each form shows the number it took.
    void twoNewPatientFormsKeepTheirOwnPatients()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QPointer<PDataInput> first = f.patients->newPatient(false);
        QVERIFY(first);
        first->form()->setText(QStringLiteral("name"), QStringLiteral("Erster"));
        f.unsavedAnswers = {2};
        QPointer<PDataInput> second = f.patients->newPatient(false);
        QVERIFY(first && second && first != second);
        QCOMPARE(first->form()->text(0), QStringLiteral("1"));
        QCOMPARE(second->form()->text(0), QStringLiteral("1"));
        second->form()->setText(QStringLiteral("name"), QStringLiteral("Zweiter"));

        clickSave(second);
        clickSave(first);
        QCOMPARE(messages.texts().count(QStringLiteral(" Speichern war erfolgreich. ")), 2);
        QCOMPARE(f.query(QStringLiteral("SELECT nr,f_nr,name FROM patienten_1_vesk ORDER BY nr;")),
                 QList<QStringList>({{"1", "1", "Zweiter"}, {"2", "1", "Erster"}}));
        QCOMPARE(second->form()->text(0), QStringLiteral("1"));
        QCOMPARE(first->form()->text(0), QStringLiteral("2"));
        QCOMPARE(first->form()->text(1), QStringLiteral("1"));
        QCOMPARE(first->windowTitle(), QStringLiteral("Patient  Erster (Nr 2, Fall 1)"));

        // Saving again changes the form's own patient only.
        first->form()->setText(QStringLiteral("vorname"), QStringLiteral("Urs"));
        clickSave(first);
        QCOMPARE(
            f.query(QStringLiteral("SELECT nr,name,vorname FROM patienten_1_vesk ORDER BY nr;")),
            QList<QStringList>({{"1", "Zweiter", ""}, {"2", "Erster", "Urs"}}));
    }

    // Double click opens the short case form, which has the services button; the button on a
    // stored, unchanged case opens the services of that case.
    void caseFormAndServices()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (5,1,'Frei','Ida');")));
        QVERIFY(f.patients->showList(QStringLiteral("treat"), QString()));
        PDataList *list = f.newestList();
        QCOMPARE(list->numRows(), 1);

        QSignalSpy services(f.patients, &PatientsController::servicesRequested);
        auto doubleClick = [&f, list] {
            QTRY_VERIFY(list->isVisible());
            const QRect cell = list->visualRect(list->model()->index(0, 3));
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        };
        doubleClick();
        auto formOf = [&f] { return f.window.findChild<PDataInput *>(QStringLiteral("PDataInput_childsOLDkunde_5_1")); };
        QPointer<PDataInput> form = formOf();
        QVERIFY(form);
        QCOMPARE(form->objectName(), QStringLiteral("PDataInput_childsOLDkunde_5_1"));
        QCOMPARE(form->form()->text(QStringLiteral("name")), QStringLiteral("Frei"));
        QPushButton *le = nullptr;
        for (QPushButton *b : form->bottomBar()->findChildren<QPushButton *>()) {
            if (b->toolTip() == QStringLiteral("Leistungen erfassen"))
                le = b;
        }
        QVERIFY(le);
        QCOMPARE(le->text(), QString());
        QCOMPARE(le->size(), QSize(32, 32));

        // Double-clicking the same row again replaces its form.
        doubleClick();
        QTRY_VERIFY(!form);
        form = formOf();
        QVERIFY(form);
        for (QPushButton *b : form->bottomBar()->findChildren<QPushButton *>()) {
            if (b->toolTip() == QStringLiteral("Leistungen erfassen"))
                le = b;
        }
        QTest::mouseClick(le, Qt::LeftButton);
        QCOMPARE(services.count(), 1);
        QCOMPARE(services.first(), (QVariantList{"5", "1"}));
        QTRY_VERIFY(!form);

        // A case deleted since the list was filled.
        QVERIFY(f.exec(QStringLiteral("DELETE FROM patienten_1_vesk;")));
        QVERIFY(!f.patients->openCurrentCase(f.newestList(), true));
        QVERIFY(messages.texts().contains(QStringLiteral("Patient ist gelöscht worden.")));
    }

    // Two new-case forms of one patient (the first kept with "Abbrechen"): each save takes the
    // next case number then, so neither overwrites the other.
    void twoNewCaseFormsKeepTheirOwnCases()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(
            QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,ort,austritt) "
                           "VALUES (9,1,'Rossi','Gina','Bern','20230101');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        list->setCurrentLine(rowOf(list, "9", "1"));
        QPointer<PDataInput> first = f.patients->newCase(f.newestList());
        QVERIFY(first);
        first->form()->setText(QStringLiteral("ort"), QStringLiteral("Thun"));
        f.unsavedAnswers = {2};
        QPointer<PDataInput> second = f.patients->newCase(f.newestList());
        QVERIFY(first && second && first != second);
        QCOMPARE(second->form()->text(1), QStringLiteral("2"));
        second->form()->setText(QStringLiteral("ort"), QStringLiteral("Biel"));
        clickSave(second);
        clickSave(first);
        QCOMPARE(messages.texts().count(QStringLiteral(" Speichern war erfolgreich. ")), 2);
        QCOMPARE(f.query(QStringLiteral(
                     "SELECT f_nr,ort FROM patienten_1_vesk WHERE nr = 9 ORDER BY f_nr;")),
                 QList<QStringList>({{"1", "Bern"}, {"2", "Biel"}, {"3", "Thun"}}));
        QCOMPARE(first->form()->text(1), QStringLiteral("3"));
    }

    // A patient whose cases name him differently (married since his first case) gets a new case
    // from the form of either case.
    void newCaseOfPatientNamedDifferentlyInCases()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,ort) "
                                      "VALUES (9,1,'Rossi','Gina','19800202','Bern'),"
                                      "(9,2,'Rossi-Meier','Gina','19800202','Thun');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        for (const char *caseNr : {"2", "1"}) {
            list->setCurrentLine(rowOf(list, "9", caseNr));
            QPointer<PDataInput> form = f.patients->newCase(f.newestList());
            QVERIFY(form);
            form->form()->setText(QStringLiteral("ort"), QStringLiteral("Biel"));
            messages.shown.clear();
            clickSave(form);
            QVERIFY2(messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")),
                     qPrintable(messages.texts().join('|')));
            form->close();
            QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        }
        QCOMPARE(f.query(QStringLiteral("SELECT f_nr,name,ort FROM patienten_1_vesk WHERE nr = 9 "
                                        "ORDER BY f_nr;")),
                 QList<QStringList>({{"1", "Rossi", "Bern"},
                                     {"2", "Rossi-Meier", "Thun"},
                                     {"3", "Rossi-Meier", "Biel"},
                                     {"4", "Rossi", "Biel"}}));
    }

    // A new case is MAX + 1 with the old values and no discharge; closing it unsaved creates
    // nothing and asks nothing; the services button of an unsaved case asks first, "Ja" saves.
    void newCaseAndServicesOfUnsavedCase()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        for (int c = 1; c <= 3; ++c)
            QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,ort,austritt) "
                                          "VALUES (9,?,'Rossi','Gina','Bern','20230101');"),
                           {c}));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        list->setCurrentLine(rowOf(list, "9", "2"));

        QPointer<PDataInput> form = f.patients->newCase(f.newestList());
        QVERIFY(form);
        const QString caption = QStringLiteral("Neuer Fall / Wiedereintritt (Gina Rossi, Nr 9, Fall 4)");
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->form()->text(1), QStringLiteral("4"));
        QCOMPARE(form->form()->text(QStringLiteral("ort")), QStringLiteral("Bern"));
        QCOMPARE(form->form()->text(QStringLiteral("austritt")), QString());
        QVERIFY(!form->form()->isModified());
        QVERIFY(form->close());
        QTRY_VERIFY(!form);
        QCOMPARE(f.unsavedAsked, 0);
        QCOMPARE(f.query(QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk;")), QList<QStringList>({{"3"}}));

        form = f.patients->newCase(f.newestList());
        QVERIFY(form);
        f.patients->services(form);
        QVERIFY(messages.texts().contains(QStringLiteral(" Bitte zuerst Daten eingeben und speichern! ")));
        QVERIFY(form);

        form->form()->setText(QStringLiteral("ort"), QStringLiteral("Thun"));
        QSignalSpy services(f.patients, &PatientsController::servicesRequested);
        m_boxAnswers = {0};
        f.patients->services(form);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes.first().contains(QStringLiteral("Sollen diese jetzt gespeichert werden?")));
        QCOMPARE(services.count(), 1);
        QCOMPARE(services.first(), (QVariantList{"9", "4"}));
        QCOMPARE(f.query(QStringLiteral("SELECT f_nr,ort,austritt FROM patienten_1_vesk WHERE nr = 9 AND f_nr = 4;")),
                 QList<QStringList>({{"4", "Thun", ""}}));

        // The driver does the same in one call.
        QCOMPARE(PatientDriver::createCase(f.patients, QStringLiteral("9"), QStringLiteral("4"), {{"ort", "Biel"}}),
                 QStringLiteral("5"));
        QCOMPARE(f.query(QStringLiteral("SELECT ort FROM patienten_1_vesk WHERE nr = 9 AND f_nr = 5;")),
                 QList<QStringList>({{"Biel"}}));
    }

    // Discharge through its dialog: today's date is proposed and stored with the time.
    void discharge()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (3,1,'Keller','Urs');")));
        QVERIFY(f.patients->showList(QStringLiteral("treat"), QString()));
        QString title;
        QString proposed;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            auto *lines = dialog->findChild<PInputLines *>();
            proposed = lines->text(0);
            lines->setText(1, QStringLiteral("10:30"));
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("OK"))
                    b->click();
            }
        });
        f.patients->discharge(f.newestList());
        QCOMPARE(title, QStringLiteral("Austritt von U. Keller (Nr 3, Fall 1)"));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        QCOMPARE(proposed, today);
        QCOMPARE(f.query(QStringLiteral("SELECT austritt,austrittT FROM patienten_1_vesk;")),
                 QList<QStringList>({{today, "10:30"}}));
        QVERIFY(messages.texts().contains(QStringLiteral("Speichern war erfolgreich.")));
        // Discharged: the list in treatment has nobody left.
        QVERIFY(!f.patients->showList(QStringLiteral("treat"), QString()));
        QVERIFY(messages.texts().contains(QStringLiteral("Keine Patienten in Behandlung gefunden.")));
    }

    // The case menu's deletion: refused while a later case exists, asked and done for the last
    // case, and the list is built again.
    void deleteFromCaseMenu()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name) VALUES (4,1,'Weber'),(4,3,'Weber');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();

        const int first = rowOf(list, "4", "1");
        list->setCurrentLine(first);
        // The menu acts on its row's case; opening it chooses no case for the rest of the
        // program (the service window of another patient keeps its own).
        currentPatientNr = QStringLiteral("1");
        currentCaseNr = QStringLiteral("1");
        std::unique_ptr<QMenu> menu(f.patients->casePopupMenu(f.newestList(), first));
        QCOMPARE(currentPatientNr, QStringLiteral("1"));
        QCOMPARE(currentCaseNr, QStringLiteral("1"));
        QSignalSpy services(f.patients, &PatientsController::servicesRequested);
        action(menu.get(), QStringLiteral("Leistungen erfassen"))->trigger();
        QCOMPARE(services.first(), (QVariantList{"4", "1"}));
        action(menu.get(), QStringLiteral("Löschen"))->trigger();
        QCOMPARE(m_boxes, QStringList({QStringLiteral("Achtung!|Diese/r Patient/in kann nicht gelöscht werden, weil "
                                                      "sie/er bereits einen Wiedereintritt hat.")}));
        QCOMPARE(f.query(QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk;")), QList<QStringList>({{"2"}}));

        m_boxes.clear();
        const int last = rowOf(list, "4", "3");
        list->setCurrentLine(last);
        menu.reset(f.patients->casePopupMenu(f.newestList(), last));
        m_boxAnswers = {1};
        action(menu.get(), QStringLiteral("Löschen"))->trigger();
        QCOMPARE(m_boxes, QStringList({QStringLiteral("Achtung!|Wollen Sie den Patienten \n(Pat.-Nr 4, Fall-Nr 3)\n"
                                                      "wirklich löschen?")}));
        QCOMPARE(f.query(QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk;")), QList<QStringList>({{"2"}}));
        m_boxAnswers = {0};
        action(menu.get(), QStringLiteral("Löschen"))->trigger();
        QCOMPARE(f.query(QStringLiteral("SELECT nr,f_nr FROM patienten_1_vesk;")), QList<QStringList>({{"4", "1"}}));
        QTRY_COMPARE(f.newestList()->numRows(), 1);
    }

    // Two forms of one stored case (the first kept with "Abbrechen"): the older save does not
    // undo the newer one; it is refused and shows the case as stored, and its next save writes
    // only what it changed.
    void twoFormsOfOneCase()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,a3_tel,ort) "
                                      "VALUES (3,1,'Graf','Eva','033 111 11 11','Thun');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        QPointer<PDataInput> a = f.patients->openCase(f.newestList(), 0, false);
        QVERIFY(a);
        a->form()->setText(QStringLiteral("ort"), QStringLiteral("Spiez"));
        a->form()->setText(QStringLiteral("a3_tel"), QStringLiteral("033 333 33 33"));
        f.unsavedAnswers = {2};
        QPointer<PDataInput> b = f.patients->openCase(f.newestList(), 0, false);
        QVERIFY(a && b && a != b);

        b->form()->setText(QStringLiteral("a3_tel"), QStringLiteral("033 222 22 22"));
        clickSave(b);
        QCOMPARE(f.query(QStringLiteral("SELECT a3_tel,ort FROM patienten_1_vesk;")),
                 QList<QStringList>({{"033 222 22 22", "Thun"}}));
        messages.shown.clear();
        clickSave(a);
        QVERIFY(!messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")));
        QVERIFY2(messages.texts().join('|').contains(QStringLiteral("an anderer Stelle geändert")),
                 qPrintable(messages.texts().join('|')));
        QCOMPARE(f.query(QStringLiteral("SELECT a3_tel,ort FROM patienten_1_vesk;")),
                 QList<QStringList>({{"033 222 22 22", "Thun"}}));
        // What A typed stays, also in the field B changed too; the value B stored is named beside
        // it, in the field's tip and in the notice.
        QCOMPARE(a->form()->text(QStringLiteral("a3_tel")), QStringLiteral("033 333 33 33"));
        QCOMPARE(a->form()->text(QStringLiteral("ort")), QStringLiteral("Spiez"));
        QVERIFY(a->form()->isModified());
        QWidget *phone = a->form()->data().widget(a->form()->data().lineOfKey(QStringLiteral("a3_tel")));
        QVERIFY(phone);
        QVERIFY2(phone->toolTip().contains(QStringLiteral("033 222 22 22")), qPrintable(phone->toolTip()));
        QVERIFY2(messages.texts().join('|').contains(QStringLiteral("sind erhalten: bitte prüfen und nochmals speichern")),
                 qPrintable(messages.texts().join('|')));
        QVERIFY2(messages.texts().join('|').contains(QStringLiteral("Anderswo ebenfalls geändert, Ihre Eingabe ist erhalten")),
                 qPrintable(messages.texts().join('|')));
        QVERIFY2(messages.texts().join('|').contains(QStringLiteral("gespeichert: \"033 222 22 22\"")),
                 qPrintable(messages.texts().join('|')));

        // Saved again, A's choice is stored.
        clickSave(a);
        QCOMPARE(f.query(QStringLiteral("SELECT a3_tel,ort FROM patienten_1_vesk;")),
                 QList<QStringList>({{"033 333 33 33", "Spiez"}}));
        // B, loaded before A's save, does not bring back the old place either.
        b->form()->setText(QStringLiteral("vorname"), QStringLiteral("Eva Maria"));
        clickSave(b);
        QCOMPARE(f.query(QStringLiteral("SELECT vorname,a3_tel,ort FROM patienten_1_vesk;")),
                 QList<QStringList>({{"Eva", "033 333 33 33", "Spiez"}}));
        QCOMPARE(b->form()->text(QStringLiteral("ort")), QStringLiteral("Spiez"));
    }

    // A form of a deleted case never writes into the new patient who got the freed number.
    void formOfDeletedCase()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,ort) "
                                      "VALUES (1,1,'Abt','Urs','Bern'),(2,1,'Doppelt','Walter','Thun-Gwatt');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        const int row = rowOf(list, "2", "1");
        list->setCurrentLine(row);
        QPointer<PDataInput> old = f.patients->openCase(f.newestList(), row, false);
        QVERIFY(old);
        old->form()->setText(QStringLiteral("vorname"), QStringLiteral("Walti"));
        // A new case of Walter, not saved yet ("Abbrechen" keeps the changed form).
        f.unsavedAnswers = {2};
        QPointer<PDataInput> newCase = f.patients->newCase(f.newestList());
        QVERIFY(newCase && old);
        newCase->form()->setText(QStringLiteral("ort"), QStringLiteral("Spiez"));

        std::unique_ptr<QMenu> menu(f.patients->casePopupMenu(f.newestList(), row));
        m_boxAnswers = {0};
        action(menu.get(), QStringLiteral("Löschen"))->trigger();
        QCOMPARE(f.query(QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk;")), QList<QStringList>({{"1"}}));
        // The next new patient takes the number 2.
        QCOMPARE(PatientDriver::createPatient(f.patients, {{"name", "Neu"}, {"vorname", "Nina"}, {"ort", "Zug"}}),
                 QStringLiteral("2"));
        QVERIFY(old);
        messages.shown.clear();
        clickSave(old);
        QVERIFY(!messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")));
        QCOMPARE(f.query(QStringLiteral("SELECT name,vorname,ort FROM patienten_1_vesk WHERE nr = 2;")),
                 QList<QStringList>({{"Neu", "Nina", "Zug"}}));
        // Walter's new case is not stored as a case of Nina.
        QVERIFY(newCase);
        messages.shown.clear();
        clickSave(newCase);
        QVERIFY(!messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")));
        QCOMPARE(f.query(QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk WHERE nr = 2;")),
                 QList<QStringList>({{"1"}}));
        // Nor do Walter's forms open Nina's services.
        QSignalSpy services(f.patients, &PatientsController::servicesRequested);
        QVERIFY(old);
        f.patients->services(old);
        QCOMPARE(services.count(), 0);
        QVERIFY(messages.texts().contains(QStringLiteral(" Dieser Fall wurde gelöscht. ")));
    }

    // Deleted at another workstation (known only from the deletion recorded in the database) and
    // the number given to a new patient there: the forms of the old case refuse to save and to
    // open services, and a new-case form never numbers a case under a number another person
    // holds now.
    void formOfCaseDeletedElsewhere()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,ort) "
                                      "VALUES (1,1,'Abt','Urs','19600101','Bern'),"
                                      "(2,1,'Doppelt','Walter','19500505','Thun-Gwatt');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        int row = rowOf(list, "2", "1");
        list->setCurrentLine(row);
        QPointer<PDataInput> old = f.patients->openCase(f.newestList(), row, false);
        QVERIFY(old);
        old->form()->setText(QStringLiteral("ort"), QStringLiteral("Spiez"));
        f.unsavedAnswers = {2};
        QPointer<PDataInput> newCase = f.patients->newCase(f.newestList());
        QVERIFY(newCase && old);
        newCase->form()->setText(QStringLiteral("ort"), QStringLiteral("Zug"));

        // The other workstation deletes the case, records it, and gives number 2 to Nina.
        PSQLiteDatabase other(f.database());
        QVERIFY(other.open());
        QVERIFY(CaseDeletions::recordIn(other, "2", "1"));
        other.close();
        QVERIFY(f.exec(QStringLiteral("DELETE FROM patienten_1_vesk WHERE nr = 2;")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,ort) "
                                      "VALUES (2,1,'Neu','Nina','19900909','Chur');")));
        messages.shown.clear();
        clickSave(old);
        QVERIFY2(!messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")),
                 qPrintable(messages.texts().join('|')));
        clickSave(newCase);
        QVERIFY2(!messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")),
                 qPrintable(messages.texts().join('|')));
        QCOMPARE(f.query(QStringLiteral("SELECT f_nr,name,ort FROM patienten_1_vesk WHERE nr = 2;")),
                 QList<QStringList>({{"1", "Neu", "Chur"}}));
        QSignalSpy services(f.patients, &PatientsController::servicesRequested);
        f.patients->services(old);
        QCOMPARE(services.count(), 0);
        QVERIFY(messages.texts().contains(QStringLiteral(" Dieser Fall wurde gelöscht. ")));

        // Without a recorded deletion: Abt's number now names another person (rewritten by an
        // import elsewhere); Abt's new-case form stores nothing under it.
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        row = rowOf(list, "1", "1");
        list->setCurrentLine(row);
        QPointer<PDataInput> abtCase = f.patients->newCase(f.newestList());
        QVERIFY(abtCase);
        abtCase->form()->setText(QStringLiteral("ort"), QStringLiteral("Sion"));
        QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET name = 'Zbinden', vorname = 'Ida' WHERE nr = 1;")));
        messages.shown.clear();
        clickSave(abtCase);
        QVERIFY2(messages.texts().join('|').contains(QStringLiteral("gehört einem anderen Patienten")),
                 qPrintable(messages.texts().join('|')));
        QCOMPARE(f.query(QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk WHERE nr = 1;")),
                 QList<QStringList>({{"1"}}));
    }

    // The name corrected in another form, or written again by an import in another Unicode form
    // and case, while a new-case form is open: still the same person, so the new case is stored
    // under the patient's number.
    void newCaseAfterNameChangedElsewhere_data()
    {
        QTest::addColumn<QString>("stored");  // name, first name of the form's patient
        QTest::addColumn<QString>("changed"); // the same, as another path writes them meanwhile
        QTest::newRow("name corrected") << "Rosi|Anna" << "Rossi|Anna";
        QTest::newRow("capitals, decomposed umlauts")
            << "MÜLLER|JÜRG" << QString::fromUtf8("Mu\xcc\x88ller|Ju\xcc\x88rg");
    }
    void newCaseAfterNameChangedElsewhere()
    {
        QFETCH(QString, stored);
        QFETCH(QString, changed);
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,ort) "
                                      "VALUES (4,1,?,?,'19700101','Bern');"),
                       {stored.section('|', 0, 0), stored.section('|', 1, 1)}));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        list->setCurrentLine(rowOf(list, "4", "1"));
        QPointer<PDataInput> newCase = f.patients->newCase(f.newestList());
        QVERIFY(newCase);
        newCase->form()->setText(QStringLiteral("ort"), QStringLiteral("Zug"));
        QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET name = ?, vorname = ? WHERE nr = 4;"),
                       {changed.section('|', 0, 0), changed.section('|', 1, 1)}));
        messages.shown.clear();
        clickSave(newCase);
        QVERIFY2(messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")),
                 qPrintable(messages.texts().join('|')));
        QCOMPARE(f.query(QStringLiteral("SELECT f_nr,ort FROM patienten_1_vesk WHERE nr = 4 ORDER BY f_nr;")),
                 QList<QStringList>({{"1", "Bern"}, {"2", "Zug"}}));
    }

    // A date that does not exist is never stored: the save is refused naming the field and the
    // stored date stays; typed into a new patient's form, no patient is made.
    void impossibleDatesRefused()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,eintritt,austritt) "
                                      "VALUES (3,1,'Graf','Eva','19700309','20260105','');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        QPointer<PDataInput> form = f.patients->openCase(f.newestList(), 0, false);
        QVERIFY(form);
        PInputLines *lines = form->form();
        const struct {
            const char *column;
            const char *typed;
            const char *label;
        } cases[] = {{"geb", "31.02.1970", "Geburtsdatum"}, {"geb", "32.1.1970", "Geburtsdatum"},
                     {"geb", "12345678", "Geburtsdatum"},   {"geb", "29.02.25", "Geburtsdatum"},
                     {"eintritt", "1.13.2020", "Eintritt"}, {"eintritt", "31.02.2026", "Eintritt"},
                     {"austritt", "30.02.2026", "Austritt"}};
        for (const auto &c : cases) {
            QLineEdit *edit = lines->lineEdit(lines->data().lineOfKey(QLatin1String(c.column)));
            QVERIFY(edit);
            const QString before = edit->text();
            edit->setText(QLatin1String(c.typed));
            messages.shown.clear();
            clickSave(form);
            QVERIFY2(messages.texts().join('|').contains(QStringLiteral("Das Datum im Feld \"") + QLatin1String(c.label)
                                                         + QStringLiteral("\" gibt es nicht")),
                     qPrintable(QLatin1String(c.typed) + QLatin1Char(' ') + messages.texts().join('|')));
            QVERIFY(!messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")));
            QCOMPARE(f.query(QStringLiteral("SELECT geb,eintritt,austritt FROM patienten_1_vesk;")),
                     QList<QStringList>({{"19700309", "20260105", ""}}));
            edit->setText(before);
        }
        // A day alone beyond the days of this month is kept for correcting, never emptied.
        PDateIn::setToday(QDate(2026, 2, 10));
        for (const char *typed : {"31", "30"}) {
            auto *eintritt = qobject_cast<PDateIn *>(lines->lineEdit(lines->data().lineOfKey(QStringLiteral("eintritt"))));
            QVERIFY(eintritt);
            const QString before = eintritt->text();
            eintritt->clear();
            QTest::keyClicks(eintritt, QLatin1String(typed));
            eintritt->controlDate();
            QCOMPARE(eintritt->text(), QLatin1String(typed));
            messages.shown.clear();
            clickSave(form);
            QVERIFY2(messages.texts().join('|').contains(QStringLiteral("Das Datum im Feld \"Eintritt\" gibt es nicht")),
                     qPrintable(messages.texts().join('|')));
            QCOMPARE(f.query(QStringLiteral("SELECT eintritt FROM patienten_1_vesk;")), QList<QStringList>({{"20260105"}}));
            eintritt->setText(before);
        }
        PDateIn::setToday(QDate());
        lines->lineEdit(lines->data().lineOfKey(QStringLiteral("geb")))->setText(QStringLiteral("9.3.1971"));
        messages.shown.clear();
        clickSave(form);
        QVERIFY(messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")));
        QCOMPARE(f.query(QStringLiteral("SELECT geb FROM patienten_1_vesk;")), QList<QStringList>({{"19710309"}}));

        // A newcomer types the date into the new patient's form and leaves the line.
        QPointer<PDataInput> newForm = f.patients->newPatient(true);
        QVERIFY(newForm);
        newForm->form()->setText(QStringLiteral("name"), QStringLiteral("Neu"));
        QLineEdit *geb = newForm->form()->lineEdit(newForm->form()->data().lineOfKey(QStringLiteral("geb")));
        QVERIFY(geb);
        geb->setFocus();
        QTest::keyClicks(geb, QStringLiteral("31.02.1970"));
        QTest::keyClick(geb, Qt::Key_Tab);
        messages.shown.clear();
        clickSave(newForm);
        QVERIFY(!messages.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")));
        QCOMPARE(f.query(QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk;")), QList<QStringList>({{"1"}}));
    }

    // A patient number still used by services, invoices or the history is never given to a new
    // patient, nor a case number to a new case.
    void numbersInUseNotGivenAgain()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (1,1,'Abt','Urs');")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste) "
                                      "VALUES ('1','2','1','20260101','1','00.0010','TarM');")));
        QCOMPARE(PatientDriver::createPatient(f.patients, {{"name", "Neu"}, {"vorname", "Nina"}}), QStringLiteral("3"));
        QVERIFY(f.exec(QStringLiteral("CREATE TABLE praxis_allergien (nr TEXT, f_nr TEXT, text TEXT);")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO praxis_allergien VALUES ('4','1','Allergie Penicillin'),"
                                      "('1','2','Allergie Nüsse');")));
        QCOMPARE(PatientDriver::createPatient(f.patients, {{"name", "Roth"}, {"vorname", "Eli"}}), QStringLiteral("5"));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        list->setCurrentLine(rowOf(list, "1", "1"));
        QPointer<PDataInput> form = f.patients->newCase(f.newestList());
        QVERIFY(form);
        QCOMPARE(form->form()->text(1), QStringLiteral("3"));
    }

    // A case with medical history, medication or any other rows kept under its numbers is not
    // deleted: its number is never given to the next patient.
    void deleteRefusedForHistory()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name) VALUES (1,1,'Abt'),(2,1,'Weber');")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO kg_verlauf_vesk (nr,k_nr,k_f_nr,titel,text) "
                                      "VALUES (1,2,1,'Befund','HIV positiv');")));
        // A table of the practice keyed by the patient's own column names counts as well.
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name) VALUES (3,1,'Roth');")));
        QVERIFY(f.exec(QStringLiteral("CREATE TABLE praxis_allergien (nr TEXT, f_nr TEXT, text TEXT);")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO praxis_allergien VALUES ('3','1','Allergie Penicillin');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        const int row = rowOf(list, "2", "1");
        list->setCurrentLine(row);
        std::unique_ptr<QMenu> menu(f.patients->casePopupMenu(f.newestList(), row));
        m_boxAnswers = {0, 0};
        action(menu.get(), QStringLiteral("Löschen"))->trigger();
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().contains(QStringLiteral("Dieser Fall (Pat.-Nr 2, Fall-Nr 1) kann nicht gelöscht "
                                                         "werden, weil zu ihm bereits Einträge der Krankengeschichte")),
                 qPrintable(m_boxes.first()));
        QCOMPARE(f.query(QStringLiteral("SELECT nr,f_nr FROM patienten_1_vesk ORDER BY nr;")),
                 QList<QStringList>({{"1", "1"}, {"2", "1"}, {"3", "1"}}));

        m_boxes.clear();
        const int roth = rowOf(list, "3", "1");
        list->setCurrentLine(roth);
        menu.reset(f.patients->casePopupMenu(f.newestList(), roth));
        m_boxAnswers = {0, 0};
        action(menu.get(), QStringLiteral("Löschen"))->trigger();
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().contains(QStringLiteral("Dieser Fall (Pat.-Nr 3, Fall-Nr 1) kann nicht gelöscht")),
                 qPrintable(m_boxes.first()));
        QCOMPARE(f.query(QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk WHERE nr = 3;")),
                 QList<QStringList>({{"1"}}));
    }

    // The case menu's web searches open the directory whose paths they write, at the same base
    // address as the address list's button of that directory.
    void webSearchesFromCaseMenu()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,strasse,plz,ort) "
                                      "VALUES (3,1,'Graf','Eva','Seestrasse 4','3600','Thun');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        const int row = rowOf(list, "3", "1");
        list->setCurrentLine(row);
        std::unique_ptr<QMenu> menu(f.patients->casePopupMenu(f.newestList(), row));
        Platform::FakeDesktop desktop;
        Platform::Desktop::setInstance(&desktop);
        action(menu.get(), QStringLiteral("Name im Web suchen"))->trigger();
        action(menu.get(), QStringLiteral("Ort im Web suchen"))->trigger();
        Platform::Desktop::setInstance(nullptr);
        QCOMPARE(desktop.calls.size(), 2);
        QCOMPARE(desktop.calls.at(0).target, QStringLiteral("https://www.local.ch/de/q?what=Eva+Graf&where=3600"));
        QCOMPARE(desktop.calls.at(1).target, QStringLiteral("https://www.local.ch/de/q?where=3600+Seestrasse 4"));
    }

    // The list acts only on the case a row shows. Another workstation deletes Anna Zahn's case
    // and gives its number to Bruno: "Austritt" and "Löschen" on Anna's row refuse by name and
    // leave Bruno's case alone; the same when it happens while the discharge dialog is open.
    void listActsOnTheCaseItShows()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb) "
                                      "VALUES (3,1,'Zahn','Anna','19600201'),(5,1,'Roth','Eva','19700303');")));
        const auto givenToBruno = [&f](const char *nr) {
            PSQLiteDatabase other(f.database());
            QVERIFY(other.open());
            QCOMPARE(PatientCases::deleteCase(&other, PatientCases::caseStamp(&other, QLatin1String(nr),
                                                                              QStringLiteral("1"))),
                     PatientCases::DeleteCheck::Allowed);
            other.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (?,1,'Keller','Bruno');"),
                       {QLatin1String(nr)});
            QCOMPARE(other.lastError(), QString());
            other.close();
        };
        // Answers the discharge dialog with a time and "OK", after running elsewhere first.
        bool dialogShown = false;
        const auto answerDischarge = [&dialogShown](const std::function<void()> &elsewhere) {
            QTimer::singleShot(0, [&dialogShown, elsewhere] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                dialogShown = true;
                if (elsewhere)
                    elsewhere();
                dialog->findChild<PInputLines *>()->setText(1, QStringLiteral("10:30"));
                for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                    if (b->text() == QStringLiteral("OK"))
                        b->click();
                }
            });
        };
        const QString refusedAnna = QStringLiteral(
            "Achtung!|Der Fall Anna Zahn (Pat.-Nr 3, Fall-Nr 1) wurde inzwischen geändert oder gelöscht; unter "
            "seiner Nummer ist jetzt nicht mehr der Fall gespeichert, den die Liste zeigt.\n"
            "Es wurde nichts gespeichert. Bitte die Patientenliste neu öffnen.");
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        const int anna = rowOf(list, "3", "1");
        list->setCurrentLine(anna);
        givenToBruno("3");

        answerDischarge({});
        f.patients->discharge(f.newestList());
        QCOMPARE(m_boxes, QStringList({refusedAnna}));
        QVERIFY(!messages.texts().contains(QStringLiteral("Speichern war erfolgreich.")));
        std::unique_ptr<QMenu> menu(f.patients->casePopupMenu(f.newestList(), anna));
        m_boxes.clear();
        action(menu.get(), QStringLiteral("Löschen"))->trigger();
        QCOMPARE(m_boxes, QStringList({refusedAnna}));
        QCOMPARE(f.query(QStringLiteral("SELECT nr,f_nr,name,vorname,austritt,austrittT FROM patienten_1_vesk "
                                        "ORDER BY nr;")),
                 QList<QStringList>({{"3", "1", "Keller", "Bruno", "", ""}, {"5", "1", "Roth", "Eva", "", ""}}));
        // Every other entry of Anna's row refuses the same: no new case, services or data of
        // Bruno under Anna's name.
        QStringList servicesOpened;
        connect(f.patients, &PatientsController::servicesRequested, this,
                [&servicesOpened](const QString &nr, const QString &caseNr) { servicesOpened << nr + QLatin1Char('/') + caseNr; });
        for (const char *entry : {"Neuer Fall / Wiedereintritt", "Leistungen erfassen", "Wichtigste Daten", "Alle Daten"}) {
            m_boxes.clear();
            QAction *a = action(menu.get(), QString::fromUtf8(entry));
            QVERIFY2(a, entry);
            a->trigger();
            QVERIFY2(m_boxes == QStringList({refusedAnna}), qPrintable(QString::fromUtf8(entry) + QLatin1Char(':') + m_boxes.join('|')));
        }
        QVERIFY(servicesOpened.isEmpty());
        QCOMPARE(f.query(QStringLiteral("SELECT nr,f_nr FROM patienten_1_vesk ORDER BY nr,f_nr;")),
                 QList<QStringList>({{"3", "1"}, {"5", "1"}}));

        // While the dialog of Eva Roth's discharge is open.
        dialogShown = false;
        m_boxes.clear();
        list->setCurrentLine(rowOf(list, "5", "1"));
        answerDischarge([&givenToBruno] { givenToBruno("5"); });
        f.patients->discharge(f.newestList());
        QVERIFY(dialogShown);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().contains(QStringLiteral("Der Fall Eva Roth (Pat.-Nr 5, Fall-Nr 1) wurde inzwischen")),
                 qPrintable(m_boxes.join('|')));
        QVERIFY(!messages.texts().contains(QStringLiteral("Speichern war erfolgreich.")));
        QCOMPARE(f.query(QStringLiteral("SELECT name,austritt,austrittT FROM patienten_1_vesk WHERE nr = 5;")),
                 QList<QStringList>({{"Keller", "", ""}}));

        // A list read again shows Bruno, and acts on him.
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        list = f.newestList();
        list->setCurrentLine(rowOf(list, "3", "1"));
        m_boxes.clear();
        answerDischarge({});
        f.patients->discharge(f.newestList());
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(messages.texts().contains(QStringLiteral("Speichern war erfolgreich.")));
        QCOMPARE(f.query(QStringLiteral("SELECT name,austrittT FROM patienten_1_vesk WHERE nr = 3;")),
                 QList<QStringList>({{"Keller", "10:30"}}));
    }

    // A billed case whose open services are gone (invoiced and archived) is refused with its
    // reason, before the question and without removing the row: its number stays taken.
    void deleteFromCaseMenuRefusesBilledCase()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name) VALUES (1,1,'Abt'),(2,1,'Weber');")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (k_nr,k_f_nr,r_nr,pos_nr) VALUES (2,1,1,'00.0010');")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO r_vesk (nr,pat_nr,pat_fallnr) VALUES (1,2,1);")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        PDataList *list = f.newestList();
        const int row = rowOf(list, "2", "1");
        list->setCurrentLine(row);
        std::unique_ptr<QMenu> menu(f.patients->casePopupMenu(f.newestList(), row));
        m_boxAnswers = {0, 0};
        action(menu.get(), QStringLiteral("Löschen"))->trigger();
        QCOMPARE(m_boxes, QStringList({QStringLiteral(
                              "Achtung!|Dieser Fall (Pat.-Nr 2, Fall-Nr 1) kann nicht gelöscht werden, weil bereits "
                              "Rechnungen oder archivierte Leistungen zu ihm bestehen.\nSeine Nummer bleibt ihnen "
                              "zugeordnet und wird keinem neuen Patienten gegeben.")}));
        QCOMPARE(f.query(QStringLiteral("SELECT nr,f_nr FROM patienten_1_vesk ORDER BY nr;")),
                 QList<QStringList>({{"1", "1"}, {"2", "1"}}));
        QCOMPARE(f.newestList()->numRows(), 2);
    }
};

VESK_TEST(PatientFormsTest)
#include "tst_patientforms.moc"
