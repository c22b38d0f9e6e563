// The tax-point value dialog on the sample practice database: the first row of a new list, the
// update button per law, the unsaved-changes question when switching lists, a failing save, and
// values and dates typed into the cell editors, stored and priced.
#include "listboxes.h"
#include "practiceglobals.h"
#include "positionrow.h"
#include "taxpoints.h"
#include "tarmedlookup.h"
#include "pdatalistmodel.h"
#include "plistedit.h"
#include "psqlitedatabase.h"
#include "filesizelimit.h"
#include "samplefolder.h"
#include "testregistry.h"
#include "tpwwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Writes a value into a cell as the user's edit.
void edit(PListEdit *table, int row, int dc, const QString &text)
{
    table->setCurrentIndex(table->model()->index(row, dc + 2));
    table->setText(text);
}

// Types the text into the cell's editor key by key and leaves the cell as a click elsewhere does.
void type(PListEdit *table, int row, int dc, const QString &text)
{
    table->commitOpenEditor();
    QVERIFY(table->editCell(row, dc));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
    table->commitOpenEditor();
}

// Pastes the text into the cell's editor: no key filter sees it.
void paste(PListEdit *table, int row, int dc, const QString &text)
{
    table->commitOpenEditor();
    QVERIFY(table->editCell(row, dc));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(text);
    table->commitOpenEditor();
}

QPushButton *button(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The consultation 00.0010 (10.42 + 8.19 points) of a KVG case on the day, as the service
// window prices it.
QString consultation(const QString &day)
{
    QString message;
    const PositionRow row = lookupTarmedPosition(QStringLiteral("D"), &message, day, QStringLiteral("1"),
                                                 QStringLiteral("00.0010"), QString(), QStringLiteral("KVG"),
                                                 QString(), QString());
    return row.isEmpty() ? QStringLiteral("nicht berechnet: ") + message : row.at(PositionItem::Total);
}

QStringList storedTaxPoints(SampleFolder &f, const QString &table)
{
    PSQLiteDatabase db(f.file(QStringLiteral("praxis.db")));
    db.open();
    db.exec(QStringLiteral("SELECT wert,datum_von,datum_bis,nr FROM ") + table + QStringLiteral(" ORDER BY nr;"));
    QStringList rows;
    for (const QStringList &r : db.rows())
        rows << r.join(QLatin1Char(','));
    return rows;
}

} // namespace

class TstTpwWindow : public QObject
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
            return m_answers.isEmpty() ? 2 : m_answers.takeFirst();
        });
    }
    void cleanup() { ListBoxes::setAsker(m_old); }

    // Opening the window stores nothing: a list the practice does not keep shows the value it is
    // priced with, unstored, and stays priced from "Andere Abrechnungswerte" when that changes.
    // A list without a default (VVG) shows no row, and its services are not priced.
    void firstRowAndLawSwitch()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        struct Restore
        {
            QStringList values = billingValues;
            ~Restore() { billingValues = values; }
        } restore;
        {
            TPW_Window w;
            QCOMPARE(w.shownRows(), (QList<TaxPointRow>{{"0.97", "01.01.2003", "", ""}}));
            QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")), QStringList{});
            QVERIFY(w.updateButton()->isEnabled());

            emit w.lawChoice()->textActivated(QStringLiteral("Labor"));
            QCOMPARE(w.law(), QStringLiteral("Labor"));
            QCOMPARE(w.windowTitle(), QStringLiteral("Labor: Taxpunktwerte mit Datum"));
            QVERIFY(!w.updateButton()->isEnabled());
            emit w.lawChoice()->textActivated(QStringLiteral("VVG (Tarmed)"));
            QCOMPARE(w.law(), QStringLiteral("VVG"));
            QCOMPARE(w.shownRows(), QList<TaxPointRow>{});
            emit w.lawChoice()->textActivated(QStringLiteral("UVG (Tarmed)"));
            QCOMPARE(w.law(), QStringLiteral("UVG"));
            QVERIFY(w.updateButton()->isEnabled());
            w.show();
            QVERIFY(w.close());
            QVERIFY(m_questions.isEmpty());
        }
        for (const char *table : {"tpw_kvg_vesk", "tpw_uvg_vesk", "tpw_labor_vesk", "tpw_vvg_vesk"})
            QCOMPARE(storedTaxPoints(f, QString::fromLatin1(table)), QStringList{});
        // "Andere Abrechnungswerte" sets KVG to 0.95 afterwards: the consultation follows it.
        billingValues = QStringList{"1.000", "0.950", "0.000", "0.000", "0.000",
                                    "0.000", "0.000", "1.000", "1.000", "1.000"};
        QCOMPARE(taxPointValue(QStringLiteral("20251215"), QStringLiteral("KVG")), QStringLiteral("0.950"));
        QCOMPARE(consultation(QStringLiteral("20251215")), QStringLiteral("17.68"));
        billingValues = restore.values;
        QString why;
        QVERIFY(taxPointValue(QStringLiteral("20251215"), QStringLiteral("VVG"), &why).isNull());
        QVERIFY2(why.contains(QStringLiteral("Für die Liste VVG ist kein Taxpunktwert eingetragen")),
                 qPrintable(why));
    }

    void unsavedChangesOnSwitch()
    {
        SampleFolder f;
        TPW_Window w;
        edit(w.table(), 0, 0, QStringLiteral("0.89"));

        // "Abbrechen": the list, its edit and the choice stay.
        w.lawChoice()->setCurrentIndex(1);
        emit w.lawChoice()->textActivated(QStringLiteral("UVG (Tarmed)"));
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(w.law(), QStringLiteral("KVG"));
        QCOMPARE(w.lawChoice()->currentText(), QStringLiteral("KVG (Tarmed)"));
        QCOMPARE(w.shownRows().value(0).value, QStringLiteral("0.89"));

        // "Ja": saved, then switched.
        m_answers << 0;
        emit w.lawChoice()->textActivated(QStringLiteral("UVG (Tarmed)"));
        QCOMPARE(w.law(), QStringLiteral("UVG"));
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 QStringList{"0.89,20030101,99999999,1"});
        QCOMPARE(f.notices.value(0).text, QStringLiteral(" Speichern war erfolgreich. "));
    }

    // A save the database refuses (here on a full disk) names the database and why, and says
    // one thing: nothing stored, the edits stay.
    void failingSaveOnAFullDiskNamesTheDatabase()
    {
        SampleFolder f;
        QVERIFY(f.exec(QStringLiteral("praxis.db"),
                       QStringLiteral("INSERT INTO tpw_kvg_vesk (wert, datum_von, datum_bis, nr) "
                                      "VALUES ('0.89', '20030101', '99999999', 1);")));
        TPW_Window w;
        edit(w.table(), 0, 0, QStringLiteral("0.91"));
        {
            const TestSupport::FileSizeLimit full(16);
            QVERIFY(full.isSet());
            w.saveTpw();
        }
        const QString text = f.notices.value(0).text;
        QVERIFY2(text.startsWith(QStringLiteral(" Speichern war nicht erfolgreich: die Datenbank "))
                     && text.contains(QDir::toNativeSeparators(f.file(QStringLiteral("praxis.db"))))
                     && text.contains(QStringLiteral("bleiben unverändert"))
                     && !text.contains(QStringLiteral("erfolgreich. ")),
                 qPrintable(text));
        QCOMPARE(f.notices.size(), 1);
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")), QStringList{"0.89,20030101,99999999,1"});
        QCOMPARE(w.shownRows().value(0).value, QStringLiteral("0.91"));
    }

    void failingSaveKeepsTable()
    {
        SampleFolder f;
        TPW_Window w;
        QVERIFY(f.exec(QStringLiteral("praxis.db"),
                       QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tpw_kvg_vesk "
                                      "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;")));
        edit(w.table(), 0, 0, QStringLiteral("0.89"));
        w.saveTpw();
        const QString failed
            = QStringLiteral(" Speichern war nicht erfolgreich: die Datenbank %1 konnte nicht "
                             "geschrieben werden (abgelehnt). \n\n Die gespeicherten Taxpunktwerte "
                             "bleiben unverändert, die Änderungen bleiben im Fenster erhalten. ")
                  .arg(QDir::toNativeSeparators(f.file(QStringLiteral("praxis.db"))));
        QCOMPARE(f.notices.value(0).text, failed);
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")), QStringList{});

        // "Ja" on switching the law: the save fails, the list stays with its edit.
        m_answers << 0;
        emit w.lawChoice()->textActivated(QStringLiteral("UVG (Tarmed)"));
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(w.law(), QStringLiteral("KVG"));
        QCOMPARE(w.lawChoice()->currentText(), QStringLiteral("KVG (Tarmed)"));
        QCOMPARE(w.shownRows().value(0).value, QStringLiteral("0.89"));
        QCOMPARE(f.notices.last().text, failed);

        // "Ja" on closing: the window stays open with the edit, and asks again.
        w.show();
        m_answers << 0;
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(m_questions.size(), 2);
        QCOMPARE(w.shownRows().value(0).value, QStringLiteral("0.89"));
        m_answers << 1; // "Nein"
        QVERIFY(w.close());
        QCOMPARE(m_questions.size(), 3);
    }

    // Escape rejects the dialog the way closing does: asked, "Abbrechen" keeps it open with the
    // typing, "Nein" closes it.
    void escapeAsksAsClosingDoes()
    {
        SampleFolder f;
        TPW_Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        edit(w.table(), 0, 0, QStringLiteral("0.89"));
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(w.isVisible());
        QCOMPARE(w.shownRows().value(0).value, QStringLiteral("0.89"));
        m_answers << 1; // "Nein"
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(m_questions.size(), 2);
        QVERIFY(!w.isVisible());
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")), QStringList{});
    }

    // A value still in its cell editor when the window closes counts as typed: "Ja" stores it.
    void valueInAnOpenEditorIsAskedFor()
    {
        SampleFolder f;
        TPW_Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.table()->editCell(0, 0));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("0.91"));
        m_answers << 0;
        QVERIFY(w.close());
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 QStringList{"0.910,20030101,99999999,1"});
    }

    // Rows sorted by date and saved: the list is read again, so a removed row removes that
    // value and no other; a removal is unsaved until saved, and a list changed elsewhere
    // meanwhile is not written over.
    void removedRowAfterSortedSave()
    {
        SampleFolder f;
        { TPW_Window first; }
        for (const char *sql : {"DELETE FROM tpw_kvg_vesk;",
                                "INSERT INTO tpw_kvg_vesk VALUES ('0.92','20200101','99999999',1);",
                                "INSERT INTO tpw_kvg_vesk VALUES ('0.89','20030101','20191231',2);"})
            QVERIFY(f.exec(QStringLiteral("praxis.db"), QString::fromLatin1(sql)));
        TPW_Window w;
        w.table()->dataModel()->sortColumn(3, true);
        QCOMPARE(w.shownRows().value(0).value, QStringLiteral("0.89"));
        w.newTpw();
        const int added = w.table()->numRows() - 1;
        edit(w.table(), added, 0, QStringLiteral("0.95"));
        edit(w.table(), added, 1, QStringLiteral("01.01.2027"));
        // 0.92 runs open: "Ja" ends it the day before 0.95 starts.
        m_answers << 0;
        w.saveTpw();
        QVERIFY(m_questions.last().contains(QStringLiteral("am 31.12.2026 enden")));
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 (QStringList{"0.89,20030101,20191231,1", "0.92,20200101,20261231,2",
                              "0.950,20270101,99999999,3"}));

        w.table()->setCurrentIndex(w.table()->model()->index(0, 2));
        m_answers << 0; // "Zeile löschen?" "Ja"
        w.deleteTpw();
        QCOMPARE(w.shownRows().size(), 2);
        // Nothing is stored yet, and closing asks; "Abbrechen" keeps the window.
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")).size(), 3);
        w.show();
        m_answers << 2;
        QVERIFY(!w.close());
        m_answers << 0; // "Ja": saved
        QVERIFY(w.close());
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 (QStringList{"0.92,20200101,20261231,1", "0.950,20270101,99999999,2"}));

        // Another workstation changes the list: the save is refused, the typing stays.
        TPW_Window second;
        QVERIFY(f.exec(QStringLiteral("praxis.db"),
                       QStringLiteral("UPDATE tpw_kvg_vesk SET wert = '0.93' WHERE nr = 1;")));
        edit(second.table(), 1, 0, QStringLiteral("0.96"));
        m_answers << 1; // "Behalten"
        second.saveTpw();
        QVERIFY(m_questions.last().contains(QStringLiteral("inzwischen an anderer Stelle geändert")));
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 (QStringList{"0.93,20200101,20261231,1", "0.950,20270101,99999999,2"}));
        QCOMPARE(second.shownRows().value(1).value, QStringLiteral("0.96"));
    }

    // The list typed into the real window: 0.93 ended with a short year, 0.89 added from a
    // short date; stored as the days they stand for, and the consultation of 15.12.2025 priced at
    // 0.93 (17.31), that of 2026 at 0.89 (16.56).
    void typedListIsStoredAndPricedAsShown()
    {
        SampleFolder f;
        TPW_Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        type(w.table(), 0, 0, QStringLiteral("0.93"));
        type(w.table(), 0, 2, QStringLiteral("31.12.25"));
        QTest::mouseClick(button(&w, QStringLiteral("NEU")), Qt::LeftButton);
        type(w.table(), 1, 0, QStringLiteral("0.89"));
        type(w.table(), 1, 1, QStringLiteral("1.1.26"));
        QTest::mouseClick(button(&w, QStringLiteral("Speichern")), Qt::LeftButton);
        QCOMPARE(f.notices.value(0).text, QStringLiteral(" Speichern war erfolgreich. "));
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 (QStringList{"0.930,20030101,20251231,1", "0.890,20260101,99999999,2"}));
        QCOMPARE(w.shownRows(), (QList<TaxPointRow>{{"0.930", "01.01.2003", "31.12.2025", "1"},
                                                    {"0.890", "01.01.2026", "", "2"}}));
        QCOMPARE(consultation(QStringLiteral("20251215")), QStringLiteral("17.31"));
        QCOMPARE(consultation(QStringLiteral("20260105")), QStringLiteral("16.56"));
        QVERIFY(m_questions.isEmpty());
    }

    // What pricing would read otherwise than the window shows is refused by row and column; the
    // typing stays and the stored list with it.
    void unreadableEntriesAreRefusedByName_data()
    {
        QTest::addColumn<bool>("typed"); // key by key, or pasted
        QTest::addColumn<int>("dc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("point forgotten") << true << 0 << "092" << "Zeile 2, Spalte 'TPW': '92.000' ist als Taxpunktwert zu gross";
        QTest::newRow("point slipped right") << true << 0 << "09.2" << "Zeile 2, Spalte 'TPW': '9.200' ist als Taxpunktwert zu gross";
        QTest::newRow("point slipped left") << true << 0 << "0.092" << "Zeile 2, Spalte 'TPW': '0.092' ist als Taxpunktwert zu klein";
        QTest::newRow("negative") << true << 0 << "-0.89" << "Zeile 2, Spalte 'TPW': '-0.890' ist kein gültiger";
        QTest::newRow("letter O pasted") << false << 0 << "O.89" << "Zeile 2, Spalte 'TPW': 'O.89' ist keine Zahl";
        QTest::newRow("currency pasted") << false << 0 << "CHF 0.89" << "Zeile 2, Spalte 'TPW': 'CHF 0.89' ist keine Zahl";
        QTest::newRow("letter in the year pasted") << false << 1 << "1.1.2O26"
                                                   << "Zeile 2, Spalte 'Datum von': '1.1.2O26' ist kein gültiges Datum";
        QTest::newRow("no such day") << true << 1 << "31.2.26" << "Zeile 2, Spalte 'Datum von': '31.2.26'";
        QTest::newRow("start-less") << true << 1 << "" << "Zeile 2, Spalte 'Datum von': Es ist kein Datum";
        QTest::newRow("before the open one ends") << true << 2 << "31.12.2002"
                                                  << "Zeile 2: 'Datum bis' (31.12.2002) liegt vor";
    }
    void unreadableEntriesAreRefusedByName()
    {
        QFETCH(bool, typed);
        QFETCH(int, dc);
        QFETCH(QString, text);
        QFETCH(QString, named);
        SampleFolder f;
        TPW_Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        type(w.table(), 0, 2, QStringLiteral("31.12.2025"));
        w.newTpw();
        w.table()->commitOpenEditor();
        type(w.table(), 1, 0, QStringLiteral("0.89"));
        type(w.table(), 1, 1, QStringLiteral("01.01.2026"));
        if (typed)
            type(w.table(), 1, dc, text);
        else
            paste(w.table(), 1, dc, text);
        const QList<TaxPointRow> before = w.shownRows();
        w.saveTpw();
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices.first().text.startsWith(QLatin1Char(' ') + named), qPrintable(f.notices.first().text));
        QVERIFY(!f.notices.first().text.contains(QStringLiteral("erfolgreich")));
        QCOMPARE(w.shownRows(), before);
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")), QStringList{});
        QCOMPARE(consultation(QStringLiteral("20251215")), QStringLiteral("18.05")); // 0.97
    }

    // A value added while the one before runs open: "Nein" stores nothing, "Ja" ends the open
    // one the day before, and 2027 is priced at the new value.
    void openPeriodIsClosedOnlyWhenAsked()
    {
        SampleFolder f;
        TPW_Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        type(w.table(), 0, 0, QStringLiteral("0.92"));
        w.newTpw();
        w.table()->commitOpenEditor();
        type(w.table(), 1, 0, QStringLiteral("0.95"));
        type(w.table(), 1, 1, QStringLiteral("1.1.27"));
        m_answers << 1;
        w.saveTpw();
        QCOMPARE(m_questions.size(), 1);
        QVERIFY2(m_questions.first().contains(QStringLiteral("am 31.12.2026 enden")), qPrintable(m_questions.first()));
        QVERIFY(f.notices.value(0).text.contains(QStringLiteral("nicht gespeichert")));
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")), QStringList{});
        m_answers << 0;
        w.saveTpw();
        QCOMPARE(f.notices.value(1).text, QStringLiteral(" Speichern war erfolgreich. "));
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 (QStringList{"0.920,20030101,20261231,1", "0.950,20270101,99999999,2"}));
        QCOMPARE(taxPointValue(QStringLiteral("20270101"), QStringLiteral("KVG")), QStringLiteral("0.950"));
        QCOMPARE(taxPointValue(QStringLiteral("20261231"), QStringLiteral("KVG")), QStringLiteral("0.920"));
    }

    // Typed lists that would leave days without a value are refused by name and nothing is
    // stored: a year slip in "Datum bis" (31.12.24 for 31.12.25), and a temporary value typed
    // into an open list (closing the open one would end the list with the temporary one). The
    // consultation of those days keeps the unkept list's 0.97, never a default in place of a gap.
    void listLeavingDaysWithoutValueIsRefused_data()
    {
        QTest::addColumn<QStringList>("typing"); // row|column|text
        QTest::addColumn<QString>("named");
        QTest::newRow("year slip in 'Datum bis'")
            << QStringList{"0|0|0.93", "0|2|31.12.24", "1|0|0.89", "1|1|1.1.26"}
            << "Zwischen der Zeile 1 (bis 31.12.2024) und der Zeile 2 (ab 01.01.2026) gilt kein "
               "Taxpunktwert: vom 01.01.2025 bis 31.12.2025";
        QTest::newRow("temporary value into an open list")
            << QStringList{"0|0|0.92", "0|1|1.1.20", "1|0|0.95", "1|1|1.1.24", "1|2|31.12.25"}
            << "Der Taxpunktwert 0.920 (Zeile 1) gilt ohne Ende, der Taxpunktwert 0.950 (Zeile 2) "
               "endet am 31.12.2025. Endete 0.920 am 31.12.2023, gälte ab 01.01.2026 kein "
               "Taxpunktwert mehr.";
    }
    void listLeavingDaysWithoutValueIsRefused()
    {
        QFETCH(QStringList, typing);
        QFETCH(QString, named);
        SampleFolder f;
        TPW_Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        int rows = 1;
        for (const QString &step : typing) {
            const QStringList p = step.split(QLatin1Char('|'));
            if (p.at(0).toInt() >= rows) {
                QTest::mouseClick(button(&w, QStringLiteral("NEU")), Qt::LeftButton);
                w.table()->commitOpenEditor();
                ++rows;
            }
            type(w.table(), p.at(0).toInt(), p.at(1).toInt(), p.at(2));
        }
        m_answers << 0 << 0;
        const QList<TaxPointRow> before = w.shownRows();
        QTest::mouseClick(button(&w, QStringLiteral("Speichern")), Qt::LeftButton);
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices.first().text.startsWith(QLatin1Char(' ') + named), qPrintable(f.notices.first().text));
        QVERIFY(!f.notices.first().text.contains(QStringLiteral("erfolgreich")));
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(w.shownRows(), before);
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")), QStringList{});
        QCOMPARE(consultation(QStringLiteral("20250615")), QStringLiteral("18.05")); // unkept list: 0.97
    }

    // Stored by an older version with a year slip: the consultation of the uncovered day is not
    // priced, and the message names the days without a value.
    void uncoveredDayIsNotPriced()
    {
        SampleFolder f;
        {
            PSQLiteDatabase db(f.file(QStringLiteral("praxis.db")));
            QVERIFY(db.open());
            db.exec(QStringLiteral("DELETE FROM tpw_kvg_vesk;"));
            db.exec(QStringLiteral("INSERT INTO tpw_kvg_vesk VALUES (?,?,?,?);"), {"0.93", "20030101", "20241231", 1});
            db.exec(QStringLiteral("INSERT INTO tpw_kvg_vesk VALUES (?,?,?,?);"), {"0.89", "20260101", "99999999", 2});
            QCOMPARE(db.lastError(), QString());
        }
        QCOMPARE(consultation(QStringLiteral("20241215")), QStringLiteral("17.31"));
        const QString gap = consultation(QStringLiteral("20250615"));
        QVERIFY2(gap.startsWith(QStringLiteral("nicht berechnet: ")), qPrintable(gap));
        QVERIFY2(gap.contains(QStringLiteral("vom 01.01.2025 bis 31.12.2025")), qPrintable(gap));
        QCOMPARE(consultation(QStringLiteral("20260105")), QStringLiteral("16.56"));
    }

    // A list without any value is refused and the stored values stay.
    void emptyListIsNotSaved()
    {
        SampleFolder f;
        TPW_Window w;
        edit(w.table(), 0, 0, QString());
        w.saveTpw();
        QCOMPARE(f.notices.value(0).text,
                 QStringLiteral(" Es ist kein Taxpunktwert eingetragen. \n\n Die gespeicherten "
                                "Werte bleiben unverändert. "));
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")), QStringList{});
    }
};

VESK_TEST(TstTpwWindow)
#include "tst_tpwwindow.moc"
