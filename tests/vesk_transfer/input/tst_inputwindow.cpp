// P5::InputWindow: the settings file of a form (save, load, defaults, "#", umlauts, indexes
// outside the list), the file dialogs, failed writes, and the tab bar of section titles.
#include "asnobody.h"
#include "combobox.h"
#include "edit.h"
#include "formfixture.h"
#include "inifile.h"
#include "inputwindow.h"
#include "message.h"
#include "testregistry.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using P5::InputView;
using P5::InputWindow;

namespace {
QPointer<InputWindow> makeWindow()
{
    auto *window = new InputWindow(FormFixture::makeView());
    window->resize(420, 520);
    return window;
}

QStringList record(const InputWindow &w)
{
    return w.inputView()->tableData()->row(0);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the next file dialog with the name and the filter, or cancels it (empty name).
void answerFileDialog(const QString &name, const QString &filter = QString())
{
    QTimer::singleShot(0, [name, filter] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        dialog->selectFile(name);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}
} // namespace

class TestInputWindow : public QObject
{
    Q_OBJECT

private:
    QStringList m_messages;
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void init()
    {
        m_messages.clear();
        P5::Message::setShowHook([this](P5::Message *box) {
            m_messages << box->text();
            box->close();
        });
    }

    void cleanup()
    {
        P5::Message::setShowHook({});
        // A window takes top-level helpers (the date editor's tip) with it: collect first.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<InputWindow *>(w))
                windows << w;
        qDeleteAll(windows);
    }

    void saveThenLoadGivesTheSameValues()
    {
        QPointer<InputWindow> first = makeWindow();
        P5::TableData *data = first->inputView()->tableData();
        const QStringList values{QStringLiteral("Zürcher # Söhne"), QStringLiteral("01.01.1990"),
                                 QStringLiteral("12.50"), QStringLiteral("K-7"), QStringLiteral("7"),
                                 QStringLiteral("0"), QStringLiteral("pa#ss%23"), QStringLiteral("L"),
                                 QStringLiteral("/tmp/Ordner mit Ä"), QStringLiteral("Čapek 5 €"),
                                 QStringLiteral("#ff8800"), QStringLiteral("05.03.2024")};
        for (int i = 0; i < values.size(); ++i)
            data->setValue(0, i, values.at(i));
        const QString file = path(QStringLiteral("form.ini"));
        QVERIFY(first->saveToIniFile(file));
        QCOMPARE(first->windowTitle(), file);
        QVERIFY(m_messages.isEmpty());

        const QByteArray text = readFile(file);
        QVERIFY(text.contains("[Person]"));
        QVERIFY(text.contains("Z\xfc" "rcher %23 S\xf6hne")); // Latin-1, the "#" kept apart
        QVERIFY(text.contains("# m, w oder d"));           // the field's comment
        // It holds a password: for its owner only.
        const QFile::Permissions rights = QFile::permissions(file);
        QVERIFY(rights.testFlag(QFile::ReadOwner) && rights.testFlag(QFile::WriteOwner));
        QCOMPARE(int(rights & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)), 0);

        QPointer<InputWindow> second = makeWindow();
        QVERIFY(second->loadFromIniFile(file));
        QCOMPARE(record(*second), values);
        QCOMPARE(second->windowTitle(), file);
        QCOMPARE(second->inputView()->fieldValue(QStringLiteral("name")), values.first());
    }

    // The shared line editor sits on a line while a file is loaded or the form cleared: it then
    // shows the new value, and leaving the line or typing on keeps the record's value.
    void loadAndClearRefreshTheEditor()
    {
        const QString file = path(QStringLiteral("geladen.ini"));
        {
            QPointer<InputWindow> source = makeWindow();
            P5::TableData *data = source->inputView()->tableData();
            data->setValue(0, 0, QStringLiteral("Huber"));
            data->setValue(0, 1, QStringLiteral("01.02.1980"));
            data->setValue(0, 2, QStringLiteral("99.50"));
            QVERIFY(source->saveToIniFile(file));
            delete source;
        }
        QPointer<InputWindow> window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        InputView *view = window->inputView();
        P5::Edit *edit = view->edit();

        // Price line: "10" typed, then the file loaded; Tab leaves the line.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->valueRect(2).center());
        QCOMPARE(view->currentLine(), 2);
        QTest::keyClicks(edit, QStringLiteral("10"));
        QVERIFY(window->loadFromIniFile(file));
        QCOMPARE(edit->text(), QStringLiteral("99.50"));
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(record(*window).at(2), QStringLiteral("99.50"));

        // Birth date line: a half typed date, then the load; a click elsewhere leaves it.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->valueRect(1).center());
        QCOMPARE(view->currentLine(), 1);
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("0303"));
        QVERIFY(window->loadFromIniFile(file));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->valueRect(0).center());
        QCOMPARE(view->currentLine(), 0);
        QCOMPARE(record(*window).at(1), QStringLiteral("01.02.1980"));

        // Name line: typing after a load goes on from the loaded text.
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("Meier"));
        QVERIFY(window->loadFromIniFile(file));
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCOMPARE(record(*window).at(0), QStringLiteral("Huberx"));

        // Clearing the form: the editor shows the default and typing goes on from it.
        view->clearAllValues();
        QCOMPARE(edit->text(), QStringLiteral("Muster"));
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("y"));
        QCOMPARE(record(*window).at(0), QStringLiteral("Mustery"));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->valueRect(2).center());
        QCOMPARE(record(*window).at(2), QString());
    }

    // Saving while the editor is still on a date or price line stores the completed value.
    void savingCompletesTheEditedLine()
    {
        QPointer<InputWindow> window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        InputView *view = window->inputView();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->valueRect(2).center());
        QTest::keyClicks(view->edit(), QStringLiteral("7.5"));
        const QString first = path(QStringLiteral("betrag.ini"));
        QVERIFY(window->saveToIniFile(first));
        QCOMPARE(record(*window).at(2), QStringLiteral("7.50"));
        QCOMPARE(view->edit()->text(), QStringLiteral("7.50"));
        QVERIFY(readFile(first).contains("7.50"));

        view->setFocusLine(11);
        QCOMPARE(view->currentLine(), 11);
        QTest::keyClicks(view->edit(), QStringLiteral("1503"));
        const QString second = path(QStringLiteral("datum.ini"));
        QVERIFY(window->saveToIniFile(second));
        const QString full
            = QStringLiteral("15.03.") + QString::number(QDate::currentDate().year());
        QCOMPARE(record(*window).at(11), full);
        QVERIFY(readFile(second).contains(full.toLatin1()));
        QVERIFY(!readFile(second).contains("= 1503"));
    }

    // A date line holding no date stops the save with a message naming the line: nothing is
    // written and the editor goes back to the line. Valid short forms are still completed.
    void invalidDatesAreNotSaved_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("day and month beyond any date") << 11 << "3102"
                                                       << "";
        QTest::newRow("five nines") << 11 << "99999"
                                    << "";
        QTest::newRow("letters") << 11 << "ab"
                                 << "";
        QTest::newRow("31 February with points") << 11 << "31.02.2024"
                                                 << "";
        QTest::newRow("three digits") << 11 << "153"
                                      << "";
        QTest::newRow("birth date beyond any date") << 1 << "3102"
                                                    << "";
        QTest::newRow("eight digits") << 11 << "15032024"
                                      << "15.03.2024";
        QTest::newRow("short form with points") << 11 << "1.1.1"
                                                << "01.01.2001";
    }
    void invalidDatesAreNotSaved()
    {
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QPointer<InputWindow> window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        InputView *view = window->inputView();
        const QString file = path(QStringLiteral("datum-pruefen.ini"));
        QFile::remove(file);
        view->setFocusLine(line);
        QTest::keyClicks(view->edit(), typed);
        view->setFocusLine(0); // leaving the line completes what can be completed
        QTest::keyClicks(view->edit(), QStringLiteral("x"));

        const bool saved = window->saveToIniFile(file);
        if (!stored.isEmpty()) {
            QVERIFY(saved);
            QCOMPARE(record(*window).at(line), stored);
            QVERIFY(readFile(file).contains(stored.toLatin1()));
            QVERIFY(m_messages.isEmpty());
            return;
        }
        QVERIFY(!saved);
        QVERIFY(!QFile::exists(file));
        QVERIFY(window->windowTitle().isEmpty());
        QTRY_COMPARE(m_messages.size(), 1);
        const QString label = line == 1 ? QStringLiteral("Geburtsdatum") : QStringLiteral("Datum");
        QVERIFY2(m_messages.first().contains(QStringLiteral("<b>") + label + QStringLiteral("</b>"))
                     && m_messages.first().contains(QStringLiteral("nicht</b> gespeichert"))
                     && m_messages.first().contains(QStringLiteral("kein gültiges Datum")),
                 qPrintable(m_messages.first()));
        QCOMPARE(view->currentLine(), line);
        // Nothing typed is lost: the line still holds it, and the other line kept its text too.
        QCOMPARE(record(*window).at(0), QStringLiteral("x"));
        QVERIFY(!record(*window).at(line).isEmpty());
    }

    // The price line takes digits, one point and a leading minus; a pasted text that would make
    // it no price is refused with a message, and a price that is no number is never saved.
    void pricesTakeOnlyNumbers()
    {
        QPointer<InputWindow> window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        InputView *view = window->inputView();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->valueRect(2).center());
        QTest::keyClicks(view->edit(), QStringLiteral("1e3"));
        QCOMPARE(view->edit()->text(), QStringLiteral("13"));

        for (const QString &pasted :
             {QStringLiteral("1e3"), QStringLiteral("1'000.5"), QStringLiteral("abc"),
              QStringLiteral("7.555"), QStringLiteral("-5")}) {
            m_messages.clear();
            view->edit()->setCursorPosition(2); // behind "13": a minus there is refused too
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(view->edit(), Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(view->edit()->text(), QStringLiteral("13"));
            QTRY_COMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages.first().contains(QStringLiteral("kein gültiger Betrag")),
                     qPrintable(m_messages.first()));
        }
        m_messages.clear();
        view->edit()->selectAll();
        QApplication::clipboard()->setText(QStringLiteral(" 1234.5 "));
        QTest::keyClick(view->edit(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(view->edit()->text(), QStringLiteral("1234.5"));
        QVERIFY(m_messages.isEmpty());
        const QString file = path(QStringLiteral("betrag-pruefen.ini"));
        QVERIFY(window->saveToIniFile(file));
        QVERIFY(readFile(file).contains("1234.5"));

        // A price that is no number, as read from a file, is not saved as 1000.00 or as it came.
        const QString foreign = path(QStringLiteral("fremd.ini"));
        {
            P5::IniFile ini(foreign, true);
            ini.setGroup(QStringLiteral("Person"));
            ini.writeEntry(QStringLiteral("Betrag"), QStringLiteral("1e3"));
        }
        view->setFocusLine(0);
        QVERIFY(window->loadFromIniFile(foreign));
        QCOMPARE(record(*window).at(2), QStringLiteral("1e3"));
        m_messages.clear();
        QVERIFY(!window->saveToIniFile(file));
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("<b>Betrag</b>")),
                 qPrintable(m_messages.first()));
        QVERIFY(readFile(file).contains("1234.5"));
        QVERIFY(!readFile(file).contains("1000") && !readFile(file).contains("1e3"));
    }

    // Without a password the file is its owner's only all the same, as every file of the suite.
    void withoutPasswordTheFileIsTheOwnersOnly()
    {
        QPointer<InputWindow> window = makeWindow();
        const QString file = path(QStringLiteral("open.ini"));
        QVERIFY(window->saveToIniFile(file));
        QCOMPARE(int(QFile::permissions(file) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                                                 | QFile::WriteOther)),
                 0);
    }

    void choiceEntriesAreStoredAsText()
    {
        QPointer<InputWindow> window = makeWindow();
        window->inputView()->tableData()->setValue(0, 4, QStringLiteral("2"));
        const QString file = path(QStringLiteral("choice.ini"));
        QVERIFY(window->saveToIniFile(file));
        P5::IniFile ini(file, false);
        ini.setGroup(QStringLiteral("Person"));
        QCOMPARE(ini.readEntry(QStringLiteral("Geschlecht")), QStringLiteral("divers"));

        // A text that is no entry comes in unchanged and is saved again unchanged.
        ini.writeEntry(QStringLiteral("Geschlecht"), QStringLiteral("unbekannt"));
        QVERIFY(ini.save());
        QVERIFY(window->loadFromIniFile(file));
        QCOMPARE(record(*window).at(4), QStringLiteral("unbekannt"));
        QVERIFY(window->saveToIniFile(file));
        P5::IniFile again(file, false);
        again.setGroup(QStringLiteral("Person"));
        QCOMPARE(again.readEntry(QStringLiteral("Geschlecht")), QStringLiteral("unbekannt"));
        QCOMPARE(window->inputView()->shownValue(4), QStringLiteral("unbekannt"));

        // A number that is no entry is a text too, not the index of an entry: shown and saved
        // as it is, until an entry is chosen.
        again.writeEntry(QStringLiteral("Geschlecht"), QStringLiteral("1"));
        QVERIFY(again.save());
        QVERIFY(window->loadFromIniFile(file));
        QCOMPARE(window->inputView()->shownValue(4), QStringLiteral("1"));
        QCOMPARE(window->inputView()->fieldValue(QStringLiteral("sex")), QStringLiteral("1"));
        QVERIFY(window->saveToIniFile(file));
        auto stored = [&] {
            P5::IniFile now(file, false);
            now.setGroup(QStringLiteral("Person"));
            return now.readEntry(QStringLiteral("Geschlecht"));
        };
        QCOMPARE(stored(), QStringLiteral("1"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        window->inputView()->setFocusLine(4);
        QCOMPARE(window->inputView()->combo()->currentIndex(), -1);
        window->inputView()->combo()->setCurrentIndex(1);
        QCOMPARE(window->inputView()->shownValue(4), QStringLiteral("weiblich"));
        QVERIFY(window->saveToIniFile(file));
        QCOMPARE(stored(), QStringLiteral("weiblich"));
    }

    void missingSectionsGiveDefaults()
    {
        const QString file = path(QStringLiteral("other.ini"));
        {
            P5::IniFile ini(file, true);
            ini.setGroup(QStringLiteral("Fremd"));
            ini.writeEntry(QStringLiteral("Schluessel"), QStringLiteral("bleibt"));
        }
        QPointer<InputWindow> window = makeWindow();
        QVERIFY(window->loadFromIniFile(file));
        const QStringList values = record(*window);
        QCOMPARE(values.at(0), QStringLiteral("Muster"));
        QCOMPARE(values.at(4), QStringLiteral("1")); // the default index, held as index
        QCOMPARE(values.at(5), QStringLiteral("1"));
        QCOMPARE(values.at(3), QStringLiteral("K-1"));

        // Saving keeps what the form does not know.
        QVERIFY(window->saveToIniFile(file));
        P5::IniFile ini(file, false);
        ini.setGroup(QStringLiteral("Fremd"));
        QCOMPARE(ini.readEntry(QStringLiteral("Schluessel")), QStringLiteral("bleibt"));
    }

    // A file that vanished since it was chosen, or a folder, is reported: the record and the
    // title stay, and no empty file appears in its place.
    void missingOrUnreadableFileIsReportedAndLoadsNothing()
    {
        const QString file = path(QStringLiteral("huber.ini"));
        QPointer<InputWindow> window = makeWindow();
        window->inputView()->tableData()->setValue(0, 0, QStringLiteral("Huber"));
        QVERIFY(window->saveToIniFile(file));
        const QStringList before = record(*window);
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(path(QStringLiteral("ordner.ini"))));

        for (const QString &name : {file, path(QStringLiteral("ordner.ini"))}) {
            m_messages.clear();
            QVERIFY(!window->loadFromIniFile(name));
            QCOMPARE(record(*window), before);
            QCOMPARE(window->windowTitle(), file);
            QTRY_COMPARE(m_messages.size(), 1);
            QVERIFY2(
                m_messages.first().contains(QStringLiteral("Die Formulardaten bleiben unverändert"))
                    || m_messages.first().contains(QStringLiteral("kann nicht gelesen werden")),
                qPrintable(m_messages.first()));
            QVERIFY(m_messages.first().contains(name));
        }
        QVERIFY(!QFile::exists(file));
    }

    void failedWriteIsReported()
    {
        QPointer<InputWindow> window = makeWindow();
        window->setWindowTitle(QStringLiteral("vorher"));
        const QString nowhere = path(QStringLiteral("gibt/es/nicht.ini"));
        QVERIFY(!window->saveToIniFile(nowhere));
        QCOMPARE(window->windowTitle(), QStringLiteral("vorher"));
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("nicht")));

        if (!TestSupport::AsNobody::available())
            QSKIP("the write into a read-only folder needs root to hand over to nobody");
        // A file that reads but cannot be written: its folder is read-only.
        QTemporaryDir locked;
        const QString file = locked.filePath(QStringLiteral("form.ini"));
        QVERIFY(window->saveToIniFile(file));
        QVERIFY(QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                         | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                | QFile::WriteOther));
        m_messages.clear();
        window->inputView()->tableData()->setValue(0, 0, QStringLiteral("neu"));
        bool saved = true;
        {
            TestSupport::AsNobody nobody;
            QVERIFY(nobody.isActive());
            saved = window->saveToIniFile(file);
        }
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY(!readFile(file).contains("neu"));
    }

    void saveAsNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ini filter") << "x" << "Dateien (*.ini)" << "x.ini";
        QTest::newRow("all files") << "x" << "Alle Dateien (*)" << "x";
        QTest::newRow("capitals") << "X.INI" << "Dateien (*.ini)" << "X.INI.ini";
        QTest::newRow("already ini") << " a.ini " << "Dateien (*.ini)" << "a.ini";
        QTest::newRow("blank") << "  " << "Dateien (*.ini)" << "";
    }

    void saveAsNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(P5::iniFileNameFromDialog(chosen, filter), expected);
    }

    void dialogs()
    {
        QPointer<InputWindow> window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        window->inputView()->tableData()->setValue(0, 0, QStringLiteral("Erste"));

        // A new window asks for the name; the ini filter appends ".ini".
        const QString base = path(QStringLiteral("dialog"));
        answerFileDialog(base, QStringLiteral("Dateien (*.ini)"));
        window->saveDataForConfig();
        QCOMPARE(window->windowTitle(), base + QStringLiteral(".ini"));
        QVERIFY(readFile(base + QStringLiteral(".ini")).contains("Erste"));

        // Afterwards the same file is written again without a dialog.
        window->inputView()->tableData()->setValue(0, 0, QStringLiteral("Zweite"));
        window->saveDataForConfig();
        QVERIFY(readFile(base + QStringLiteral(".ini")).contains("Zweite"));

        // A cancelled open dialog loads nothing and keeps the title.
        window->inputView()->tableData()->setValue(0, 0, QStringLiteral("ungespeichert"));
        answerFileDialog(QString());
        window->loadDataFromConfig();
        QCOMPARE(window->windowTitle(), base + QStringLiteral(".ini"));
        QCOMPARE(record(*window).at(0), QStringLiteral("ungespeichert"));

        answerFileDialog(base + QStringLiteral(".ini"));
        window->loadDataFromConfig();
        QCOMPARE(record(*window).at(0), QStringLiteral("Zweite"));
    }

    // The dialog asked about "vorlage" only: "vorlage.ini", which the ini filter's suffix points
    // at, is replaced only after a "Ja" (the fixture's boxes close, which keeps it).
    void appendedSuffixAsksBeforeReplacing()
    {
        QPointer<InputWindow> window = makeWindow();
        window->inputView()->tableData()->setValue(0, 0, QStringLiteral("Neu"));
        const QString base = path(QStringLiteral("vorlage"));
        {
            QFile f(base + QStringLiteral(".ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Alt]\nWert=behalten\n");
        }
        answerFileDialog(base, QStringLiteral("Dateien (*.ini)"));
        window->saveDataForConfigAs();
        QCOMPARE(readFile(base + QStringLiteral(".ini")), QByteArray("[Alt]\nWert=behalten\n"));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.at(0).contains(QStringLiteral("existiert bereits")), qPrintable(m_messages.at(0)));

        P5::Message::setShowHook([](P5::Message *box) {
            if (box->buttonTextAt(0) == QStringLiteral("Ja"))
                box->buttonAt(0)->click();
            else
                box->close();
        });
        answerFileDialog(base, QStringLiteral("Dateien (*.ini)"));
        window->saveDataForConfigAs();
        QVERIFY(readFile(base + QStringLiteral(".ini")).contains("Neu"));
        delete window;
    }

    void titlesBar()
    {
        QPointer<InputWindow> window = makeWindow();
        P5::TitlesBar *bar = window->titlesBar();
        bar->setCurrentTab(1); // no view yet: nothing
        QCOMPARE(bar->count(), 0);
        QCOMPARE(window->makeTitlesBar(), bar);
        QCOMPARE(bar->count(), 3);
        QCOMPARE(bar->tabText(2), QStringLiteral("Optionen"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));

        InputView *view = window->inputView();
        view->setFocusLine(8);
        QCOMPARE(bar->currentIndex(), 2);
        QTRY_COMPARE(bar->tabTextColor(2), QColor(255, 0, 0));
        QCOMPARE(bar->tabTextColor(0), QColor(0, 0, 0));

        // A click on a tab goes to the section.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
        QCOMPARE(view->currentLine(), 0);
        QCOMPARE(bar->currentIndex(), 0);
    }

    void closingDeletesTheWindowAndView()
    {
        QPointer<InputWindow> window = makeWindow();
        QPointer<InputView> view = window->inputView();
        QSignalSpy closing(window.data(), &P5::HBox::closing);
        window->show();
        window->close();
        QCOMPARE(closing.count(), 1);
        QTRY_VERIFY(!window);
        QVERIFY(!view);
    }
};

VESK_TEST(TestInputWindow)
#include "tst_inputwindow.moc"
