// The options of the batch dialog (marker words, OK tests), the invoice selection on stored
// invoices, the correction of faulty patient copies, and the dialog driven to a written file.
#include "xmlbatchfixture.h"

#include "dialoginput.h"
#include "dialoglist.h"
#include "listboxes.h"
#include "messagesink.h"
#include "messagewindow.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "programfolder.h"
#include "xmlbatchdialog.h"
#include "xmlbatchoptions.h"

#include "testregistry.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QtTest>

using namespace XmlBatchOptions;

namespace {

Lines mediDataLines()
{
    Lines l;
    l.hasMediDataLines = true;
    l.numbers = QStringLiteral("1");
    l.role = QStringLiteral("test");
    l.printToPatient = QStringLiteral("Nein");
    l.toTrustcenter = QStringLiteral("Nein");
    l.modification = QStringLiteral("Nicht erlaubt (Standard)");
    l.image = QStringLiteral("Nicht erstellen");
    l.canton = QStringLiteral("Nicht eingestellt");
    l.trustcenter = QStringLiteral("Nicht eingestellt");
    return l;
}

// Fills the dialog the way a user would and presses OK (or Cancel when the numbers are empty
// a second time).
QString g_numbers;
QString g_kind;
// While a test drives the correction list: its timer chain ends with the test, which it must not
// outlive (it holds references to the test's locals).
bool g_correcting = false;
// The birthday test's own flag: a timer of another test still pending checks g_correcting only.
bool g_typingBirthday = false;
// Set while the list is corrected over a copy changed elsewhere: a flag of its own, so that no
// timer another test left behind acts in its list.
bool g_typingOverNewer = false;
// The Escape test's own flag, for the same reason.
bool g_escaping = false;
QStringList g_captions;
void fillAndAccept(dialogInput *dialog)
{
    g_captions << dialog->windowTitle();
    if (g_captions.size() > 3) {
        dialog->reject();
        return;
    }
    dialog->inputLines->setText(QStringLiteral("Nummern"), g_numbers);
    if (!g_kind.isEmpty())
        dialog->inputLines->setText(QStringLiteral("buildAs"), g_kind);
    dialog->setResult(1);
    g_numbers = QStringLiteral("7");
}

} // namespace

class TestXmlBatchOptions : public QObject
{
    Q_OBJECT

private slots:
    void markerWords();
    void okTests_data();
    void okTests();
    void selection();
    void patientCorrection();
    void patientCorrectionAfterSorting();
    void correctionKeepsANewerOne();
    void correctionRefusedWhileAnotherConnectionReads();
    void correctedBirthdays_data();
    void correctedBirthdays();
    void impossibleBirthdayInTheList();
    void listKeepsACorrectionMadeElsewhere();
    void escapeWithTypedCorrectionAsks_data();
    void escapeWithTypedCorrectionAsks();
    void dialogWritesTheFile();
    void dialogLeavesOutOnlyTheRefusedInvoice();
};

void TestXmlBatchOptions::markerWords()
{
    Lines l = mediDataLines();
    l.printToPatient = QStringLiteral("Ja, per B-Post");
    l.toTrustcenter = QStringLiteral("Ja");
    QCOMPARE(XmlBatchOptions::markerWords(QStringLiteral("MediData"), l, QStringLiteral("52 GallOnet (ohne Bild)")),
             QStringLiteral(" medidata_Print  medidata_BPost  medidata_SendToTrust  trustcenter_ean_7601001370241  "
                            "medidata_TEST "));
    QVERIFY(XmlBatchOptions::markerWords(QStringLiteral("MediData"), l, QString()).contains(QStringLiteral(" trustcenter_ean_  ")));
    Lines t;
    t.role = QStringLiteral("production");
    QCOMPARE(XmlBatchOptions::markerWords(QStringLiteral("TrustCenter"), t, QString()), QStringLiteral(" trustcenter_Production "));
    QCOMPARE(trustCenterEan(QStringLiteral("79 TC Ticiono (mit Bild)")), QStringLiteral("7601001370722"));
    QCOMPARE(trustCenterEan(QStringLiteral("69 TC test (ohne Bild)")), QStringLiteral("7601001370128"));
}

void TestXmlBatchOptions::okTests_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fault");
    QTest::newRow("numbers with blanks") << "numbers" << "3 - 5 , 9" << "";
    QTest::newRow("open range") << "numbers" << "3-" << "Fehler! Rechnungsnummern nicht korrekt eingegeben.";
    QTest::newRow("two commas") << "numbers" << "3,,4" << "Fehler! Rechnungsnummern nicht korrekt eingegeben.";
    QTest::newRow("semicolon") << "numbers" << "3;4" << "Fehler! Rechnungsnummern nicht korrekt eingegeben.";
    QTest::newRow("no numbers") << "numbers" << "" << "Fehler! Keine Rechnungsnummern eingegeben.";
    QTest::newRow("sender empty") << "sender" << "" << "";
    QTest::newRow("sender 10 digits") << "sender" << "7601001304" << "Fehler! EAN Sender falsch.";
    QTest::newRow("sender 13 other") << "sender" << "1234567890123" << "Fehler! EAN Sender falsch.";
    QTest::newRow("intermediary") << "inter" << "12" << "Fehler! EAN Intermediär falsch.";
    QTest::newRow("esr ok") << "esr" << "010599234" << "";
    QTest::newRow("esr short") << "esr" << "01059923" << "Fehler! ESR-Teilnehmer-Nr zu kurz.";
    QTest::newRow("esr check digit") << "esr" << "010599235" << "Fehler! ESR-Teilnehmer-Nr ungültig (Prüfziffer falsch).";
    QTest::newRow("esr no 01") << "esr" << "020599234" << "Fehler! Bei ESR-Nr am Anfang '01' setzen.";
    QTest::newRow("mit Bild") << "trust" << "71 Ctésias (mit Bild)" << "Fehler! Bilddatei erstellen?";
}

void TestXmlBatchOptions::okTests()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, fault);
    Lines l = mediDataLines();
    if (field == QLatin1String("numbers"))
        l.numbers = value;
    else if (field == QLatin1String("sender"))
        l.senderEan = value;
    else if (field == QLatin1String("inter"))
        l.intermediateEan = value;
    else if (field == QLatin1String("esr"))
        l.esr = value;
    else
        l.trustcenter = value;
    const Result r = check(QStringLiteral("MediData"), l, QString());
    QString numbers;
    const QString got = r.fault.isEmpty() ? finalFault(l, &numbers) : r.fault;
    QCOMPARE(got, fault);
    if (got.isEmpty() && field == QLatin1String("numbers"))
        QCOMPARE(numbers, QStringLiteral("3-5,9"));
    QCOMPARE(r.settings.size(), 9);
}

void TestXmlBatchOptions::selection()
{
    XmlBatchFixture fx;
    QString error;
    for (int n : {12, 13, 14, 20})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.db()->exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 12;"));
    QVERIFY2(fx.makeInvoice(21, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    // Positions stored without scale factors (blank, blanks only or NULL): those whose numbers give
    // their amount with factor 1 are written; one priced with numbers it does not show (20.00
    // where its points give 16.56) leaves its own invoice out, named.
    fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET is_al = '', is_tl = ' ' WHERE r_nr = 20;"));
    fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET is_al = NULL, is_tl = NULL WHERE r_nr = 13;"));
    fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET is_al = NULL, is_tl = '', total = '20.00' "
                                 "WHERE r_nr = 21 AND i = 1;"));
    // A billed position without any text cannot be a record either; a text in pos_text2 alone is one.
    QVERIFY2(fx.makeInvoice(22, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_text = '', pos_text2 = NULL WHERE r_nr = 22 AND i = 1;"));
    fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET pos_text = NULL, pos_text2 = 'Konsultation' "
                                 "WHERE r_nr = 20 AND i = 1;"));
    fx.setPatient(14, QStringLiteral("geschlecht"), QStringLiteral("0"));
    // A huge range costs one statement and yields what exists; 99 does not exist.
    const Selection s = select(fx.db(), QStringLiteral("14,1-2000000000,99"));
    QCOMPARE(s.numbers, (QList<int>{13, 14, 20}));
    QCOMPARE(s.cancelled, QStringList{QStringLiteral("12")});
    QCOMPARE(s.refused, (QList<int>{21, 22}));
    QCOMPARE(s.refusedRows,
             (QList<QStringList>{{QStringLiteral("Position 00.0010 vom 02.11.2026: gespeichert mit 20.00 Fr., "
                                                 "ihre Taxpunkte und Taxpunktwerte ergeben ohne "
                                                 "Skalierungsfaktor 16.56 Fr.")},
                                {QStringLiteral("Position 00.0010 vom 02.11.2026: ohne Text gespeichert; eine "
                                                "Leistung ohne Bezeichnung kann nicht in die XML-Rechnung "
                                                "geschrieben werden.")}}));
    QCOMPARE(s.faulty.size(), 1);
    QCOMPARE(s.faulty.first().value(5), QStringLiteral("0"));
    QCOMPARE(cancelledNotice(s.cancelled),
             QStringLiteral("Die Rechnung 12 ist storniert\n und wird daher nicht als XML-Datei erstellt."));
    QCOMPARE(numberRunText({3, 4, 5, 9, 11, 12}), QStringLiteral("3 bis 5, 9, 11 bis 12"));
    const QString notice = refusedNotice(s.refused, s.refusedRows);
    QVERIFY2(notice.startsWith(QStringLiteral(" Die Rechnungen 21 bis 22 werden nicht als XML-Dateien erstellt:\n "
                                              "Rechnung 21, Position 00.0010 vom 02.11.2026: gespeichert mit 20.00 Fr."))
                 && notice.contains(QStringLiteral("\n Rechnung 22, Position 00.0010 vom 02.11.2026: ohne Text")),
             qPrintable(notice));
}

// Two invoices of one case, the patient moved in between, the gender never recorded: the list
// shows one line per copy, and each line corrected changes only its own invoice's copy, and only
// the fields changed.
void TestXmlBatchOptions::patientCorrection()
{
    XmlBatchFixture fx;
    QString error;
    for (int n : {5, 6})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    const QList<QPair<int, QStringList>> addresses{{5, {"Bernstrasse 1", "3000", "Bern"}},
                                                   {6, {"Neuweg 5", "8000", "Zürich"}}};
    for (const auto &a : addresses) {
        fx.setPatient(a.first, QStringLiteral("strasse"), a.second.at(0));
        fx.setPatient(a.first, QStringLiteral("plz"), a.second.at(1));
        fx.setPatient(a.first, QStringLiteral("ort"), a.second.at(2));
        fx.setPatient(a.first, QStringLiteral("geschlecht"), QString());
    }
    const Selection s = select(fx.db(), QStringLiteral("5,6"));
    QCOMPARE(s.faulty.size(), 2);
    QCOMPARE(s.faultyInvoices, (QList<QList<int>>{{5}, {6}}));
    // Each line given "weiblich" (code 1) and saved, as the list hands them back.
    QList<QStringList> rows = s.faulty;
    for (QStringList &r : rows)
        r[5] = QStringLiteral("1");
    rows[1][2] = QStringLiteral("O'Brien");
    // A line beyond the copies (as the user could once add one) with invoice 6's address and a
    // new name: it belongs to no copy and changes neither invoice.
    QStringList added = s.faulty.at(1);
    added[2] = QStringLiteral("Zugefügt");
    added[5] = QStringLiteral("2");
    rows << added;
    QVERIFY(savePatientCorrections(fx.db(), rows, s.faulty, s.faultyInvoices));
    fx.db()->exec(QStringLiteral("SELECT r_nr, name, geschlecht, strasse, plz, ort FROM r_patienten_1_vesk "
                                 "WHERE r_nr IN (5, 6) ORDER BY r_nr;"));
    const QList<QStringList> stored = fx.db()->rows();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).mid(2), (QStringList{"1", "Bernstrasse 1", "3000", "Bern"}));
    QCOMPARE(stored.at(1).mid(2), (QStringList{"1", "Neuweg 5", "8000", "Zürich"}));
    QCOMPARE(stored.at(0).at(1), s.faulty.at(0).at(2));
    QCOMPARE(stored.at(1).at(1), QStringLiteral("O'Brien"));
    QVERIFY(select(fx.db(), QStringLiteral("5,6")).faulty.isEmpty());
}

// A copy corrected elsewhere after the list was read keeps that correction: its line is named
// (invoice, field, value stored now) and not written; the other lines are, and so is a line whose
// copy changed only in a field it leaves alone.
void TestXmlBatchOptions::correctionKeepsANewerOne()
{
    XmlBatchFixture fx;
    QString error;
    for (int n : {1, 2, 3})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.setPatient(1, QStringLiteral("geb"), QStringLiteral(""));
    fx.setPatient(2, QStringLiteral("geschlecht"), QStringLiteral(""));
    fx.setPatient(3, QStringLiteral("plz"), QStringLiteral(""));
    const Selection s = select(fx.db(), QStringLiteral("1,2,3"));
    QCOMPARE(s.faultyInvoices, (QList<QList<int>>{{1}, {2}, {3}}));
    QList<QStringList> rows = s.faulty;
    rows[0][4] = QStringLiteral("01.02.1960");
    rows[1][5] = QStringLiteral("1");
    rows[2][6] = QStringLiteral("3000");
    // Meanwhile, in another window: invoice 1's copy gets its birth date, invoice 2's copy a new
    // place (a field its line does not change).
    fx.setPatient(1, QStringLiteral("geb"), QStringLiteral("19600102"));
    fx.setPatient(2, QStringLiteral("ort"), QStringLiteral("Biel"));
    QStringList refused;
    QVERIFY(savePatientCorrections(fx.db(), rows, s.faulty, s.faultyInvoices, &refused));
    QCOMPARE(refused, QStringList{QStringLiteral("Die Korrektur von ") + s.faulty.at(0).at(2) + QLatin1Char(' ')
                                  + s.faulty.at(0).at(3)
                                  + QStringLiteral(" wurde nicht gespeichert: Rechnung Nr 1: Geburtsdatum ist "
                                                   "inzwischen als '19600102' gespeichert.")});
    fx.db()->exec(QStringLiteral("SELECT r_nr, geb, geschlecht, plz, ort FROM r_patienten_1_vesk "
                                 "WHERE r_nr IN (1, 2, 3) ORDER BY r_nr;"));
    const QList<QStringList> stored = fx.db()->rows();
    QCOMPARE(stored.value(0).mid(0, 2), (QStringList{"1", "19600102"}));
    QCOMPARE(stored.value(1).value(2), QStringLiteral("1"));
    QCOMPARE(stored.value(1).value(4), QStringLiteral("Biel"));
    QCOMPARE(stored.value(2).value(3), QStringLiteral("3000"));
}

// Another connection reading with its lock held past the wait: the commit is refused, the save
// says so by name and nothing is written; the connection is left without a transaction, so the
// next save, once the lock is gone, is committed and seen by every other connection.
void TestXmlBatchOptions::correctionRefusedWhileAnotherConnectionReads()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(5, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.setPatient(5, QStringLiteral("geschlecht"), QString());
    const Selection s = select(fx.db(), QStringLiteral("5"));
    QCOMPARE(s.faulty.size(), 1);
    QList<QStringList> rows = s.faulty;
    rows[0][5] = QStringLiteral("1");
    auto storedGender = [&fx]() {
        PSQLiteDatabase other(fx.db()->databaseName());
        if (!other.open())
            return QStringLiteral("<not open>");
        other.exec(QStringLiteral("SELECT geschlecht FROM r_patienten_1_vesk WHERE r_nr = 5;"));
        const QString value = other.rows().value(0).value(0);
        other.close();
        return value;
    };

    PSQLiteDatabase reader(fx.db()->databaseName());
    QVERIFY(reader.open());
    reader.exec(QStringLiteral("BEGIN;"));
    reader.exec(QStringLiteral("SELECT COUNT(*) FROM r_patienten_1_vesk;"));
    QVERIFY(reader.lastError().isEmpty());
    QStringList refused{QStringLiteral("stale")};
    error.clear();
    QVERIFY(!savePatientCorrections(fx.db(), rows, s.faulty, s.faultyInvoices, &refused, &error));
    QVERIFY2(error.contains(QStringLiteral("gesperrt")), qPrintable(error));
    QVERIFY(refused.isEmpty());
    reader.exec(QStringLiteral("ROLLBACK;"));
    reader.close();
    QCOMPARE(storedGender(), QString());

    error.clear();
    QVERIFY2(savePatientCorrections(fx.db(), rows, s.faulty, s.faultyInvoices, &refused, &error),
             qPrintable(error));
    QCOMPARE(storedGender(), QStringLiteral("1"));
}

// A birthday typed in the correction list is stored as yyyyMMdd when it is a possible date; an
// impossible one is refused with the line and the patient named, and nothing is written.
void TestXmlBatchOptions::correctedBirthdays_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "" for refused
    QTest::newRow("stored form") << "19800315" << "19800315";
    QTest::newRow("dotted") << "15.3.1980" << "19800315";
    QTest::newRow("31 February") << "19800231" << "";
    QTest::newRow("month 13") << "01.13.1980" << "";
    QTest::newRow("after today") << "20990101" << "";
    QTest::newRow("before 1900") << "18991231" << "";
    QTest::newRow("text") << "März 1980" << "";
    QTest::newRow("nine digits") << "198003150" << "";
}

void TestXmlBatchOptions::correctedBirthdays()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const QDate today(2026, 12, 15);
    QCOMPARE(storedBirthday(typed, today), stored);
    const QStringList line{"1", "1", "Muster", "Anna", typed, "1", "3000", "Bern"};
    QCOMPARE(birthdayFault(line, 2, today).isEmpty(), !stored.isEmpty());
    if (stored.isEmpty())
        QCOMPARE(birthdayFault(line, 2, today),
                 QStringLiteral("Zeile 2 (Muster Anna): Das Geburtsdatum '") + typed
                     + QStringLiteral("' ist kein mögliches Datum. Bitte als TT.MM.JJJJ oder JJJJMMTT eingeben."));

    // Saved: written as stored, or nothing written at all.
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(5, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.setPatient(5, QStringLiteral("geschlecht"), QString());
    fx.setPatient(5, QStringLiteral("geb"), QStringLiteral("1980"));
    const Selection s = select(fx.db(), QStringLiteral("5"));
    QCOMPARE(s.faulty.size(), 1);
    QList<QStringList> rows = s.faulty;
    rows[0][4] = typed;
    rows[0][5] = QStringLiteral("1");
    QCOMPARE(savePatientCorrections(fx.db(), rows, s.faulty, s.faultyInvoices), !stored.isEmpty());
    fx.db()->exec(QStringLiteral("SELECT geb, geschlecht FROM r_patienten_1_vesk WHERE r_nr = 5;"));
    QCOMPARE(fx.db()->rows().value(0),
             stored.isEmpty() ? (QStringList{"1980", ""}) : (QStringList{stored, "1"}));
}

// The same two copies corrected in the list after the user sorted it by place, last first: each
// line still goes to the invoice its copy came from.
void TestXmlBatchOptions::patientCorrectionAfterSorting()
{
    XmlBatchFixture fx;
    QString error;
    for (int n : {5, 6})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    const QList<QPair<int, QStringList>> addresses{{5, {"Bernstrasse 1", "3000", "Bern"}},
                                                   {6, {"Neuweg 5", "8000", "Zürich"}}};
    for (const auto &a : addresses) {
        fx.setPatient(a.first, QStringLiteral("strasse"), a.second.at(0));
        fx.setPatient(a.first, QStringLiteral("plz"), a.second.at(1));
        fx.setPatient(a.first, QStringLiteral("ort"), a.second.at(2));
        fx.setPatient(a.first, QStringLiteral("geschlecht"), QString());
    }
    fx.db()->exec(QStringLiteral("SELECT name FROM r_patienten_1_vesk WHERE r_nr = 5;"));
    const QString name = fx.db()->rows().value(0).value(0);
    QVERIFY(!name.isEmpty());

    int shown = 0;
    int added = -1;
    QStringList sortedPlaces;
    std::function<void()> correct = [&]() {
        if (!g_correcting)
            return;
        auto *dialog = qobject_cast<dialogList *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(20, correct);
            return;
        }
        if (++shown > 1) { // the list came back: a line was incomplete
            dialog->reject();
            return;
        }
        PListEdit *list = dialog->list;
        // The list holds the copies only: a line of the user's own would belong to none.
        const int listed = list->numRows();
        list->editNew();
        added = list->numRows() - listed;
        // Two clicks on the header of "Ort": sorted descending.
        QHeaderView *header = list->horizontalHeader();
        const int section = 7 + 2;
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        for (int r = 0; r < list->numRows(); ++r) {
            sortedPlaces << list->cellText(r, 7);
            list->setCellText(r, 5, QStringLiteral("weiblich"));
        }
        list->setCellText(list->findLine(7, QStringLiteral("Zürich")), 2, QStringLiteral("O'Brien"));
        QTimer::singleShot(20, correct);
        QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
    };
    g_correcting = true;
    QTimer::singleShot(0, correct);

    g_numbers = QStringLiteral("5,6");
    g_kind.clear();
    g_captions.clear();
    RecordingUi ui;
    MessageWindow::Recorder notices;
    XmlBatchDialog::setDialogHook(fillAndAccept);
    XmlBatchDialog::setBatchUi(&ui);
    bool cancel = false;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    XmlBatchDialog::run(nullptr, QStringLiteral("MediData"), &cancel);
    g_correcting = false;
    QDir::setCurrent(saved);
    XmlBatchDialog::setDialogHook(nullptr);
    XmlBatchDialog::setBatchUi(nullptr);
    QCOMPARE(shown, 1);
    QCOMPARE(added, 0);
    QCOMPARE(sortedPlaces, (QStringList{"Zürich", "Bern"}));
    fx.db()->exec(QStringLiteral("SELECT r_nr, name, geschlecht, strasse, plz, ort FROM r_patienten_1_vesk "
                                 "WHERE r_nr IN (5, 6) ORDER BY r_nr;"));
    const QList<QStringList> stored = fx.db()->rows();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).mid(1), (QStringList{name, "1", "Bernstrasse 1", "3000", "Bern"}));
    QCOMPARE(stored.at(1).mid(1), (QStringList{"O'Brien", "1", "Neuweg 5", "8000", "Zürich"}));
}

// An impossible birthday typed into the correction list: the list comes back with a message
// naming the line; a possible one typed then is stored as yyyyMMdd.
void TestXmlBatchOptions::impossibleBirthdayInTheList()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(5, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.setPatient(5, QStringLiteral("geschlecht"), QString());
    int shown = 0;
    QStringList notices, noticesWhenBack;
    const Messages::Sink previous
        = Messages::setSink([&notices](const Messages::Notice &n) { notices << n.text; });
    std::function<void()> correct = [&]() {
        if (!g_typingBirthday)
            return;
        auto *dialog = qobject_cast<dialogList *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(20, correct);
            return;
        }
        ++shown;
        PListEdit *list = dialog->list;
        if (shown == 1) {
            list->setCellText(0, 4, QStringLiteral("31.02.1980"));
            list->setCellText(0, 5, QStringLiteral("weiblich"));
        } else if (shown == 2) {
            noticesWhenBack = notices;
            list->setCellText(0, 4, QStringLiteral("29.2.1980"));
        } else {
            dialog->reject();
            return;
        }
        QTimer::singleShot(20, correct);
        QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
    };
    g_typingBirthday = true;
    QTimer::singleShot(0, correct);
    g_numbers = QStringLiteral("5");
    g_kind.clear();
    g_captions.clear();
    RecordingUi ui;
    XmlBatchDialog::setDialogHook(fillAndAccept);
    XmlBatchDialog::setBatchUi(&ui);
    bool cancel = false;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    XmlBatchDialog::run(nullptr, QStringLiteral("MediData"), &cancel);
    g_typingBirthday = false;
    Messages::setSink(previous);
    QDir::setCurrent(saved);
    XmlBatchDialog::setDialogHook(nullptr);
    XmlBatchDialog::setBatchUi(nullptr);
    QCOMPARE(shown, 2);
    QVERIFY2(noticesWhenBack.join(QLatin1Char('|')).contains(QStringLiteral("Zeile 1 (")),
             qPrintable(noticesWhenBack.join(QLatin1Char('|'))));
    QVERIFY(noticesWhenBack.join(QLatin1Char('|')).contains(QStringLiteral("'31.02.1980' ist kein mögliches Datum")));
    fx.db()->exec(QStringLiteral("SELECT geb, geschlecht FROM r_patienten_1_vesk WHERE r_nr = 5;"));
    QCOMPARE(fx.db()->rows().value(0), (QStringList{"19800229", "1"}));
}

// Escape in the correction list with a correction typed asks as the other editors do:
// "Abbrechen" keeps the list open with the typing, "Nein" leaves it without storing, "Ja" stores
// the correction (and the batch ends there, as Escape asked). Without typing Escape just leaves.
// The list open, invoice 5's copy gets its birth date at another workstation; the date typed
// over the empty one listed is not saved over it, and the notice names the invoice, the field and
// the value stored.
void TestXmlBatchOptions::listKeepsACorrectionMadeElsewhere()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(5, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.setPatient(5, QStringLiteral("geb"), QStringLiteral(""));
    int shown = 0;
    QStringList notices;
    const Messages::Sink previous
        = Messages::setSink([&notices](const Messages::Notice &n) { notices << n.text; });
    std::function<void()> correct = [&]() {
        if (!g_typingOverNewer)
            return;
        auto *dialog = qobject_cast<dialogList *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(20, correct);
            return;
        }
        if (++shown > 1) {
            dialog->reject();
            return;
        }
        dialog->list->setCellText(0, 4, QStringLiteral("01.02.1960"));
        // Elsewhere, through a connection of its own.
        fx.setPatient(5, QStringLiteral("geb"), QStringLiteral("19600102"));
        QTimer::singleShot(20, correct);
        QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
    };
    g_typingOverNewer = true;
    QTimer::singleShot(0, correct);
    g_numbers = QStringLiteral("5");
    g_kind.clear();
    g_captions.clear();
    RecordingUi ui;
    XmlBatchDialog::setDialogHook(fillAndAccept);
    XmlBatchDialog::setBatchUi(&ui);
    bool cancel = false;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    XmlBatchDialog::run(nullptr, QStringLiteral("MediData"), &cancel);
    g_typingOverNewer = false;
    Messages::setSink(previous);
    QDir::setCurrent(saved);
    XmlBatchDialog::setDialogHook(nullptr);
    XmlBatchDialog::setBatchUi(nullptr);
    QCOMPARE(shown, 1);
    QVERIFY2(notices.join(QLatin1Char('|'))
                 .contains(QStringLiteral("wurde nicht gespeichert: Rechnung Nr 5: Geburtsdatum ist inzwischen als "
                                          "'19600102' gespeichert.")),
             qPrintable(notices.join(QLatin1Char('|'))));
    fx.db()->exec(QStringLiteral("SELECT geb FROM r_patienten_1_vesk WHERE r_nr = 5;"));
    QCOMPARE(fx.db()->rows().value(0), QStringList{QStringLiteral("19600102")});
}

void TestXmlBatchOptions::escapeWithTypedCorrectionAsks_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("escapes");
    QTest::addColumn<QString>("stored");
    QTest::newRow("nothing typed") << false << QList<int>{} << 1 << "";
    QTest::newRow("Abbrechen, then Nein") << true << QList<int>{2, 1} << 2 << "";
    QTest::newRow("Ja") << true << QList<int>{0} << 1 << "1";
}

void TestXmlBatchOptions::escapeWithTypedCorrectionAsks()
{
    QFETCH(bool, typed);
    QFETCH(QList<int>, answers);
    QFETCH(int, escapes);
    QFETCH(QString, stored);
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(5, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.setPatient(5, QStringLiteral("geschlecht"), QString());
    QStringList questions;
    const ListBoxes::Asker previous = ListBoxes::setAsker([&](const ListBoxes::Box &box) {
        questions << box.text;
        return answers.isEmpty() ? 2 : answers.takeFirst();
    });
    int escaped = 0;
    bool keptTyping = true;
    std::function<void()> correct = [&]() {
        if (!g_escaping)
            return;
        auto *dialog = qobject_cast<dialogList *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(20, correct);
            return;
        }
        PListEdit *list = dialog->list;
        if (typed) {
            list->setCurrentIndex(list->model()->index(0, 5 + 2));
            list->setText(QStringLiteral("weiblich"));
        }
        while (dialog->isVisible() && escaped < 3) {
            QTest::keyClick(list, Qt::Key_Escape);
            ++escaped;
            if (dialog->isVisible())
                keptTyping = keptTyping && list->cellText(0, 5) == QStringLiteral("weiblich");
        }
        if (dialog->isVisible())
            dialog->done(0);
    };
    g_escaping = true;
    QTimer::singleShot(0, correct);
    g_numbers = QStringLiteral("5");
    g_kind.clear();
    g_captions.clear();
    RecordingUi ui;
    MessageWindow::Recorder notices;
    XmlBatchDialog::setDialogHook(fillAndAccept);
    XmlBatchDialog::setBatchUi(&ui);
    bool cancel = false;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    XmlBatchDialog::run(nullptr, QStringLiteral("MediData"), &cancel);
    g_escaping = false;
    QDir::setCurrent(saved);
    XmlBatchDialog::setDialogHook(nullptr);
    XmlBatchDialog::setBatchUi(nullptr);
    ListBoxes::setAsker(previous);
    QCOMPARE(escaped, escapes);
    QCOMPARE(questions.size(), typed ? escapes : 0);
    if (typed) {
        QVERIFY(keptTyping);
        QVERIFY2(questions.value(0).contains(QStringLiteral("nicht gespeichert")), qPrintable(questions.value(0)));
    }
    QVERIFY(answers.isEmpty());
    fx.db()->exec(QStringLiteral("SELECT geschlecht FROM r_patienten_1_vesk WHERE r_nr = 5;"));
    QCOMPARE(fx.db()->rows().value(0).value(0), stored);
    // Escape ends the run: no file is made.
    QVERIFY(QDir(programFolder() + QStringLiteral("medidata/XMLinvoices/created"))
                .entryList({QStringLiteral("*.xml")}, QDir::Files)
                .isEmpty());
}

void TestXmlBatchOptions::dialogWritesTheFile()
{
    XmlBatchFixture fx;
    QString error;
    QVERIFY2(fx.makeInvoice(7, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    // The first OK with a wrong number text shows the fault in the caption; the second goes on.
    g_numbers = QStringLiteral("7;8");
    g_kind = QStringLiteral("Kopie vom Original");
    g_captions.clear();
    RecordingUi ui;
    MessageWindow::Recorder notices;
    XmlBatchDialog::setDialogHook(fillAndAccept);
    XmlBatchDialog::setBatchUi(&ui);
    bool cancel = false;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    XmlBatchDialog::run(nullptr, QStringLiteral("MediData"), &cancel);
    QDir::setCurrent(saved);
    XmlBatchDialog::setDialogHook(nullptr);
    XmlBatchDialog::setBatchUi(nullptr);
    QCOMPARE(g_captions.value(1), QStringLiteral("Fehler! Rechnungsnummern nicht korrekt eingegeben."));
    const QString file = programFolder() + QStringLiteral("medidata/XMLinvoices/created/TEST_Invoice_Copy_00000007.xml");
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(XmlBatchFixture::lint(file).isEmpty());
    // The dialog kept its options: role and intermediary.
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("XML-Dateien"));
    QCOMPARE(ini.readEntry(QStringLiteral("Rolle")), QStringLiteral("TEST"));
    QCOMPARE(ini.readEntry(QStringLiteral("MediData_EAN_Intermediate")), QStringLiteral("7601001304307"));
}

// Invoices with positions stored without scale factors: the dialog writes the one whose numbers
// give its amount (factor 1, valid under the schema) and names the other, instead of refusing the
// whole selection as made by an old version.
void TestXmlBatchOptions::dialogLeavesOutOnlyTheRefusedInvoice()
{
    XmlBatchFixture fx;
    QString error;
    for (int n : {7, 8})
        QVERIFY2(fx.makeInvoice(n, XmlBatchFixture::Kind::TgKvg, &error), qPrintable(error));
    fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET is_al = '', is_tl = '' WHERE r_nr = 7;"));
    fx.db()->exec(QStringLiteral("UPDATE r_rechpos_1_vesk SET is_al = '', is_tl = '', total = '20.00' "
                                 "WHERE r_nr = 8 AND i = 1;"));
    g_numbers = QStringLiteral("7-8");
    g_kind.clear();
    g_captions.clear();
    RecordingUi ui;
    QStringList notices;
    const auto previous
        = Messages::setSink([&notices](const Messages::Notice &n) { notices << n.caption + QStringLiteral(": ") + n.text; });
    XmlBatchDialog::setDialogHook(fillAndAccept);
    XmlBatchDialog::setBatchUi(&ui);
    bool cancel = false;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(programFolder());
    XmlBatchDialog::run(nullptr, QStringLiteral("MediData"), &cancel);
    QDir::setCurrent(saved);
    XmlBatchDialog::setDialogHook(nullptr);
    XmlBatchDialog::setBatchUi(nullptr);
    Messages::setSink(previous);
    const QString created = programFolder() + QStringLiteral("medidata/XMLinvoices/created/");
    const QStringList files = QDir(created).entryList({QStringLiteral("*.xml")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().endsWith(QStringLiteral("_00000007.xml")), qPrintable(files.first()));
    const QString file = created + files.first();
    QCOMPARE(XmlBatchFixture::lint(file), QString());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    QVERIFY2(text.contains(QStringLiteral("scale_factor.mt=\"1\"")), qPrintable(text.left(4000)));
    const QString named = notices.join(QLatin1Char('|'));
    QVERIFY2(named.contains(QStringLiteral("Rechnung 8, Position 00.0010 vom 02.11.2026")), qPrintable(named));
    QVERIFY2(!named.contains(QStringLiteral("alten Version")), qPrintable(named));
}

VESK_TEST(TestXmlBatchOptions)
#include "tst_xmlbatchoptions.moc"
