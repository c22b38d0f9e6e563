// Pictures of the message box, a progress window and the search dialog for a look by eye.
// Runs only when VESK_SCREENSHOT_DIR names a folder (scripts/screenshots-transfer-widgets.sh).
#include "iconpixmap.h"
#include "message.h"
#include "progressbar.h"
#include "searchdialog.h"
#include "testregistry.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QtTest>

// Puts widgets into prepared states and saves a PNG of each, without comparing them to a
// reference: a run fails only when a window is not exposed or a picture cannot be saved.
// initTestCase() runs first and sets m_folder, which the later slots need; its skip makes Qt Test
// pass over them all. Windows go through shoot(), which grabs them from the screen, while icons()
// paints its sheet off screen.
class ScreenshotTour : public QObject
{
    Q_OBJECT

    QString m_folder;

    bool shoot(QWidget *window, const QString &name)
    {
        window->show();
        window->raise();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        QTest::qWait(300);
        // Window id 0 means the whole screen, so the rectangle must be in screen coordinates. The
        // frame geometry includes the title bar and border. Whatever lies over the window is
        // grabbed too, hence the raise() above.
        const QRect r = window->frameGeometry();
        const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        return picture.save(m_folder + QLatin1Char('/') + name);
    }

private slots:
    void initTestCase()
    {
        m_folder = qEnvironmentVariable("VESK_SCREENSHOT_DIR");
        if (m_folder.isEmpty())
            QSKIP("only for the screenshot script");
    }

    void messageBox()
    {
        P5::Message box;
        box.setButtonTexts(2);
        box.parseTags(QStringLiteral("<warn><title:XML-Rechnungen>Die Datei <b>Rechnung_00001234.xml</b> "
                                     "ist nicht gültig.<br>Trotzdem senden?"));
        QVERIFY(shoot(&box, QStringLiteral("message.png")));
        P5::Message question;
        question.parseTags(QStringLiteral("<question><title:Löschen>Wollen Sie die Datei wirklich löschen?"));
        QVERIFY(shoot(&question, QStringLiteral("question.png")));
    }

    void progressWindow()
    {
        auto *bar = new P5::ProgressBar;
        bar->setText(QStringLiteral("Rechnungen werden erstellt ...\nRechnung 12 von 40"));
        bar->setIcon(P5::iconPixmap(QStringLiteral("transfer")));
        bar->setRange(0, 40);
        bar->setValue(12);
        QVERIFY(shoot(bar, QStringLiteral("progress.png")));
        bar->close();
    }

    void searchDialog()
    {
        P5::SearchDialog dialog;
        dialog.searchBox()->setEditText(QStringLiteral("Konsultation"));
        dialog.close();
        dialog.searchBox()->setEditText(QStringLiteral("Tarmed 00.0010"));
        dialog.replaceBox()->setEditText(QStringLiteral("00.0015"));
        QVERIFY(shoot(&dialog, QStringLiteral("search.png")));
    }

    void icons()
    {
        const QStringList keys = P5::iconKeys();
        QWidget sheet;
        sheet.setStyleSheet(QStringLiteral("background: white"));
        // 20 icons per row in cells of 24 x 36 pixels, plus 170 pixels for the picture below the
        // grid: 45 keys give 480 x 278. The widget is never shown; it only lends the canvas its
        // size.
        sheet.resize(24 * 20, (keys.size() / 20 + 1) * 36 + 170);
        QPixmap canvas(sheet.size());
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        int i = 0;
        for (const QString &key : keys) {
            // Drawn separately under the grid. Skipping before ++i leaves no gap in the cells.
            if (key == QLatin1String("tuxgaz"))
                continue;
            // The icon with i = 25 lands in column 5 of row 1, at x = 121, y = 37.
            p.drawPixmap((i % 20) * 24 + 1, (i / 20) * 36 + 1, P5::iconPixmap(key));
            ++i;
        }
        p.drawPixmap(0, (i / 20 + 1) * 36, P5::iconPixmap(QStringLiteral("tuxgaz")));
        // The painter must let go of the canvas before it is saved.
        p.end();
        QVERIFY(canvas.save(m_folder + QStringLiteral("/icons.png")));
    }
};

VESK_TEST(ScreenshotTour)
#include "tst_screenshottour.moc"
