// The file entries of the master-data menus: the questions asked, the notices shown and what
// reaches the database or the file, with the file dialogs answered through their hook.
#include "masterdatafixture.h"
#include "masterfileactions.h"
#include "masterfiles.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "psqlitedatabase.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QtTest>

using MasterFiles::Kind;
using MasterFiles::Mode;

namespace {

// A line with the fields of its file's header: the given ones, then empty fields.
QByteArray full(Kind kind, const QByteArray &line)
{
    const int missing = MasterFiles::header(kind).count('\t') - line.count('\t');
    return line + QByteArray("\t").repeated(missing);
}

} // namespace

class MasterFileActionsTest : public QObject
{
    Q_OBJECT

private:
    QString m_answer; // the file the dialogs choose
    QStringList m_captions;

private slots:
    void init()
    {
        m_captions.clear();
        MasterFileActions::setFileAsker([this](const QString &caption, bool) {
            m_captions << caption;
            return m_answer;
        });
    }
    void cleanup() { MasterFileActions::setFileAsker({}); }

    // An existing file is replaced only after "Ja", as a whole; a target that cannot be written
    // is reported, not announced as exported.
    void exportInsurers()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("INSERT INTO zahler_2_vesk (nr, firma_bez) VALUES (7, 'Kasse Ödland');"));
        MasterFileActions actions(&f.window);
        m_answer = f.folder.file("kt.txt");
        QVERIFY(f.folder.write("kt.txt", "alt\n"));
        actions.exportFile(Kind::Insurers);
        QCOMPARE(m_captions, QStringList{"Kostenträger speichern unter"});
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.first().text,
                 "Die Datei\n\n" + m_answer
                     + "\n\nexistiert bereits!\n\nSoll sie trotzdem überschrieben werden?");
        QCOMPARE(f.folder.read("kt.txt"), QByteArray("alt\n"));
        f.answers << 0;
        actions.exportFile(Kind::Insurers);
        const QByteArray bytes = f.folder.read("kt.txt");
        QVERIFY(bytes.startsWith(MasterFiles::header(Kind::Insurers).toLatin1()
                                 + "\n7\t\t\t\t\tKasse \xd6"
                                   "dland\t"));
        QCOMPARE(f.notices.texts(),
                 QStringList{" Die Kostenträger wurden erfolgreich exportiert! "});

        m_answer = f.folder.path(); // a folder: not replaceable by a file
        f.answers << 0;
        actions.exportFile(Kind::Therapists);
        QCOMPARE(f.notices.texts().size(), 2);
        QVERIFY(f.notices.texts().last().startsWith(" Die Datei konnte nicht geschrieben werden"));
    }

    // An export whose reading fails (the database locked by another program) is reported and
    // leaves the earlier file as it was; values that lose TABs or line breaks are named.
    void exportFailureAndFlattenedValues()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("INSERT INTO zahler_2_vesk (nr, firma_bez) VALUES (7, 'Kasse\tNord');"));
        MasterFileActions actions(&f.window);
        m_answer = f.folder.file("kt.txt");
        actions.exportFile(Kind::Insurers);
        QVERIFY(f.folder.read("kt.txt").contains("\tKasse Nord\t"));
        QCOMPARE(f.notices.texts(),
                 QStringList{" Die Kostenträger wurden erfolgreich exportiert! \nTabulatoren und "
                             "Zeilenumbrüche in Werten stehen in der Datei als Leerzeichen."});

        PSQLiteDatabase lock(f.database());
        QVERIFY(lock.open());
        lock.exec("BEGIN EXCLUSIVE;");
        QVERIFY(lock.lastError().isEmpty());
        const QByteArray before = f.folder.read("kt.txt");
        f.answers << 0;
        actions.exportFile(Kind::Insurers);
        lock.exec("ROLLBACK;");
        lock.close();
        QCOMPARE(f.folder.read("kt.txt"), before);
        QCOMPARE(f.notices.texts().size(), 2);
        QVERIFY2(f.notices.texts().last().startsWith(" Die Kostenträger wurden nicht exportiert"),
                 qPrintable(f.notices.texts().last()));
    }

    // The therapists that hold a role of the invoice stay when a file replaces the others.
    void replacingKeepsRoleHolders()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(
            f.exec("INSERT INTO therapeuten_1_vesk (nr, name) VALUES (4, 'Vier'), (5, 'Fünf');"));
        QVERIFY(f.folder.write("vesk.ini", "[Menus]\nSprache=deutsch\n[Therapeut]\nchefNr=4\n"));
        QVERIFY(f.folder.write("th.txt", MasterFiles::header(Kind::Therapists).toLatin1()
                                             + "\n" + full(Kind::Therapists, "6\t\t\t\t\t\t\tSechs")
                                             + "\n"));
        m_answer = f.folder.file("th.txt");
        MasterFileActions actions(&f.window);
        f.answers << 0;
        actions.importFile(Kind::Therapists, Mode::Replace);
        QCOMPARE(f.query("SELECT nr,name FROM therapeuten_1_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"4", "Vier"}, {"6", "Sechs"}}));
        QCOMPARE(f.notices.texts(),
                 QStringList{" Die Therapeuten wurden erfolgreich importiert! \n1 Therapeuten "
                             "wurden behalten, weil offene Leistungen oder die Rollen der "
                             "Rechnung sie nennen."});
    }

    // A replacing import closes the open insurer forms first: saved afterwards, the form of a
    // removed insurer would store it again. A form whose user keeps changes stops the import.
    void replacingClosesOpenForms()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("INSERT INTO zahler_2_vesk (nr, firma_bez) VALUES (1, 'Alt');"));
        QVERIFY(f.masterData->showList(MasterDataController::Insurers));
        QPointer<PDataInput> form = f.masterData->openRecord(MasterDataController::Insurers, 0);
        QVERIFY(form);
        QVERIFY(f.folder.write("in.txt", MasterFiles::header(Kind::Insurers).toLatin1()
                                             + "\n" + full(Kind::Insurers, "30\t\t\t\t\tNeu")
                                             + "\n"));
        m_answer = f.folder.file("in.txt");
        MasterFileActions actions(&f.window);
        f.answers << 0;
        actions.importFile(Kind::Insurers, Mode::Replace);
        QTest::qWait(0);
        if (form && form->isVisible())
            form->form()->save();
        QCOMPARE(f.query("SELECT nr,firma_bez FROM zahler_2_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"30", "Neu"}}));
        QVERIFY(!form || !form->isVisible());
    }

    void importNotices_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>(
            "names"); // firma_bez of zahler_2_vesk or name of therapeuten_1_vesk after it
        const QByteArray insurers = MasterFiles::header(Kind::Insurers).toLatin1() + "\n";
        const QByteArray therapists = MasterFiles::header(Kind::Therapists).toLatin1() + "\n";
        const QString replaceInsurers = "Beim Importieren werden die bisherigen\nKostenträger aus "
                                        "der Datenbank entfernt !\n\nWollen Sie fortsetzen?";
        QTest::newRow("CR LF")
            << int(Kind::Insurers) << int(Mode::Replace)
            << QByteArray(insurers).replace("\n", "\r\n") << ""
            << " Die Kostenträger wurden nicht importiert wegen unkorrektem Format der Datei! "
            << "  Datei hat nicht das korrekte Format!"
            << "Alt,Patientenkasse";
        QTest::newRow("update, older header in upper case")
            << int(Kind::Insurers) << int(Mode::Update)
            << MasterFiles::olderHeader(Kind::Insurers).toUpper().toLatin1() + "\n"
            << ""
            << " Die Kostenträger wurden nicht aktualisiert wegen unkorrektem Format der Datei! "
            << "  Datei hat nicht das korrekte Format!"
            << "Alt,Patientenkasse";
        QTest::newRow("bad line")
            << int(Kind::Insurers) << int(Mode::Replace)
            << insurers + full(Kind::Insurers, "30\t\t\t\t\tNeu") + "\n31"
                   + QByteArray("\tx").repeated(29) + "\n"
            << replaceInsurers
            << " Die Kostenträger wurden nicht importiert, die Datenbank ist unverändert. \n\n"
               "Zeile 3: 30 Felder, erwartet sind 29 wie in der Kopfzeile"
            << "  Fehler in der Datei"
            << "Alt,Patientenkasse";
        QTest::newRow("replaced, the payer kept")
            << int(Kind::Insurers) << int(Mode::Replace)
            << insurers + full(Kind::Insurers, "30\t\t\t\t\tNeu") + "\n"
            << replaceInsurers
            << " Die Kostenträger wurden erfolgreich importiert! \n1 Kostenträger wurden behalten, "
               "weil Patienten sie "
               "brauchen oder sie aus der MediData-Liste stammen."
            << "  Meldung"
            << "Neu,Patientenkasse";
        QTest::newRow("added") << int(Kind::Insurers) << int(Mode::Add)
                               << insurers + full(Kind::Insurers, "1\t\t\t\t\tKasse Süd") + "\n"
                                      + full(Kind::Insurers, "30\t\t\t\t\tNeu") + "\n"
                               << ""
                               << " Die Kostenträger wurden nur zum Teil hinzugefügt. \n\n"
                                  "1 hinzugefügt.\n\n1 übersprungen:\n"
                                  "Zeile 2: die Nummer 1 ist hier Alt, die Datei nennt Kasse Süd "
                                  "(anders: Name); nicht hinzugefügt"
                               << "  Meldung"
                               << "Alt,Neu,Patientenkasse";
        QTest::newRow("therapists")
            << int(Kind::Therapists) << int(Mode::Replace)
            << therapists + full(Kind::Therapists, "4\t\t\t\t\t\t\tVier") + "\n"
            << "Beim Importieren werden die bisherigen\nTherapeuten aus der Datenbank entfernt "
               "!\n\nWollen Sie fortsetzen?"
            << " Die Therapeuten wurden erfolgreich importiert! \n1 Therapeuten wurden "
               "behalten, weil offene Leistungen oder die Rollen der Rechnung sie nennen."
            << "  Meldung"
            << "Erste,Vier"; // no role stored: therapist 1 issues the invoices
        QTest::newRow("therapists, insurer file")
            << int(Kind::Therapists) << int(Mode::Replace) << insurers << ""
            << " Die Therapeuten wurden nicht importiert! "
            << "  Datei hat nicht das korrekte Format!"
            << "Erste";
    }

    void importNotices()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(QByteArray, file);
        QFETCH(QString, question);
        QFETCH(QString, notice);
        QFETCH(QString, caption);
        QFETCH(QString, names);
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(
            "INSERT INTO zahler_2_vesk (nr, firma_bez) VALUES (1, 'Alt'), (2, 'Patientenkasse');"));
        QVERIFY(f.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 2);"));
        QVERIFY(f.exec("INSERT INTO therapeuten_1_vesk (nr, name) VALUES (1, 'Erste');"));
        QVERIFY(f.folder.write("in.txt", file));
        m_answer = f.folder.file("in.txt");
        MasterFileActions actions(&f.window);
        f.answers << 0;
        actions.importFile(Kind(kind), Mode(mode));
        QCOMPARE(f.boxes.size(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty())
            QCOMPARE(f.boxes.first().text, question);
        QCOMPARE(f.notices.texts(), QStringList{notice});
        QCOMPARE(f.notices.shown.first().caption, caption);
        const QString sql = Kind(kind) == Kind::Therapists
                                ? "SELECT name FROM therapeuten_1_vesk ORDER BY name;"
                                : "SELECT firma_bez FROM zahler_2_vesk ORDER BY firma_bez;";
        QStringList stored;
        for (const QStringList &row : f.query(sql))
            stored << row.value(0);
        QCOMPARE(stored.join(','), names);
    }

    // "Nein, abbrechen" leaves the tariffs; an add goes through without a question and shows
    // the own-tariff list anew.
    void tariffs()
    {
        MasterDataFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("INSERT INTO tarife_vesk VALUES ('A1', 'alt', '1', '2.00');"));
        QVERIFY(f.folder.write("t.txt", "B2\tneu\t3\t4.50\nA1\tanders\t9\t9.00\n"));
        m_answer = f.folder.file("t.txt");
        MasterFileActions actions(&f.window);
        QSignalSpy shown(&actions, &MasterFileActions::tariffsChanged);
        actions.importFile(Kind::Tariffs, Mode::Replace);
        QCOMPARE(m_captions, QStringList{"Tarife importieren aus Datei"});
        QCOMPARE(f.query("SELECT nr FROM tarife_vesk;"), QList<QStringList>{{"A1"}});
        QVERIFY(f.notices.shown.isEmpty());
        actions.importFile(Kind::Tariffs, Mode::Add);
        QCOMPARE(m_captions.last(),
                 QStringLiteral("Tarife hinzufügen aus Datei (nur neue Positionen)"));
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.query("SELECT nr,text,sfr FROM tarife_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"A1", "alt", "2.00"}, {"B2", "neu", "4.50"}}));
        // A1 is there already: named, and no "erfolgreich".
        QCOMPARE(f.notices.texts(),
                 QStringList{" Die Tarife wurden nur zum Teil hinzugefügt. \n\n1 hinzugefügt.\n\n"
                             "1 übersprungen:\n"
                             "Zeile 2: die Nummer \"A1\" ist schon gespeichert"});
        QCOMPARE(shown.size(), 1);
    }
};

VESK_TEST(MasterFileActionsTest)
#include "tst_masterfileactions.moc"
