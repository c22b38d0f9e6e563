// Qt's standard buttons speak German in every program: the quit question with unsaved work, every
// static and own message box and button box, whatever translation is loaded; and every program
// that shows windows sets this up in its main().
#include "germanbuttons.h"
#include "testregistry.h"
#include "testsupport.h"
#include "unsavedwork.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

class EditWindow : public QWidget, public UnsavedWork
{
public:
    QString typed = QStringLiteral("neu");
    QString stored = QStringLiteral("alt");
    bool hasUnsavedWork() const override { return typed != stored; }
    bool saveUnsavedWork() override
    {
        stored = typed;
        return true;
    }
    void dropUnsavedWork() override { typed = stored; }
    QWidget *unsavedWorkWindow() override { return this; }
};

// Once the next modal dialog is up: the texts of its buttons in their order on screen, then a
// click on the button `answer`.
void readButtonsThenClick(QStringList *texts, const QString &answer, int triesLeft = 500)
{
    QTimer::singleShot(10, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (triesLeft > 0)
                readButtonsThenClick(texts, answer, triesLeft - 1);
            return;
        }
        QAbstractButton *toClick = nullptr;
        const auto boxes = modal->findChildren<QDialogButtonBox *>();
        for (QDialogButtonBox *box : boxes) {
            for (QAbstractButton *b : box->buttons()) {
                if (box->standardButton(b) == QDialogButtonBox::NoButton)
                    continue;
                *texts << b->text();
                if (b->text() == answer)
                    toClick = b;
            }
        }
        if (toClick)
            toClick->click();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
}

} // namespace

class TestGermanButtons : public QObject
{
    Q_OBJECT

private slots:
    // The question when a window with unsaved work closes (the transfer program's quit, too):
    // "Ja", "Nein", "Abbrechen" without any translation or filter of the program, and
    // "Abbrechen" keeps the work.
    void quitQuestionIsGerman()
    {
        EditWindow window;
        QStringList texts;
        readButtonsThenClick(&texts, QStringLiteral("Abbrechen"));
        QCOMPARE(window.answerUnsavedWork(), int(UnsavedWork::Stays));
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Ja"),
                                     QStringLiteral("Nein")}));
        QCOMPARE(window.typed, QStringLiteral("neu"));
        QCOMPARE(window.stored, QStringLiteral("alt"));
    }

    // Every kind of box with standard buttons, once the program set up its dialogs as main()
    // does: German texts, a text the caller chose stays, and the answer is the button clicked.
    void everyBoxIsGerman_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("answer");
        QTest::newRow("question Yes/No") << 0 << QStringList{"Ja", "Nein"} << "Nein";
        QTest::newRow("warning Ok/Cancel") << 1 << QStringList{"Abbrechen", "OK"} << "OK";
        QTest::newRow("own box Save/Discard/Cancel")
            << 2 << QStringList{"Abbrechen", "Speichern", "Verwerfen"} << "Verwerfen";
        QTest::newRow("button box Close/Apply/Help")
            << 3 << QStringList{"Anwenden", "Hilfe", "Schliessen"} << "Schliessen";
        QTest::newRow("own text on Yes stays")
            << 4 << QStringList{"Abbrechen", "Ersetzen"} << "Ersetzen";
        QTest::newRow("critical Retry/Ignore/Abort")
            << 5 << QStringList{"Abbrechen", "Ignorieren", "Wiederholen"} << "Wiederholen";
    }
    void everyBoxIsGerman()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        QFETCH(QString, answer);
        // As main() does; the quit question above is German without it.
        static const bool setUp = [] {
            Platform::useGermanDialogs(*qApp);
            return true;
        }();
        Q_UNUSED(setUp)
        QStringList texts;
        readButtonsThenClick(&texts, answer);
        int result = -1;
        switch (kind) {
        case 0:
            result = QMessageBox::question(nullptr, QStringLiteral("Frage"), QStringLiteral("Weiter?"));
            QCOMPARE(result, int(QMessageBox::No));
            break;
        case 1:
            result = QMessageBox::warning(nullptr, QStringLiteral("Achtung"), QStringLiteral("Weiter?"),
                                          QMessageBox::Ok | QMessageBox::Cancel);
            QCOMPARE(result, int(QMessageBox::Ok));
            break;
        case 2: {
            QMessageBox box(QMessageBox::Question, QStringLiteral("Speichern"), QStringLiteral("?"),
                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            result = box.exec();
            QCOMPARE(result, int(QMessageBox::Discard));
            break;
        }
        case 3: {
            QDialog dialog;
            auto *buttons = new QDialogButtonBox(
                QDialogButtonBox::Close | QDialogButtonBox::Apply | QDialogButtonBox::Help, &dialog);
            connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            (new QVBoxLayout(&dialog))->addWidget(buttons);
            result = dialog.exec();
            QCOMPARE(result, int(QDialog::Rejected));
            break;
        }
        case 4: {
            QMessageBox box(QMessageBox::Question, QStringLiteral("Ersetzen"), QStringLiteral("?"),
                            QMessageBox::Yes | QMessageBox::Cancel);
            box.button(QMessageBox::Yes)->setText(QStringLiteral("Ersetzen"));
            result = box.exec();
            QCOMPARE(result, int(QMessageBox::Yes));
            break;
        }
        case 5:
            result = QMessageBox::critical(nullptr, QStringLiteral("Fehler"), QStringLiteral("?"),
                                           QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Abort);
            QCOMPARE(result, int(QMessageBox::Retry));
            break;
        }
        texts.sort();
        QCOMPARE(texts, expected);
    }

    // Every program with windows sets up its dialogs right after making its application: the
    // statement that follows "QApplication app(...)" in its main() is useGermanDialogs(app).
    // A program without an application object shows no dialogs.
    void everyProgramSetsUpGermanDialogs()
    {
        const QRegularExpression application(
            QStringLiteral("\\bQApplication\\s+(\\w+)\\s*\\([^;]*\\)\\s*;\\s*"));
        QStringList wrong;
        int withApplication = 0;
        for (const char *program : {"vesk", "vesk_transfer", "vesk_validator", "vesk_card", "vesk_print"}) {
            const QString name = QLatin1String(program) + QStringLiteral("/main.cpp");
            const QString text = QString::fromUtf8(
                TestSupport::readFile(TestSupport::sourceDir() + QLatin1Char('/') + name));
            QVERIFY2(!text.isEmpty(), qPrintable(name));
            const QRegularExpressionMatch m = application.match(text);
            if (!m.hasMatch()) {
                if (text.contains(QRegularExpression(QStringLiteral("\\bQ(Gui)?Application\\b"))))
                    wrong << name + QStringLiteral(": application not made as \"QApplication app(...)\"");
                continue;
            }
            ++withApplication;
            const QString next = text.mid(m.capturedEnd()).section(QLatin1Char(';'), 0, 0).simplified();
            if (next != QStringLiteral("Platform::useGermanDialogs(%1)").arg(m.captured(1)))
                wrong << name + QStringLiteral(": after the application comes \"") + next + QLatin1Char('"');
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        QCOMPARE(withApplication, 4);
    }

};

VESK_TEST(TestGermanButtons)
#include "tst_germanbuttons.moc"
