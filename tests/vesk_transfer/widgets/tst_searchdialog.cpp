// P5::SearchDialog: histories kept across closing, hide without update, F3 to the subclass.
#include "searchdialog.h"
#include "testregistry.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Drives the search dialog by keys, clicks and close() and checks when typed texts enter its
// histories, what hides it and which calls reach a subclass. Closing stores the texts of both
// boxes, while Cancel and Escape hide the dialog and store nothing. CountingSearch overrides the
// virtual find() and replace() with counters, so the wiring can be tested without a real search.
// items() reads a box's list from top to bottom for comparison with the expected order.
class CountingSearch : public P5::SearchDialog
{
public:
    int finds = 0;
    int replaces = 0;
    void find() override { ++finds; }
    void replace() override { ++replaces; }
};

QStringList items(QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

} // namespace

class TestSearchDialog : public QObject
{
    Q_OBJECT

private slots:
    void historiesKeptAcrossClosing()
    {
        P5::SearchDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Suchen/Ersetzen"));
        QCOMPARE(dialog.objectName(), QStringLiteral("P5SearchDialog"));
        QVERIFY(dialog.findButton()->autoRepeat());

        dialog.show();
        dialog.searchBox()->setEditText(QStringLiteral("Muster"));
        dialog.replaceBox()->setEditText(QStringLiteral("Meier"));
        dialog.close();
        QVERIFY(!dialog.isVisible());

        dialog.show();
        dialog.searchBox()->setEditText(QStringLiteral("Muster"));
        dialog.close();
        // Closing twice with the same text must leave one entry, not two.
        QCOMPARE(items(dialog.searchBox()).count(QStringLiteral("Muster")), 1);

        dialog.show();
        dialog.searchBox()->setEditText(QStringLiteral("Tarmed"));
        dialog.replaceBox()->setEditText(QString());
        dialog.close();
        // Newest on top of the list; the history keeps the order of adding; empty texts count.
        QCOMPARE(items(dialog.searchBox()).first(), QStringLiteral("Tarmed"));
        QCOMPARE(dialog.searchHistory(), (QStringList{QStringLiteral("Muster"), QStringLiteral("Tarmed")}));
        // The second round did not touch the replace box, and its close adds no further "Meier".
        QCOMPARE(dialog.replaceHistory(), (QStringList{QStringLiteral("Meier"), QString()}));
        QCOMPARE(items(dialog.replaceBox()), (QStringList{QString(), QStringLiteral("Meier")}));
    }

    void cancelAndEscapeOnlyHide()
    {
        P5::SearchDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.searchBox()->setEditText(QStringLiteral("eins"));
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        dialog.show();
        dialog.searchBox()->setEditText(QStringLiteral("zwei"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        // Both texts were typed into a shown dialog, yet neither "eins" nor "zwei" may have
        // reached the history or the list.
        QCOMPARE(dialog.searchHistory(), QStringList());
        QCOMPARE(dialog.searchBox()->count(), 0);
    }

    void f3RunsTheSubclassFind()
    {
        // In the base class F3 finds nothing: the dialog stays open, no text is stored and
        // findTextRepeate() returns false.
        P5::SearchDialog base;
        base.show();
        QTest::keyClick(&base, Qt::Key_F3);
        QVERIFY(base.isVisible());
        QCOMPARE(base.searchBox()->count(), 0);
        QVERIFY(!base.findTextRepeate());

        CountingSearch dialog;
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_F3);
        QCOMPARE(dialog.finds, 1);
        QTest::mouseClick(dialog.findButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.replaceButton(), Qt::LeftButton);
        // One find came from F3 and one from the button; the replace button adds none.
        QCOMPARE(dialog.finds, 2);
        QCOMPARE(dialog.replaces, 1);
    }
};

VESK_TEST(TestSearchDialog)
#include "tst_searchdialog.moc"
