// Pictures of the generic dialogs for review: an input dialog with its extension and a chooser.
// Runs only when VESK_SCREENSHOT_DIR names an output folder (scripts/screenshots-forms.sh).
#include "testregistry.h"

#include "dialoginput.h"
#include "dialoglist.h"
#include "inputcolors.h"
#include "pbutton.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "pplusminus.h"
#include "ptitlesbar.h"
#include "pupdown.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// Builds each dialog with fixed sample data, shows it, waits until it is exposed and grabs it into
// a PNG file. initTestCase() must run first because it fills m_dir, which shoot() uses as the
// target folder. A skip there makes Qt Test skip the picture slots as well.
class DialogScreenshotTest : public QObject
{
    Q_OBJECT

private:
    QString m_dir;

    // The suffix of the file name selects the image format. A failed QVERIFY returns from this
    // helper alone, so the calling slot still goes on to its next picture.
    void shoot(QWidget &w, const QString &file)
    {
        QTest::qWait(500); // the deferred steps of the first show
        QVERIFY(w.grab().save(QDir(m_dir).filePath(file)));
    }

private slots:
    void initTestCase()
    {
        m_dir = qEnvironmentVariable("VESK_SCREENSHOT_DIR");
        if (m_dir.isEmpty())
            QSKIP("VESK_SCREENSHOT_DIR not set");
        // Set before a dialog is built, so the pictures start from the default colours. A skipped
        // run has already returned and leaves the colours as they were.
        inputColors() = InputColors::defaults();
    }

    void inputDialog()
    {
        dialogInput d(nullptr, "Rechnungsoptionen");
        d.setWindowTitle(QStringLiteral("Rechnungsoptionen"));
        PInputLines *form = d.inputLines;
        form->addTitle(QStringLiteral("Rechnung"));
        form->addLine(QStringLiteral("Titel"), QStringLiteral("Rechnung"));
        // The date goes in as year, month and day without dots: 20240315 stands for 15 March 2024.
        form->addDateLine(QStringLiteral("Rechnungsdatum"), QStringLiteral("20240315"));
        form->addNumberLine(QStringLiteral("Zahlungsfrist (Tage)"), QStringLiteral("30"));
        form->addPriceLine(QStringLiteral("Mindestbetrag"), QStringLiteral("20.00"));
        form->addComboLine(QStringLiteral("Kopie"),
                           {QStringLiteral("keine"), QStringLiteral("für Patient"), QStringLiteral("für Versicherer")}, 1);
        form->addDirLine(QStringLiteral("Ablage"), QStringLiteral("/home/praxis/rechnungen"));
        d.buttonMore->setText(QStringLiteral("Hilfe >>>"));
        auto *help = new QLabel(QStringLiteral("Die Zahlungsfrist gilt ab dem Rechnungsdatum."));
        help->setWordWrap(true);
        d.addExtension(help);
        d.resize(420, 260);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        shoot(d, QStringLiteral("dialog-input.png"));
        // The same dialog is taken twice, first closed and then after this click. The wait in
        // shoot() gives the extension time to be laid out.
        d.buttonMore->click();
        shoot(d, QStringLiteral("dialog-input-extension.png"));
    }

    void listDialog()
    {
        dialogList d(nullptr, "Patientenwahl", false);
        d.setWindowTitle(QStringLiteral("Patient auswählen"));
        d.buttonOk->setText(QStringLiteral("Auswählen"));
        d.button2->setText(QStringLiteral("Neu"));
        d.button2->show();
        d.button3->setText(QStringLiteral("Alle zeigen"));
        d.button3->show();
        PListEdit *list = d.list;
        list->setColumnTitles({QStringLiteral("Name"), QStringLiteral("Vorname"),
                               QStringLiteral("Geb."), QStringLiteral("Ort")});
        // Columns count from 0 here, so 2 is "Geb.", whose cells hold dates such as 19610412.
        list->setColSortDate(2);
        list->addLine({QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("19610412"), QStringLiteral("Zürich")});
        list->addLine({QStringLiteral("Beispiel"), QStringLiteral("Hans"), QStringLiteral("19750130"), QStringLiteral("Bern")});
        list->addLine({QStringLiteral("Rossi"), QStringLiteral("Lucia"), QStringLiteral("19881105"), QStringLiteral("Lugano")});
        list->addLine({QStringLiteral("Dubois"), QStringLiteral("Marc"), QStringLiteral("19590921"), QStringLiteral("Genève")});
        // The list supplies the search field, but its place comes from the two addWidget() calls:
        // the label goes in first and so stands before it.
        QLineEdit *search = list->setSearchEd(d.topBox, 0, false, true);
        d.topBox->layout()->addWidget(new QLabel(QStringLiteral("Suchen:"), d.topBox));
        d.topBox->layout()->addWidget(search);
        d.setStartLine(1);
        d.adjustToList();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        shoot(d, QStringLiteral("dialog-list.png"));
    }
};

VESK_TEST(DialogScreenshotTest)
#include "tst_dialogs_screenshots.moc"
