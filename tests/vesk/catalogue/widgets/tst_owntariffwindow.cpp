// The entry window of an own tariff on a real practice database: a new entry saved and saved
// again, a change onto a number in use with both answers, a failing save that keeps the stored
// entry, and closing with unsaved input.
#include "listboxes.h"
#include "pinputlines.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "tarifedatwindow.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QLineEdit>
#include <QtTest>

namespace {

QStringList stored(SampleFolder &f)
{
    PSQLiteDatabase db(f.file(QStringLiteral("praxis.db")));
    db.open();
    db.exec(QStringLiteral("SELECT nr,text,tp,sfr FROM tarife_vesk ORDER BY nr;"));
    QStringList rows;
    for (const QStringList &r : db.rows())
        rows << r.join(QLatin1Char('|'));
    return rows;
}

void type(tarifeDatWindow &w, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        w.inputLines()->setText(i, texts.at(i));
}

} // namespace

class TstOwnTariffWindow : public QObject
{
    Q_OBJECT

    QList<int> m_answers;
    QStringList m_questions;
    ListBoxes::Asker m_old;

private slots:
    void init()
    {
        m_answers.clear();
        m_questions.clear();
        m_old = ListBoxes::setAsker([this](const ListBoxes::Box &box) {
            m_questions << box.text;
            return m_answers.isEmpty() ? -1 : m_answers.takeFirst();
        });
    }
    void cleanup() { ListBoxes::setAsker(m_old); }

    void newEntrySavedTwice()
    {
        SampleFolder f;
        tarifeDatWindow w(nullptr, true, QString());
        QCOMPARE(w.windowTitle(), tarifeDatWindow::newCaption());

        type(w, {"   ", "Bericht", "", ""});
        w.newSave();
        QCOMPARE(f.notices.value(0).text, QStringLiteral(" Es fehlt noch der Eintrag der Nummer! "));
        QVERIFY(stored(f).isEmpty());

        type(w, {"T1", "Bericht d'Arzt", "5", ""});
        w.newSave();
        QCOMPARE(stored(f), QStringList{"T1|Bericht d'Arzt|5.00|"});
        QCOMPARE(w.inputLines()->text(2), QStringLiteral("5.00"));
        QCOMPARE(w.tag(), QStringLiteral("T1"));
        QCOMPARE(w.windowTitle(), tarifeDatWindow::newCaption());
        QVERIFY(!w.inputLines()->isModified());

        // The second save replaces the row and makes it a change window.
        type(w, {"T1", "Bericht", "", "12,5"});
        w.newSave();
        QCOMPARE(stored(f), QStringList{"T1|Bericht||12.50"});
        QCOMPARE(w.windowTitle(), tarifeDatWindow::changeCaption(QStringLiteral("T1")));
        QVERIFY(m_questions.isEmpty());
    }

    // Tax points and prices from 10,000 up are typed whole into their fields and stored whole;
    // the decimal comma reads as the point.
    void largeAmountsTypedWhole()
    {
        SampleFolder f;
        tarifeDatWindow w(nullptr, true, QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        type(w, {"T2", "Gutachten", "", ""});
        for (int line : {2, 3}) {
            QLineEdit *edit = w.inputLines()->lineEdit(line);
            QVERIFY(edit);
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, line == 2 ? "12345,50" : "1234567.25");
        }
        QCOMPARE(w.inputLines()->text(2), QStringLiteral("12345.50"));
        QCOMPARE(w.inputLines()->text(3), QStringLiteral("1234567.25"));
        w.newSave();
        QCOMPARE(stored(f), QStringList{"T2|Gutachten|12345.50|1234567.25"});
    }

    void changeOntoNumberInUse()
    {
        SampleFolder f;
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"A", "Alt", "1.00", ""}, {"B", "Andere", "", "2.00"}}));
        tarifeDatWindow w(nullptr, false, QStringLiteral("A"));
        QCOMPARE(w.windowTitle(), tarifeDatWindow::changeCaption(QStringLiteral("A")));
        QCOMPARE(w.inputLines()->text(1), QStringLiteral("Alt"));

        type(w, {"B", "Neu", "3", ""});
        m_answers << 1; // "Nein, abbrechen"
        w.changeSave();
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(stored(f), (QStringList{"A|Alt|1.00|", "B|Andere||2.00"}));
        // Nothing was stored: the typing stays unsaved, so closing would still ask.
        QVERIFY(w.inputLines()->isModified());

        m_answers << 0; // "Ja": B is replaced, A stays
        w.changeSave();
        QCOMPARE(stored(f), (QStringList{"A|Alt|1.00|", "B|Neu|3.00|"}));
        QCOMPARE(w.tag(), QStringLiteral("B"));
        QCOMPARE(w.windowTitle(), tarifeDatWindow::changeCaption(QStringLiteral("B")));
    }

    void failingSaveKeepsEntry()
    {
        SampleFolder f;
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"}, {{"A", "Alt", "", "1.00"}}));
        QVERIFY(f.exec(QStringLiteral("praxis.db"), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tarife_vesk "
                                                                   "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;")));
        tarifeDatWindow w(nullptr, false, QStringLiteral("A"));
        type(w, {"C", "Neu", "", "5"});
        w.changeSave();
        const QString failed = QStringLiteral(
            " Speichern war nicht erfolgreich! \n\n Die Änderungen bleiben im Fenster erhalten. ");
        QCOMPARE(f.notices.value(0).text, failed);
        QCOMPARE(stored(f), QStringList{"A|Alt||1.00"});
        QVERIFY(w.inputLines()->isModified());

        // Closing with the unsaved input: "Abbrechen" keeps the window and says so.
        QSignalSpy broken(&w, &tarifeDatWindow::broken);
        w.show();
        m_answers << 2;
        QVERIFY(!w.close());
        QCOMPARE(broken.count(), 1);
        QVERIFY(w.isVisible());

        // "Ja" with a save that fails: the window stays open with the edits, and asks again.
        m_answers << 0;
        QVERIFY(!w.close());
        QCOMPARE(broken.count(), 2);
        QVERIFY(w.isVisible());
        QCOMPARE(f.notices.last().text, failed);
        QCOMPARE(w.inputLines()->text(0), QStringLiteral("C"));
        QCOMPARE(w.inputLines()->text(3), QStringLiteral("5.00"));
        QVERIFY(w.inputLines()->isModified());
        QCOMPARE(stored(f), QStringList{"A|Alt||1.00"});
        // Escape on the real question is "Abbrechen" too: the window stays with the edits.
        const ListBoxes::Asker answering = ListBoxes::setAsker({});
        auto *escape = new QTimer(&w);
        escape->setInterval(10);
        connect(escape, &QTimer::timeout, escape, [escape] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                escape->stop();
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        escape->start();
        QVERIFY(!w.close());
        ListBoxes::setAsker(answering);
        QCOMPARE(broken.count(), 3);
        QVERIFY(w.isVisible());
        QVERIFY(w.inputLines()->isModified());
        QCOMPARE(stored(f), QStringList{"A|Alt||1.00"});

        m_answers << 1; // "Nein"
        QVERIFY(w.close());
        QCOMPARE(m_questions.size(), 3);
    }

    // The entry changed elsewhere while the window is open: the save is refused and keeps the
    // typing ("Behalten") over the entry as it is now, a second save writes the typing knowingly; deleted elsewhere, the save is
    // refused and says so, and only a further "Speichern" adds it anew.
    void staleEntryIsNotWrittenOver()
    {
        SampleFolder f;
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"A1", "Bericht", "", "60.00"}, {"B2", "Zeugnis", "", "30.00"}}));
        tarifeDatWindow w(nullptr, false, QStringLiteral("A1"));
        QVERIFY(f.exec(QStringLiteral("praxis.db"),
                       QStringLiteral("UPDATE tarife_vesk SET sfr = '65.00' WHERE nr = 'A1';")));
        type(w, {"A1", "Bericht lang", "", "60.00"});
        m_answers << 1; // "Behalten"
        w.changeSave();
        QVERIFY(m_questions.value(0).contains(QStringLiteral("inzwischen an anderer Stelle geändert")));
        QCOMPARE(stored(f), (QStringList{"A1|Bericht||65.00", "B2|Zeugnis||30.00"}));
        // Only the text was typed: the price changed elsewhere is taken, not written back.
        QCOMPARE(w.inputLines()->text(1), QStringLiteral("Bericht lang"));
        QCOMPARE(w.inputLines()->text(3), QStringLiteral("65.00"));
        QVERIFY(w.inputLines()->isModified());
        w.changeSave();
        QCOMPARE(stored(f), (QStringList{"A1|Bericht lang||65.00", "B2|Zeugnis||30.00"}));

        // "Neu laden" shows the stored entry.
        QVERIFY(f.exec(QStringLiteral("praxis.db"),
                       QStringLiteral("UPDATE tarife_vesk SET sfr = '68.00' WHERE nr = 'A1';")));
        type(w, {"A1", "Bericht kurz", "", "60.00"});
        m_answers << 0;
        w.changeSave();
        QCOMPARE(w.inputLines()->text(3), QStringLiteral("68.00"));
        QVERIFY(!w.inputLines()->isModified());
        QCOMPARE(stored(f), (QStringList{"A1|Bericht lang||68.00", "B2|Zeugnis||30.00"}));

        tarifeDatWindow second(nullptr, false, QStringLiteral("B2"));
        QVERIFY(f.exec(QStringLiteral("praxis.db"), QStringLiteral("DELETE FROM tarife_vesk WHERE nr = 'B2';")));
        type(second, {"B2", "Zeugnis neu", "", "30.00"});
        second.changeSave();
        QVERIFY(f.notices.last().text.contains(QStringLiteral("inzwischen gelöscht")));
        QCOMPARE(stored(f), QStringList{"A1|Bericht lang||68.00"});
        QVERIFY(second.inputLines()->isModified());
        second.changeSave();
        QCOMPARE(stored(f), (QStringList{"A1|Bericht lang||68.00", "B2|Zeugnis neu||30.00"}));
    }

    // A number typed with blanks is stored and found without them; a row an older version stored
    // with a blank is replaced, not doubled.
    void numbersWithoutBlanks()
    {
        SampleFolder f;
        QVERIFY(f.insertPractice(QStringLiteral("tarife_vesk"), {"nr", "text", "tp", "sfr"},
                                 {{"T9 ", "Alt", "", "1.00"}}));
        tarifeDatWindow w(nullptr, false, QStringLiteral("T9"));
        QCOMPARE(w.inputLines()->text(1), QStringLiteral("Alt"));
        type(w, {"T9 ", "Neu", "", "2"});
        w.changeSave();
        QCOMPARE(stored(f), QStringList{"T9|Neu||2.00"});
        QVERIFY(m_questions.isEmpty());
        tarifeDatWindow fresh(nullptr, true, QString());
        type(fresh, {" T8 ", "Acht", "", "3"});
        fresh.newSave();
        QCOMPARE(stored(f), (QStringList{"T8|Acht||3.00", "T9|Neu||2.00"}));
        QCOMPARE(fresh.tag(), QStringLiteral("T8"));
    }
};

VESK_TEST(TstOwnTariffWindow)
#include "tst_owntariffwindow.moc"
