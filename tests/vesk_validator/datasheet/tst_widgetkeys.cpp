// DATA::Widget keys while the sheet has the focus: the row commands with their signals,
// permissions and question, row moves and pages, F2, Return in a tree and the type-ahead text.
#include "sheet.h"
#include "testregistry.h"
#include "sheettext.h"
#include "widgetfixture.h"

#include "sheetscrollbar.h"

#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace DATA;

namespace {

const char *const kKeysTreeText = "N\tV\nA\t0\n\tB\t1\n\t\tC\t2\n\tD\t3\nE\t4\n";

QStringList keysFirstCells(const Sheet &sheet)
{
    QStringList cells;
    for (int r = 0; r < sheet.rowCount(); ++r)
        cells.append(sheet.cellText(r, 0).trimmed());
    return cells;
}

// Presses the button with the text on the next modal message box, once it shows.
void keysAnswerNextBox(const QString &buttonText, QString *seenText)
{
    QTimer::singleShot(0, [buttonText, seenText]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        *seenText = box->windowTitle() + QLatin1Char('|') + box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        box->reject();
    });
}

// The child-row database as the widget calls it; it answers one query with fixed rows.
class KeysChildRowSource : public QObject
{
    Q_OBJECT

public:
    QStringList queries;
    QList<QVariantList> values;
    QList<QStringList> answer;
    bool opens = true;
    int openCount = 0;
    bool isOpen = false;

    Q_INVOKABLE bool open()
    {
        ++openCount;
        isOpen = opens;
        return opens;
    }
    Q_INVOKABLE bool exec(const QString &query, const QVariantList &bound)
    {
        queries.append(query);
        values.append(bound);
        return isOpen;
    }
    Q_INVOKABLE QList<QStringList> rows() const { return answer; }
    Q_INVOKABLE void close() { isOpen = false; }
};

} // namespace

class TestWidgetKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<DATA::View *>();
        qRegisterMetaType<DATA::Widget *>();
    }

    void insertRowKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("current");
        QTest::newRow("Ctrl+N below")
            << int(Qt::Key_N) << true << QStringList{"r0", "r1", "", "r2"} << 2;
        QTest::newRow("Ctrl+B above")
            << int(Qt::Key_B) << true << QStringList{"r0", "", "r1", "r2"} << 1;
        QTest::newRow("Ctrl+N refused")
            << int(Qt::Key_N) << false << QStringList{"r0", "r1", "r2"} << 1;
    }
    void insertRowKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, allowed);
        QFETCH(QStringList, rows);
        QFETCH(int, current);
        WidgetFixture f(3);
        f.widget->setInsertRowsAllowed(allowed);
        QVERIFY(f.showActive());
        f.view.setCurrentRow(1);
        f.view.setCurrentColumn(0);
        QSignalSpy announced(f.widget.data(), &Widget::insertRow);
        QSignalSpy inserted(f.widget.data(), &Widget::rowInserted);
        QTest::keyClick(f.widget, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.first().at(2).toInt(), 1);
        QCOMPARE(announced.first().at(5).toBool(), key == Qt::Key_B);
        QCOMPARE(inserted.count(), allowed ? 1 : 0);
        QCOMPARE(keysFirstCells(f.sheet), rows);
        QCOMPARE(f.view.currentRow(), current);
        if (allowed)
            QCOMPARE(inserted.first().at(2).toInt(), current);
    }

    void childRowKey()
    {
        // No tree: nothing at all.
        {
            WidgetFixture f(3);
            QVERIFY(f.showActive());
            f.view.setCurrentRow(0);
            QSignalSpy announced(f.widget.data(), &Widget::insertRowChild);
            QTest::keyClick(f.widget, Qt::Key_K, Qt::ControlModifier);
            QCOMPARE(announced.count(), 0);
            QCOMPARE(f.sheet.rowCount(), 3);
        }
        WidgetFixture f(0, QString::fromLatin1(kKeysTreeText));
        f.widget->setMaximumChildLevel(2);
        QVERIFY(f.showActive());
        QSignalSpy announced(f.widget.data(), &Widget::insertRowChild);
        QSignalSpy inserted(f.widget.data(), &Widget::rowInserted);
        f.view.setCurrentRow(2); // C, level 2: at the limit
        f.view.setCurrentColumn(0);
        QTest::keyClick(f.widget, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.first().at(4).toInt(), 2);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(f.sheet.rowCount(), 5);

        f.view.setCurrentRow(3); // D, level 1
        QTest::keyClick(f.widget, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(f.sheet.rowCount(), 6);
        QCOMPARE(f.view.currentRow(), 4);
        QCOMPARE(f.view.rowLevel(4), 2);
        QCOMPARE(inserted.first().at(4).toInt(), 2);
    }

    // A row that cannot be removed (the only one, a tree row with children) is not cut: the
    // cut is refused by name and nothing reaches the clipboard, so a paste adds no second one.
    void cutOfARowThatCannotGoIsRefused()
    {
        {
            WidgetFixture f(1);
            QVERIFY(f.showActive());
            f.view.setCurrentRow(0);
            clipboardText.clear();
            QString seen;
            keysAnswerNextBox(QStringLiteral("OK"), &seen);
            QTest::keyClick(f.widget, Qt::Key_X, Qt::ControlModifier);
            QVERIFY2(seen.contains(QStringLiteral("einzige Zeile")), qPrintable(seen));
            QVERIFY(clipboardText.isEmpty());
            QCOMPARE(f.sheet.rowCount(), 1);
        }
        {
            WidgetFixture f(0, QString::fromLatin1(kKeysTreeText));
            QVERIFY(f.showActive());
            clipboardText.clear();
            QString seen;
            keysAnswerNextBox(QStringLiteral("OK"), &seen);
            QVERIFY(!f.widget->removeRow(1, true));
            QVERIFY2(seen.contains(QStringLiteral("Unterzeilen")), qPrintable(seen));
            QVERIFY(clipboardText.isEmpty());
            QCOMPARE(f.sheet.rowCount(), 5);
        }
    }

    void cutAndDeleteRows()
    {
        WidgetFixture f(0, QString::fromLatin1(kKeysTreeText));
        QVERIFY(f.showActive());
        QSignalSpy announced(f.widget.data(), &Widget::deleteRow);
        QSignalSpy deleted(f.widget.data(), &Widget::rowDeleted);

        // B has a child row: nothing happens at all.
        f.view.setCurrentRow(1);
        QTest::keyClick(f.widget, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(announced.count(), 0);
        QCOMPARE(f.sheet.rowCount(), 5);

        // C is a leaf: cut with its parent's cells, and the row's text copied.
        clipboardText.clear();
        f.view.setCurrentRow(2);
        QTest::keyClick(f.widget, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(deleted.count(), 1);
        const QList<QVariant> args = deleted.first();
        QCOMPARE(args.at(2).toStringList().value(1), QStringLiteral("2"));
        QCOMPARE(args.at(3).toStringList().value(1), QStringLiteral("1"));
        QCOMPARE(args.at(4).toInt(), 2);
        QCOMPARE(clipboardText, QStringLiteral("C\t2"));
        QCOMPARE(keysFirstCells(f.sheet), (QStringList{"A", "B", "D", "E"}));
        QCOMPARE(f.view.currentRow(), 2);

        // Refused: announced, not removed. The last row steps the current row back.
        f.widget->setDeleteRowsAllowed(false);
        f.view.setCurrentRow(3);
        QTest::keyClick(f.widget, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(announced.count(), 2);
        QCOMPARE(deleted.count(), 1);
        f.widget->setDeleteRowsAllowed(true);
        QTest::keyClick(f.widget, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(deleted.count(), 2);
        QCOMPARE(f.view.currentRow(), 2);
        QCOMPARE(clipboardText, QStringLiteral("C\t2")); // Delete copies nothing
    }

    void lastRowStays()
    {
        WidgetFixture f(1);
        QVERIFY(f.showActive());
        f.view.setCurrentRow(0);
        QSignalSpy deleted(f.widget.data(), &Widget::rowDeleted);
        QTest::keyClick(f.widget, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.sheet.rowCount(), 1);
        QCOMPARE(deleted.count(), 0);
    }

    void deletionQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("Ja") << QStringLiteral("Ja") << 2;
        QTest::newRow("Nein, abbrechen") << QStringLiteral("Nein, abbrechen") << 3;
        QTest::newRow("closed") << QString() << 3;
    }
    void deletionQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(int, rowsLeft);
        WidgetFixture f(3);
        f.widget->setConfirmRowDeletion(true);
        QVERIFY(f.showActive());
        f.view.setCurrentRow(1);
        QSignalSpy announced(f.widget.data(), &Widget::deleteRow);
        QSignalSpy deleted(f.widget.data(), &Widget::rowDeleted);
        QString seen;
        keysAnswerNextBox(answer, &seen);
        QTest::keyClick(f.widget, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(seen, QStringLiteral("Achtung|Soll die Zeile entfernt werden?"));
        QCOMPARE(f.sheet.rowCount(), rowsLeft);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(deleted.count(), rowsLeft == 2 ? 1 : 0);
    }

    // A row removed or inserted above the open editor: the editor leaves first, so that what
    // is typed afterwards reaches no other row.
    void copyAndPasteRows()
    {
        WidgetFixture f(3);
        QVERIFY(f.showActive());
        f.view.setCurrentRow(2);
        QTest::keyClick(f.widget, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText, QStringLiteral("r2\t2"));
        QApplication::clipboard()->setText(QStringLiteral("n1\t7\nn2\t8"));
        f.view.setCurrentRow(0);
        QTest::keyClick(f.widget, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(keysFirstCells(f.sheet), (QStringList{"r0", "n1", "n2", "r1", "r2"}));
        QCOMPARE(f.view.currentRow(), 1);
        QCOMPARE(f.widget->verticalBars().first()->maximum(), 4);
        f.widget->setEditOption(false);
        QTest::keyClick(f.widget, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.sheet.rowCount(), 5);
    }

    // A row pasted into a sorted view goes where a new row (Ctrl+N) on the current row goes:
    // shown right below it and stored right behind its stored row, so a total whose range holds
    // the current row sums it, on the range's first row as well.
    void rowPastedIntoASortedViewJoinsItsTotal_data()
    {
        QTest::addColumn<bool>("levels");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("stored"); // where the pasted row goes in the sheet
        QTest::newRow("on Miete, the range's first row") << false << 0 << 1;
        QTest::newRow("on Strom, inside the range") << false << 1 << 2;
        QTest::newRow("on Wasser, the range's last row above its total") << false << 3 << 3;
        QTest::newRow("sheet with levels shown flat, first row") << true << 0 << 1;
        QTest::newRow("sheet with levels shown flat, inside") << true << 1 << 2;
    }
    void rowPastedIntoASortedViewJoinsItsTotal()
    {
        QFETCH(bool, levels);
        QFETCH(int, current);
        QFETCH(int, stored);
        const QString text = QStringLiteral("Posten\tBetrag\nMiete\t1500\nStrom\t80\nWasser\t20\n"
                                            "Total\t=SUMME(#(1,2):#(3,2))\n");
        WidgetFixture f(0, levels ? text : QString());
        if (levels) {
            f.view.setLevelIndent(0);
        } else {
            QString flat = text;
            f.sheet.setText(flat, false, QFont(), 0);
        }
        QVERIFY(levels == !f.sheet.rowLevels().isEmpty());
        f.view.calculating = true;
        f.view.setColumnSortKind(0, SortText);
        f.view.sortByColumn(0); // Miete, Strom, Total, Wasser
        QVERIFY(f.showActive());
        f.view.setCurrentRow(current);
        QApplication::clipboard()->setText(QStringLiteral("Gas\t7"));
        QTest::keyClick(f.widget, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.sheet.rowCount(), 5);
        QStringList shown;
        for (int r = 0; r < f.view.rowCount(); ++r)
            shown << f.view.cellValue(r, 0, true) + QLatin1Char('=') + f.view.cellValue(r, 1, true);
        QVERIFY2(shown.contains(QStringLiteral("Gas=7")), qPrintable(shown.join(' ')));
        QVERIFY2(shown.contains(QStringLiteral("Total=1607")), qPrintable(shown.join(' ')));
        QCOMPARE(f.view.cellValue(current + 1, 0, false), QStringLiteral("Gas"));
        QCOMPARE(f.view.currentRow(), current + 1);
        QCOMPARE(f.sheet.cellText(stored, 0), QStringLiteral("Gas"));
        QCOMPARE(f.sheet.cellText(4, 1), QStringLiteral("=SUMME(#(1,2):#(4,2))"));
        // Ctrl+N on the same row of the same sheet puts its row at the same place.
        QVERIFY(f.view.deleteRow(current + 1));
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("=SUMME(#(1,2):#(3,2))"));
        f.view.setCurrentRow(current);
        QTest::keyClick(f.widget, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.sheet.rowCount(), 5);
        QCOMPARE(f.sheet.cellText(stored, 0), QString());
    }

    // A row holding more cells than the title row is cut and copied whole: the clipboard keeps
    // its last cells, as the saved file does, and a paste of it puts them all back.
    void rowWiderThanTheTitlesIsCutAndPastedWhole_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("payment with its amount")
            << QStringList{"Datum", "Text", "Beleg"}
            << QStringList{"02.03.2024", "Zahlung", " Rechnung 17", "250.00"};
        QTest::newRow("patient with a note")
            << QStringList{"Name", "Ort"}
            << QStringList{"Huber", "Thun", "Notiz: Allergie Penicillin"};
    }
    void rowWiderThanTheTitlesIsCutAndPastedWhole()
    {
        QFETCH(QStringList, titles);
        QFETCH(QStringList, row);
        QStringList other;
        for (int c = 0; c < titles.size(); ++c)
            other << QStringLiteral("x%1").arg(c);
        // As a CSV file loads: a row keeps the cells beyond the titles.
        Sheet sheet;
        sheet.setTable(titles, {other, row});
        View view;
        view.setSheet(&sheet);
        view.setTitles(sheet.titles());
        QVERIFY(view.copyRowText(1));
        QCOMPARE(clipboardText, row.join('\t'));
        // Cut and pasted back, the row comes back with every cell (the clipboard may add a line
        // feed).
        const QString copied = clipboardText;
        QVERIFY(view.deleteRow(1));
        QCOMPARE(view.insertRowsFromText(0, copied + QStringLiteral("\n")), 1);
        QVERIFY(view.pasteError.isEmpty());
        QCOMPARE(sheet.rowCount(), 2);
        QCOMPARE(sheet.row(1), row);
        // Any other text wider than the titles is refused whole, never clipped.
        QStringList foreign = row;
        foreign[0] = QStringLiteral("Fremd");
        QCOMPARE(view.insertRowsFromText(0, foreign.join('\t')), 0);
        QVERIFY(view.pasteError.startsWith(QStringLiteral("Nicht eingefügt")));
        QCOMPARE(sheet.rowCount(), 2);
    }

    // A cut row reaches the system clipboard a moment later; a paste in that moment, or the
    // sheet closed in it, must not lose it.
    void cutRowIsNotLostBeforeTheClipboardHasIt()
    {
        WidgetFixture f(4);
        QVERIFY(f.showActive());
        QApplication::clipboard()->setText(QStringLiteral("alt\t0"));
        QVERIFY(f.widget->removeRow(1, true));
        f.widget->pasteRows(0);
        QCOMPARE(keysFirstCells(f.sheet), (QStringList{"r0", "r1", "r2", "r3"}));

        QApplication::clipboard()->setText(QStringLiteral("alt\t0"));
        QVERIFY(f.widget->removeRow(3, true));
        delete f.widget.data();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("r3\t3"));
    }

    void rowChangeUnderTheEditor()
    {
        WidgetFixture f(5);
        QVERIFY(f.showActive());
        f.widget->edit(3, 0);
        QVERIFY(f.widget->editor()->isVisible());
        QTest::keyClicks(f.widget->editor(), QStringLiteral("x"));
        QVERIFY(f.widget->removeRow(1, false));
        QVERIFY(!f.widget->editor()->isVisible());
        QTest::keyClicks(f.widget->editor(), QStringLiteral("y"));
        QCOMPARE(keysFirstCells(f.sheet), (QStringList{"r0", "r2", "r3x", "r4"}));

        f.widget->edit(2, 0);
        QVERIFY(f.widget->insertRowBeside(0, false));
        QVERIFY(!f.widget->editor()->isVisible());
        QTest::keyClicks(f.widget->editor(), QStringLiteral("z"));
        QCOMPARE(keysFirstCells(f.sheet), (QStringList{"r0", "", "r2", "r3x", "r4"}));
    }

    void rowMoves()
    {
        WidgetFixture f(40);
        QVERIFY(f.showActive());
        f.view.setCurrentRow(0);
        QTest::keyClick(f.widget, Qt::Key_Down);
        QCOMPARE(f.view.currentRow(), 1);
        QTest::keyClick(f.widget, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(f.widget, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(f.view.currentRow(), 1);
        QTest::keyClick(f.widget, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(f.view.currentRow(), 2);
        QTest::keyClick(f.widget, Qt::Key_Up);
        QCOMPARE(f.view.currentRow(), 1);

        QTest::keyClick(f.widget, Qt::Key_End);
        QCOMPARE(f.view.currentRow(), 39);
        SplitView *pane = f.widget->pane(QStringLiteral("0_0"));
        QVERIFY(pane->firstRow > 0);
        QTest::keyClick(f.widget, Qt::Key_Down); // already on the last row
        QCOMPARE(f.view.currentRow(), 39);
        QTest::keyClick(f.widget, Qt::Key_PageUp);
        QVERIFY(f.view.currentRow() < 39);
        QTest::keyClick(f.widget, Qt::Key_Home);
        QCOMPARE(f.view.currentRow(), 0);
        QCOMPARE(pane->firstRow, 0);
        f.view.setCurrentRow(3);
        QTest::keyClick(f.widget, Qt::Key_PageUp); // the pane is at row 0 already
        QCOMPARE(f.view.currentRow(), 3);
        QTest::keyClick(f.widget, Qt::Key_PageDown);
        QVERIFY(f.view.currentRow() > 3);
        QCOMPARE(pane->firstRow, f.view.currentRow());

        // Down with selected rows clears the marks first.
        f.widget->setRowSelectionEnabled(true);
        f.view.setRowSelected(5, true);
        QTest::keyClick(f.widget, Qt::Key_Down);
        QCOMPARE(f.view.queryRowSelection(true), 0);
    }

    void columnMovesAndF2()
    {
        WidgetFixture f(3);
        QVERIFY(f.showActive());
        f.view.setCurrentRow(1);
        f.view.setCurrentColumn(0);
        QTest::keyClick(f.widget, Qt::Key_Right);
        QCOMPARE(f.view.currentColumn(), 1);
        QTest::keyClick(f.widget, Qt::Key_Right);
        QCOMPARE(f.view.currentColumn(), 1);
        QTest::keyClick(f.widget, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(f.view.currentColumn(), 0);
        QTest::keyClick(f.widget, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.view.currentColumn(), 1);

        QTest::keyClick(f.widget, Qt::Key_F2);
        QVERIFY(f.widget->editor()->isVisible());
        QCOMPARE(f.widget->editor()->toPlainText(), QStringLiteral("1"));
        f.widget->hideEditor();
        f.view.setColumnEditable(1, false);
        QTest::keyClick(f.widget, Qt::Key_F2);
        QVERIFY(!f.widget->editor()->isVisible());
    }

    void returnAndSpace()
    {
        WidgetFixture f(0, QString::fromLatin1(kKeysTreeText));
        QVERIFY(f.showActive());
        QSignalSpy returned(f.widget.data(), &Widget::pressedReturn);
        QSignalSpy spaced(f.widget.data(), &Widget::pressedSpace);
        f.view.setCurrentRow(0);
        f.view.setCurrentColumn(1);
        QTest::keyClick(f.widget, Qt::Key_Return);
        QCOMPARE(returned.count(), 1);
        QVERIFY(!f.view.isRowHidden(1));
        f.view.setCurrentColumn(0);
        QTest::keyClick(f.widget, Qt::Key_Return);
        QCOMPARE(returned.count(), 2);
        QVERIFY(f.view.isRowHidden(1) && f.view.isRowHidden(2) && f.view.isRowHidden(3));
        QTest::keyClick(f.widget, Qt::Key_Enter);
        QVERIFY(!f.view.isRowHidden(1) && !f.view.isRowHidden(3));
        QVERIFY(f.view.isRowHidden(2)); // deeper rows keep their state
        QTest::keyClick(f.widget, Qt::Key_Space);
        QCOMPARE(spaced.count(), 1);
    }

    void childRowsFromTheQuery()
    {
        // The cell's text reaches the database as a bound value, never as part of the SQL.
        WidgetFixture f(0, QStringLiteral("N\tV\nP1\t7' OR '1'='1, Meier\n\t \t-\nP2\t9\n"));
        auto *source = new KeysChildRowSource;
        source->answer = {{"K1", "Name1", "a"}, {"K2", "Name2", "b"}};
        f.widget->setChildRowQueries(
            source, {{QStringLiteral("SELECT <index0> WHERE k = <index0> OR <index1>;"), {0}, {1}}});
        f.widget->setHiddenRows({1});
        QVERIFY(f.showActive());
        f.view.setCurrentRow(0);
        f.view.setCurrentColumn(0);
        QTest::keyClick(f.widget, Qt::Key_Return);
        QCOMPARE(source->queries, QStringList{"SELECT ? WHERE k = ? OR <index1>;"});
        const QString bound = QStringLiteral("7' OR '1'='1");
        QCOMPARE(source->values, (QList<QVariantList>{{bound, bound}}));
        // Each loaded row gets a blank child of its own, for a deeper level's query.
        QCOMPARE(keysFirstCells(f.sheet),
                 (QStringList{"P1", "K1, Name1", "", "K2, Name2", "", "P2"}));
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("b"));
        QVERIFY(!f.view.isRowHidden(1) && !f.view.isRowHidden(3));
        QVERIFY(!source->isOpen);

        // Real child rows now: closing and opening again asks nothing.
        QTest::keyClick(f.widget, Qt::Key_Return);
        QTest::keyClick(f.widget, Qt::Key_Return);
        QCOMPARE(source->queries.size(), 1);
        QVERIFY(!f.view.isRowHidden(3));
    }

    void childRowQueryFails()
    {
        WidgetFixture f(0, QStringLiteral("N\tV\nP1\t7\n\t \t-\nP2\t9\n"));
        auto *source = new KeysChildRowSource;
        source->opens = false;
        f.widget->setChildRowQueries(source, {{QStringLiteral("SELECT <index0>"), {0}, {1}}});
        f.widget->setHiddenRows({1});
        QVERIFY(f.showActive());
        f.view.setCurrentRow(0);
        f.view.setCurrentColumn(0);
        QTest::keyClick(f.widget, Qt::Key_Return);
        QCOMPARE(source->openCount, 1);
        QCOMPARE(f.sheet.rowCount(), 3);
        QVERIFY(!f.view.isRowHidden(1)); // the existing placeholder shows
    }

    void typeAheadCollects()
    {
        WidgetFixture f(3);
        QVERIFY(f.showActive());
        f.view.setCurrentRow(0);
        QTest::keyClick(f.widget, Qt::Key_A, Qt::NoModifier, 0);
        QTest::qWait(300);
        QTest::keyClick(f.widget, Qt::Key_B);
        QCOMPARE(f.widget->typeAheadSearchText(), QStringLiteral("ab"));
        QTest::qWait(850);
        QTest::keyClick(f.widget, Qt::Key_C);
        QCOMPARE(f.widget->typeAheadSearchText(), QStringLiteral("c"));

        // Shifted letters each start a text of their own.
        QTest::keyClick(f.widget, 'D', Qt::ShiftModifier);
        QTest::qWait(20);
        QTest::keyClick(f.widget, 'E', Qt::ShiftModifier);
        QCOMPARE(f.widget->typeAheadSearchText(), QStringLiteral("E"));
        QCOMPARE(f.view.currentRow(), 0); // letters move nothing themselves
    }
};

VESK_TEST(TestWidgetKeys)
#include "tst_widgetkeys.moc"
