// Closing the transfer program while editor sheets made by "Neu" and "Öffnen" hold typing.
#include "boxanswer.h"
#include "scintilla.h"
#include "testregistry.h"
#include "transferfixture.h"

#include <QFileInfo>
#include <QtTest>

using namespace TransferTest;
using EditorTest::BoxSeen;
using P5::InvoiceTransfer_Window;
using P5::Scintilla;

class TestQuitSheets : public QObject
{
    Q_OBJECT
private slots:
    // Each typed sheet is asked about by its name. "Abbrechen" keeps the program open with every
    // text; then "Ja" writes the opened file and "Nein" gives up the new sheet's text, and the
    // program closes.
    void closingAsksAboutEveryTypedSheet()
    {
        Folder f;
        QPointer<InvoiceTransfer_Window> w = openWindow(f);
        QVERIFY(settle(w));
        const QString file = QFileInfo(f.base + QStringLiteral("/notiz.txt")).absoluteFilePath();
        QVERIFY(f.program.write(QStringLiteral("notiz.txt"), "alt\n"));

        QPointer<Scintilla> opened = Scintilla::openFile(file, true); // "Öffnen"
        QPointer<Scintilla> fresh = Scintilla::newSheet();            // "Neu"
        QVERIFY(opened && fresh);
        QTest::keyClicks(opened, QStringLiteral("neu "));
        QTest::keyClicks(fresh, QStringLiteral("Entwurf"));
        QVERIFY(opened->isModified() && fresh->isModified());

        QList<BoxSeen> seen;
        EditorTest::answerBoxes({QStringLiteral("Abbrechen")}, &seen);
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).text, QStringLiteral("Das Dokument:\n") + file
                                      + QStringLiteral("\nwurde verändert.\n\nWollen Sie es speichern?"));
        QCOMPARE(opened->text(), QStringLiteral("neu alt\n"));
        QCOMPARE(fresh->text(), QStringLiteral("Entwurf"));
        QVERIFY(opened->isModified() && fresh->isModified());
        QCOMPARE(f.program.read(QStringLiteral("notiz.txt")), QByteArray("alt\n"));

        seen.clear();
        EditorTest::answerBoxes({QStringLiteral("Ja"), QStringLiteral("Nein")}, &seen);
        QVERIFY(w->close());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(f.program.read(QStringLiteral("notiz.txt")), QByteArray("neu alt\n"));
        QVERIFY(opened && !opened->isModified());
        QVERIFY(fresh && !fresh->isModified());
        delete w;
        delete opened;
        delete fresh;
    }
};

VESK_TEST(TestQuitSheets)
#include "tst_quitsheets.moc"
