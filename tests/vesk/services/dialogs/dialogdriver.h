// Drives the modal dialogs that a slot opens one after the other: each step runs on the next
// dialog that becomes the active modal widget.
#pragma once

#include "dialoginput.h"
#include "pinputlines.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

class DialogDriver
{
public:
    using Step = std::function<void(QWidget *dialog)>;

    explicit DialogDriver(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        if (!m_steps.isEmpty())
            m_timer.start(20);
    }

    // Steps not run yet (a dialog that was expected and did not come).
    int pending() const { return m_steps.size(); }
    int dialogsSeen() const { return m_seen; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last.data())
            return;
        m_last = modal;
        ++m_seen;
        const Step step = m_steps.takeFirst();
        // Done: a later driver of the same test takes the dialogs that follow.
        if (m_steps.isEmpty())
            m_timer.stop();
        step(modal);
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_seen = 0;
};

// Fills the lines of an input dialog by key (dates as dd.MM.yyyy) and clicks OK.
inline DialogDriver::Step fillAndOk(const QList<QPair<QString, QString>> &texts,
                                    std::function<void(dialogInput *)> check = nullptr)
{
    return [texts, check](QWidget *w) {
        auto *d = qobject_cast<dialogInput *>(w);
        QVERIFY2(d, "an input dialog was expected");
        if (check)
            check(d);
        for (const auto &t : texts) {
            QVERIFY2(d->inputLines->hasKey(t.first), qPrintable(t.first));
            QLineEdit *edit = d->inputLines->data().lineEditByKey(t.first);
            const bool numberLine = t.first == QLatin1String("Anzahl") || t.first == QLatin1String("Session");
            if (edit && numberLine && !t.second.contains(QLatin1Char('.'))) {
                // Typed, as a user would.
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                edit->clear();
                QTest::keyClicks(edit, t.second);
            } else {
                d->inputLines->setText(t.first, t.second);
            }
        }
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    };
}

inline DialogDriver::Step cancel(std::function<void(dialogInput *)> check = nullptr)
{
    return [check](QWidget *w) {
        auto *d = qobject_cast<dialogInput *>(w);
        QVERIFY2(d, "an input dialog was expected");
        if (check)
            check(d);
        QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
    };
}

// Clicks the button of that text in a message box (the box's text, when given, must contain
// `question`).
inline DialogDriver::Step clickButton(const QString &button, const QString &question = QString())
{
    return [button, question](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY2(box, "a message box was expected");
        QVERIFY2(box->text().contains(question), qPrintable(box->text()));
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no button ") + button));
    };
}
