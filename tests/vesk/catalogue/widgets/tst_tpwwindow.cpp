// The tax-point value dialog on the sample practice database: the first row of a new list, the
// update button per law, the unsaved-changes question when switching lists, a failing save.
#include "listboxes.h"
#include "pdatalistmodel.h"
#include "plistedit.h"
#include "psqlitedatabase.h"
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

    void firstRowAndLawSwitch()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        TPW_Window w;
        QCOMPARE(w.shownRows(), (QList<TaxPointRow>{{"0.97", "01.01.2003", "", "1"}}));
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 QStringList{"0.97,20030101,99999999,1"});
        QVERIFY(w.updateButton()->isEnabled());

        emit w.lawChoice()->textActivated(QStringLiteral("Labor"));
        QCOMPARE(w.law(), QStringLiteral("Labor"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Labor: Taxpunktwerte mit Datum"));
        QVERIFY(!w.updateButton()->isEnabled());
        emit w.lawChoice()->textActivated(QStringLiteral("UVG (Tarmed)"));
        QCOMPARE(w.law(), QStringLiteral("UVG"));
        QVERIFY(w.updateButton()->isEnabled());
        QVERIFY(m_questions.isEmpty());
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

    void failingSaveKeepsTable()
    {
        SampleFolder f;
        TPW_Window w;
        QVERIFY(f.exec(QStringLiteral("praxis.db"),
                       QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tpw_kvg_vesk "
                                      "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;")));
        edit(w.table(), 0, 0, QStringLiteral("0.89"));
        w.saveTpw();
        const QString failed = QStringLiteral(
            " Speichern war nicht erfolgreich. \n\n Die Änderungen bleiben im Fenster erhalten. ");
        QCOMPARE(f.notices.value(0).text, failed);
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 QStringList{"0.97,20030101,99999999,1"});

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
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")), QStringList{"0.97,20030101,99999999,1"});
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
                 QStringList{"0.91,20030101,99999999,1"});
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
                              "0.95,20270101,99999999,3"}));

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
                 (QStringList{"0.92,20200101,20261231,1", "0.95,20270101,99999999,2"}));

        // Another workstation changes the list: the save is refused, the typing stays.
        TPW_Window second;
        QVERIFY(f.exec(QStringLiteral("praxis.db"),
                       QStringLiteral("UPDATE tpw_kvg_vesk SET wert = '0.93' WHERE nr = 1;")));
        edit(second.table(), 1, 0, QStringLiteral("0.96"));
        m_answers << 1; // "Behalten"
        second.saveTpw();
        QVERIFY(m_questions.last().contains(QStringLiteral("inzwischen an anderer Stelle geändert")));
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 (QStringList{"0.93,20200101,20261231,1", "0.95,20270101,99999999,2"}));
        QCOMPARE(second.shownRows().value(1).value, QStringLiteral("0.96"));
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
        QCOMPARE(storedTaxPoints(f, QStringLiteral("tpw_kvg_vesk")),
                 QStringList{"0.97,20030101,99999999,1"});
    }
};

VESK_TEST(TstTpwWindow)
#include "tst_tpwwindow.moc"
