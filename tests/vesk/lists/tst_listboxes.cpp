// The question boxes: the real message box answers Return with the default button and Escape with
// the cancel answer of a question; an asker answers in its place, and its "closed" (-1) counts as
// Escape as well.
#include "listboxes.h"
#include "testregistry.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace {

// Presses key on the next modal box as soon as it is shown.
void pressOnNextBox(Qt::Key key)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, key] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            QTest::keyClick(box, key);
        }
    });
    timer->start();
}

const QStringList kThree
    = {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")};

} // namespace

class TstListBoxes : public QObject
{
    Q_OBJECT

private slots:
    void init() { ListBoxes::setAsker({}); }

    void realBoxAnswers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("Escape is the cancel answer") << int(Qt::Key_Escape) << 2;
        QTest::newRow("Return is the first answer") << int(Qt::Key_Return) << 0;
    }
    void realBoxAnswers()
    {
        QFETCH(int, key);
        QFETCH(int, answer);
        const ListBoxes::Box box
            = ListBoxes::question(nullptr, QStringLiteral("Achtung!"),
                                  QStringLiteral("Sollen die Daten gespeichert werden?"), kThree);
        pressOnNextBox(Qt::Key(key));
        QCOMPARE(ListBoxes::ask(box), answer);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void askerAnswersInstead()
    {
        QList<int> answers{1, -1};
        QList<ListBoxes::Box> asked;
        const ListBoxes::Asker previous = ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            asked << b;
            return answers.takeFirst();
        });
        const ListBoxes::Box box = ListBoxes::question(nullptr, QStringLiteral("Titel"),
                                                       QStringLiteral("Frage?"), kThree);
        QCOMPARE(ListBoxes::ask(box), 1);
        QCOMPARE(ListBoxes::ask(box), 2); // closed without an answer: the cancel answer
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.first().title, QStringLiteral("Titel"));
        QCOMPARE(asked.first().buttons, kThree);
        QCOMPARE(asked.first().defaultButton, 0);
        QCOMPARE(asked.first().icon, ListBoxes::Warning);
        ListBoxes::setAsker(previous);
    }
};

VESK_TEST(TstListBoxes)
#include "tst_listboxes.moc"
