// The therapists' roles on the invoice: the chooser driven through its list, the keys written to
// vesk.ini, the reduction factor that follows the service provider and the caption naming it.
#include "billingsettings.h"
#include "dialoglist.h"
#include "masterdatafixture.h"
#include "masterlists.h"
#include "modalwatch.h"
#include "pinifile.h"
#include "plistedit.h"
#include "psqlitedatabase.h"
#include "servicestate.h"
#include "testregistry.h"
#include "testsupport.h"
#include "therapistroleactions.h"
#include "therapistroles.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QtTest>

namespace {

QString iniValue(MasterDataFixture &f, const QString &group, const QString &key)
{
    PIniFile ini(f.folder.file("vesk.ini"));
    ini.setGroup(group);
    return ini.readEntry(key, QStringLiteral("<none>"));
}

// Picks the therapist nr in the next chooser with Return, noting the caption and the list order;
// an empty nr cancels with Escape.
void pickNext(const QString &nr, QString *caption = nullptr, QStringList *order = nullptr)
{
    // Captures by value because the handler runs after pickNext() has returned, when references to
    // its parameters would dangle. The two pointers are copied as well, so the strings they point
    // to must live until the chooser has closed.
    onNextModal<dialogList>([=](dialogList *d) {
        if (caption)
            *caption = d->windowTitle();
        if (order) {
            for (int r = 0; r < d->list->numRows(); ++r)
                *order << d->list->cellText(r, 0);
        }
        // Leaves before a line is selected, so a cancelled chooser gets no Return. A default
        // QString() counts as empty too.
        if (nr.isEmpty()) {
            QTest::keyClick(d, Qt::Key_Escape);
            return;
        }
        // Looks the number up in column 0, so the pick does not depend on how the list is sorted.
        d->list->setCurrentLine(d->list->findLine(0, nr));
        QTest::keyClick(d->list, Qt::Key_Return);
    });
}

} // namespace

class TherapistRolesTest : public QObject
{
    Q_OBJECT

private:
    // The names run against the numbers on purpose: Arm is 3, Berg 2, Zahn 1, so a list sorted by
    // name cannot be mistaken for one sorted by number. Therapist 3 has an empty EAN, which the
    // reduction factor test needs.
    bool addTherapists(MasterDataFixture &f)
    {
        return f.exec("INSERT INTO therapeuten_1_vesk (nr, ean, name, vorname) VALUES "
                      "(1, '7601000000001', 'Zahn', 'Anna'), (2, '7601000000002', 'Berg', 'Beat'), "
                      "(3, '', 'Arm', 'Carla');");
    }

private slots:
    // QtTest calls this before every test function and every data row. The switch is a global, so
    // a value left on by one test would otherwise decide whether the next one sees a change.
    void init()
    {
        reductionFactorSwitch = false;
    }

    // The provider chosen in the dialog: stored, confirmed, named in the caption; its EAN in the
    // reduction list switches the factor on once, choosing it again changes nothing more.
    void providerFromDialog()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addTherapists(f));
        // The list holds 7601000000009, an empty entry and 7601000000002. Only therapist 2 has an
        // EAN in it, and the factor starts as "Aus", so choosing him must be a real change.
        f.folder.write("vesk.ini",
                       "[DavUzodo]\nReduktion_EAN_Liste = 7601000000009;;7601000000002\n"
                       "Reduktionsfaktor = Aus\n");
        f.window.setWindowTitle("vesk. Praxis");
        TherapistRoleActions roles(&f.window);
        // Has to be connected before the first choice, or the signal sent during choose() would go
        // uncounted.
        QSignalSpy switched(&roles, &TherapistRoleActions::reductionSwitched);
        QString caption;
        QStringList order;
        pickNext("2", &caption, &order);
        roles.choose(TherapistRoleActions::Provider);
        QCOMPARE(caption, QStringLiteral("Therapeut als Leistungserbringer auswählen"));
        // Sorted by name: Arm (3), Berg (2), Zahn (1).
        QCOMPARE(order, (QStringList{"3", "2", "1"}));
        QCOMPARE(iniValue(f, "Therapeut", "chefNrLe"), QStringLiteral("2"));
        // The provider has its own key; choosing one must not touch the biller's.
        QCOMPARE(iniValue(f, "Therapeut", "chefNr"), QStringLiteral("<none>"));
        QCOMPARE(f.notices.texts(),
                 QStringList{" Therapeut Nr. 2 als Leistungserbringer gespeichert. "});
        QCOMPARE(f.notices.shown.first().ms, 4000);
        QVERIFY(reductionFactorSwitch);
        QCOMPARE(switched.size(), 1);
        QCOMPARE(iniValue(f, "DavUzodo", "Reduktionsfaktor"), QStringLiteral("Ein"));
        // The title was "vesk. Praxis": the part up to the first full stop, "vesk", is kept and
        // the provider is appended.
        QCOMPARE(f.window.windowTitle(), QStringLiteral("vesk -- Leistungserbringer: Beat Berg. "));

        // A number passed in directly opens no chooser and brings no confirmation, so the notice
        // count stays at the one from choose().
        roles.makeProvider("2");
        QCOMPARE(switched.size(), 1);
        QCOMPARE(f.notices.shown.size(), 1);
        // A provider outside the list switches it off; one without EAN leaves it.
        roles.makeProvider("1");
        // Therapist 1 has 7601000000001, which is not in the list: on becomes off, the second
        // signal in all.
        QCOMPARE(switched.size(), 2);
        QVERIFY(!reductionFactorSwitch);
        QCOMPARE(iniValue(f, "DavUzodo", "Reduktionsfaktor"), QStringLiteral("Aus"));
        // Set by hand because the switch is off at this point; left off, "unchanged" could not be
        // told from "switched off" for therapist 3.
        reductionFactorSwitch = true;
        roles.makeProvider("3");
        QCOMPARE(switched.size(), 2);
        QVERIFY(reductionFactorSwitch);
        // The former provider's name is replaced, not followed by a second one.
        QCOMPARE(f.window.windowTitle(), QStringLiteral("vesk -- Leistungserbringer: Carla Arm. "));
    }

    // Provider has no row here because providerFromDialog() covers it along with the factor and
    // the title. The role travels as an int and is cast back in oneRole().
    void oneRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("confirmation");
        QTest::newRow("biller") << int(TherapistRoleActions::Biller) << "chefNr"
                                << "Therapeut als Rechnungssteller auswählen"
                                << " Therapeut Nr. 3 als Rechnungssteller gespeichert. ";
        QTest::newRow("biller copy")
            << int(TherapistRoleActions::BillerCopy) << "chefNrCopy"
            << "Therapeut als Rechnungssteller für Kopie/Beleg auswählen"
            << " Therapeut Nr. 3 als Rechnungssteller für Kopie/Beleg gespeichert. ";
        QTest::newRow("provider copy")
            << int(TherapistRoleActions::ProviderCopy) << "chefNrLeCopy"
            << "Therapeut als Leistungserbringer für Kopie/Beleg auswählen"
            << " Therapeut Nr. 3 als Leistungserbringer für Kopie/Beleg gespeichert. ";
        // The two texts differ for this role: the caption names the "Einzahlungsschein", the
        // confirmation does not.
        QTest::newRow("payee") << int(TherapistRoleActions::Payee) << "chefNrEZ"
                               << "Therapeut als Zahlungsempfänger vom Einzahlungsschein auswählen"
                               << " Therapeut Nr. 3 als Zahlungsempfänger gespeichert. ";
    }

    void oneRole()
    {
        QFETCH(int, role);
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(QString, confirmation);
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addTherapists(f));
        TherapistRoleActions roles(&f.window);
        QString shown;
        pickNext("3", &shown);
        roles.choose(TherapistRoleActions::Role(role));
        QCOMPARE(shown, caption);
        for (const QString &k : TherapistRoles::keys())
            QCOMPARE(iniValue(f, "Therapeut", k),
                     k == key ? QStringLiteral("3") : QStringLiteral("<none>"));
        QCOMPARE(f.notices.texts(), QStringList{confirmation});
    }

    // The chooser lists 1, 2 and 3; while it is open another workstation deletes therapist 2
    // (and perhaps gives the number to a new therapist), or renames it, or corrects its address.
    // Picking the listed "2" then stores nothing and names the therapist, except after a mere
    // correction of the address, which still names the same therapist.
    void pickedTherapistChangedSinceListed_data()
    {
        QTest::addColumn<int>("role");
        // A code word for what the other workstation does; the handler in the test compares it
        // literally, so a new word here needs a branch there.
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("notice");
        const QString deleted = QStringLiteral(
            " Therapeut Nr. 2 (Beat Berg) wurde inzwischen in einem anderen Fenster oder an einem anderen "
            "Arbeitsplatz gelöscht und wurde nicht als %1 gespeichert. Bitte wählen Sie erneut aus der Liste. ");
        const QString renamed = QStringLiteral(
            " Therapeut Nr. 2 (Beat Berg) ist inzwischen als Nora Neu gespeichert und wurde nicht als %1 "
            "gespeichert. Bitte wählen Sie erneut aus der Liste. ");
        const int biller = int(TherapistRoleActions::Biller);
        QTest::newRow("biller, deleted") << biller << "delete" << "chefNr" << deleted.arg("Rechnungssteller");
        // After this step and after "rename", number 2 belongs to Nora Neu in both cases, yet the
        // expected notices differ: here the listed therapist is gone, there the same record has a
        // new name. Number and name alone cannot tell the two apart.
        QTest::newRow("biller, number given again")
            << biller << "delete, new" << "chefNr" << deleted.arg("Rechnungssteller");
        QTest::newRow("biller, another name") << biller << "rename" << "chefNr" << renamed.arg("Rechnungssteller");
        QTest::newRow("biller, address corrected")
            << biller << "address" << "chefNr" << " Therapeut Nr. 2 als Rechnungssteller gespeichert. ";
        QTest::newRow("provider, deleted") << int(TherapistRoleActions::Provider) << "delete" << "chefNrLe"
                                           << deleted.arg("Leistungserbringer");
        QTest::newRow("payee, number given again")
            << int(TherapistRoleActions::Payee) << "delete, new" << "chefNrEZ"
            << deleted.arg("Zahlungsempfänger vom Einzahlungsschein");
        // The key is only read back in the address row. The refusals compare the whole file, which
        // covers all five keys for this role.
        QTest::newRow("all roles, deleted") << int(TherapistRoleActions::All) << "delete" << "chefNr"
                                            << deleted.arg("Therapeut für alle Funktionen");
    }
    void pickedTherapistChangedSinceListed()
    {
        QFETCH(int, role);
        QFETCH(QString, elsewhere);
        QFETCH(QString, key);
        QFETCH(QString, notice);
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addTherapists(f));
        const QByteArray before = f.folder.read("vesk.ini");
        TherapistRoleActions roles(&f.window);
        onNextModal<dialogList>([&](dialogList *d) {
            // The other workstation, while the list is shown.
            if (elsewhere.startsWith(QLatin1String("delete"))) {
                // Uses a connection of its own, as another workstation would, and closes it before
                // the steps below change the table again.
                PSQLiteDatabase other(f.database());
                QVERIFY(other.open());
                QVERIFY(MasterLists::deleteListed(other, MasterLists::storedRecord(other, true, QStringLiteral("2")), {})
                            .deleted);
                other.close();
            }
            // Follows the deletion above, which also runs for "delete, new", so number 2 is free
            // to be given again.
            if (elsewhere == QLatin1String("delete, new"))
                QVERIFY(f.exec("INSERT INTO therapeuten_1_vesk (nr, ean, name, vorname) VALUES (2, '', 'Neu', 'Nora');"));
            if (elsewhere == QLatin1String("rename"))
                QVERIFY(f.exec("UPDATE therapeuten_1_vesk SET name = 'Neu', vorname = 'Nora' WHERE nr = 2;"));
            if (elsewhere == QLatin1String("address"))
                QVERIFY(f.exec("UPDATE therapeuten_1_vesk SET strasse = 'Neuweg 1' WHERE nr = 2;"));
            d->list->setCurrentLine(d->list->findLine(0, QStringLiteral("2")));
            QTest::keyClick(d->list, Qt::Key_Return);
        });
        roles.choose(TherapistRoleActions::Role(role));
        // value(0) yields an empty string when no notice came, so the comparison fails with a
        // readable message instead of an index assertion.
        QCOMPARE(f.notices.texts().value(0), notice);
        if (elsewhere == QLatin1String("address")) {
            QCOMPARE(iniValue(f, "Therapeut", key), QStringLiteral("2"));
        } else {
            QCOMPARE(f.notices.texts().size(), 1);
            // Byte for byte, so even a rewritten but equivalent file would count as a write.
            QCOMPARE(f.folder.read("vesk.ini"), before);
        }
    }

    // The role keys are written only through the store of a picked therapist, which checks the
    // pick, or for a number the program gives itself (makeProvider with a number): a source scan
    // of every function that writes them.
    void roleKeysWrittenOnlyAfterTheCheck()
    {
        // The trailing slash is part of the root, so cutting root.size() characters off a path
        // leaves "vesk/masterdata/..." without a leading slash, the form expected at the end.
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QStringList writers;
        for (const QString &folder : {QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                      QStringLiteral("vesk_validator"), QStringLiteral("vesk_card"),
                                      QStringLiteral("vesk_print"), QStringLiteral("platform")}) {
            QDirIterator it(root + folder, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString relative = path.mid(root.size());
                if (relative.endsWith(QLatin1String("/therapistroles.cpp")))
                    continue; // the writer itself
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QString function, body;
                // Judges the function collected so far. The name is the last word before the first
                // parenthesis: a heading "void A::b(int c)" gives "A::b". Before the first heading
                // both strings are empty and nothing is reported.
                const auto judge = [&] {
                    const QString name = function.section(QLatin1Char('('), 0, 0).section(QLatin1Char(' '), -1);
                    if (body.contains(QLatin1String("TherapistRoles::store(")))
                        writers << relative + QStringLiteral(" ") + name + QStringLiteral(" writes");
                    // The body includes its own heading line, so the definition of storeRoleKeys
                    // would look like a call to itself without the test on the name. A caller is
                    // marked "checks" if pickedTherapistRefusal( occurs anywhere in its body; the
                    // order of the two calls is not examined.
                    if (body.contains(QLatin1String("storeRoleKeys(")) && !name.endsWith(QLatin1String("storeRoleKeys")))
                        writers << relative + QStringLiteral(" ") + name
                                       + (body.contains(QLatin1String("pickedTherapistRefusal(")) ? QStringLiteral(" checks")
                                                                                                  : QStringLiteral(" stores"));
                };
                for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                    // Drops line comments, so that merely mentioning one of the functions does not
                    // count as calling it.
                    const QString code = line.section(QLatin1String("//"), 0, 0);
                    // Takes a line for a heading when it starts in the first column and has a
                    // parenthesis. This relies on the source layout: indented statements, wrapped
                    // parameters and lone braces stay with the current body, and preprocessor
                    // lines are excluded.
                    if (!code.isEmpty() && !code.at(0).isSpace() && code.contains(QLatin1Char('('))
                        && !code.startsWith(QLatin1Char('#'))) {
                        // Must come before the reset, while function and body still belong to the
                        // previous heading.
                        judge();
                        function = code.trimmed();
                        body.clear();
                    }
                    body += code + QLatin1Char('\n');
                }
                // The last function of a file has no heading after it to trigger its judgement.
                judge();
            }
        }
        // QDirIterator promises no order. The expected list is in sorted order too, with capital
        // letters before small ones.
        writers.sort();
        const QString file = QStringLiteral("vesk/masterdata/widgets/therapistroleactions.cpp ");
        // An exact list, so it fails for a new writer, for a picked therapist stored without the
        // check, and also if the scan finds nothing.
        QCOMPARE(writers, (QStringList{file + QStringLiteral("TherapistRoleActions::makeProvider stores"),
                                       file + QStringLiteral("storePickedTherapist checks"),
                                       file + QStringLiteral("storeRoleKeys writes")}));
    }

    // A write-protected vesk.ini keeps no choice: the user is told instead of left guessing.
    void unwritableSettings()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addTherapists(f));
        const QString ini = f.folder.file("vesk.ini");
        const QByteArray before = f.folder.read("vesk.ini");
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        TherapistRoleActions roles(&f.window);
        pickNext("3");
        roles.choose(TherapistRoleActions::Biller);
        pickNext("2");
        // Without a number makeProvider() asks through the chooser, hence the answer queued just
        // before.
        roles.makeProvider(QString());
        // Made writable again before the first comparison, because a failing QCOMPARE leaves the
        // function at once and would leave the file protected.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(f.folder.read("vesk.ini"), before);
        const QString refused = " Therapeut Nr. %1 konnte nicht gespeichert werden: die Datei "
                                "vesk.ini ist nicht beschreibbar. ";
        // One refusal per attempt and no confirmation beside it.
        QCOMPARE(f.notices.texts(), (QStringList{refused.arg(3), refused.arg(2)}));
    }

    // All roles: cancelled writes nothing at all; chosen writes the five keys and makes the
    // provider without a second question or confirmation.
    void allRoles()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(addTherapists(f));
        const QByteArray before = f.folder.read("vesk.ini");
        TherapistRoleActions roles(&f.window);
        QString caption;
        pickNext(QString(), &caption);
        roles.choose(TherapistRoleActions::All);
        QCOMPARE(caption, QStringLiteral("Therapeut für alle Funktionen auswählen"));
        QCOMPARE(f.folder.read("vesk.ini"), before);
        QVERIFY(f.notices.shown.isEmpty());

        // Only one answer is queued: the provider is set from the same pick, without a second
        // chooser.
        pickNext("2");
        roles.choose(TherapistRoleActions::All);
        for (const QString &k : TherapistRoles::keys())
            QCOMPARE(iniValue(f, "Therapeut", k), QStringLiteral("2"));
        // Exactly one notice, so the provider's own confirmation must stay away when it is set as
        // part of all roles.
        QCOMPARE(f.notices.texts(),
                 QStringList{" Therapeut Nr. 2 für alle Funktionen gespeichert. "});
    }

    void providerCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "vesk"
                               << "vesk -- Leistungserbringer: Eva Muster. ";
        // Only the first full stop counts: "vesk. Praxis. Bern" is cut to "vesk", not to "vesk.
        // Praxis".
        QTest::newRow("cut at first stop") << "vesk. Praxis. Bern"
                                           << "vesk -- Leistungserbringer: Eva Muster. ";
        // Cutting at the full stop alone would leave "vesk -- Leistungserbringer: Hans Alt", so
        // the old provider part has to be removed as well.
        QTest::newRow("name replaced") << "vesk -- Leistungserbringer: Hans Alt. "
                                       << "vesk -- Leistungserbringer: Eva Muster. ";
    }

    void providerCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        QCOMPARE(TherapistRoles::providerCaption(caption, "Eva Muster"), expected);
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in this .cpp and not in
// a header.
VESK_TEST(TherapistRolesTest)
#include "tst_therapistroles.moc"
