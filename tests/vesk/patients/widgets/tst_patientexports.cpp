// The list exports through the office launcher's fake, and the card intake with the real card
// program against a loopback proxy whose first answer comes late.
#include "cardfixtures.h"
#include "fakeofficelauncher.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "messagewindow.h"
#include "patientsfixture.h"
#include "pdatainput.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "platformnames.h"
#include "testregistry.h"
#include "textedit.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

namespace {

// The text of an Excel export file: UTF-16 (little endian) behind its mark; "" without the mark.
QString excelText(const QByteArray &bytes)
{
    // The mark is the byte pair FF FE. A missing mark or an odd byte count, which cannot be whole
    // 16-bit units, gives a null string, so a comparison with the expected text fails instead of
    // reading garbage.
    if (!bytes.startsWith("\xff\xfe") || bytes.size() % 2 != 0)
        return QString();
    QString text;
    // Starts behind the mark and joins each pair with the low byte first: the bytes 59 01 give
    // 0x0159, "ř". The uchar casts matter where char is signed: a low byte such as E4 would
    // otherwise be sign-extended and fill the upper byte with ones.
    for (int i = 2; i + 1 < bytes.size(); i += 2)
        text += QChar(ushort(uchar(bytes.at(i)) | (uchar(bytes.at(i + 1)) << 8)));
    return text;
}

// Answers card requests with a canned body after a delay chosen per card number.
class DelayedCardProxy : public QObject
{
public:
    // A default-built Reply, with an empty body and no delay, is also what a request with an
    // unlisted card number gets, because the lookup uses QHash::value().
    struct Reply {
        QByteArray body;
        int delayMs = 0;
    };
    // Keyed by the "carte" parameter of the request. It is read when a request's header is
    // complete, so entries must be in place by then.
    QHash<QString, Reply> replies;

    // Port 0 lets the system pick a free port, so address() is meaningful only after this has
    // returned true.
    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied until it returns null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
            }
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void onRequest(QTcpSocket *socket)
    {
        // TCP may deliver a request in pieces. They are collected per socket until the blank line
        // that ends the header has arrived; before that nothing is answered.
        m_buffers[socket] += socket->readAll();
        const QByteArray buffer = m_buffers.value(socket);
        if (!buffer.contains("\r\n\r\n"))
            return;
        // Splits the request line at its blanks and takes the second part as the address: "GET
        // /x?carte=123 HTTP/1.1" leads to the reply stored under "123". A line without a second
        // part gives an empty address and so the default reply.
        const QUrl url(QString::fromLatin1(buffer.left(buffer.indexOf('\n')).split(' ').value(1)));
        const Reply reply = replies.value(QUrlQuery(url).queryItemValue(QStringLiteral("carte")));
        // The socket may be gone before the delay is over. The guard turns null in that case, and
        // the timer callback then does nothing.
        QPointer<QTcpSocket> guard = socket;
        QTimer::singleShot(reply.delayMs, this, [guard, reply] {
            if (!guard)
                return;
            guard->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                         + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body);
            // disconnectFromHost() first sends what is still buffered, so the body just written is
            // not cut off.
            guard->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    // Received bytes for each connection, kept apart so that requests running at the same time do
    // not mix.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// A person whose name the 8-bit page cannot hold, in an answer declared UTF-8.
QByteArray secondPerson()
{
    // The fixture's answer is read as Latin-1 and written again as UTF-8: "Ü" changes from the
    // byte DC to C3 9C. The encoding named in the XML has to change with it, and the replacements
    // below search for the UTF-8 bytes.
    QByteArray answer = QString::fromLatin1(CardFixtures::foundAnswer()).toUtf8();
    answer.replace("encoding=\"ISO-8859-1\"", "encoding=\"UTF-8\"");
    // The literal is split after \x9c because the following D and E are hex digits and would be
    // read as part of the escape. replace() changes nothing when the text is not found, so these
    // spellings must match the fixture's answer.
    answer.replace("M\xc3\x9cLLER-L\xc3\x9c" "DENSCHEID-NORD", QStringLiteral("DVOŘÁK-PETROVIĆ").toUtf8());
    answer.replace("\xc3\xa9MILE JEAN", QStringLiteral("ŁUKASZ").toUtf8());
    answer.replace("sex=\"1\"", "sex=\"2\"");
    return answer;
}

} // namespace

// Each test builds its own PatientsFixture. The message box asker and the office launcher are set
// for the whole program, so init() and cleanup() put them in place and take them back around each
// test.
class PatientExportsTest : public QObject
{
    Q_OBJECT

private:
    // The boxes shown since init() or the last clear(), in order, each as "title|text".
    QStringList m_boxes;

    // Patient 3 has markup characters in the name and no birth date, postcode or town, which shows
    // how the exports escape text and treat empty cells at the end of a row. A failed check leaves
    // only this helper, not the calling test.
    void fillPatients(PatientsFixture &f)
    {
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,plz,ort) VALUES "
                                      "(1,1,'Zaugg','Beat','19700309','3000','Bern'),"
                                      "(2,1,'Amstutz','Eva','19811224','8001','Zürich'),"
                                      "(3,1,'Bär<b>','Ida','','','');")));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
    }

private slots:
    // QSignalSpy can record the form pointer of cardFormFilled, and value<PDataInput *>() can read
    // it back, only if the type is known to the meta-object system.
    void initTestCase() { qRegisterMetaType<PDataInput *>(); }
    void init()
    {
        m_boxes.clear();
        // Answers each box at once with index 0, its first button, so that no test waits for a
        // user.
        ListBoxes::setAsker([this](const ListBoxes::Box &box) {
            m_boxes << box.title + QLatin1Char('|') + box.text;
            return 0;
        });
    }
    void cleanup()
    {
        // Qt Test runs this after a failed test too. The fake launcher is a local of the test and
        // already destroyed here, so its pointer must not stay installed.
        ListBoxes::setAsker({});
        Platform::OfficeLauncher::setInstance(nullptr);
    }

    // Excel with an Office11 path writes the text form as .txt, hidden column and row left out;
    // Word writes the HTML form; a Word that cannot start leaves no file and opens the editor.
    void exportsThroughLauncher()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        fillPatients(f);
        PDataList *list = f.newestList();
        // With columns 5, 8 and 9 hidden, columns 0 to 4, 6 and 7 remain: the seven headings
        // expected below.
        list->hideCol(5); // street
        list->hideCol(8);
        list->hideCol(9);
        list->hideLine(rowOf(list, QStringLiteral("Zaugg")));

        Platform::FakeOfficeLauncher launcher;
        Platform::OfficeLauncher::setInstance(&launcher);
        wordPath = QStringLiteral("/opt/office/winword");
        excelPath = QStringLiteral("/opt/Office11/excel");
        // The paths the fake treats as installed. Emptying this list, further down, is what makes
        // Excel count as not found.
        launcher.existing = {wordPath, excelPath};

        f.patients->exportToExcel(f.newestList());
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(launcher.starts.first().candidate, excelPath);
        QCOMPARE(launcher.starts.first().filePath, f.path() + QStringLiteral("Unbenannt.txt"));
        // Built with the Swiss German locale, so the month name in the title does not depend on
        // the language of the machine running the test.
        const QString date = QLocale(QLocale::German, QLocale::Switzerland)
                                 .toString(QDate::currentDate(), QStringLiteral("d. MMMM yyyy"));
        // Title, blank line, headings and the two visible rows. The headings keep their padding
        // blanks, and the row of patient 3 ends after "Ida" because its remaining cells are empty
        // and leave no trailing tabs.
        const QString expected
            = QStringLiteral("Patientenliste (Alle) vom ") + date
              + QString::fromUtf8("\n\nNr \tFall-Nr\tName      \tVorname \tgeb.    \tPLZ \tOrt\n"
                                  "2\t1\tAmstutz\tEva\t24.12.1981\t8001\tZürich\n"
                                  "3\t1\tBär<b>\tIda\n");
        QCOMPARE(excelText(f.m_folder.read(QStringLiteral("Unbenannt.txt"))), expected);

        // Without "Office11" in the path the same text goes into an .xls file. The new path must
        // be added to the existing ones too.
        excelPath = QStringLiteral("/opt/office/excel");
        launcher.existing << excelPath;
        f.patients->exportToExcel(f.newestList());
        QCOMPARE(excelText(f.m_folder.read(QStringLiteral("Unbenannt.xls"))), expected);

        f.patients->exportToWord(f.newestList());
        QCOMPARE(launcher.starts.last().candidate, wordPath);
        const QByteArray html = f.m_folder.read(QStringLiteral("Unbenannt.doc"));
        QVERIFY(html.startsWith("<html><body><p><b>Patientenliste (Alle) vom "));
        QVERIFY(html.contains("<tr bgcolor=#FFFFFF><td>2</td><td>1</td><td>Amstutz</td>"));
        // The second visible row gets the other background colour. The "ä" is the single Latin-1
        // byte E4, and the angle brackets are escaped so that the name is not taken for a tag.
        QVERIFY(html.contains("<tr bgcolor=#E8E8E8><td>3</td><td>1</td><td>B\xe4r&lt;b&gt;</td>"));
        QVERIFY(!html.contains("Zaugg"));
        QVERIFY(m_boxes.isEmpty());
        // Patient data: readable by the owner only, as the database is.
        for (const char *name : {"Unbenannt.txt", "Unbenannt.xls", "Unbenannt.doc"})
            QCOMPARE(QFileInfo(f.path() + QLatin1String(name)).permissions()
                         & (QFile::ReadGroup | QFile::ReadOther),
                     QFileDevice::Permissions());

        launcher.startResult = false;
        f.patients->exportToWord(f.newestList());
        QCOMPARE(m_boxes, QStringList({QStringLiteral("Word:|Word konnte nicht gestartet werden.")}));
        // The successful export above left a file of this name, so its absence shows that a failed
        // start also removes the file.
        QVERIFY(!QFile::exists(f.path() + QStringLiteral("Unbenannt.doc")));
        TextEdit *editor = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *e = qobject_cast<TextEdit *>(w))
                editor = e;
        }
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Editor for VES"));
        QVERIFY(editor->currentEditor()->toPlainText().contains(QStringLiteral("Amstutz")));
        editor->close();

        // The export file cannot be written: named, and no program starts on an older file.
        m_boxes.clear();
        // Compared after both failed exports. startResult is set back to true, so a start
        // attempted by mistake would raise this count.
        const int started = launcher.starts.size();
        QFile::remove(f.path() + QStringLiteral("Unbenannt.doc"));
        // A directory under the export's name makes opening the file for writing fail, whatever
        // rights the user running the test has. A file of that name has to be removed first, or
        // mkdir() fails.
        QVERIFY(QDir(f.path()).mkdir(QStringLiteral("Unbenannt.doc")));
        QFile::remove(f.path() + QStringLiteral("Unbenannt.xls"));
        QVERIFY(QDir(f.path()).mkdir(QStringLiteral("Unbenannt.xls")));
        launcher.startResult = true;
        f.patients->exportToWord(f.newestList());
        f.patients->exportToExcel(f.newestList());
        QCOMPARE(launcher.starts.size(), started);
        QCOMPARE(m_boxes.size(), 2);
        QVERIFY2(m_boxes.at(0).startsWith(QStringLiteral("Word:|Die Liste konnte nicht in die Datei ")),
                 qPrintable(m_boxes.at(0)));
        QVERIFY2(m_boxes.at(1).startsWith(QStringLiteral("Excel:|Die Liste konnte nicht in die Datei ")),
                 qPrintable(m_boxes.at(1)));
        QVERIFY(QDir(f.path()).rmdir(QStringLiteral("Unbenannt.doc")));
        // QFile::exists() is true for directories too, so this one has to go before the check
        // below that no .xls was written.
        QVERIFY(QDir(f.path()).rmdir(QStringLiteral("Unbenannt.xls")));

        // No Excel at all: the message, nothing written.
        m_boxes.clear();
        QFile::remove(f.path() + QStringLiteral("Unbenannt.xls"));
        launcher.existing.clear();
        f.patients->exportToExcel(f.newestList());
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes.first().startsWith(QStringLiteral("Fehler:|Excel konnte nicht gefunden werden.")));
        QVERIFY(!QFile::exists(f.path() + QStringLiteral("Unbenannt.xls")));
    }

    // Names past Latin-1 go out in both: Word's HTML keeps them as numeric references, the
    // Excel text is UTF-16 behind its mark. A line break in a cell stays in its row.
    void exportsKeepNamesPastLatin1()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(
            QStringLiteral(
                "INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,ort) VALUES (?,1,?,?,?);"),
            {1, QStringLiteral("Dvořák"), QStringLiteral("Antonín"), QStringLiteral("Bern")}));
        // The second town holds a line break and a euro sign, for the checks on rows and on
        // characters past Latin-1.
        QVERIFY(f.exec(
            QStringLiteral(
                "INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,ort) VALUES (?,1,?,?,?);"),
            {2, QStringLiteral("Petrović"), QStringLiteral("Ayşe"), QStringLiteral("Bern\nLänggasse €")}));
        QVERIFY(f.patients->showList(QStringLiteral("all"), QString()));
        Platform::FakeOfficeLauncher launcher;
        Platform::OfficeLauncher::setInstance(&launcher);
        wordPath = QStringLiteral("/opt/office/winword");
        excelPath = QStringLiteral("/opt/office/excel");
        launcher.existing = {wordPath, excelPath};

        f.patients->exportToWord(f.newestList());
        // "ř" is U+0159, decimal 345, and has no Latin-1 byte, so it becomes a numeric reference;
        // "á" and "í" fit and stay the single bytes E1 and ED.
        QVERIFY(f.m_folder.read(QStringLiteral("Unbenannt.doc"))
                    .contains("<td>Dvo&#345;\xe1k</td><td>Anton\xedn</td>"));

        f.patients->exportToExcel(f.newestList());
        QCOMPARE(launcher.starts.size(), 2);
        QCOMPARE(m_boxes, QStringList());
        const QString text = excelText(f.m_folder.read(QStringLiteral("Unbenannt.xls")));
        QVERIFY2(text.contains(QStringLiteral("1\t1\tDvořák\tAntonín\t")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("2\t1\tPetrović\tAyşe\t")), qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("\tBern Länggasse €\n")));
        // Title and blank line give two line ends, the headings one and the two patients two, so
        // five. A line break kept inside the town would make six.
        QCOMPARE(text.count(QLatin1Char('\n')), 5);
    }

    // Sorting "nach Zahl" refuses a column with a value that is no integer; the list menu's
    // column commands act on the export target.
    void listMenuCommands()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        fillPatients(f);
        PDataList *list = f.newestList();
        list->setCellText(0, 6, QStringLiteral("12.50"));
        const QStringList before = {list->cellText(0, 2), list->cellText(1, 2), list->cellText(2, 2)};
        // The column commands count from 2: argument 8 means list column 6, which now holds
        // "12.50", and argument 2 means column 0. As "12.50" is no integer, the rows must keep
        // their order.
        f.patients->exportColSort(list, 8, 1);
        QCOMPARE((QStringList{list->cellText(0, 2), list->cellText(1, 2), list->cellText(2, 2)}), before);
        f.patients->exportColSort(list, 2, 1); // patient numbers
        QCOMPARE(list->cellText(0, 0), QStringLiteral("1"));
        f.patients->exportColHide(list, 2);
        QVERIFY(list->isColHidden(0));
        f.patients->exportColsShow(list);
        QVERIFY(!list->isColHidden(0));
    }

    // Two payers of the card's insurer stored here (its post box and its street): the window names
    // both and sets the one the user chooses, in either order of their numbers; "Keinen" leaves
    // the payer blank. None is taken unasked.
    void cardWithSeveralPayersLetsTheUserChoose_data()
    {
        // "answer" is the index of the button pressed, in the order Nr. 33010, Nr. 33011,
        // "Keinen". The first payer has only a post box, so its expected street is empty, as it is
        // when none is chosen.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QString>("street");
        QTest::newRow("the first") << 0 << "33010" << "";
        QTest::newRow("the second") << 1 << "33011" << "Tribschenstrasse 21";
        QTest::newRow("none") << 2 << "" << "";
    }
    void cardWithSeveralPayersLetsTheUserChoose()
    {
        QFETCH(int, answer);
        QFETCH(QString, payer);
        QFETCH(QString, street);
        PatientsFixture f;
        QVERIFY(f.isValid());
        // Links 1384, the card's Ofac ID, to 7601003000023. Both payers below carry that number as
        // their ean, which makes the question necessary.
        QVERIFY(f.m_folder.write(QStringLiteral("Liste_Ass_GLN.txt"), "a\tb\tc\td\te\tf\t1384\t7601003000023\n"));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO zahler_2_vesk (nr,ean,gesetz,firma_bez,postf,strasse,plz,ort) VALUES "
            "(33010,'7601003000023','0','CSS Kranken-Versicherung AG','Postfach 2568','','6002','Luzern'),"
            "(33011,'7601003000023','0','CSS Kranken-Versicherung AG','','Tribschenstrasse 21','6005','Luzern');")));
        QList<ListBoxes::Box> asked;
        // Replaces the asker from init(), so m_boxes stays empty here and the whole box, with its
        // buttons, can be checked.
        ListBoxes::setAsker([&asked, answer](const ListBoxes::Box &box) {
            asked << box;
            return answer;
        });
        // Takes the card program's output directly, as lines of a name, a tab and a value, so no
        // process or proxy is needed. The capitals of "MUSTER" arrive in the form as "Muster".
        QPointer<PDataInput> form = f.patients->fillFromCardOutput(
            "Client Name\tMUSTER\nClient Vorname\tANNA\nClient Geburtsdatum\t12.05.1980\n"
            "Versicherer Name\tCSS\nOfac ID\t1384\n");
        QVERIFY(form);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().buttons, (QStringList{"Nr. 33010", "Nr. 33011", "Keinen"}));
        QVERIFY2(asked.first().text.contains("Nr. 33010: CSS Kranken-Versicherung AG, Postfach 2568, 6002 Luzern")
                     && asked.first().text.contains("Nr. 33011: CSS Kranken-Versicherung AG, Tribschenstrasse 21, "
                                                    "6005 Luzern"),
                 qPrintable(asked.first().text));
        QCOMPARE(form->form()->text(QStringLiteral("zahl_nr")), payer);
        QCOMPARE(form->form()->text(QStringLiteral("zahl_strasse")), street);
        QCOMPARE(form->form()->text(QStringLiteral("name")), QStringLiteral("Muster"));
    }

    // The real card program: a slow first lookup is overtaken by a second one; only the second
    // fills the form, with the payer found through the GLN list.
    void cardIntakeNewestLookupWins()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        MessageWindow::Recorder messages;
        // The lookup expects the card program in the practice folder, so the built one is copied
        // there under the platform's file name. missingCardProgram() covers the folder without it.
        const QString program = f.m_folder.file(Platform::exe(QStringLiteral("vesk_card.exe")));
        QVERIFY(QFile::copy(QStringLiteral(VESK_CARD_PROGRAM), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
        // Links 1509 to the ean of payer 30001 inserted below; the payer fields checked at the end
        // depend on this line.
        QVERIFY(f.m_folder.write(QStringLiteral("Liste_Ass_GLN.txt"), "a\tb\tc\td\te\tf\t1509\t7601003000022\n"));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO zahler_2_vesk (nr,ean,firma_bez,ort,gesetz,MP,TGTP,TP) "
                                      "VALUES (30001,'7601003000022','CSS Kranken-Versicherung AG','Luzern','0','1','1','1');")));

        // The proxy lives in the test's own thread, so it answers only while the event loop runs,
        // that is, during the waiting checks below.
        DelayedCardProxy proxy;
        QVERIFY(proxy.listen());
        const QString slow = QStringLiteral("80756000000000000011");
        const QString fast = QStringLiteral("80756000000000000012");
        // The four seconds leave the second lookup time to start its own process and finish first.
        proxy.replies.insert(slow, {CardFixtures::foundAnswer(), 4000});
        proxy.replies.insert(fast, {secondPerson(), 0});
        // The card program inherits these variables when it starts, so they must be set before the
        // first lookup. The port is known only once the proxy listens.
        qputenv("VESK_CARD_PROXY", proxy.address().toLatin1());
        qputenv("VESK_CARD_SERVER", "card.test");
        qputenv("VESK_CARD_MESSAGE_MS", "30");

        QSignalSpy filled(f.patients, &PatientsController::cardFormFilled);
        // The number is accepted with a leading blank, although it must have exactly 20
        // characters.
        QVERIFY(f.patients->startCardLookup(QStringLiteral(" ") + slow));
        // Fetched before the second lookup starts. The QPointer turns null when the process object
        // is deleted, which is how the end of the slow lookup is noticed below.
        QPointer<QProcess> first = f.patients->cardProcess();
        QVERIFY(first);
        QVERIFY(f.patients->startCardLookup(fast));
        // The 30 seconds are only an upper limit; the wait ends as soon as the signal has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(filled.count(), 1, 30000);
        QPointer<PDataInput> form = filled.first().first().value<PDataInput *>();
        QVERIFY(form);
        QCOMPARE(form->objectName(), QStringLiteral("PDataInput_childsNEWkunde"));
        // The slow lookup ends later and changes nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!first, 30000);
        // Gives events still queued after the first process has gone a chance to run before the
        // signals are counted again.
        QTest::qWait(50);
        QCOMPARE(filled.count(), 1);
        QVERIFY(form);
        PInputLines *lines = form->form();
        // Letters beyond the 8-bit page pass from the card program to the form whole.
        QCOMPARE(lines->text(QStringLiteral("name")), QStringLiteral("Dvořák-Petrović"));
        QCOMPARE(lines->text(QStringLiteral("vorname")), QStringLiteral("Łukasz"));
        QCOMPARE(lines->text(QStringLiteral("geb")), QStringLiteral("19700309"));
        QCOMPARE(lines->text(QStringLiteral("plz")), QStringLiteral("8001"));
        QCOMPARE(lines->text(QStringLiteral("kanton")), QStringLiteral("ZH"));
        QCOMPARE(lines->text(QStringLiteral("geschlecht")), QStringLiteral("weiblich"));
        QCOMPARE(lines->text(QStringLiteral("anrede")), QStringLiteral("Frau"));
        QCOMPARE(lines->text(QStringLiteral("gesetz_ahv")), QStringLiteral("756.1234.5678.97"));
        QCOMPARE(lines->text(QStringLiteral("zahl_nr")), QStringLiteral("30001"));
        QCOMPARE(lines->text(QStringLiteral("zahl_ort")), QStringLiteral("Luzern"));
        QCOMPARE(lines->text(QStringLiteral("gesetz_typ")), QStringLiteral("Tiers payant"));
        // Only one payer matches, so it is taken without the question that several payers bring
        // up.
        QVERIFY(m_boxes.isEmpty());

        // A rejected number starts nothing; the card program's one-line output opens nothing.
        QVERIFY(!f.patients->startCardLookup(QStringLiteral("8075612")));
        QVERIFY(messages.texts().contains(QStringLiteral("FEHLER: Die Nummer enthält nicht 20 Zeichen.")));
        QVERIFY(!f.patients->fillFromCardOutput("Nummer ist falsch:  \"8075612\" \r\n"));

        // The new-patient form is saved like any other.
        QPushButton *save = nullptr;
        for (QPushButton *b : form->bottomBar()->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Speichern"))
                save = b;
        }
        QVERIFY(save);
        // click() runs the connected slots before it returns, so the database can be read straight
        // away.
        save->click();
        // The first patient of an empty table gets number 1 and case 1, and "Tiers payant" in the
        // form is stored as "1".
        QCOMPARE(f.query(QStringLiteral("SELECT nr,f_nr,name,zahl_nr,gesetz_typ FROM patienten_1_vesk;")),
                 QList<QStringList>({{"1", "1", "Dvořák-Petrović", "30001", "1"}}));

        // The variables belong to the whole test process and would otherwise reach card programs
        // started by later tests.
        qunsetenv("VESK_CARD_PROXY");
        qunsetenv("VESK_CARD_SERVER");
        qunsetenv("VESK_CARD_MESSAGE_MS");
    }

    // The number has its 20 characters, so the refusal comes from the absent program and not from
    // the check of the number.
    void missingCardProgram()
    {
        PatientsFixture f;
        QVERIFY(f.isValid());
        QVERIFY(!f.patients->startCardLookup(QStringLiteral("80756000000000000011")));
        QCOMPARE(m_boxes, QStringList({QStringLiteral(
                              "Meldung:|Das Programm für die Versichertenkarte fehlt im Ordner 'vesk0000'.")}));
    }

private:
    static int rowOf(PDataList *list, const QString &name)
    {
        // Column 2 holds the name, behind the patient and case numbers.
        return list->findLine(2, name);
    }
};

// The moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
VESK_TEST(PatientExportsTest)
#include "tst_patientexports.moc"
