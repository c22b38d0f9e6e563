// A form open on a record whose number is freed (the last invoices undone or deleted, a therapist
// or payer deleted) and given again: its save never writes the typing into the new record, here
// or when the deletion was made at another workstation.
#include "invoicenumbering.h"
#include "invoiceundo.h"
#include "masterdatadriver.h"
#include "masterdatafixture.h"
#include "masterfiles.h"
#include "masterlists.h"
#include "modalwatch.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "psqlitedatabase.h"
#include "regeneratebills.h"
#include "storedinvoiceforms.h"
#include "testregistry.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using StoredInvoiceMembers::Member;

namespace {

// Paths that free a number a form holds.
enum Path {
    UndoDialog,        // "Letzte Rechnungen zurückgenerieren"
    DeleteLastBill,    // "Letzte Rechnung löschen"
    UndoElsewhere,     // the undo at another workstation
    TherapistElsewhere, // a therapist deleted at another workstation
    PayerElsewhere,    // an own payer deleted at another workstation
    ImportElsewhere,   // the therapists replaced by a file's at another workstation
    KeptTherapistImported, // a therapist in use, kept by the replacing import, overwritten by its line
    PayerUpdated,      // an insurer overwritten by the line of an updating import
};

// A master-data file of the kind: its header and a line per record, the columns not named left
// blank.
QString masterFile(MasterFiles::Kind kind, const QList<QHash<QString, QString>> &records)
{
    const QString head = MasterFiles::header(kind);
    const QStringList columns = head.split(QLatin1Char('\t'));
    QString text = head + QLatin1Char('\n');
    for (const auto &record : records) {
        QStringList fields;
        for (const QString &column : columns)
            fields << record.value(column);
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

// Invoice `nr` of patient `name`: the archive rows the undo and the correction forms read.
bool addInvoice(MasterDataFixture &f, int nr, const QString &name, int patient)
{
    return f.exec(QStringLiteral("INSERT INTO r_vesk (nr,vergart,gesamt_betrag) VALUES (?,'TG','9.57');"), {nr})
           && f.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr) VALUES (?);"), {nr})
           && f.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr,nr,f_nr,name,vorname) VALUES (?,?,1,?,?);"),
                     {nr, patient, name, name.left(1)})
           // The therapist row carries its role in tel2P, the second key of the correction form.
           && f.exec(QStringLiteral("INSERT INTO r_therapeuten_1_vesk (r_nr,nr,name,tel2P) VALUES "
                                    "(?,1,?,'Rechnungssteller');"),
                     {nr, QString(QStringLiteral("Praxis ") + name)})
           && f.exec(QStringLiteral("INSERT INTO r_zahler_1_vesk (r_nr,nr,firma_bez) VALUES (?,7,?);"),
                     {nr, QString(QStringLiteral("Kasse ") + name)})
           && f.exec(QStringLiteral("INSERT INTO r_rechpos_1_vesk (r_nr,k_nr,k_f_nr,datum,anzahl,pos_nr,preis,tpal,"
                                    "tpw,liste,session) VALUES (?,?,1,'20261201',1,'00.0010','9.57','9.57','1.00',"
                                    "'001',1);"),
                     {nr, patient});
}

QPushButton *saveButton(PDataInput *form)
{
    for (QPushButton *b : form->bottomBar()->findChildren<QPushButton *>()) {
        if (b->text() == QLatin1String("Speichern"))
            return b;
    }
    return nullptr;
}

void typeInto(PInputLines *lines, const QString &key, const QString &text)
{
    QLineEdit *edit = lines->lineEdit(lines->data().lineOfKey(key));
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClicks(edit, text);
    QCOMPARE(lines->text(key), text);
}

} // namespace

class FreedNumbersTest : public QObject
{
    Q_OBJECT

private slots:
    void formOfFreedNumberNeverWritesIntoTheNextRecord_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("invoice undone, patient form") << int(UndoDialog) << "r_patienten_1_vesk" << "email";
        QTest::newRow("last invoice deleted, payer form") << int(DeleteLastBill) << "r_zahler_1_vesk" << "email";
        QTest::newRow("invoice undone, therapist form") << int(UndoDialog) << "r_therapeuten_1_vesk" << "email";
        QTest::newRow("invoice undone elsewhere, therapist form")
            << int(UndoElsewhere) << "r_therapeuten_1_vesk" << "email";
        QTest::newRow("therapist deleted elsewhere") << int(TherapistElsewhere) << "therapeuten_1_vesk" << "emailP";
        QTest::newRow("own payer deleted elsewhere") << int(PayerElsewhere) << "zahler_2_vesk" << "email";
        QTest::newRow("therapists replaced by an import elsewhere")
            << int(ImportElsewhere) << "therapeuten_1_vesk" << "emailP";
        QTest::newRow("therapist in use overwritten by an import elsewhere")
            << int(KeptTherapistImported) << "therapeuten_1_vesk" << "emailP";
        QTest::newRow("insurer overwritten by an updating import elsewhere")
            << int(PayerUpdated) << "zahler_2_vesk" << "email";
    }

    // Anna's record is open with her e-mail typed; its number is freed and given to Bruno's. Two
    // presses of "Speichern": Bruno's record stays as it was, the form says why, and the typing
    // stays in the form.
    void formOfFreedNumberNeverWritesIntoTheNextRecord()
    {
        QFETCH(int, path);
        QFETCH(QString, table);
        QFETCH(QString, field);
        MasterDataFixture f;
        QVERIFY(f.isValid());
        const bool invoice = table.startsWith(QLatin1String("r_"));
        const QString keyColumn = invoice ? QStringLiteral("r_nr") : QStringLiteral("nr");
        const QString number = QStringLiteral("2");
        QVERIFY(addInvoice(f, 1, QStringLiteral("Carla"), 3) && addInvoice(f, 2, QStringLiteral("Anna"), 1));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO therapeuten_1_vesk (nr,name,vorname) VALUES (1,'Eins','Eva'),"
                                      "(2,'Aebi','Anna');")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO zahler_2_vesk (nr,firma_bez) VALUES (1,'Kasse Eins'),"
                                      "(2,'Kasse Anna');")));
        // Anna has a recorded service: a replacing import keeps her number and overwrites her row.
        if (path == KeptTherapistImported)
            QVERIFY(f.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (k_nr,k_f_nr,datum,anzahl,pos_nr,th_nr) "
                                          "VALUES (1,1,'20261201',1,'00.0010',2);")));
        const bool overwritten = path == KeptTherapistImported || path == PayerUpdated;

        QPointer<PDataInput> form;
        if (invoice) {
            const Member member = table == QLatin1String("r_patienten_1_vesk")   ? Member::Patient
                                  : table == QLatin1String("r_zahler_1_vesk") ? Member::Payer
                                                                               : Member::Therapist;
            form = StoredInvoiceForms::openNumber(&f.window, f.workspace, member, number);
        } else {
            const auto kind = path == PayerElsewhere || path == PayerUpdated ? MasterDataController::Insurers
                                                     : MasterDataController::Therapists;
            QVERIFY(f.masterData->showList(kind));
            form = f.masterData->openRecord(kind, f.masterData->list(kind)->findLine(0, number));
        }
        QVERIFY(form);
        QCOMPARE(form->form()->text(keyColumn), number);
        const QString typed = QStringLiteral("anna@example.ch");
        typeInto(form->form(), field, typed);
        if (QTest::currentTestFailed())
            return;

        // The number is freed, by this program or at another workstation.
        PSQLiteDatabase other(f.database());
        QVERIFY(other.open());
        switch (path) {
        case UndoDialog: {
            f.answers << 0; // "Ja"
            onNextModal<QDialog>([](QDialog *d) { d->accept(); });
            QCOMPARE(regenerateBillsDialog(), QStringList{QStringLiteral("1_1")});
            break;
        }
        case DeleteLastBill:
            f.answers << 0;
            deleteLastBill();
            break;
        case UndoElsewhere:
            QVERIFY(InvoiceUndo::undo(&other, {2}).ok);
            break;
        case TherapistElsewhere:
        case PayerElsewhere: {
            const bool therapist = table == QLatin1String("therapeuten_1_vesk");
            QVERIFY(MasterLists::deleteListed(other, MasterLists::storedRecord(other, therapist, number), {})
                        .deleted);
            break;
        }
        case ImportElsewhere:
            // The file gives number 2 to Bruno Brunner.
            QVERIFY(MasterFiles::importText(other, MasterFiles::Kind::Therapists, MasterFiles::Mode::Replace,
                                            masterFile(MasterFiles::Kind::Therapists,
                                                       {{{"nr", "1"}, {"name", "Eins"}, {"vorname", "Eva"}},
                                                        {{"nr", "2"}, {"name", "Brunner"}, {"vorname", "Bruno"}}}))
                        .committed);
            break;
        case KeptTherapistImported:
            // The file gives Anna, kept under her number, a new street: her row changes under the
            // open form (a file naming another one under her number is refused).
            QVERIFY(MasterFiles::importText(other, MasterFiles::Kind::Therapists, MasterFiles::Mode::Replace,
                                            masterFile(MasterFiles::Kind::Therapists,
                                                       {{{"nr", "1"}, {"name", "Eins"}, {"vorname", "Eva"}},
                                                        {{"nr", "2"}, {"name", "Aebi"}, {"vorname", "Anna"},
                                                         {"strasse", "Brunnenweg 3"}}}))
                        .committed);
            break;
        case PayerUpdated:
            QVERIFY(MasterFiles::importText(other, MasterFiles::Kind::Insurers, MasterFiles::Mode::Update,
                                            masterFile(MasterFiles::Kind::Insurers,
                                                       {{{"nr", "2"}, {"firma_bez", "Kasse Anna"},
                                                         {"strasse", "Brunnenweg 3"}}}))
                        .committed);
            break;
        }
        // This program's forms learn it at once.
        if (path == UndoDialog || path == DeleteLastBill)
            QVERIFY(form && form->form()->isRecordInvalidated());
        QVERIFY(path == ImportElsewhere || overwritten
                || f.query(QStringLiteral("SELECT ") + keyColumn + QStringLiteral(" FROM ") + table
                            + QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = 2;"))
                    .isEmpty());

        // The number is given again, to Bruno's record.
        if (invoice) {
            QCOMPARE(InvoiceNumbering::next(&other, QString()).number, number);
            QVERIFY(addInvoice(f, 2, QStringLiteral("Bruno"), 4));
        } else if (path != ImportElsewhere && !overwritten) {
            const auto kind = path == TherapistElsewhere ? MasterDataController::Therapists
                                                         : MasterDataController::Insurers;
            const MasterDataDriver::Values values
                = kind == MasterDataController::Therapists
                      ? MasterDataDriver::Values{{"name", "Brunner"}, {"vorname", "Bruno"}}
                      : MasterDataDriver::Values{{"firma_bez", "Kasse Bruno"}};
            QCOMPARE(MasterDataDriver::createRecord(f.masterData, kind, values), number);
        }
        other.close();
        const QString bruno = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + keyColumn
                              + QStringLiteral(" = 2;");
        const QList<QStringList> stored = f.query(bruno);
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.first().join('|').contains(QStringLiteral("Brun")));
        QVERIFY(!stored.first().contains(typed));

        QVERIFY(form);
        QPushButton *save = saveButton(form);
        QVERIFY(save);
        f.notices.shown.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(form);
        QCOMPARE(f.query(bruno), stored);
        const QStringList notices = f.notices.texts();
        QVERIFY2(!notices.contains(QStringLiteral(" Speichern war erfolgreich. ")), qPrintable(notices.join('|')));
        QCOMPARE(notices.size(), 2);
        for (const QString &notice : notices)
            QVERIFY2(notice.contains(QStringLiteral("(Nr 2")) && notice.contains(QStringLiteral("wurde inzwischen gelöscht")),
                     qPrintable(notice));
        QCOMPARE(form->form()->text(field), typed);
        QVERIFY(form->form()->isRecordInvalidated());
    }
};

VESK_TEST(FreedNumbersTest)
#include "tst_freednumbers.moc"
