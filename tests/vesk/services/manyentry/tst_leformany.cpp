// The many-patient window driven through its grid signals and buttons on a real practice
// database: loading, the bulk setters, clipboard, hiding rows and saving.
#include "dialoginput.h"
#include "leformany.h"
#include "answeredquestions.h"
#include "listboxes.h"
#include "messagewindow.h"
#include "modalwatch.h"
#include "pcalendar.h"
#include "pcalendardialog.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "psqlitedatabase.h"
#include "plistedit.h"
#include "samplefolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest>

namespace {

void click(LEforMany &w, const QString &text)
{
    auto *button = w.findChild<QPushButton *>(text);
    QVERIFY2(button, qPrintable(text));
    button->click();
}

void selectRows(PListEdit *grid, const QList<int> &rows)
{
    grid->clearSelection();
    for (int r : rows)
        grid->selectionModel()->select(grid->model()->index(r, 2),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Answers the next input dialog as the user would: writes text into its line and presses "OK".
// The dialog's title goes to *caption.
void answerNextInput(const QString &text, QString *caption = nullptr)
{
    onNextModal<dialogInput>([text, caption](dialogInput *dialog) {
        if (caption)
            *caption = dialog->windowTitle();
        dialog->inputLines->lineEdit(0)->setText(text);
        QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
    });
}

// Answers the next input dialog by typing into its line key by key, as the user does, then "OK".
void typeNextInput(const QString &text)
{
    onNextModal<dialogInput>([text](dialogInput *dialog) {
        QLineEdit *line = dialog->inputLines->lineEdit(0);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
        QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
    });
}

// The counts the practice stores for 00.0010, by patient.
QStringList storedCounts(SampleFolder &f)
{
    QStringList counts;
    for (const QStringList &r : f.practiceRows("SELECT anzahl FROM rechpos_1_vesk WHERE pos_nr = '00.0010' ORDER BY k_nr"))
        counts << r.value(0);
    return counts;
}

// Three patients in treatment (born 1970, 1980, 1990), each with a row of the window filled
// with date, 00.0010 and count 2 and saved.
bool threeStoredRows(SampleFolder &f, LEforMany &w, const QString &date = "16.12.2026")
{
    PListEdit *grid = w.grid();
    if (grid->numRows() != 3)
        return false;
    for (int r = 0; r < 3; ++r) {
        grid->setCellText(r, LEforMany::DateCol, date);
        grid->setCellText(r, LEforMany::PositionCol, "00.0010");
        grid->setCellText(r, LEforMany::CountCol, "2");
    }
    w.save();
    return storedCounts(f) == QStringList{"2", "2", "2"};
}

bool threePatients(SampleFolder &f)
{
    return f.isValid()
           && f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "austritt"},
                               {{"1", "1", "Zeller", "Urs", "19700101", ""},
                                {"2", "1", "Amrein", "Eva", "19800203", ""},
                                {"3", "1", "Meier", "Hans", "19900304", ""}});
}

// Chooses date in the next calendar dialog and presses "OK".
void answerNextDate(const QDate &date)
{
    onNextModal<PCalendarDialog>([date](PCalendarDialog *dialog) {
        dialog->calendar()->setDate(date);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
}


// The writes into the grid's entry cells (date, position, count) the window's sources make
// outside LEforMany::setEntry, "file:line" each: a call of setCellText, setText or setData on
// the grid or its model whose column is not one of the patient columns. Comments and literals are not code.
QStringList entryWritesAroundSetEntry(const QString &name, const QString &source)
{
    QString code = source;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        const QChar next = i + 1 < code.size() ? code.at(i + 1) : QChar();
        if (c == '/' && next == '/') {
            for (; i < code.size() && code.at(i) != '\n'; ++i)
                code[i] = ' ';
        } else if (c == '/' && next == '*') {
            for (; i + 1 < code.size() && !(code.at(i) == '*' && code.at(i + 1) == '/'); ++i)
                code[i] = code.at(i) == '\n' ? '\n' : ' ';
        } else if (c == '"') {
            for (++i; i < code.size() && code.at(i) != '"'; ++i) {
                if (code.at(i) == '\\')
                    code[i++] = ' ';
                if (i < code.size())
                    code[i] = ' ';
            }
        }
    }
    // The body of setEntry: from its definition's opening brace to the matching one.
    int bodyStart = -1;
    int bodyEnd = -1;
    static const QRegularExpression definition(QStringLiteral("LEforMany::setEntry\\s*\\([^)]*\\)\\s*\\{"));
    const QRegularExpressionMatch d = definition.match(code);
    if (d.hasMatch()) {
        bodyStart = d.capturedEnd() - 1;
        int depth = 0;
        for (int i = bodyStart; i < code.size(); ++i) {
            if (code.at(i) == '{')
                ++depth;
            else if (code.at(i) == '}' && --depth == 0) {
                bodyEnd = i;
                break;
            }
        }
    }
    QStringList found;
    static const QRegularExpression write(
        QStringLiteral("(?:\\bm_grid|\\bgrid\\(\\)|\\bmodel\\(\\)|\\bdataModel\\(\\))\\s*->\\s*"
                       "(?:setCellText|setText|setData|setCellValue)\\s*\\(([^,;()]*(?:\\([^()]*\\))?[^,;()]*),\\s*([^,;]+)"));
    static const QRegularExpression patientColumn(QStringLiteral("^(?:LEforMany::)?(?:NameCol|FirstNameCol|BirthCol)$"));
    for (auto m = write.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        if (w.capturedStart() > bodyStart && w.capturedStart() < bodyEnd)
            continue;
        if (patientColumn.match(w.captured(2).trimmed()).hasMatch())
            continue;
        found << name + QLatin1Char(':') + QString::number(code.left(w.capturedStart()).count('\n') + 1);
    }
    return found;
}
} // namespace

class TestLEforMany : public QObject
{
    Q_OBJECT
private slots:
    void entryAndSaving()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "gname", "vorname", "geb", "austritt"},
                                 {{"1", "1", "Zeller", "", "Urs", "19700101", ""},
                                  {"2", "1", "", "Amrein", "Eva", "19800203", ""},
                                  {"3", "1", "Meier", "", "Hans", "19900304", "20200101"},
                                  {"3", "2", "Meier", "", "Hans", "19900304", ""},
                                  {"4", "1", "Keller", "", "Rita", "", ""}}));
        MessageWindow::Recorder recorder;
        LEforMany w(nullptr, "childTarmedMany");
        PListEdit *grid = w.grid();
        QCOMPARE(grid->numRows(), 4);
        QCOMPARE(grid->cellText(0, LEforMany::NameCol), QString("Amrein"));
        QCOMPARE(grid->cellText(3, LEforMany::NameCol), QString("Zeller"));
        QVERIFY(w.infoPanel()->toHtml().contains("Hilfe:"));

        // The space bar writes the defined date; "Anzahl setzen" fills the rows that have one.
        QDate tuesday(2024, 1, 16);
        answerNextDate(tuesday);
        click(w, "Datum festlegen");
        QCOMPARE(w.captionText(), "Leistungserfassung Tarmed-Positionen -- Datum: " + QLocale().toString(tuesday, "dddd")
                                      + ", 16.01.2024");
        emit grid->pressedSpaceBar(1);
        emit grid->pressedSpaceBar(3);
        QString caption;
        answerNextInput(" 02 ", &caption);
        click(w, "Anzahl setzen");
        QCOMPARE(caption, QString("Anzahl erfassen:"));
        answerNextInput("00.0010", &caption);
        click(w, "Position-Nr setzen");
        QCOMPARE(caption, QString("Tarmed-Positionsnummer erfassen:"));
        QCOMPARE(grid->cellText(1, LEforMany::CountCol), QString("2"));
        QCOMPARE(grid->cellText(3, LEforMany::PositionCol), QString("00.0010"));
        QCOMPARE(grid->cellText(0, LEforMany::PositionCol), QString());
        // Typing a number shows its catalogue text; a number without one leaves the panel.
        w.showTarmedText("00.0010", 1);
        QVERIFY(w.infoPanel()->toPlainText().contains("Grundkonsultation"));
        w.showTarmedText("00.001", 1);
        QVERIFY(w.infoPanel()->toPlainText().contains("Grundkonsultation"));

        // An unknown position is refused and changes nothing.
        answerNextInput("99.9999");
        selectRows(grid, {0});
        click(w, "Position-Nr setzen");
        QVERIFY(recorder.texts().contains("Die Tarmed Position '99.9999' gibt es nicht!"));
        QCOMPARE(grid->cellText(0, LEforMany::PositionCol), QString());

        // Copy row 1 onto row 2 through the clipboard keys.
        emit grid->pressedCopy(1);
        emit grid->pressedPaste(2);
        QCOMPARE(grid->cellText(2, LEforMany::DateCol), QString("16.01.2024"));
        QApplication::clipboard()->setText("Datum\tPositionNr\tAnzahl\na\tb\tc\nd");
        emit grid->pressedPaste(0);
        QCOMPARE(grid->cellText(0, LEforMany::DateCol), QString());

        // Hiding the empty row keeps the others; its row still counts in the messages.
        click(w, "Leere Zeilen entfernen");
        QVERIFY(grid->isLineHidden(0));
        grid->setCellText(3, LEforMany::CountCol, "abc");
        recorder.shown.clear();
        click(w, "Speichern");
        // Row 4 is refused: the message names it, never plain success.
        QVERIFY2(!recorder.texts().contains("Die Leistungen wurden erfolgreich hinzugefügt!"),
                 qPrintable(recorder.texts().join('|')));
        QVERIFY2(recorder.texts().contains(
                     "Es wurden nur 2 Zeilen gespeichert! Nicht gespeichert: Zeile 4 (Fehler siehe Liste)."),
                 qPrintable(recorder.texts().join('|')));
        QVERIFY(w.infoPanel()->toPlainText().contains("4. Zeile: Anzahl unkorrekt"));
        QCOMPARE(f.practiceRows(
                     "SELECT k_nr,k_f_nr,datum,anzahl,pos_nr FROM rechpos_1_vesk ORDER BY k_nr"),
                 (QList<QStringList>{{"3", "2", "20240116", "2", "00.0010"},
                                     {"4", "1", "20240116", "2", "00.0010"}}));

        // Saved again with another count, a row changes only the service it stored: another
        // therapist's service of the same date and position, added meanwhile, stays.
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "th_nr", "datum", "anzahl", "pos_nr", "liste",
                                                    "session", "koerper", "bezif"},
                                 {{"9", "4", "1", "7", "20240116", "1", "00.0010", "TarM", "1", "", ""}}));
        QCOMPARE(grid->cellText(1, LEforMany::NrCol), QString("4"));
        grid->setCellText(1, LEforMany::CountCol, "3");
        click(w, "Speichern");
        QCOMPARE(f.practiceRows("SELECT IFNULL(th_nr, ''),anzahl FROM rechpos_1_vesk WHERE k_nr = '4' ORDER BY th_nr"),
                 (QList<QStringList>{{"", "3"}, {"7", "1"}}));

        // A click on a row shows what is stored for its case.
        emit grid->clicked(1, 3, 0, QPoint());
        QVERIFY(w.infoPanel()->toPlainText().contains("noch nicht verrechnete Leistungen"));

        // Nothing to save: the error message.
        click(w, "Alle Felder leeren");
        click(w, "Alle Patienten anzeigen");
        QVERIFY(!grid->isLineHidden(0));
        recorder.shown.clear();
        grid->setCellText(0, LEforMany::CountCol, "1");
        click(w, "Speichern");
        QCOMPARE(recorder.texts(), QStringList{"Es wurden keine Leistungen hinzugefügt!"});

        // A reload discards the entries not stored, after asking ("Nein").
        int asked = 0;
        const UnsavedWork::Asker old = UnsavedWork::setAsker([&asked](QWidget *, const QString &) {
            ++asked;
            return int(UnsavedWork::Drop);
        });
        click(w, "Alle Patienten in Behandlung von DB neu laden");
        UnsavedWork::setAsker(old);
        QCOMPARE(asked, 1);
        QCOMPARE(grid->cellText(0, LEforMany::CountCol), QString());
    }

    // "Anzahl setzen" over three stored rows whose count fields were emptied, then "Speichern":
    // only a typed 0 deletes; nothing typed or what is no count is refused by name and changes
    // nothing; an unusually high count is asked about and stored only with "Ja". A count cell
    // typed by hand is read the same way at the save.
    void countTypedIntoTheEntry_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QStringList>("stored");
        const QStringList kept{"2", "2", "2"};
        const QString empty = "Bitte eine Anzahl eingeben (0 löscht die Leistung).";
        QTest::newRow("nothing typed") << "dialog" << "" << "" << empty << kept;
        // The count line takes digits only: a letter typed for a digit leaves it empty.
        QTest::newRow("l for 1") << "dialog" << "l" << "" << empty << kept;
        QTest::newRow("letters") << "dialog" << "abc" << "" << empty << kept;
        QTest::newRow("decimal comma")
            << "dialog" << "2,5" << ""
            << "Die Anzahl '2.5' ist keine ganze Zahl; erlaubt sind 1, 2, ... und 0, die die Leistung löscht." << kept;
        QTest::newRow("0 deletes") << "dialog" << "0" << ""
                                   << "Die Leistungen wurden erfolgreich gespeichert: 3 gelöscht." << QStringList();
        QTest::newRow("1") << "dialog" << "1" << ""
                           << "Die Leistungen wurden erfolgreich gespeichert: 3 korrigiert." << QStringList{"1", "1", "1"};
        QTest::newRow("999999 declined") << "dialog" << "999999" << "Nein" << "" << kept;
        QTest::newRow("999999 kept") << "dialog" << "999999" << "Ja"
                                     << "Die Leistungen wurden erfolgreich gespeichert: 3 korrigiert."
                                     << QStringList{"999999", "999999", "999999"};
        QTest::newRow("cell left empty") << "cell" << "" << "" << "1. Zeile: Anzahl fehlt" << kept;
        QTest::newRow("l typed into the cell") << "cell" << "l" << ""
                                               << "1. Zeile: Anzahl unkorrekt ('l' ist keine ganze Zahl)" << kept;
    }
    void countTypedIntoTheEntry()
    {
        QFETCH(QString, path);
        QFETCH(QString, input);
        QFETCH(QString, answer);
        QFETCH(QString, said);
        QFETCH(QStringList, stored);
        SampleFolder f;
        QVERIFY(threePatients(f));
        MessageWindow::Recorder recorder;
        LEforMany w(nullptr, "childTarmedMany");
        w.show();
        QVERIFY(threeStoredRows(f, w));
        PListEdit *grid = w.grid();
        click(w, "Alle Anzahlfelder leeren");
        if (path == "dialog") {
            typeNextInput(input);
            click(w, "Anzahl setzen");
        } else {
            for (int r = 0; r < 3; ++r)
                grid->setCellText(r, LEforMany::CountCol, input);
        }
        AnsweredQuestions answers(answer);
        click(w, "Speichern");
        QCOMPARE(storedCounts(f), stored);
        const QString shown = recorder.texts().join('|') + '|' + w.infoPanel()->toPlainText();
        QVERIFY2(shown.contains(said), qPrintable(shown));
        if (answer.isEmpty()) {
            QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.asked.join('|')));
        } else {
            QCOMPARE(answers.asked.size(), 1);
            QVERIFY2(answers.asked.at(0).contains("Diese Zeilen haben eine ungewöhnlich hohe Anzahl (mehr als 100):\n\n"
                                                  "1. Zeile (Amrein Eva): 999999 x 00.0010"),
                     qPrintable(answers.asked.at(0)));
        }
    }

    // Another workstation holding the database: "Speichern" names the lock as the service
    // window does and stores nothing; the typing stays for a later save.
    void saveNamesTheLock()
    {
        SampleFolder f;
        QVERIFY(threePatients(f));
        MessageWindow::Recorder recorder;
        LEforMany w(nullptr, "childTarmedMany");
        QVERIFY(threeStoredRows(f, w));
        w.grid()->setCellText(0, LEforMany::CountCol, "3");
        PSQLiteDatabase other(f.file("praxis.db"));
        QVERIFY(other.open());
        other.exec("BEGIN EXCLUSIVE;");
        QCOMPARE(other.lastError(), QString());
        recorder.shown.clear();
        click(w, "Speichern");
        other.exec("ROLLBACK;");
        other.close();
        QVERIFY2(recorder.texts().contains(" Die Datenbank ist gesperrt (ein anderes Programm oder ein anderer "
                                           "Arbeitsplatz schreibt gerade): es wurde nichts gespeichert. Bitte "
                                           "später nochmals versuchen. "),
                 qPrintable(recorder.texts().join('|')));
        QCOMPARE(storedCounts(f), (QStringList{"2", "2", "2"}));
        QVERIFY(w.hasUnsavedWork());
        click(w, "Speichern");
        // The grid's first row is Amrein Eva, patient 2.
        QCOMPARE(storedCounts(f), (QStringList{"2", "3", "2"}));
    }

    // A row stored as it cannot bill (the effort position 00.1345 without its points) is named;
    // the closing message counts only what bills and says nothing of success for the rest.
    void rowsThatCannotBillAreNamed()
    {
        SampleFolder f;
        QVERIFY(threePatients(f));
        MessageWindow::Recorder recorder;
        LEforMany w(nullptr, "childTarmedMany");
        PListEdit *grid = w.grid();
        const QStringList positions{"00.0010", "00.1345", ""};
        for (int r = 0; r < 2; ++r) {
            grid->setCellText(r, LEforMany::DateCol, "16.12.2026");
            grid->setCellText(r, LEforMany::PositionCol, positions.at(r));
            grid->setCellText(r, LEforMany::CountCol, "1");
        }
        click(w, "Speichern");
        QCOMPARE(recorder.texts(), QStringList{"Es wurden 1 verrechenbare Leistungen gespeichert. Ohne Betrag "
                                               "gespeichert und so nicht verrechenbar: Zeile 2 (siehe Liste)."});
        QVERIFY2(w.infoPanel()->toPlainText().contains("2. Zeile: Die Leistung '00.1345' vom 16.12.2026 wurde "
                                                       "gespeichert, hat aber keinen Betrag"),
                 qPrintable(w.infoPanel()->toPlainText()));
        QCOMPARE(f.practiceRows("SELECT k_nr,pos_nr FROM rechpos_1_vesk ORDER BY k_nr"),
                 (QList<QStringList>{{"2", "00.0010"}, {"3", "00.1345"}}));
    }

    // A date more than a year ahead or before the patient's birth, and a position the case holds
    // on that day already, are asked about before anything is stored; "Nein" stores nothing and
    // puts the cursor on the row.
    void unusualRowsAreAskedAbout_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("stored");
        QTest::newRow("2062, Nein") << "02.11.2062" << "Nein"
                                    << "Diese Zeilen haben ein ungewöhnliches Datum:\n\n1. Zeile (Amrein Eva): Das Datum "
                                       "02.11.2062 liegt mehr als ein Jahr in der Zukunft."
                                    << 0;
        QTest::newRow("2062, Ja") << "02.11.2062" << "Ja" << "Das Datum 02.11.2062 liegt mehr als ein Jahr" << 1;
        QTest::newRow("before the birth") << "02.11.1976" << "Nein"
                                          << "1. Zeile (Amrein Eva): Das Datum 02.11.1976 liegt vor der Geburt des "
                                             "Patienten (03.02.1980)."
                                          << 0;
        QTest::newRow("billed that day") << "03.11.2026" << "Nein"
                                         << "Diese Positionen sind bei ihrem Fall an diesem Tag bereits erfasst:\n\n"
                                            "1. Zeile (Amrein Eva): 00.0010 vom 03.11.2026 ist bei diesem Fall bereits "
                                            "erfasst: verrechnet mit Rechnung 12 (Anzahl 1)."
                                         << 0;
        QTest::newRow("billed on a cancelled invoice") << "04.11.2026" << "" << "" << 1;
    }
    void unusualRowsAreAskedAbout()
    {
        QFETCH(QString, date);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        QFETCH(int, stored);
        SampleFolder f;
        QVERIFY(threePatients(f));
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", {"k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "r_nr"},
                                 {{"2", "1", "20261103", "1", "00.0010", "12"}, {"2", "1", "20261104", "1", "00.0010", "13"}}));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "storno"}, {{"12", ""}, {"13", "1"}}));
        MessageWindow::Recorder recorder;
        LEforMany w(nullptr, "childTarmedMany");
        PListEdit *grid = w.grid();
        QCOMPARE(grid->cellText(0, LEforMany::NameCol), QString("Amrein"));
        grid->setCellText(0, LEforMany::DateCol, date);
        grid->setCellText(0, LEforMany::PositionCol, "00.0010");
        grid->setCellText(0, LEforMany::CountCol, "1");
        AnsweredQuestions answers(answer);
        click(w, "Speichern");
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk"), (QList<QStringList>{{QString::number(stored)}}));
        if (asked.isEmpty()) {
            QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.asked.join('|')));
            return;
        }
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY2(answers.asked.at(0).contains(asked), qPrintable(answers.asked.at(0)));
        if (answer == "Nein") {
            QVERIFY(w.hasUnsavedWork());
            QCOMPARE(grid->currentRow(), 0);
        }
    }

    // A saved row stays linked to its own service when the grid is sorted, is not written again
    // while unchanged, and never reverts or brings back what the service window changed or
    // deleted since.
    void savedRowsFollowTheirGridRows()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "austritt"},
                                 {{"1", "1", "Zeller", "Urs", "19700101", ""},
                                  {"2", "1", "Amrein", "Eva", "19800203", ""},
                                  {"3", "1", "Meier", "Hans", "19900304", ""}}));
        MessageWindow::Recorder recorder;
        LEforMany w(nullptr, "childTarmedMany");
        PListEdit *grid = w.grid();
        QCOMPARE(grid->numRows(), 3);
        for (int r = 0; r < 3; ++r) {
            grid->setCellText(r, LEforMany::DateCol, "16.01.2024");
            grid->setCellText(r, LEforMany::PositionCol, "00.0010");
            grid->setCellText(r, LEforMany::CountCol, "1");
        }
        click(w, "Speichern");
        const QString all = "SELECT k_nr,anzahl FROM rechpos_1_vesk ORDER BY k_nr";
        QCOMPARE(f.practiceRows(all), (QList<QStringList>{{"1", "1"}, {"2", "1"}, {"3", "1"}}));

        // Sorted by number, saved again: nothing is added.
        QCOMPARE(grid->cellText(0, LEforMany::NrCol), QString("2"));
        emit grid->horizontalHeader()->sectionClicked(LEforMany::NrCol + 2);
        QCOMPARE(grid->cellText(0, LEforMany::NrCol), QString("1"));
        click(w, "Speichern");
        QCOMPARE(f.practiceRows(all), (QList<QStringList>{{"1", "1"}, {"2", "1"}, {"3", "1"}}));
        // A changed count changes the row's own service after the sort.
        grid->setCellText(2, LEforMany::CountCol, "2");
        click(w, "Speichern");
        QCOMPARE(f.practiceRows(all), (QList<QStringList>{{"1", "1"}, {"2", "1"}, {"3", "2"}}));

        // The service window changes patient 1's count and deletes patient 2's service: an
        // unchanged grid row writes nothing, a changed one is refused and named.
        QVERIFY(f.exec("praxis.db", "UPDATE rechpos_1_vesk SET anzahl = '4' WHERE k_nr = '1';"));
        QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk WHERE k_nr = '2';"));
        click(w, "Speichern");
        QCOMPARE(f.practiceRows(all), (QList<QStringList>{{"1", "4"}, {"3", "2"}}));
        grid->setCellText(0, LEforMany::CountCol, "3");
        grid->setCellText(1, LEforMany::CountCol, "3");
        click(w, "Speichern");
        QCOMPARE(f.practiceRows(all), (QList<QStringList>{{"1", "4"}, {"3", "2"}}));
        const QString panel = w.infoPanel()->toPlainText();
        QVERIFY2(panel.contains("1. Zeile: Die gespeicherte Leistung dieser Zeile wurde inzwischen geändert"),
                 qPrintable(panel));
        QVERIFY2(panel.contains("2. Zeile: Die gespeicherte Leistung dieser Zeile wurde inzwischen verrechnet oder gelöscht"),
                 qPrintable(panel));
    }

    // Typed rows not saved: reloading the patients and closing (Escape on a button) ask;
    // "Abbrechen" keeps the rows and the window, "Ja" stores them first, a saved grid asks nothing.
    void typedRowsAreAskedFor()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "austritt"},
                                 {{"1", "1", "Zeller", "Urs", "19700101", ""},
                                  {"2", "1", "Amrein", "Eva", "19800203", ""}}));
        MessageWindow::Recorder recorder;
        LEforMany w(nullptr, "childTarmedMany");
        w.show();
        PListEdit *grid = w.grid();
        grid->setCellText(0, LEforMany::DateCol, "16.01.2024");
        grid->setCellText(0, LEforMany::PositionCol, "00.0010");
        grid->setCellText(0, LEforMany::CountCol, "1");
        QList<int> answers{UnsavedWork::Cancel, UnsavedWork::Cancel, UnsavedWork::Save};
        int asked = 0;
        const UnsavedWork::Asker old = UnsavedWork::setAsker([&](QWidget *, const QString &) {
            ++asked;
            return answers.isEmpty() ? int(UnsavedWork::Cancel) : answers.takeFirst();
        });
        click(w, "Alle Patienten in Behandlung von DB neu laden");
        QCOMPARE(asked, 1);
        QCOMPARE(grid->cellText(0, LEforMany::PositionCol), QString("00.0010"));
        QTest::keyClick(w.findChild<QPushButton *>("Hilfe"), Qt::Key_Escape);
        QCOMPARE(asked, 2);
        QVERIFY(w.isVisible());
        click(w, "Alle Patienten in Behandlung von DB neu laden");
        QCOMPARE(asked, 3);
        QCOMPARE(f.practiceRows("SELECT k_nr,pos_nr FROM rechpos_1_vesk"), (QList<QStringList>{{"2", "00.0010"}}));
        QCOMPARE(grid->cellText(0, LEforMany::PositionCol), QString());
        QVERIFY(w.close());
        QCOMPARE(asked, 3);
        UnsavedWork::setAsker(old);
    }

    // A correction still in a cell editor is unsaved work too: quitting asks about it, and "Ja"
    // on closing stores it.
    void correctionInAnOpenEditorIsAskedFor()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "austritt"},
                                 {{"1", "1", "Zeller", "Urs", "19700101", ""}}));
        MessageWindow::Recorder recorder;
        LEforMany w(nullptr, "childTarmedMany");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PListEdit *grid = w.grid();
        grid->setCellText(0, LEforMany::DateCol, "16.01.2024");
        grid->setCellText(0, LEforMany::PositionCol, "00.0010");
        grid->setCellText(0, LEforMany::CountCol, "1");
        w.findChild<QPushButton *>("Speichern")->click();
        QCOMPARE(f.practiceRows("SELECT CAST(anzahl AS INTEGER) FROM rechpos_1_vesk"), (QList<QStringList>{{"1"}}));
        QVERIFY(grid->editCell(0, LEforMany::CountCol));
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            editor = e->isVisible() ? e : editor;
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "2");
        QList<int> answers{UnsavedWork::Cancel, UnsavedWork::Save};
        int asked = 0;
        const UnsavedWork::Asker old = UnsavedWork::setAsker([&](QWidget *, const QString &) {
            ++asked;
            return answers.isEmpty() ? int(UnsavedWork::Cancel) : answers.takeFirst();
        });
        QVERIFY(!UnsavedWork::settleAll());
        QCOMPARE(asked, 1);
        QVERIFY(w.isVisible());
        QVERIFY(w.close());
        QCOMPARE(asked, 2);
        UnsavedWork::setAsker(old);
        QCOMPARE(f.practiceRows("SELECT CAST(anzahl AS INTEGER) FROM rechpos_1_vesk"), (QList<QStringList>{{"2"}}));
    }

    // The daily workflow: 12.01.2026 saved for a patient, then each way of giving the row another
    // date or position. The space bar, "Datum setzen", "Position-Nr setzen", the clipboard and
    // clearing start a new entry, which adds a service and leaves yesterday's; typing in a cell and
    // a new count correct the row's own service, said as a correction.
    void everyPathOfANewEntryAdds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("message");
        const QString kept = "20260112|00.0010|1";
        const QString added = "Die Leistungen wurden erfolgreich hinzugefügt!";
        QTest::newRow("\"+\" and the space bar") << "space" << QStringList{kept, "20260113|00.0010|1"} << added;
        QTest::newRow("Datum setzen") << "setDate" << QStringList{kept, "20260113|00.0010|1"} << added;
        QTest::newRow("Position-Nr setzen") << "setPosition" << QStringList{kept, "20260112|00.0030|1"} << added;
        QTest::newRow("pasted") << "paste" << QStringList{kept, "20260113|00.0010|1"} << added;
        QTest::newRow("Alle Felder leeren, filled again") << "clearAll" << QStringList{kept, "20260113|00.0010|1"}
                                                          << added;
        QTest::newRow("Delete key, filled again") << "delete" << QStringList{kept, "20260113|00.0010|1"} << added;
        QTest::newRow("\"+\", space bar, count 0") << "spaceZero" << QStringList{kept}
                                                 << "Es wurden keine Leistungen hinzugefügt!";
        QTest::newRow("position typed in the cell") << "typed" << QStringList{"20260112|00.0030|1"}
                                                    << "Die Leistungen wurden erfolgreich gespeichert: 1 korrigiert.";
        QTest::newRow("Anzahl setzen") << "setCount" << QStringList{"20260112|00.0010|2"}
                                       << "Die Leistungen wurden erfolgreich gespeichert: 1 korrigiert.";
    }
    void everyPathOfANewEntryAdds()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, after);
        QFETCH(QString, message);
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "austritt"},
                                 {{"1", "1", "Zeller", "Urs", "19700101", ""}, {"2", "1", "Amrein", "Eva", "19800203", ""}}));
        MessageWindow::Recorder recorder;
        LEforMany w(nullptr, "childTarmedMany");
        w.show();
        PListEdit *grid = w.grid();
        const auto fill = [&](const QString &position, const QString &count) {
            emit grid->pressedSpaceBar(0);
            answerNextInput(position);
            click(w, "Position-Nr setzen");
            answerNextInput(count);
            click(w, "Anzahl setzen");
        };
        answerNextDate(QDate(2026, 1, 12));
        click(w, "Datum festlegen");
        fill("00.0010", "1");
        click(w, "Speichern");
        const QString all = "SELECT datum,pos_nr,anzahl FROM rechpos_1_vesk ORDER BY datum,pos_nr";
        QCOMPARE(f.practiceRows(all), (QList<QStringList>{{"20260112", "00.0010", "1"}}));

        if (path == "space" || path == "spaceZero") {
            click(w, "+");
            emit grid->pressedSpaceBar(0);
            if (path == "spaceZero")
                grid->setCellText(0, LEforMany::CountCol, "0");
        } else if (path == "setDate") {
            selectRows(grid, {0});
            answerNextDate(QDate(2026, 1, 13));
            click(w, "Datum setzen");
        } else if (path == "setPosition") {
            selectRows(grid, {0});
            answerNextInput("00.0030");
            click(w, "Position-Nr setzen");
        } else if (path == "paste") {
            QApplication::clipboard()->setText("Datum\tPositionNr\tAnzahl\n13.01.2026\t00.0010\t1");
            emit grid->pressedPaste(0);
        } else if (path == "clearAll" || path == "delete") {
            if (path == "clearAll")
                click(w, "Alle Felder leeren");
            else
                emit grid->pressedDelete(0);
            QCOMPARE(grid->cellText(0, LEforMany::PositionCol), QString());
            click(w, "+");
            fill("00.0010", "1");
        } else if (path == "typed") {
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(grid->editCell(0, LEforMany::PositionCol));
            QLineEdit *editor = nullptr;
            for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
                editor = e->isVisible() ? e : editor;
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, "00.0030");
            grid->commitOpenEditor();
        } else if (path == "setCount") {
            selectRows(grid, {0});
            answerNextInput("2");
            click(w, "Anzahl setzen");
        }
        recorder.shown.clear();
        click(w, "Speichern");
        QStringList now;
        for (const QStringList &r : f.practiceRows(all))
            now << r.join('|');
        QCOMPARE(now, after);
        QVERIFY2(recorder.texts().contains(message), qPrintable(recorder.texts().join('|')));
        const QString panel = w.infoPanel()->toPlainText();
        QVERIFY2(!panel.contains("gelöscht.") || panel.contains("nichts gelöscht"), qPrintable(panel));
        // Saved as shown: nothing is left to ask about.
        QVERIFY(!w.hasUnsavedWork());
    }

    // Rows hidden with "Markierte Zeilen entfernen" keep their typing: closing asks about them,
    // "Abbrechen" keeps the window, "Ja" shows them again and stores them.
    void hiddenRowsWithTypingAreAskedFor()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb", "austritt"},
                                 {{"1", "1", "Zeller", "Urs", "19700101", ""}, {"2", "1", "Amrein", "Eva", "19800203", ""}}));
        MessageWindow::Recorder recorder;
        LEforMany w(nullptr, "childTarmedMany");
        w.show();
        PListEdit *grid = w.grid();
        grid->setCellText(1, LEforMany::DateCol, "16.01.2024");
        grid->setCellText(1, LEforMany::PositionCol, "00.0010");
        grid->setCellText(1, LEforMany::CountCol, "1");
        selectRows(grid, {1});
        click(w, "Markierte Zeilen entfernen");
        QVERIFY(grid->isLineHidden(1));
        QList<int> answers{UnsavedWork::Cancel, UnsavedWork::Save};
        QStringList questions;
        const UnsavedWork::Asker old = UnsavedWork::setAsker([&](QWidget *, const QString &question) {
            questions << question;
            return answers.isEmpty() ? int(UnsavedWork::Cancel) : answers.takeFirst();
        });
        QVERIFY(!w.close());
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.at(0).contains("Eine entfernte Zeile enthält Eingaben"), qPrintable(questions.at(0)));
        QVERIFY(w.isVisible() && grid->isLineHidden(1));
        QVERIFY(w.close());
        UnsavedWork::setAsker(old);
        QCOMPARE(questions.size(), 2);
        QVERIFY(!grid->isLineHidden(1));
        QCOMPARE(f.practiceRows("SELECT k_nr,datum,pos_nr FROM rechpos_1_vesk"),
                 (QList<QStringList>{{"1", "20240116", "00.0010"}}));
    }

    // The window writes date, position and count only through setEntry, which starts a new entry
    // where a date or position changes; the user's typing in a cell is the only other way in.
    void entryCellsAreWrittenThroughSetEntryOnly_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("found");
        const QString entry = "void LEforMany::setEntry(int row, int column, const QString &value)\n{\n"
                              "    m_grid->setCellText(row, column, value);\n}\n";
        QTest::newRow("through setEntry") << entry + "void LEforMany::a() { setEntry(r, DateCol, d); }" << 0;
        QTest::newRow("a date written around it") << entry + "void LEforMany::a() { m_grid->setCellText(r, DateCol, d); }"
                                                  << 1;
        QTest::newRow("a column chosen by a variable")
            << entry + "void LEforMany::a() {\n m_grid->setCellText(row, column, value); }" << 1;
        QTest::newRow("the name of the patient") << entry + "void LEforMany::a() { m_grid->setCellText(row, NameCol, n); }"
                                                 << 0;
        QTest::newRow("the model's setData") << entry + "void LEforMany::a() { m_grid->model()->setData(index(r, 7), v); }" << 1;
        QTest::newRow("in a comment") << entry + "// m_grid->setCellText(r, CountCol, c);\n" << 0;
    }
    void entryCellsAreWrittenThroughSetEntryOnly()
    {
        QFETCH(QString, source);
        QFETCH(int, found);
        QCOMPARE(entryWritesAroundSetEntry("x.cpp", source).size(), found);
    }
    void noWindowSourceWritesAnEntryCellItself()
    {
        const QDir folder(TestSupport::sourceDir() + "/vesk/services/manyentry");
        const QStringList files = folder.entryList({"*.cpp", "*.h"}, QDir::Files);
        QVERIFY(files.contains("leformany_fill.cpp"));
        QStringList found;
        for (const QString &name : files)
            found << entryWritesAroundSetEntry(name, QString::fromUtf8(TestSupport::readFile(folder.filePath(name))));
        QVERIFY2(found.isEmpty(), qPrintable("an entry cell written around setEntry:\n" + found.join('\n')));
    }

    // "Wichtigste Daten" of a row's menu opens the short form of its case with the forms a new
    // installation ships.
    void shortPatientFormFromShippedForms()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"},
                                 {{"1", "1", "Zeller", "Urs", "19700101"}}));
        const QDir shipped(TestSupport::sourceDir() + "/data/programfolder/config_1");
        QDir(f.path()).mkpath("config_1");
        for (const QString &name : shipped.entryList(QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(name), f.file("config_1/" + name)));
        LEforMany w(nullptr, "childTarmedMany");
        QMenu *menu = w.setPopupMenu(true);
        QVERIFY(menu);
        emit w.grid()->contextMenuRequested(0, 3, QPoint());
        menu->hide();
        QAction *quick = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->menu() && a->text() == "Stammdaten anzeigen") {
                for (QAction *b : a->menu()->actions()) {
                    if (b->text() == "Wichtigste Daten")
                        quick = b;
                }
            }
        }
        QVERIFY(quick);
        quick->trigger();
        PDataInput *form = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *input = qobject_cast<PDataInput *>(top); input && input->isVisible())
                form = input;
        }
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("Patient Urs Zeller (Nr 1, Fall 1)"));
        QCOMPARE(form->form()->text(0), QString("1"));
        // The short form is no service entry: it offers no "LE" button.
        for (QPushButton *b : form->findChildren<QPushButton *>())
            QVERIFY(b->text() != "LE");
        form->close();
        delete form;
    }
};

VESK_TEST(TestLEforMany)
#include "tst_leformany.moc"
