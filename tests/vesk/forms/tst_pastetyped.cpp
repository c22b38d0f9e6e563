// Text pasted into a form line goes through the line's own key filter on every way of pasting,
// so a price line never holds what typing could not put there ("1'000.00" is 1000.00, never a
// text the amount readers take as 0).
#include "pinputlines.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QLineEdit>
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
