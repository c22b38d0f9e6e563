// The about box and the release-notes window.
#include "aboutbox.h"

#include "pbutton.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "splashscreen.h"
#include "windowgrey.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace AboutBox {

// Blank lines part the blocks because the splash screen gets this as plain text; the version goes
// in exactly as passed, without the regrouping that releaseVersion() does.
QString text(const QString &version)
{
    return QStringLiteral("V E S K\n\nVersion ") + version
           + QStringLiteral("\n\nPraxisadministration für die Schweiz\n\n"
                            "Jede Garantie oder Haftung wird abgelehnt!");
}

// The box is created on the heap and returned while the timer already runs, so a caller that keeps
// the pointer must expect the box to finish by itself.
SplashScreen *show(const QString &version)
{
    QPixmap picture(400, 220);
    picture.fill(Qt::white);
    auto *splash = new SplashScreen(picture);
    splash->setObjectName(QStringLiteral("aboutBox"));
    QFont f(QStringLiteral("Helvetica"), 10);
    f.setBold(true);
    splash->setFont(f);
    // 68: centred horizontally and vertically.
    splash->message(text(version), 68, QColor(60, 25, 90));
    // The splash is the timer's receiver, so a box deleted before the 5 s are over is not called
    // any more.
    QTimer::singleShot(5000, splash, &SplashScreen::finish);
    return splash;
}

} // namespace AboutBox

namespace {

QColor greyBackground()
{
    return WindowGrey::kColour;
}

} // namespace

// Everything but digits is dropped first, so the separators of the input do not matter: "1.070.08"
// becomes "107008" and is put together as "1" "." "070" "." "08". With fewer than five digits the
// last part stays empty, but its point remains.
QString ReleaseNotesWindow::releaseVersion(const QString &version)
{
    QString digits;
    for (const QChar c : version) {
        if (c.isDigit())
            digits += c;
    }
    return digits.left(1) + QLatin1Char('.') + digits.mid(1, 3) + QLatin1Char('.') + digits.mid(4);
}

// Folder, file and driver are escaped because a "&" or "<" in a path would otherwise be read as
// markup by the rich-text label. The folder loses its last character, the closing slash:
// "/opt/vesk0000/" is shown as "/opt/vesk0000".
QString ReleaseNotesWindow::headerText(const QString &version, const QString &folder,
                                       const QString &databaseFile, const QString &driver)
{
    QString t = QStringLiteral("<center><hr><table><tr><td align=right>Ausgeführte VESK-Version:</td>"
                               "<td><font color=blue>Release ")
                + releaseVersion(version)
                + QStringLiteral("</font> (Windows)</td></tr>"
                                 "<tr><td align=right>Aktueller Ordner, auf den VESK zugreift:</td>"
                                 "<td><font color=blue>")
                + folder.left(folder.size() - 1).toHtmlEscaped()
                + QStringLiteral("</font></td></tr>"
                                 "<tr><td align=right>Aktuelle Datenbankdatei, auf die VESK zugreift:</td>");
    // The last table row is still open here, so both branches have to add its second cell and
    // close the table. A name of blanks alone counts as no connection.
    if (databaseFile.trimmed().isEmpty())
        t += QStringLiteral("<td><font color=blue>Keine Datenbankverbindung!</font></td></tr></table><hr>");
    else
        t += QStringLiteral("<td><font color=blue>") + databaseFile.toHtmlEscaped() + QStringLiteral("</font> (")
             + driver.toHtmlEscaped()
             + QStringLiteral(")</td></tr></table><hr>");
    return t;
}

// The constructor shows the window itself. Since closing deletes it, it must be created with new
// and not be used after close().
ReleaseNotesWindow::ReleaseNotesWindow()
    : QWidget(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("releaseNotes"));
    setWindowTitle(QStringLiteral("Notizen zur VESK Entwicklung (ab 1.10.2004)"));
    // Displays with 256 colours or fewer keep the standard background.
    if (QApplication::primaryScreen() && QApplication::primaryScreen()->depth() > 8) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, greyBackground());
        setPalette(pal);
        setAutoFillBackground(true);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(15);

    auto *label = new QLabel(headerText(versionString, programFolder(), connectionSettings.databaseFile,
                                        connectionSettings.driver),
                             this);
    label->setObjectName(QStringLiteral("releaseHeader"));
    label->setTextFormat(Qt::RichText);
    layout->addWidget(label);

    auto *view = new QTextBrowser(this);
    view->setObjectName(QStringLiteral("releaseView"));
    const QString file = programFolder() + QStringLiteral("release.html");
    // Without release.html the browser simply stays empty; the header above it is still of use.
    if (QFileInfo::exists(file))
        view->setSource(QUrl::fromLocalFile(file));
    layout->addWidget(view);

    auto *buttons = new QHBoxLayout;
    auto *ok = new PButton(QStringLiteral("OK"), this);
    ok->setFixedWidth(60);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);

    show();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    resize(s.width() / 2, s.height() / 2);
    // Must follow resize(), since rect() supplies the half size to subtract: on a 1920 x 1080
    // screen the window is 960 x 540 and goes to (480, 270).
    move(s.center() - rect().center());
}

#include "moc_aboutbox.cpp"
