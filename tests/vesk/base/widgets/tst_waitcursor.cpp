// The scoped wait cursor: on from the start or later, off before a question and on again, one
// override however often it is turned on, and the cursor of the caller restored on every way out.
#include "testregistry.h"
#include "waitcursor.h"

#include <QtTest>

class TstWaitCursor : public QObject
{
    Q_OBJECT

    static Qt::CursorShape shape()
    {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                              : Qt::BlankCursor;
    }

private slots:
    void init()
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    void onForItsScope()
    {
        {
            WaitCursor wait;
            QCOMPARE(shape(), Qt::WaitCursor);
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    void turnedOffAndOnAgainAcrossQuestions()
    {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        {
            WaitCursor cursor(false);
            QCOMPARE(shape(), Qt::PointingHandCursor);
            cursor.set(true);
            cursor.set(true);
            QCOMPARE(shape(), Qt::WaitCursor);
            cursor.set(false);
            QCOMPARE(shape(), Qt::PointingHandCursor);
            cursor.set(false);
            QCOMPARE(shape(),
                     Qt::PointingHandCursor); // a second "off" takes nothing of the caller's
            cursor.set(true);
        }
        QCOMPARE(shape(), Qt::PointingHandCursor);
        QApplication::restoreOverrideCursor();
        QVERIFY(!QApplication::overrideCursor());
    }

    void offAtTheEndLeavesNothingToRestore()
    {
        {
            WaitCursor cursor;
            cursor.set(false);
        }
        QVERIFY(!QApplication::overrideCursor());
    }
};

VESK_TEST(TstWaitCursor)
#include "tst_waitcursor.moc"
