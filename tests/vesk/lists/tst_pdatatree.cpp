// PDataTree: building from outlines and rows, signals, search, sorting, word-break and the PDF.
#include "pdatatree.h"
#include "pbuttonsunken.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "psearchfield.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <memory>
#include <poppler-qt5.h>

// Lets an item pointer travel inside a QVariant. QSignalSpy stores signal arguments as variants,
// and the tests read them back with value<QTreeWidgetItem *>(), which does not compile for this
// type without the declaration.
Q_DECLARE_METATYPE(QTreeWidgetItem *)

namespace {

// "text(depth)" of every item in pre-order, columns joined by "/".
QString shape(const QTreeWidget &tree)
{
    QStringList out;
    // The iterator only accepts a non-const tree, so the constness is cast away; nothing here
    // modifies the tree. It visits closed branches too, so the result does not depend on what is
    // expanded.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&tree)); *it; ++it) {
        int depth = 0;
        // Depth is the number of ancestors. A top-level item has a null parent(), so the loop does
        // not run and it gets 0.
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        QStringList texts;
        // Uses the item's own column count, not the tree's, so a short line shows fewer fields and
        // an empty field still leaves its slash: "a", "", "z" becomes "a//z(0)".
        for (int c = 0; c < (*it)->columnCount(); ++c)
            texts << (*it)->text(c);
        out << texts.join(QLatin1Char('/')) + QStringLiteral("(%1)").arg(depth);
    }
    return out.join(QLatin1Char(' '));
}

// Finds the first item in pre-order whose column 0 equals the text exactly, at any depth, or
// returns nullptr. Most callers dereference the result at once, so the text they pass must exist
// in the loaded outline and should be unique there.
QTreeWidgetItem *byText(QTreeWidget &tree, const QString &text)
{
    const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// Returns the text of all pages, with a newline after each. Data that Poppler cannot load gives a
// null string and leaves *pages untouched, so a caller should initialise its counter. Poppler
// hands over ownership of the document and of each page, hence the unique_ptrs.
QString pdfText(const QByteArray &data, int *pages = nullptr)
{
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(data));
    if (!doc)
        return QString();
    if (pages)
        *pages = doc->numPages();
    QString text;
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page(doc->page(i));
        // An empty rectangle asks Poppler for the text of the whole page.
        text += page->text(QRectF()) + QLatin1Char('\n');
    }
    return text;
}

// Leading tabs give the depth, later tabs separate the fields. "\t\tPosition A1.1\tA1.1\t9\tx" is
// an item at depth 2 with the columns name, A1.1, 9 and x. Position B.1 has two empty fields, so
// its "y" lands in column 4. Many tests depend on the order of the lines and on which fields are
// filled; change a line only after checking the icon, search and signal tests.
const char *const kOutline = "Kapitel A\tA\n"
                             "\tAbschnitt A1\tA1\t10\n"
                             "\t\tPosition A1.1\tA1.1\t9\tx\n"
                             "\t\tPosition A1.2\tA1.2\t1'200\n"
                             "\tAbschnitt A2\tA2\t2\n"
                             "Kapitel B\tB\n"
                             "\tPosition B.1\tB.1\t\t\ty\n";

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own PDataTree, so apart from initTestCase no test
// depends on another having run.
class TestPDataTree : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. QSignalSpy looks up argument types at run time, so the
    // pointer type has to be registered before any spy is created.
    void initTestCase() { qRegisterMetaType<QTreeWidgetItem *>(); }

    void outlineBuildsNesting_data()
    {
        // The column names and types must match the QFETCH calls in outlineBuildsNesting exactly,
        // or the fetch fails at run time.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("siblings and children") << QStringLiteral("a\n\tb\n\tc\nd\n")
                                               << QStringLiteral("a(0) b(1) c(1) d(0)");
        // After c at depth 2, the single tab of d leads back to a as the parent, not to b, so d
        // becomes a sibling of b.
        QTest::newRow("back up two levels") << QStringLiteral("a\n\tb\n\t\tc\n\td\n")
                                            << QStringLiteral("a(0) b(1) c(2) d(1)");
        // A jump of two levels still hangs the item under the nearest shallower one.
        QTest::newRow("depth jump") << QStringLiteral("a\n\t\tb\n\tc\n")
                                    << QStringLiteral("a(0) b(1) c(1)");
        // With no shallower item before it, an indented first line becomes a top-level item; y
        // then stands beside it, not above it.
        QTest::newRow("deeper first line") << QStringLiteral("\tx\ny\n")
                                           << QStringLiteral("x(0) y(0)");
        // A line holding nothing but tabs produces no item, and the carriage return must not stay
        // in the last field, or the code would read "A\r" instead of "A".
        QTest::newRow("empty and tab-only lines skipped, CRLF")
            << QStringLiteral("a\tA\r\n\r\n\t\t\n\tb\tB\r\n") << QStringLiteral("a/A(0) b/B(1)");
        QTest::newRow("empty inner field kept") << QStringLiteral("a\t\tz\n")
                                                << QStringLiteral("a//z(0)");
        QTest::newRow("no final newline") << QStringLiteral("a\n\tb")
                                          << QStringLiteral("a(0) b(1)");
        // An empty outline gives no items, so shape() yields an empty string, which QCOMPARE
        // treats as equal to the null QString expected here.
        QTest::newRow("empty text") << QString() << QString();
    }

    void outlineBuildsNesting()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("X")});
        // The last false says that the string is the outline itself. Without that argument, or
        // with true, loadData takes the string as a file name, as the file test does.
        tree.loadData(text, 0, 0, 0, false);
        QCOMPARE(shape(tree), expected);
    }

    void fileIsLatin1AndReloadReplaces()
    {
        TestSupport::TempProgramFolder folder;
        // The literal is split before the "e" because a hex escape swallows every hex digit that
        // follows: "\xdfe" would be read as one escape too large for a char. The bytes e4, f6 and
        // df are ä, ö and ß in Latin-1 and would not be valid UTF-8 here.
        QVERIFY(folder.write(QStringLiteral("tree.txt"),
                             QByteArray("M\xe4nner\n\tGr\xf6\xdf" "e\tL\n")));
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("Name"), QStringLiteral("Code")});
        // Gives the tree an old item first, so the comparison after the file load also proves that
        // loading replaces the content instead of appending to it.
        tree.loadData(QStringLiteral("alt\n"), 0, 0, 0, false);
        tree.loadData(folder.file(QStringLiteral("tree.txt")), 0, 0, 0);
        QCOMPARE(shape(tree), QStringLiteral("Männer(0) Größe/L(1)"));

        // A file that cannot be opened leaves the tree empty, not with the old items.
        tree.loadData(folder.file(QStringLiteral("fehlt.txt")), 0, 0, 0, true);
        QCOMPARE(tree.topLevelItemCount(), 0);
    }

    void levelOpensShallowItems()
    {
        PDataTree tree;
        // An opening level of 2 expands the items at depth 0 and 1, here a and b. Loading again
        // with 0 must leave even the top level closed, so no expansion carries over from the
        // previous load.
        tree.loadData(QStringLiteral("a\n\tb\n\t\tc\n"), 2, 0, 0, false);
        QVERIFY(byText(tree, QStringLiteral("a"))->isExpanded());
        QVERIFY(byText(tree, QStringLiteral("b"))->isExpanded());
        tree.loadData(QStringLiteral("a\n\tb\n\t\tc\n"), 0, 0, 0, false);
        QVERIFY(!byText(tree, QStringLiteral("a"))->isExpanded());
    }

    // Lines of different field counts: each item has exactly its own columns, the column
    // alignments, the rename flag and the tree's item type, and empty fields are texts.
    void itemsCarryAlignmentFlagsAndOwnColumns()
    {
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        // The codes 1, 2 and 4 stand for left, right and centred, in column order; the expected
        // array below spells out the same mapping.
        tree.setColumnAlignments({1, 2, 4});
        // The final 1 makes column 1 the rename column. The line for c has four fields although
        // there are only three titles, and the line for d ends in a tab, which gives it a second,
        // empty field.
        tree.loadData(QStringLiteral("a\tA\n\tb\n\t\tc\tC\tCC\tD\n\td\t\n"), 0, 0, 0, false, 1);
        QCOMPARE(shape(tree), QStringLiteral("a/A(0) b(1) c/C/CC/D(2) d/(1)"));
        const Qt::Alignment expected[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            QTreeWidgetItem *item = *it;
            QCOMPARE(item->type(), int(QTreeWidgetItem::UserType));
            // The editable flag belongs to the whole item, not to a column, so every item carries
            // it. That editing starts only in the rename column is checked in
            // renameOnlyInRenameColumn.
            QVERIFY(item->flags() & Qt::ItemIsEditable);
            for (int c = 0; c < item->columnCount(); ++c) {
                // An empty field must hold an empty QString; a column that was never set would
                // return an invalid variant here.
                QCOMPARE(item->data(c, Qt::DisplayRole).userType(), int(QMetaType::QString));
                // The fourth field of c lies beyond the three configured alignments, so it must
                // carry no alignment data at all.
                QCOMPARE(item->data(c, Qt::TextAlignmentRole).isValid(), c < 3);
                if (c < 3)
                    QCOMPARE(Qt::Alignment(item->textAlignment(c)), expected[c]);
            }
        }
        tree.loadData(QStringLiteral("x\n"), 0, 0, 0, false);
        QVERIFY(tree.topLevelItem(0)->flags() & Qt::ItemIsEditable); // the rename column stays
    }

    void pixmapOnLeavesWithPosition()
    {
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("TP"),
                              QStringLiteral("Menge"), QStringLiteral("Z")});
        // Arguments 2 and 3 name the two columns that decide about the pixmap; the icon itself
        // always appears in column 0.
        tree.loadData(QString::fromLatin1(kOutline), 0, 2, 3, false);
        // Leaves with text in column 2 or 3; the chapter with a "10" in column 2 has children.
        QVERIFY(!byText(tree, QStringLiteral("Position A1.1"))->icon(0).isNull());
        // Text in one of the two columns is enough: this item has 1'200 in column 2 and no column
        // 3 at all.
        QVERIFY(!byText(tree, QStringLiteral("Position A1.2"))->icon(0).isNull());
        QVERIFY(!byText(tree, QStringLiteral("Abschnitt A2"))->icon(0).isNull());
        QVERIFY(byText(tree, QStringLiteral("Abschnitt A1"))->icon(0).isNull());
        // Also a leaf, but its columns 2 and 3 are empty; the "y" in column 4 does not count.
        QVERIFY(byText(tree, QStringLiteral("Position B.1"))->icon(0).isNull());

        // Column 0 names every item, so 0 marks no pixmap column.
        tree.loadData(QString::fromLatin1(kOutline), 0, 0, 0, false);
        QVERIFY(byText(tree, QStringLiteral("Position A1.1"))->icon(0).isNull());
    }

    void rowsCarryTheirDepth()
    {
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("Titel"), QStringLiteral("Code"),
                              QStringLiteral("Name")});
        // In this overload the first string of a row is its level, counted from 1, and the rest
        // are the columns. Level "3" therefore becomes depth 2, and its two empty strings put
        // Krücke into column 2, which is also the pixmap column passed at the end.
        tree.loadData(QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Gruppe")},
                                         {QStringLiteral("2"), QStringLiteral("Sub")},
                                         {QStringLiteral("3"), QString(), QString(),
                                          QStringLiteral("Krücke")},
                                         {QStringLiteral("1"), QStringLiteral("Zweite")}},
                      2, 2);
        QCOMPARE(shape(tree), QStringLiteral("Gruppe(0) Sub(1) //Krücke(2) Zweite(0)"));
        QVERIFY(!tree.topLevelItem(0)->child(0)->child(0)->icon(0).isNull());
    }

    void clicksAndKeysEmitSignals()
    {
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("TP")});
        tree.loadData(QString::fromLatin1(kOutline), 0, 2, 2, false);
        // An item inside a closed branch has an empty visual rectangle, so without opening
        // everything first the clicks below would miss the leaf.
        tree.openAll();
        tree.resize(500, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));

        // qOverload picks the signal that carries an item; QAbstractItemView has one of the same
        // name that carries a QModelIndex. The spies must exist before the first click, and their
        // counts add up over the whole test.
        QSignalSpy doubled(&tree, qOverload<QTreeWidgetItem *>(&PDataTree::doubleClicked));
        QSignalSpy doubledPix(&tree, &PDataTree::doubleClickWithPixmap);
        QSignalSpy rightDoubled(&tree, &PDataTree::doubleRightClicked);
        QSignalSpy returned(&tree, &PDataTree::returnPressed);
        QSignalSpy returnedPix(&tree, &PDataTree::returnPressedWithPixmap);
        QSignalSpy menu(&tree, &PDataTree::contextMenuRequested);

        // The leaf has a 9 in column 2 and so a pixmap; the chapter has none. The two together
        // show that the WithPixmap signals depend on the item as well as on the switch.
        QTreeWidgetItem *leaf = byText(tree, QStringLiteral("Position A1.1"));
        QTreeWidgetItem *chapter = byText(tree, QStringLiteral("Kapitel B"));
        const QPoint leafPos = tree.visualItemRect(leaf).center();
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, leafPos);
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).value<QTreeWidgetItem *>(), leaf);
        QCOMPARE(doubledPix.count(), 0); // switch still off

        tree.setDoubleClickWithPixmap(true);
        tree.setReturnPressedWithPixmap(true);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, leafPos);
        QCOMPARE(doubledPix.count(), 1);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {},
                           tree.visualItemRect(chapter).center());
        // Leaf twice and chapter once make 3: the plain signal is still emitted when the pixmap
        // variant is switched on.
        QCOMPARE(doubled.count(), 3);
        QCOMPARE(doubledPix.count(), 1); // no pixmap on the chapter

        QTest::mouseDClick(tree.viewport(), Qt::RightButton, {}, leafPos);
        QCOMPARE(rightDoubled.count(), 1);
        QCOMPARE(rightDoubled.at(0).at(0).value<QTreeWidgetItem *>(), leaf);

        tree.setCurrentItem(leaf);
        QTest::keyClick(&tree, Qt::Key_Return);
        QCOMPARE(returned.count(), 1);
        QCOMPARE(returnedPix.count(), 1);
        // Enter on the keypad must act like Return. The plain count rises to 2, while the pixmap
        // count stays at 1 because the chapter has no icon.
        tree.setCurrentItem(chapter);
        QTest::keyClick(&tree, Qt::Key_Enter);
        QCOMPARE(returned.count(), 2);
        QCOMPARE(returnedPix.count(), 1);

        // Context menu on column 1 of the leaf, then below the last item.
        const QPoint onCode(tree.columnViewportPosition(1) + 5, leafPos.y());
        // QTest's mouse functions create no context menu event, so it is built by hand and sent to
        // the viewport, with the position in viewport coordinates and again in global ones. The
        // signal has to report the global one.
        QContextMenuEvent onItem(QContextMenuEvent::Mouse, onCode, tree.viewport()->mapToGlobal(onCode));
        QApplication::sendEvent(tree.viewport(), &onItem);
        const QPoint below(10, tree.viewport()->height() - 3);
        QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, below, tree.viewport()->mapToGlobal(below));
        QApplication::sendEvent(tree.viewport(), &onEmpty);
        QCOMPARE(menu.count(), 2);
        QCOMPARE(menu.at(0).at(0).value<QTreeWidgetItem *>(), leaf);
        QCOMPARE(menu.at(0).at(1).toPoint(), tree.viewport()->mapToGlobal(onCode));
        QCOMPARE(menu.at(0).at(2).toInt(), 1);
        // A click on empty space still emits the signal, with a null item and column -1, so
        // receivers must be ready for both.
        QCOMPARE(menu.at(1).at(0).value<QTreeWidgetItem *>(), nullptr);
        QCOMPARE(menu.at(1).at(2).toInt(), -1);
    }

    void openAndCloseBranches()
    {
        PDataTree tree;
        tree.loadData(QString::fromLatin1(kOutline), 0, 0, 0, false);
        QTreeWidgetItem *a = byText(tree, QStringLiteral("Kapitel A"));
        QTreeWidgetItem *a1 = byText(tree, QStringLiteral("Abschnitt A1"));
        QTreeWidgetItem *b = byText(tree, QStringLiteral("Kapitel B"));
        // Opens the given item itself and its descendants at every level, but leaves other
        // branches alone: Kapitel B stays closed.
        tree.openAllChildren(a);
        QVERIFY(a->isExpanded() && a1->isExpanded() && !b->isExpanded());
        tree.closeAllChildren(a);
        QVERIFY(!a->isExpanded() && !a1->isExpanded());
        tree.openItem(b);
        QVERIFY(b->isExpanded());
        // openItem toggles: the second call on the same item closes it again.
        tree.openItem(b);
        QVERIFY(!b->isExpanded());
        // A null item must be tolerated; the test passes this step simply by not crashing.
        tree.openItem(nullptr);
        tree.openAll();
        QVERIFY(a1->isExpanded() && b->isExpanded());
        tree.closeAll();
        QVERIFY(!a->isExpanded() && !a1->isExpanded());
    }

    void findItemRules_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("contains");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("expected");
        // An empty "from" means no start item, and an empty "expected" means nothing may be found.
        // The plain literals fit the QString columns because QTest converts a const char * on
        // insertion.
        QTest::newRow("starts with") << 0 << "position" << false << false << "" << true
                                     << "Position A1.1";
        QTest::newRow("case-sensitive misses") << 0 << "position" << true << false << "" << true
                                               << "";
        QTest::newRow("starts-with ignores inner text") << 0 << "A1.2" << false << false << ""
                                                        << true << "";
        QTest::newRow("contains") << 0 << "a1.2" << false << true << "" << true
                                  << "Position A1.2";
        // The start item is left out of its own search; otherwise Position A1.1 would match again
        // and a repeated search would never advance.
        QTest::newRow("next after current") << 0 << "Position" << false << false
                                            << "Position A1.1" << true << "Position A1.2";
        QTest::newRow("next skips into other branch") << 0 << "Position" << false << false
                                                      << "Position A1.2" << true << "Position B.1";
        // The search does not wrap round to the top after the last match.
        QTest::newRow("no next after last") << 0 << "Position" << false << false
                                            << "Position B.1" << true << "";
        // Without a start item, searching upwards begins at the end of the tree, so Abschnitt A2
        // is met before A1.
        QTest::newRow("upwards from bottom") << 0 << "Abschnitt" << false << false << "" << false
                                             << "Abschnitt A2";
        QTest::newRow("upwards from item") << 0 << "Abschnitt" << false << false
                                           << "Abschnitt A2" << false << "Abschnitt A1";
        // The match is made in column 1, where "b." fits "B.1" regardless of case, but the result
        // is still compared by the name in column 0.
        QTest::newRow("other column") << 1 << "b." << false << false << "" << true
                                      << "Position B.1";
    }

    void findItemRules()
    {
        QFETCH(int, col);
        QFETCH(QString, text);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, contains);
        QFETCH(QString, from);
        QFETCH(bool, down);
        QFETCH(QString, expected);
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("Name"), QStringLiteral("Code")});
        tree.loadData(QString::fromLatin1(kOutline), 0, 0, 0, false);
        QTreeWidgetItem *start = from.isEmpty() ? nullptr : byText(tree, from);
        QTreeWidgetItem *found = tree.findItem(col, text, caseSensitive, contains, start, down);
        QCOMPARE(found ? found->text(0) : QString(), expected);
    }

    void searchFieldDrivesTree()
    {
        QWidget box;
        auto *layout = new QHBoxLayout(&box);
        // The tree is a stack object with box as its parent, so it must be declared after box. It
        // is then destroyed first and leaves the parent's child list; in the opposite order box
        // would try to delete it.
        PDataTree tree(&box);
        layout->addWidget(&tree);
        tree.setColumnTitles({QStringLiteral("Name"), QStringLiteral("Code")});
        tree.loadData(QString::fromLatin1(kOutline), 0, 0, 0, false);
        // Searches column 0, ignores case and matches inside the text. The field becomes a child
        // of box and is placed in its layout.
        PSearchField *field = tree.setSearchEdit(&box, 0, false, true);
        QCOMPARE(field->parentWidget(), &box);
        QVERIFY(layout->indexOf(field) >= 0);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        field->setFocus();
        // Abschnitt A1 contains "a1" but not "a1.", so after the last key the first match in the
        // tree is Position A1.1.
        QTest::keyClicks(field, QStringLiteral("a1."));
        QTreeWidgetItem *first = byText(tree, QStringLiteral("Position A1.1"));
        QCOMPARE(tree.currentItem(), first);
        // Found inside a closed branch: the branch is opened so the item is visible.
        QVERIFY(first->parent()->isExpanded() && first->parent()->parent()->isExpanded());
        // A hit becomes the current item without being selected; selecting it as well needs
        // setSelectFound, used further down.
        QVERIFY(!first->isSelected());

        // F3 in the field moves to the next match and F4 to the previous one. When no further
        // match exists the current item is kept, not cleared.
        QTest::keyClick(field, Qt::Key_F3);
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Position A1.2"));
        QTest::keyClick(field, Qt::Key_F3); // nothing further: stays
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Position A1.2"));
        QTest::keyClick(field, Qt::Key_F4);
        QCOMPARE(tree.currentItem(), first);

        tree.setSelectFound(true);
        tree.search(QStringLiteral("abschnitt a2"));
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Abschnitt A2"));
        QVERIFY(tree.currentItem()->isSelected());
        QCOMPARE(tree.selectedItems().size(), 1);

        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(tree.hasFocus());

        // repeateSearch matches the beginning of the text only.
        tree.setCurrentItem(byText(tree, QStringLiteral("Kapitel A")));
        tree.repeateSearch(0, false, QStringLiteral("a2"));
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Kapitel A"));
        // The search starts after the current item, so from Kapitel A it arrives at Kapitel B.
        // Going up from there, the nearest Abschnitt is A2.
        tree.repeateSearch(0, false, QStringLiteral("kapitel"));
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Kapitel B"));
        tree.repeateSearchUp(0, true, QStringLiteral("Abschnitt"));
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Abschnitt A2"));
    }

    void gotoFieldJumpsToBeginning()
    {
        QWidget box;
        PDataTree tree(&box);
        tree.loadData(QStringLiteral("Alpha\nBeta\nGamma beta\n"), 0, 0, 0, false);
        PSearchField *field = tree.setGotoSearchEdit(&box, 0, false);
        QVERIFY(!field->contains());
        QTest::keyClicks(field, QStringLiteral("gam"));
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Gamma beta"));
        field->clear();
        // The current item is Gamma beta, which contains the word but does not begin with it, and
        // Beta stands above it. The jump must go back up to Beta.
        QTest::keyClicks(field, QStringLiteral("beta"));
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Beta"));
    }

    void sortKinds()
    {
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("Name"), QStringLiteral("Zahl")});
        // The third string of each row is a sort key. It is not shown as a column, which is why
        // shape() lists only two fields per item below.
        const QList<QStringList> rows = {{QStringLiteral("b"), QStringLiteral("1'200"), "3"},
                                         {QStringLiteral("A"), QStringLiteral("9"), "1"},
                                         {QStringLiteral("c"), QStringLiteral("10.5"), "2"},
                                         {QStringLiteral("D"), QString(), "0"}};
        tree.loadDataQuick(rows, 2);
        QCOMPARE(shape(tree), QStringLiteral("b/1'200(0) A/9(0) c/10.5(0) D/(0)")); // load order

        auto column = [&tree](int c) {
            QStringList texts;
            for (int i = 0; i < tree.topLevelItemCount(); ++i)
                texts << tree.topLevelItem(i)->text(c);
            return texts.join(QLatin1Char(','));
        };
        tree.setColSortNumber(1);
        tree.setColSortText(0);
        QCOMPARE(column(0), QStringLiteral("b,A,c,D")); // switching sorting on keeps the order
        tree.sortByColumn(1, Qt::AscendingOrder);
        // Compared as numbers, the empty field comes first and 1'200 counts as 1200. Compared as
        // text, 1'200 would come before 10.5 and 9.
        QCOMPARE(column(1), QStringLiteral(",9,10.5,1'200"));
        tree.sortByColumn(0, Qt::AscendingOrder);
        // The text order ignores case; by character code the capitals would come first, as
        // A,D,b,c.
        QCOMPARE(column(0), QStringLiteral("A,b,c,D"));
        tree.setColSortKey(0);
        tree.sortByColumn(0, Qt::AscendingOrder);
        // Column 0 now follows the keys, not its visible text: D has 0, A has 1, c has 2 and b has
        // 3.
        QCOMPARE(column(0), QStringLiteral("D,A,c,b"));
    }

    void renameOnlyInRenameColumn()
    {
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("Konto"), QStringLiteral("Bezeichnung")});
        tree.loadData(QStringLiteral("1000\tKasse\n"), 0, 3, 3, false, 1);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem *item = tree.topLevelItem(0);
        tree.setCurrentItem(item, 0);
        QTest::keyClick(&tree, Qt::Key_F2);
        // F2 outside the rename column must open no editor, and the keyboard focus must stay on
        // the tree itself.
        QVERIFY(!tree.isPersistentEditorOpen(item, 0));
        QCOMPARE(tree.focusWidget(), &tree);
        tree.setCurrentItem(item, 1);
        QTest::keyClick(&tree, Qt::Key_F2);
        // The editor is reachable only as the focused widget. If none was opened the cast gives
        // nullptr, so the check has to come before the first use.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // Selects the old text so that typing replaces "Kasse" instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Bank"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(item->text(1), QStringLiteral("Bank")); // the delegate commits queued
    }

    void wordBreakRaisesRows()
    {
        QWidget box;
        new QHBoxLayout(&box);
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("Name"), QStringLiteral("Text")});
        tree.loadData(QStringLiteral("a\tein langer Text der in einer schmalen Spalte umbrechen "
                                     "muss und dann mehrere Zeilen belegt\n"),
                      0, 0, 0, false);
        tree.setColumnWidth(1, 80);
        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem *item = tree.topLevelItem(0);
        // The height of a single-line row, measured before the button exists; both later height
        // checks are relative to it, so they do not depend on the font.
        const int plain = tree.visualItemRect(item).height();

        PButtonSunken *button = tree.setButtonBreakText(&box, {1});
        QVERIFY(!tree.isBreakButtonOn());
        button->click();
        QVERIFY(tree.isBreakButtonOn());
        QVERIFY(tree.isTextBroken(1));
        // Breaking must add height and leave the width the user set; at 80 pixels the text needs
        // more than two lines.
        QCOMPARE(tree.columnWidth(1), 80);
        QVERIFY2(tree.visualItemRect(item).height() > 2 * plain,
                 qPrintable(QStringLiteral("%1 vs %2").arg(tree.visualItemRect(item).height()).arg(plain)));
        button->click();
        QVERIFY(!tree.isTextBroken(1));
        QCOMPARE(tree.visualItemRect(item).height(), plain);
        QVERIFY(tree.columnWidth(1) > 80); // fitted to the whole text again
    }

    void adjustButtonFitsColumns()
    {
        QWidget box;
        PDataTree tree;
        tree.setColumnTitles({QStringLiteral("N"), QStringLiteral("T")});
        tree.loadData(QStringLiteral("a\tkurz\n\tb\tein deutlich längerer Text\n"), 0, 0, 0, false);
        // Starts narrower than any of the texts, so that a fit is visible as growth. With b still
        // hidden, the first fit only has "kurz" and the title to go by.
        tree.setColumnWidth(1, 20);
        PButtonSunken *button = tree.setButtonAdjustCols(&box);
        button->click();
        QVERIFY(tree.isAutoAdjustCols());
        const int fitted = tree.columnWidth(1);
        QVERIFY(fitted > 20);
        tree.openAll(); // the long text shows only now; automatic fitting follows it
        QVERIFY(tree.columnWidth(1) > fitted);
    }

    void pdfListsRowsWithCaptionAndDate()
    {
        PDataTree tree;
        tree.setCaption(QStringLiteral("Kontenplan"));
        tree.setColumnTitles({QStringLiteral("Konto"), QStringLiteral("Bezeichnung"),
                              QStringLiteral("Betrag")});
        tree.setColumnAlignments({1, 1, 2});
        QString outline = QStringLiteral("Aktiven\n\t1000\tKasse Zürich\t12.50\n"
                                         "\t1010\tDvořák Łukasz Yılmaz Ayşe Petrović\t1.00\n"
                                         "\t\tPosition A1.1\tTeil\t1.00\n");
        // The first arg() replaces both %1 and the second then fills %2, so i = 119 gives "Konto
        // 2119", "Bezeichnung 2119" and "119.00". The 120 lines are there to force a second page.
        for (int i = 0; i < 120; ++i)
            outline += QStringLiteral("\tKonto %1\tBezeichnung %1\t%2.00\n").arg(2000 + i).arg(i);
        tree.loadData(outline, 0, 0, 0, false);
        int pages = 0;
        const QString text = pdfText(tree.pdfData(), &pages);
        QVERIFY2(text.contains(QStringLiteral("Kontenplan (")
                               + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))
                               + QLatin1Char(')')),
                 qPrintable(text.left(200)));
        QVERIFY(text.contains(QStringLiteral("Kasse Zürich")));
        // Letters beyond the 8-bit code page: the page draws them in a face that has them.
        QVERIFY2(text.contains(QStringLiteral("Dvořák Łukasz Yılmaz Ayşe Petrović")), qPrintable(text.left(400)));
        // None of the texts contains a question mark, so one in the output would mean that a
        // letter was replaced.
        QVERIFY(!text.contains(QLatin1Char('?')));
        QVERIFY(text.contains(QStringLiteral("Position A1.1"))); // the widest text is not cut
        QVERIFY(text.contains(QStringLiteral("Bezeichnung 2119")));
        QVERIFY(pages >= 2);
        // Titles repeat on every page.
        QCOMPARE(text.count(QStringLiteral("Betrag")), pages);
        QVERIFY(text.contains(QStringLiteral("Seite %1").arg(pages)));
    }

    // A page too narrow for the texts shrinks the text columns: an amount and a date stay whole,
    // a cut text ends in "...".
    void pdfNeverCutsNumbersAndMarksCutTexts()
    {
        PDataTree tree;
        tree.setCaption(QStringLiteral("Journal"));
        tree.setColumnTitles({QStringLiteral("Datum"), QStringLiteral("Text"), QStringLiteral("Betrag")});
        tree.setColumnAlignments({1, 1, 2});
        // "Ende" stands only at the very end of the long text, so its absence from the PDF shows
        // that the text was cut, while the beginning must still be readable.
        const QString longText = QStringLiteral("Physiotherapie ") + QString(QStringLiteral("Nachbehandlung ")).repeated(12)
                                 + QStringLiteral("Ende");
        tree.loadData(QStringLiteral("Buchungen\n\t01.02.2026\t%1\t12'345.50\n\t03.02.2026\tKurz\t-7.05\n")
                          .arg(longText),
                      0, 0, 0, false);
        const QString text = pdfText(tree.pdfData());
        QVERIFY2(text.contains(QStringLiteral("12'345.50")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("-7.05")));
        QVERIFY(text.contains(QStringLiteral("01.02.2026")));
        QVERIFY(text.contains(QStringLiteral("Physiotherapie Nachbehandlung")));
        QVERIFY(!text.contains(QStringLiteral("Ende")));
        QVERIFY(text.contains(QStringLiteral("...")));
        QVERIFY(text.contains(QStringLiteral("Kurz")));
    }

    void generatePdfOpensViewer()
    {
        PDataTree tree;
        tree.setCaption(QStringLiteral("Materialliste"));
        tree.setColumnTitles({QStringLiteral("Code")});
        tree.loadData(QStringLiteral("Krücke\n"), 0, 0, 0, false);
        tree.generatePDF();
        PPdfViewer *viewer = nullptr;
        // generatePDF returns nothing, so the viewer is looked up among the application's
        // top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *v = qobject_cast<PPdfViewer *>(w))
                viewer = v;
        }
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        // Reads the bytes back from the viewer's own view, so this covers the handover to the
        // window as well as the creation of the PDF.
        QVERIFY(pdfText(viewer->pdfView()->pdfData()).contains(QStringLiteral("Krücke")));
        viewer->close(); // deletes itself
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its moc output included in that same file,
// after the class definition; that is why the include stands at the very end.
VESK_TEST(TestPDataTree)
#include "tst_pdatatree.moc"
