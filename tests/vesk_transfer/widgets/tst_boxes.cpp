// P5::HBox and P5::VBox: children join the layout as they are created; close and hide signals.
#include "hbox.h"
#include "testregistry.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Checks the boxes through their layout: index, count and stretch show the state at once, while
// positions need a shown window. Children are created with the box as parent and are not added by
// hand.
class TestBoxes : public QObject
{
    Q_OBJECT

private slots:
    void childrenJoinInCreationOrder()
    {
        P5::VBox column;
        QCOMPARE(column.objectName(), QStringLiteral("P5VBox"));
        QCOMPARE(column.boxLayout()->spacing(), 0);
        QCOMPARE(column.boxLayout()->contentsMargins(), QMargins(0, 0, 0, 0));
        auto *a = new QLabel(QStringLiteral("a"), &column);
        QCOMPARE(column.boxLayout()->indexOf(a), 0); // at once, before any event loop
        // A child that is not a widget must not take a place, which is why the count below is 3
        // after four children.
        auto *timer = new QTimer(&column);
        Q_UNUSED(timer);
        auto *b = new QPushButton(QStringLiteral("b"), &column);
        auto *c = new QLabel(QStringLiteral("c"), &column);
        QCOMPARE(column.boxLayout()->count(), 3);
        QCOMPARE(column.boxLayout()->stretch(1), 0);
        column.setSpacing(4);
        column.show();
        // The positions compared next are settled only once the layout has run for the shown
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QVERIFY(a->y() < b->y() && b->y() < c->y());
        // The gap between neighbours is exactly the spacing set above.
        QCOMPARE(b->y() - (a->y() + a->height()), 4);

        P5::HBox row;
        QCOMPARE(row.objectName(), QStringLiteral("P5HBox"));
        auto *l = new QLabel(QStringLiteral("l"), &row);
        auto *m = new QLabel(QStringLiteral("m"), &row);
        auto *r = new QLabel(QStringLiteral("r"), &row);
        QVERIFY(row.sizeHint().width() >= l->sizeHint().width() + m->sizeHint().width() + r->sizeHint().width());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QVERIFY(l->x() < m->x() && m->x() < r->x());

        // Moving a child that is already in the layout keeps it there once.
        row.insertWidget(0, r, 2);
        QCOMPARE(row.boxLayout()->count(), 3);
        QCOMPARE(row.boxLayout()->indexOf(r), 0);
        QCOMPARE(row.boxLayout()->stretch(0), 2);
        row.addWidget(l);
        QCOMPARE(row.boxLayout()->count(), 3);
        QCOMPARE(row.boxLayout()->indexOf(l), 2);
        row.setStretchFactor(m, 3);
        QCOMPARE(row.boxLayout()->stretch(row.boxLayout()->indexOf(m)), 3);
    }

    void dialogChildStaysAWindow()
    {
        P5::HBox row;
        new QLabel(QStringLiteral("x"), &row);
        // The window flag makes this child a top-level window despite its parent, so the layout
        // must leave it out.
        auto *dialog = new QWidget(&row, Qt::Dialog);
        QCOMPARE(row.boxLayout()->indexOf(dialog), -1);
        QCOMPARE(row.boxLayout()->count(), 1);
    }

    void closeAndHide()
    {
        // Created on the heap because closing deletes the box; the QPointer turns null when that
        // happens.
        QPointer<P5::HBox> box = new P5::HBox;
        QSignalSpy closing(box.data(), &P5::HBox::closing);
        QSignalSpy hiding(box.data(), &P5::HBox::hiding);
        QStringList order;
        connect(box.data(), &P5::HBox::closing, [&] { order << QStringLiteral("closing"); });
        connect(box.data(), &P5::HBox::hiding, [&] { order << QStringLiteral("hiding"); });
        box->show();
        // Hiding alone sends no closing signal and leaves the box alive.
        box->hide();
        QCOMPARE(hiding.count(), 1);
        QCOMPARE(closing.count(), 0);
        QVERIFY(box);
        box->show();
        // Drops the entry from the first hide, so the list holds only what close() sends.
        order.clear();
        box->close();
        QCOMPARE(order, (QStringList{QStringLiteral("closing"), QStringLiteral("hiding")}));
        // The deletion may come later through the event loop, so the check keeps processing events
        // until the pointer is null.
        QTRY_VERIFY(box.isNull()); // deleted on close
    }
};

VESK_TEST(TestBoxes)
#include "tst_boxes.moc"
