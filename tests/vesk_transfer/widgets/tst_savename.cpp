// The name a save dialog's answer is written to: the suffix appended, and the question before
// that appended name replaces a file the dialog never asked about.
#include "message.h"
#include "savename.h"
#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks how a typed file name becomes the name written to, and when the user is asked before that
// name replaces a file. Both tests are driven by data rows: Qt Test runs the _data slot first and
// then calls the slot of the same name once per row. The question box is answered by a show hook
// instead of by hand.
class TestSaveName : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row, also a failed one. The hook captures locals of
    // replacingAsksFirst() by reference, so it must not stay installed once they are gone.
    void cleanup() { P5::Message::setShowHook({}); }

    void suffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("anyCase");
        QTest::addColumn<QString>("name");
        QTest::newRow("appended") << "a" << ".pdf" << false << "a.pdf";
        QTest::newRow("kept") << "a.pdf" << ".pdf" << false << "a.pdf";
        QTest::newRow("capitals, any case") << "A.PDF" << ".pdf" << true << "A.PDF";
        // With exact case, .INI does not count as .ini, so a second suffix is appended.
        QTest::newRow("capitals, exact case") << "A.INI" << ".ini" << false << "A.INI.ini";
        QTest::newRow("no suffix") << " a " << "" << false << "a";
        // Blanks are trimmed first, and an empty name gets no suffix; otherwise this would yield a
        // file called just ".ini".
        QTest::newRow("blank") << "  " << ".ini" << false << "";
    }
    void suffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, suffix);
        QFETCH(bool, anyCase);
        QFETCH(QString, name);
        QCOMPARE(P5::nameWithSuffix(typed, suffix, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive), name);
    }

    // Only a file the appended suffix points at is asked about; "Nein" (and Escape) keep it.
    void replacingAsksFirst_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("appended, existing, Ja") << "bericht" << "bericht.pdf" << "Ja" << true << true;
        QTest::newRow("appended, existing, Nein") << "bericht" << "bericht.pdf" << "Nein" << true << false;
        QTest::newRow("appended, existing, closed") << "bericht" << "bericht.pdf" << "" << true << false;
        // "Nein" is set here and in the next row although no box is expected: a box shown by
        // mistake would be refused, and the row would fail.
        QTest::newRow("appended, new") << "neu" << "neu.pdf" << "Nein" << false << true;
        QTest::newRow("as typed (the dialog asked)") << "bericht.pdf" << "bericht.pdf" << "Nein" << false << true;
    }
    void replacingAsksFirst()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, allowed);
        QTemporaryDir dir;
        // Opening for writing creates the file empty. It is the only one in the folder, so neu.pdf
        // counts as new.
        QFile existing(dir.filePath(QStringLiteral("bericht.pdf")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QString seen;
        // Plays the user: clicks the visible button with the wanted label, or closes the box when
        // the answer is empty. seen stays empty if no box appears, which is how the test later
        // tells whether a question was asked.
        P5::Message::setShowHook([&](P5::Message *box) {
            seen = box->text();
            for (int i = 0; i < 3; ++i)
                if (!answer.isEmpty() && box->buttonTextAt(i) == answer && box->buttonAt(i)->isVisible())
                    box->buttonAt(i)->click();
            if (answer.isEmpty())
                box->close();
        });
        QCOMPARE(P5::mayReplaceAppendedName(nullptr, dir.filePath(typed), dir.filePath(written),
                                            QStringLiteral("Speichern")),
                 allowed);
        QCOMPARE(!seen.isEmpty(), asked);
        if (asked)
            QVERIFY2(seen.contains(dir.filePath(written)) && seen.contains(QStringLiteral("existiert bereits")),
                     qPrintable(seen));
    }
};

VESK_TEST(TestSaveName)
#include "tst_savename.moc"
