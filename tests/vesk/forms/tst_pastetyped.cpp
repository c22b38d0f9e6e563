// Text pasted into a form line goes through the line's own key filter on every way of pasting,
// so a price line never holds what typing could not put there ("1'000.00" is 1000.00, never a
// text the amount readers take as 0).
#include "messagewindow.h"
#include "pinputlines.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QtTest>

class TestPasteTyped : public QObject
{
    Q_OBJECT

private slots:
    void everyPasteIsTyped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("name");  // line 0 afterwards
        QTest::addColumn<QString>("price"); // line 1 afterwards
        QTest::newRow("Ctrl+V, copy and paste forbidden (dialogs)")
            << "forbidden" << "1'000.00" << "" << "1000.00";
        QTest::newRow("Ctrl+V") << "line" << "1'000.00" << "" << "1000.00";
        QTest::newRow("Ctrl+V, typographic mark") << "line" << "12\u2019109.20" << "" << "12109.20";
        QTest::newRow("Ctrl+V, letters: the value stays") << "line" << "zehn" << "" << "0.00";
        QTest::newRow("lines of another program") << "lines" << "Muster\n1'000.00\n" << "Muster" << "1000.00";
    }
    void everyPasteIsTyped()
    {
        QFETCH(QString, path);
        QFETCH(QString, pasted);
        QFETCH(QString, name);
        QFETCH(QString, price);
        PInputLines form;
        form.addLine(QStringLiteral("Name"), QString());
        form.addPriceLine(QStringLiteral("Betrag CHF"), QStringLiteral("0.00"));
        form.setForbidCopyPaste(path == QLatin1String("forbidden"));
        form.resize(400, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        QApplication::clipboard()->setText(pasted);
        QWidget *field = form.setFocusLine(path == QLatin1String("lines") ? 0 : 1);
        QVERIFY(field);
        if (path != QLatin1String("lines")) {
            auto *edit = qobject_cast<QLineEdit *>(field);
            QVERIFY(edit);
            edit->selectAll();
        }
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.text(0), name);
        QCOMPARE(form.text(1), price);
    }

    // A text line is given the column's size, but what it is given stays whole on every way in:
    // the database keeps any length, and a cut value would be saved cut without a word.
    void longTextKeptWhole_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("setText (card intake, stored record)") << "setText";
        QTest::newRow("Ctrl+V into the line") << "line";
        QTest::newRow("lines of another program") << "lines";
        QTest::newRow("block of a form of this kind") << "block";
        QTest::newRow("typed") << "typed";
    }
    void longTextKeptWhole()
    {
        QFETCH(QString, path);
        const bool typed = path == QLatin1String("typed"); // key clicks are ASCII
        const QString name = typed ? QStringLiteral("Hernandez Rodriguez de la Santisima Trinidad")
                                   : QStringLiteral("Hernández Rodríguez de la Santísima Trinidad");
        const QString street = typed ? QStringLiteral("Chemin des Vignes-de-la-Cote-Dessous 12")
                                     : QStringLiteral("Chemin des Vignes-de-la-Côte-Dessous 12");
        PInputLines form;
        form.addLine(QStringLiteral("Name"), 10, QString());
        form.addLine(QStringLiteral("Strasse"), 10, QString());
        form.resize(400, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        if (path == QLatin1String("setText")) {
            form.setText(0, name);
            form.setText(1, street);
        } else if (path == QLatin1String("typed")) {
            QTest::keyClicks(form.setFocusLine(0), name);
            QTest::keyClicks(form.setFocusLine(1), street);
        } else if (path == QLatin1String("line")) {
            QApplication::clipboard()->setText(name);
            QTest::keyClick(form.setFocusLine(0), Qt::Key_V, Qt::ControlModifier);
            QApplication::clipboard()->setText(street);
            QTest::keyClick(form.setFocusLine(1), Qt::Key_V, Qt::ControlModifier);
        } else {
            if (path == QLatin1String("lines"))
                QApplication::clipboard()->setText(name + QLatin1Char('\n') + street + QLatin1Char('\n'));
            else
                PInputLines::putBlockOnClipboard({form.formKind(), 0, 1, {name, street}},
                                                 name + QLatin1Char('\n') + street);
            QTest::keyClick(form.setFocusLine(0), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(form.text(0), name);
        QCOMPARE(form.text(1), street);
    }

    // Text from an e-mail or a word processor holds no-break and narrow spaces, zero-width spaces
    // and decomposed letters: on every way into a field they become what the keyboard types, so
    // the search typed finds the name.
    void enteredTextAsTyped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("field");
        const QString nbsp = QStringLiteral("Anna\u00A0Maria");
        QTest::newRow("Ctrl+V, no-break space") << "line" << nbsp << "Anna Maria";
        QTest::newRow("Ctrl+V, narrow and zero-width") << "line" << "Anna\u202FMaria\u200B" << "Anna Maria";
        QTest::newRow("Ctrl+V, decomposed") << "line" << QStringLiteral("Mu\u0308ller") << "M\u00FCller";
        QTest::newRow("lines of another program") << "lines" << nbsp + QStringLiteral("\nx\n") << "Anna Maria";
        QTest::newRow("typed no-break space (AltGr+Space)") << "typed" << nbsp << "Anna Maria";
        QTest::newRow("typed combining mark") << "typed" << QStringLiteral("Mu\u0308ller") << "M\u00FCller";
        QTest::newRow("dropped into the field") << "insert" << nbsp << "Anna Maria";
    }
    void enteredTextAsTyped()
    {
        QFETCH(QString, path);
        QFETCH(QString, given);
        QFETCH(QString, field);
        PInputLines form;
        form.addLine(QStringLiteral("Vorname"), 30, QString());
        form.addLine(QStringLiteral("Name"), 30, QString());
        form.resize(400, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        QWidget *first = form.setFocusLine(0);
        if (path == QLatin1String("typed")) {
            for (const QChar c : given) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(first, &press);
            }
        } else if (path == QLatin1String("insert")) {
            // What a drop or the line edit's own paste does: insert() as the user's edit.
            qobject_cast<QLineEdit *>(first)->insert(given);
        } else {
            QApplication::clipboard()->setText(given);
            QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(form.text(0), field);
        // A value set by the program (a stored record) is shown as it is.
        form.setText(1, given.split(QLatin1Char('\n')).first());
        QCOMPARE(form.text(1), given.split(QLatin1Char('\n')).first());
    }

    // Beyond the 32,767 characters a line edit keeps by default: a stored value that long is shown
    // and saved whole, and a paste of it goes in whole.
    void textBeyondTheLineEditsOwnLimit()
    {
        const QString stored = QString(40000, QLatin1Char('x')) + QStringLiteral("Ende");
        PInputLines form;
        form.addLine(QStringLiteral("Notiz"), 250, QString());
        form.addLine(QStringLiteral("Kopie"), 250, QString());
        form.resize(400, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        form.setText(0, stored);
        QCOMPARE(form.text(0), stored);
        QApplication::clipboard()->setText(stored);
        QTest::keyClick(form.setFocusLine(1), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.text(1), stored);
    }

    // The column's size limits only typing into numbers and amounts: no line edit of the forms
    // is given a maximum length that would cut a text it is given.
    void noTextLineGetsAMaximumLength()
    {
        const QRegularExpression call(QStringLiteral("([\\w>*\\s<]*\\(\\s*\\w+\\s*\\)|\\w+)\\s*(->|\\.)\\s*setMaxLength\\s*\\("));
        const QRegularExpression allowed(QStringLiteral("^\\s*static_cast<\\s*(PNumberIn|PPriceIn)\\s*\\*\\s*>"));
        QStringList found;
        QDirIterator it(TestSupport::sourceDir() + QStringLiteral("/vesk/forms"),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            QString text = QString::fromUtf8(TestSupport::readFile(path));
            text.remove(QRegularExpression(QStringLiteral("//[^\\n]*")));
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                QRegularExpressionMatchIterator m = call.globalMatch(line);
                while (m.hasNext()) {
                    const QString receiver = m.next().captured(1);
                    if (!allowed.match(receiver).hasMatch())
                        found << QFileInfo(path).fileName() + QStringLiteral(": ") + line.trimmed();
                }
            }
            // Nor a line edit of their own made with a limit (QLineEdit::setMaxLength called bare);
            // lifting the line edit's own limit of 32,767 characters is no limit.
            text.remove(QStringLiteral("setMaxLength(std::numeric_limits<int>::max())"));
            if (QRegularExpression(QStringLiteral("(^|[;{}]\\s*)setMaxLength\\s*\\(")).match(text).hasMatch())
                found << QFileInfo(path).fileName() + QStringLiteral(": setMaxLength()");
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A line copied in one window of a form goes into the line chosen in another window of the
    // same form (two records side by side), which never saw the copy's selection.
    void oneLineCopiedIntoAnotherWindow()
    {
        PInputLines source;
        PInputLines target;
        for (PInputLines *form : {&source, &target}) {
            form->addTitle(QStringLiteral("Person"));
            form->addLine(QStringLiteral("Name"), QString());
            form->addTitle(QStringLiteral("Adresse"));
            form->addLine(QStringLiteral("Ort"), QString());
            form->resize(400, 200);
        }
        source.setText(0, QStringLiteral("Meyer"));
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        QApplication::setActiveWindow(&source);
        QVERIFY(source.setFocusLine(0));
        source.selectGroup(); // the one line under its title
        source.copySelectedLines();
        const PInputLinesBlock block = PInputLines::clipboardBlock();
        QVERIFY(block.isValid());
        QCOMPARE(block.start, block.end);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        QApplication::setActiveWindow(&target);
        QTest::keyClick(target.setFocusLine(1), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(target.text(1), QStringLiteral("Meyer"));
        QCOMPARE(target.text(0), QString());
    }

    // The clipboard is anyone's: a block whose count of texts is crafted is refused (its plain
    // text is pasted as any other program's) and never reserves memory for the count.
    void craftedBlockIsRefused_data()
    {
        QTest::addColumn<quint32>("count");
        QTest::addColumn<qint32>("end");
        QTest::addColumn<int>("texts"); // texts really written
        QTest::addColumn<bool>("valid");
        QTest::newRow("as written") << quint32(2) << qint32(1) << 2 << true;
        QTest::newRow("huge count") << quint32(0x0fffffff) << qint32(0x0ffffffe) << 2 << false;
        QTest::newRow("largest count") << quint32(0x7fffffff) << qint32(0x7ffffffe) << 1 << false;
        QTest::newRow("count beyond the texts") << quint32(3) << qint32(2) << 2 << false;
        QTest::newRow("count below the texts") << quint32(1) << qint32(0) << 2 << false;
    }
    void craftedBlockIsRefused()
    {
        QFETCH(quint32, count);
        QFETCH(qint32, end);
        QFETCH(int, texts);
        QFETCH(bool, valid);
        PInputLines form;
        form.addLine(QStringLiteral("Name"), QString());
        form.addLine(QStringLiteral("Ort"), QString());
        form.resize(400, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        out << form.formKind() << qint32(0) << end << count;
        for (int i = 0; i < texts; ++i)
            out << QStringLiteral("Zeile %1").arg(i);
        auto *mime = new QMimeData;
        mime->setText(QStringLiteral("eingefügt"));
        mime->setData(PInputLines::blockMimeType(), payload);
        QApplication::clipboard()->setMimeData(mime);
        QCOMPARE(PInputLines::clipboardBlock().isValid(), valid);
        QTest::keyClick(form.setFocusLine(0), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.text(0), valid ? QStringLiteral("Zeile 0") : QStringLiteral("eingefügt"));
        QCOMPARE(form.text(1), valid ? QStringLiteral("Zeile 1") : QString());
    }

    // A paste into a date line is read as a date and set whole, or refused by the field's name;
    // it is never typed key by key, where "-" steps the date a day back.
    void pastedDateSetWhole_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("line");      // 1 Geburtsdatum (empty), 2 Eintritt (01.03.2020)
        QTest::addColumn<QString>("before"); // text of the line before the paste, cursor at its end
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("birth");   // stored afterwards
        QTest::addColumn<QString>("entry");   // stored afterwards
        QTest::addColumn<QString>("refused"); // the field a notice names, or empty
        QTest::newRow("ISO") << "line" << 1 << "" << "1970-01-01" << "19700101" << "20200301" << "";
        QTest::newRow("ISO, short month and day") << "line" << 1 << "" << "1970-1-1" << "19700101" << "20200301" << "";
        QTest::newRow("ISO with time, from an XML invoice")
            << "line" << 1 << "" << "1964-02-28T00:00:00" << "19640228" << "20200301" << "";
        QTest::newRow("ISO over a selected date") << "line" << 2 << "01.03.2020" << "2026-05-01" << "" << "20260501" << "";
        QTest::newRow("the line's own form") << "line" << 1 << "" << " 1.5.1970 " << "19700501" << "20200301" << "";
        QTest::newRow("eight digits") << "line" << 1 << "" << "19700501" << "19700501" << "20200301" << "";
        QTest::newRow("digits finishing a typed date") << "line" << 1 << "01.05." << "1970" << "19700501" << "20200301" << "";
        QTest::newRow("no such ISO date") << "line" << 2 << "01.03.2020" << "1970-13-01" << "" << "20200301" << "Eintritt";
        QTest::newRow("dashes not ISO") << "line" << 2 << "01.03.2020" << "05-01-1970" << "" << "20200301" << "Eintritt";
        QTest::newRow("a minus never steps") << "line" << 2 << "01.03.2020" << "-" << "" << "20200301" << "Eintritt";
        QTest::newRow("a word never sets today") << "line" << 2 << "01.03.2020" << "heute" << "" << "20200301" << "Eintritt";
        QTest::newRow("ISO before 1753") << "line" << 1 << "" << "1070-01-01" << "" << "20200301" << "Geburtsdatum";
        QTest::newRow("lines of another program") << "lines" << 0 << "" << "Muster\n1970-01-01\n2026-05-01\n"
                                                  << "19700101" << "20260501" << "";
        QTest::newRow("block of a form of this kind") << "block" << 0 << "" << "Muster\n1970-01-01\n2026-05-01"
                                                      << "19700101" << "20260501" << "";
        // Pasted with the cursor behind the date the line holds, nothing selected.
        QTest::newRow("a date onto a filled line") << "onto" << 2 << "01.03.2020" << "05.05.2021" << "" << "20210505" << "";
        QTest::newRow("eight digits onto a filled line") << "onto" << 2 << "01.03.2020" << "20210505" << "" << "20210505" << "";
        QTest::newRow("a year onto a filled line") << "onto" << 2 << "01.03.2020" << "1970" << "" << "20200301" << "Eintritt";
    }
    void pastedDateSetWhole()
    {
        QFETCH(QString, path);
        QFETCH(int, line);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, birth);
        QFETCH(QString, entry);
        QFETCH(QString, refused);
        PInputLines form;
        form.addLine(QStringLiteral("Name"), QString());
        form.addDateLine(QStringLiteral("Geburtsdatum"), QDate());
        form.addDateLine(QStringLiteral("Eintritt"), QDate(2020, 3, 1));
        form.resize(400, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        QCOMPARE(form.text(2), QStringLiteral("20200301"));
        if (path == QLatin1String("block"))
            PInputLines::putBlockOnClipboard({form.formKind(), 0, 2, pasted.split(QLatin1Char('\n'))}, pasted);
        else
            QApplication::clipboard()->setText(pasted);
        QWidget *field = form.setFocusLine(line);
        QVERIFY(field);
        if (auto *edit = qobject_cast<QLineEdit *>(field)) {
            if (line > 0) {
                edit->setText(before);
                edit->setCursorPosition(before.size());
            }
            if (line == 2 && path != QLatin1String("onto"))
                edit->selectAll();
        }
        MessageWindow::Recorder messages;
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.text(1), birth);
        QCOMPARE(form.text(2), entry);
        const QString notices = messages.texts().join(QLatin1Char('|'));
        if (refused.isEmpty())
            QVERIFY2(notices.isEmpty(), qPrintable(notices));
        else
            QVERIFY2(notices.contains(QLatin1Char('"') + refused + QLatin1Char('"')), qPrintable(notices));
    }

    // A paste into an amount, time or number line is read whole as the value it is, or refused
    // naming the field, the line keeping what it had: never a cut amount or a half time.
    void pastedValueReadWhole_data()
    {
        QTest::addColumn<int>("line"); // 0 Preis (0.00, selected), 1 Zeit (empty), 2 Nummer (empty)
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::newRow("amount, Swiss") << 0 << "1'234.50" << "1234.50" << false;
        QTest::newRow("amount, German") << 0 << "1.234,50" << "1234.50" << false;
        QTest::newRow("amount, German, larger") << 0 << "12.345,00" << "12345.00" << false;
        QTest::newRow("amount, English") << 0 << "1,234.50" << "1234.50" << false;
        QTest::newRow("amount, blanks and currency") << 0 << "CHF 1 234,5" << "1234.50" << false;
        QTest::newRow("amount, decimal comma") << 0 << "21,20" << "21.20" << false;
        QTest::newRow("amount, no integer part") << 0 << ",5" << "0.50" << false;
        QTest::newRow("amount, thousands only") << 0 << "1.234.567" << "1234567" << false;
        QTest::newRow("amount, zeros beyond the decimals") << 0 << "12.3400" << "12.34" << false;
        QTest::newRow("amount, whole francs") << 0 << "120.-" << "120" << false;
        QTest::newRow("amount, whole francs with a dash") << 0 << "Fr. 1'250.\u2013" << "1250" << false;
        QTest::newRow("amount, whole francs, comma") << 0 << "120,-" << "120" << false;
        QTest::newRow("amount, minus behind") << 0 << "120-" << "0.00" << true;
        QTest::newRow("amount, negative") << 0 << "-45.00" << "0.00" << true;
        QTest::newRow("amount, three decimals") << 0 << "12.345" << "0.00" << true;
        QTest::newRow("amount, more decimals") << 0 << "1.23456" << "0.00" << true;
        QTest::newRow("amount, groups not of three") << 0 << "1.23.45,00" << "0.00" << true;
        QTest::newRow("amount, too many digits") << 0 << "123456789012" << "0.00" << true;
        QTest::newRow("amount, two amounts") << 0 << "12.50 13.00" << "0.00" << true;
        QTest::newRow("time") << 1 << "8:15" << "08:15" << false;
        QTest::newRow("time, point") << 1 << "14.30" << "14:30" << false;
        QTest::newRow("time, digits") << 1 << "0815" << "08:15" << false;
        QTest::newRow("time, zero seconds") << 1 << "08:15:00" << "08:15" << false;
        QTest::newRow("time, seconds") << 1 << "08:15:30" << "" << true;
        QTest::newRow("time, no such hour") << 1 << "25:00" << "" << true;
        QTest::newRow("time, hour alone") << 1 << "8" << "" << true;
        QTest::newRow("number") << 2 << "3 000" << "3000" << false;
        QTest::newRow("number, a minus never counts") << 2 << "01-12345-6" << "" << true;
        QTest::newRow("number, too long") << 2 << "1234567" << "" << true;
    }
    void pastedValueReadWhole()
    {
        QFETCH(int, line);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        PInputLines form;
        form.addPriceLine(QStringLiteral("Preis"), 10, QStringLiteral("0.00"), 2);
        form.addTimeLine(QStringLiteral("Zeit"), QString());
        form.addNumberLine(QStringLiteral("Nummer"), 6, QString());
        form.resize(400, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        QApplication::clipboard()->setText(pasted);
        QWidget *field = form.setFocusLine(line);
        auto *edit = qobject_cast<QLineEdit *>(field);
        QVERIFY(edit);
        QVERIFY2(!edit->acceptDrops(), "a drop would put the text in unread");
        edit->selectAll();
        MessageWindow::Recorder messages;
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), shown);
        const QString notices = messages.texts().join(QLatin1Char('|'));
        const QString name = QStringList{"Preis", "Zeit", "Nummer"}.at(line);
        if (refused)
            QVERIFY2(notices.contains(QLatin1Char('"') + name + QLatin1Char('"')), qPrintable(notices));
        else
            QVERIFY2(notices.isEmpty(), qPrintable(notices));
    }

    // A time typed half ("15:") is no time: the save's check (the same as for dates) finds it,
    // so the form refuses to store it instead of storing "15:".
    void halfTimeIsNotStorable_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("unstorable");
        QTest::newRow("whole") << "1530" << -1;
        QTest::newRow("hour only") << "15" << 1;
        QTest::newRow("one digit") << "1" << 1;
        QTest::newRow("nothing") << "" << -1;
    }
    void halfTimeIsNotStorable()
    {
        QFETCH(QString, typed);
        QFETCH(int, unstorable);
        PInputLines form;
        form.addLine(QStringLiteral("Name"), QString());
        form.addTimeLine(QStringLiteral("Eintritt Zeit"), QString());
        form.resize(400, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        QWidget *field = form.setFocusLine(1);
        QTest::keyClicks(field, typed);
        QCOMPARE(form.firstUnstorableLine(), unstorable);
    }

    // A paste of several lines or spreadsheet cells gives one part to each line shown from the
    // current one on: a hidden line takes none, cells are never glued into one field, and what
    // finds no line is named.
    void pastedPartsGoToShownLines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("line");       // where the paste starts
        QTest::addColumn<QStringList>("texts"); // Name, Geburtsname (hidden), Vorname, Strasse, PLZ
        QTest::addColumn<QString>("notice");    // a part the notice names, or empty
        QTest::newRow("lines of another program, over a hidden line")
            << "plain" << "Meier\nAnna\n" << 0 << QStringList{"Meier", "", "Anna", "", ""} << "";
        QTest::newRow("spreadsheet row, two cells")
            << "plain" << "Bahnhofstrasse 1\t8001" << 3 << QStringList{"", "", "", "Bahnhofstrasse 1", "8001"} << "";
        QTest::newRow("spreadsheet row, over a hidden line")
            << "plain" << "Meier\tAnna\r\n" << 0 << QStringList{"Meier", "", "Anna", "", ""} << "";
        QTest::newRow("spreadsheet rows")
            << "plain" << "Meier\tAnna\r\nBahnhofstrasse 1\t8001\r\n" << 0
            << QStringList{"Meier", "", "Anna", "Bahnhofstrasse 1", "8001"} << "";
        QTest::newRow("more parts than lines are named")
            << "plain" << "Bahnhofstrasse 1\t8001\tZürich" << 3 << QStringList{"", "", "", "Bahnhofstrasse 1", "8001"}
            << "Zürich";
        QTest::newRow("one cell with its line feed goes in at the cursor")
            << "plain" << "Anna\r\n" << 2 << QStringList{"", "", "Maria Anna", "", ""} << "";
        QTest::newRow("cells into a dialog are refused, never glued")
            << "forbidden" << "Meier\tAnna" << 0 << QStringList{"", "", "", "", ""} << "\"Name\"";
        QTest::newRow("lines into a dialog are refused, never glued")
            << "forbidden" << "Bahnhofstrasse 1\n8001 Zürich\n" << 3 << QStringList{"", "", "", "", ""} << "\"Strasse\"";
        // A block of a form of this kind holds its hidden lines too: it goes back line for line,
        // and the hidden line takes nothing (its part is named), so no later line shifts.
        QTest::newRow("block of a form of this kind, over a hidden line")
            << "block" << "Meier\nMüller\nAnna\nBahnhofstrasse 1" << 0
            << QStringList{"Meier", "", "Anna", "Bahnhofstrasse 1", ""} << "\"Müller\" (Feld \"Geburtsname\" ist ausgeblendet)";
        QTest::newRow("block with the hidden line empty")
            << "block" << "Meier\n\nAnna" << 0 << QStringList{"Meier", "", "Anna", "", ""} << "";
        QTest::newRow("block placed automatically, over a hidden line")
            << "auto" << "Meier\nMüller\nAnna\nBahnhofstrasse 1" << 0
            << QStringList{"Meier", "", "Anna", "Bahnhofstrasse 1", ""} << "\"Müller\"";
    }
    void pastedPartsGoToShownLines()
    {
        QFETCH(QString, path);
        QFETCH(QString, pasted);
        QFETCH(int, line);
        QFETCH(QStringList, texts);
        QFETCH(QString, notice);
        PInputLines form;
        for (const char *label : {"Name", "Geburtsname", "Vorname", "Strasse", "PLZ"})
            form.addLine(QString::fromLatin1(label), QString());
        form.resize(400, 300);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        form.hideLine(1);
        QVERIFY(form.isLineHidden(1));
        form.setForbidCopyPaste(path == QLatin1String("forbidden"));
        if (path == QLatin1String("block") || path == QLatin1String("auto")) {
            const QStringList block = pasted.split(QLatin1Char('\n'));
            PInputLines::putBlockOnClipboard({form.formKind(), 0, int(block.size()) - 1, block}, pasted);
        } else {
            QApplication::clipboard()->setText(pasted);
        }
        QWidget *field = form.setFocusLine(line);
        QVERIFY(field);
        if (line == 2) {
            auto *edit = qobject_cast<QLineEdit *>(field);
            edit->setText(QStringLiteral("Maria "));
            edit->setCursorPosition(6);
        }
        MessageWindow::Recorder messages;
        if (path == QLatin1String("auto"))
            form.pasteAuto();
        else
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QStringList shown;
        for (int i = 0; i < 5; ++i)
            shown << form.text(i);
        QCOMPARE(shown, texts);
        const QString notices = messages.texts().join(QLatin1Char('|'));
        if (notice.isEmpty())
            QVERIFY2(notices.isEmpty(), qPrintable(notices));
        else
            QVERIFY2(notices.contains(notice), qPrintable(notices));
    }

    // Every paste into a line passes typeIntoLine; there a date line is handed to
    // pasteIntoDateLine before any key is sent, and that sends no keys.
    void datePasteSendsNoKeys()
    {
        QString text = QString::fromUtf8(
            TestSupport::readFile(TestSupport::sourceDir() + QStringLiteral("/vesk/forms/pinputlines_edit.cpp")));
        text.remove(QRegularExpression(QStringLiteral("//[^\\n]*")));
        auto body = [&text](const QString &name) {
            const QRegularExpression head(QStringLiteral("\\bvoid\\s+PInputLines::") + name + QStringLiteral("\\s*\\([^)]*\\)\\s*\\{"));
            const QRegularExpressionMatch m = head.match(text);
            if (!m.hasMatch())
                return QString();
            int depth = 1;
            int i = m.capturedEnd();
            for (; i < text.size() && depth > 0; ++i) {
                if (text.at(i) == QLatin1Char('{'))
                    ++depth;
                else if (text.at(i) == QLatin1Char('}'))
                    --depth;
            }
            return text.mid(m.capturedEnd(), i - m.capturedEnd());
        };
        const QString typing = body(QStringLiteral("typeIntoLine"));
        const QString dates = body(QStringLiteral("pasteIntoDateLine"));
        QVERIFY(!typing.isEmpty());
        QVERIFY(!dates.isEmpty());
        const QRegularExpression keys(QStringLiteral("\\b(sendEvent|postEvent|QKeyEvent|keyPressEvent)\\b"));
        const QRegularExpression handOver(QStringLiteral(
            "if\\s*\\(\\s*m_data\\.isDate\\(\\s*index\\s*\\)\\s*\\)\\s*\\{\\s*pasteIntoDateLine\\s*\\(\\s*index\\b[^;]*;\\s*return\\s*;"));
        const QRegularExpression readOver(QStringLiteral(
            "\\{\\s*pasteIntoReadLine\\s*\\(\\s*index\\b[^;]*;\\s*return\\s*;"));
        const QString reads = body(QStringLiteral("pasteIntoReadLine"));
        QVERIFY(!reads.isEmpty());
        QVERIFY2(!keys.match(reads).hasMatch(), qPrintable(keys.match(reads).captured(0)));
        const QRegularExpressionMatch readHandOver = readOver.match(typing);
        QVERIFY2(readHandOver.hasMatch(), "typeIntoLine does not hand amount, time and number lines over");
        for (const char *kind : {"LinePrice", "LineTime", "LineNumber"})
            QVERIFY2(typing.left(readHandOver.capturedStart()).contains(QLatin1String(kind)), kind);
        const QRegularExpressionMatch over = handOver.match(typing);
        QVERIFY2(over.hasMatch(), "typeIntoLine does not hand date lines over");
        const QRegularExpressionMatch firstKey = keys.match(typing);
        QVERIFY(firstKey.hasMatch());
        QVERIFY2(over.capturedStart() < firstKey.capturedStart(), "a key is sent before date lines are handed over");
        QVERIFY2(readHandOver.capturedStart() < firstKey.capturedStart(), "a key is sent before amount lines are handed over");
        QVERIFY2(!keys.match(dates).hasMatch(), qPrintable(keys.match(dates).captured(0)));
    }

    // Nothing in the forms puts clipboard text into a line past typeIntoLine: no QLineEdit paste(),
    // no insert or setText of the clipboard's text.
    void noOtherWayIntoALine()
    {
        const QRegularExpression around(QStringLiteral(
            "(->|\\.)paste\\s*\\(\\s*\\)|(insert|setText)\\s*\\(\\s*(clipboardText\\s*\\(|QApplication::clipboard|clip\\b)"));
        QStringList found;
        QDirIterator it(TestSupport::sourceDir() + QStringLiteral("/vesk/forms"), {QStringLiteral("*.cpp")},
                        QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            QString text = QString::fromUtf8(TestSupport::readFile(path));
            text.remove(QRegularExpression(QStringLiteral("//[^\\n]*")));
            QRegularExpressionMatchIterator m = around.globalMatch(text);
            while (m.hasNext())
                found << QFileInfo(path).fileName() + QStringLiteral(": ") + m.next().captured(0);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestPasteTyped)
#include "tst_pastetyped.moc"
