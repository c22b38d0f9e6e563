// Pictures of input forms for review: one and three columns, groups and the shared colours.
// Runs only when VESK_SCREENSHOT_DIR names an output folder (scripts/screenshots-forms.sh).
#include "inputcolors.h"
#include "pinputlines.h"
#include "testregistry.h"

#include <QDir>
#include <QtTest>

// Builds the same sample form anew for each picture, shows it in one arrangement and writes a grab
// of it as an image. The slots share build for the content and shoot for the output. initTestCase
// must come first: it fills m_dir, into which shoot writes, and a skip there keeps the picture
// slots from running. The colours are shared by the whole process, so ownColours sets them before
// it builds its form and puts the defaults back at the end.
class FormScreenshotTest : public QObject
{
    Q_OBJECT

private:
    QString m_dir;

    static void build(PInputLines &form)
    {
        form.addTitle(QStringLiteral("Personalien"));
        form.addLine(QStringLiteral("Name"), QStringLiteral("Muster"));
        form.addLine(QStringLiteral("Vorname"), QStringLiteral("Anna"));
        form.addDateLine(QStringLiteral("Geb."), QDate(1961, 4, 12));
        form.addComboLine(QStringLiteral("Geschlecht"), {QStringLiteral("w"), QStringLiteral("m")});
        form.addTitle(QStringLiteral("Adresse"));
        form.addLine(QStringLiteral("Strasse"), QStringLiteral("Bahnhofstrasse 1"));
        form.addNumberLine(QStringLiteral("PLZ"), QStringLiteral("8001"));
        form.addLine(QStringLiteral("Ort"), QStringLiteral("Zürich"));
        form.addTitle(QStringLiteral("Fall"));
        form.addDateLine(QStringLiteral("Beginn"), QStringLiteral("20240102"));
        form.addTimeLine(QStringLiteral("Zeit"), QStringLiteral("08:30"));
        form.addPriceLine(QStringLiteral("Betrag"), QStringLiteral("120.50"));
        form.addFileLine(QStringLiteral("Beilage"), QStringLiteral("/tmp/bericht.pdf"));
        form.addLine(1, QStringLiteral("Nummer"), QStringLiteral("4711"), -1, QString(), true, 2);
    }

    // QDir joins folder and name, and save picks the image format from the file suffix. It returns
    // false when the folder can't be written, which fails the test.
    void shoot(PInputLines &form, const QString &file)
    {
        QTest::qWait(400); // the deferred layout steps of the first show
        QVERIFY(form.grab().save(QDir(m_dir).filePath(file)));
    }

private slots:
    void initTestCase()
    {
        m_dir = qEnvironmentVariable("VESK_SCREENSHOT_DIR");
        // The value is empty when the variable is unset and also when it is set to nothing.
        if (m_dir.isEmpty())
            QSKIP("VESK_SCREENSHOT_DIR not set");
        inputColors() = InputColors::defaults();
    }

    void threeColumns()
    {
        PInputLines form;
        build(form);
        form.setWindowTitle(QStringLiteral("Formular in drei Spalten"));
        // Five rows of 22 pixels plus 30 give a height of 140, too low for one column, so the
        // lines spread sideways.
        form.resize(960, 5 * 22 + 30);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.setFocusLine(5);
        shoot(form, QStringLiteral("form-three-columns.png"));
    }

    void oneColumn()
    {
        PInputLines form;
        build(form);
        form.resize(420, 420);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Lets the layout steps of the first show run before the switch to one column.
        QTest::qWait(350);
        form.setOneColumn();
        form.setFocusLine(1);
        form.hideLine(2);
        shoot(form, QStringLiteral("form-one-column.png"));
    }

    void ownColours()
    {
        // A reference, so the assignments below change the shared object itself.
        InputColors &c = inputColors();
        c.colorBoxBG = QColor(210, 220, 235);
        c.colorBoxBG_Sel = QColor(250, 225, 160);
        c.colorTitelText = QColor(0, 60, 120);
        PInputLines form;
        build(form);
        form.resize(960, 6 * 22 + 30);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.setFocusLine(9);
        form.updateColors();
        shoot(form, QStringLiteral("form-colours.png"));
        inputColors() = InputColors::defaults();
    }
};

VESK_TEST(FormScreenshotTest)
#include "tst_pinputlines_screenshots.moc"
