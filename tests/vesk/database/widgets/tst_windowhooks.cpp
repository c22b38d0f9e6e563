// installDatabaseWindowHooks: checkAhvNumber's message is made without the wait cursor, which is
// set again afterwards.
#include "messagesink.h"
#include "numbers.h"
#include "testregistry.h"
#include "windowhooks.h"

#include <QApplication>
#include <QCursor>
#include <QtTest>

// Checks that the message from checkAhvNumber is made with no override cursor in force and that
// cursors set earlier are back afterwards. init installs the hooks and a message sink that
// records, per notice, the text and whether a cursor was set at that moment. The tests prepare a
// cursor stack, or none, make the call and compare the records and the remaining stack. cleanup
// empties the stack and puts the previous sink and hook back.
class WindowHooksTest : public QObject
{
    Q_OBJECT

    Messages::Sink m_previousSink;
    MessageCursorHook m_previousHook;
    QList<bool> m_cursorWhileShown; // whether an override cursor was in force per notice
    QStringList m_texts;

private slots:
    void init()
    {
        m_cursorWhileShown.clear();
        m_texts.clear();
        // Setting an empty hook first returns the one in force before; read after the install, it
        // would be the hook under test.
        m_previousHook = setMessageCursorHook(nullptr);
        installDatabaseWindowHooks();
        m_previousSink = Messages::setSink([this](const Messages::Notice &n) {
            m_cursorWhileShown.append(QApplication::overrideCursor() != nullptr);
            m_texts.append(n.text);
        });
    }

    void cleanup()
    {
        // A failed check leaves its test early, so cursors may still be on the application-wide
        // stack and would distort the next test.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        Messages::setSink(m_previousSink);
        setMessageCursorHook(m_previousHook);
    }

    void waitCursorLiftedForTheMessage()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool wrong = false;
        QCOMPARE(checkAhvNumber(QStringLiteral("756.1234.5678"), true, &wrong),
                 QStringLiteral("756.1234.5678"));
        QVERIFY(wrong);
        QCOMPARE(m_texts, QStringList{QStringLiteral("Die AHV-Nummer ist nicht korrekt:\n756.1234.5678")});
        QCOMPARE(m_cursorWhileShown, QList<bool>{false});
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }

    void stackedCursorsComeBackInOrder()
    {
        // Lifting only the top cursor would leave the wait cursor in force during the message, so
        // both have to go and return.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        checkAhvNumber(QStringLiteral("123"), true);
        QCOMPARE(m_cursorWhileShown, QList<bool>{false});
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QApplication::restoreOverrideCursor();
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
        QVERIFY(!QApplication::overrideCursor());
    }

    void noCursorSetWhereNoneWas()
    {
        checkAhvNumber(QStringLiteral("123"), true);
        QCOMPARE(m_texts.size(), 1);
        QVERIFY(!QApplication::overrideCursor());
        // A valid number shows nothing.
        checkAhvNumber(QStringLiteral("7561234567897"), true);
        QCOMPARE(m_texts.size(), 1);
    }
};

VESK_TEST(WindowHooksTest)
#include "tst_windowhooks.moc"
