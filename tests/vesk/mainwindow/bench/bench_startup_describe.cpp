// The start-up benchmark's describer: starts vesk's own start-up in this process (in the program
// folder it is given) and writes down what it shows, for the floor program to show the same with
// plain Qt: the splash screen's text and font, the main window's title, size, font, menus, tool
// bars and status line, the painting of the workspace behind the windows, the message windows,
// and the pictures of menus and tool bars as PNG files.
//
//   bench_startup_describe <program folder> <description folder>
//
// The description folder gets window.txt (one record per line, fields separated by tabs; tab,
// line break and backslash in a field written as \t, \n and \\), workspace.pic, <icon>.png and
// vesk.png, a picture of vesk's main window to compare the floor's with.
#include "atomicwriter.h"
#include "fontwarmup.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "piconfactory.h"
#include "practiceglobals.h"
#include "pworkspace.h"
#include "splashscreen.h"
#include "startup.h"
#include "windowhooks.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPicture>
#include <QProxyStyle>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTextStream>
#include <QToolBar>
#include <qdrawutil.h>

namespace {

QString escapedField(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QStringList rectFields(const QRect &r)
{
    return {QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
            QString::number(r.height())};
}

// Writes the description records and the pictures they name.
class Describer
{
public:
    explicit Describer(const QString &folder) : m_folder(folder) {}

    void record(const QString &kind, const QStringList &fields)
    {
        QStringList line{kind};
        for (const QString &field : fields)
            line << escapedField(field);
        m_lines << line.join(QLatin1Char('\t'));
    }

    // The icon's picture as <key>.png, once; an empty key stays empty.
    QString icon(const QString &key)
    {
        if (key.isEmpty() || m_icons.contains(key))
            return key;
        m_icons.insert(key);
        PIconFactory(key).save(m_folder + key + QStringLiteral(".png"), "PNG");
        return key;
    }

    void menu(QMenu *menu)
    {
        const QString id = menu->objectName();
        if (m_menus.contains(id))
            return;
        m_menus.insert(id);
        QList<QMenu *> subMenus;
        record(QStringLiteral("menu"), {id, menu->title()});
        for (QAction *a : menu->actions()) {
            if (a->isSeparator()) {
                record(QStringLiteral("separator"), {});
            } else if (QMenu *sub = a->menu()) {
                record(QStringLiteral("submenu"),
                       {sub->objectName(), flag(a->isCheckable()), flag(a->isChecked())});
                subMenus << sub;
            } else {
                record(QStringLiteral("entry"),
                       {a->text(), a->shortcut().toString(QKeySequence::PortableText),
                        icon(QString::fromLatin1(a->property("iconKey").toByteArray())),
                        flag(a->isEnabled()), flag(a->isCheckable()), flag(a->isChecked()),
                        a->toolTip()});
            }
        }
        for (QMenu *sub : subMenus)
            this->menu(sub);
    }

    bool save() const
    {
        return Platform::writeFileAtomically(m_folder + QStringLiteral("window.txt"),
                                             (m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }

private:
    QString m_folder;
    QStringList m_lines;
    QSet<QString> m_icons;
    QSet<QString> m_menus;
};

// The text of vesk's splash screen, drawn as its message() draws it. The describer checks the
// picture against the splash screen's own, so a changed text shows as a warning, not as a floor
// that quietly shows less.
const int kSplashAlignment = Qt::AlignCenter;
const QColor kSplashColour(60, 25, 90);
const QColor kSplashPaper(255, 255, 215);

QString splashText()
{
    return QStringLiteral("VESK\n\nVersion %1\n\nAdministration für Arzt- und "
                          "Therapiepraxen\n\nDas Programm wird gestartet ...")
        .arg(versionString);
}

QImage drawnSplash(const QSize &size, const QFont &font, const QPalette &palette)
{
    QPixmap canvas(size);
    canvas.fill(kSplashPaper);
    QPainter p(&canvas);
    p.setFont(font);
    p.setPen(kSplashColour);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(kSplashPaper);
    const QRect all(QPoint(), size);
    p.drawText(all.adjusted(10, 10, -10, -10), kSplashAlignment, splashText());
    qDrawWinButton(&p, all, palette, false);
    p.end();
    return canvas.toImage();
}

} // namespace

int main(int argc, char **argv)
{
    FontWarmUp::start();
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: bench_startup_describe <program folder> <description folder>\n";
        return 2;
    }
    MessageWindow::installAsMessageSink();
    installDatabaseWindowHooks();
    QString folder = QDir::fromNativeSeparators(QString::fromLocal8Bit(argv[1]));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString out = QDir::fromNativeSeparators(QString::fromLocal8Bit(argv[2]));
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    QDir().mkpath(out);

    mainWindow *window = Startup::start(folder + QStringLiteral("vesk"));
    if (!window) {
        err << "bench_startup_describe: vesk did not start\n";
        return 1;
    }
    QCoreApplication::processEvents();

    Describer d(out);
    const QStyle *style = QApplication::style();
    if (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
        style = proxy->baseStyle();
    d.record(QStringLiteral("style"), {style->objectName()});
    d.record(QStringLiteral("font"), {QApplication::font().toString()});

    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (auto *splash = qobject_cast<SplashScreen *>(top)) {
            if (drawnSplash(splash->size(), splash->font(), splash->palette())
                != splash->background().toImage())
                err << "bench_startup_describe: warning: the floor's splash text differs from "
                       "vesk's\n";
            d.record(QStringLiteral("splash"),
                     {QString::number(splash->width()), QString::number(splash->height()),
                      splash->font().toString(), kSplashColour.name(),
                      QString::number(kSplashAlignment), splashText(), kSplashPaper.name()});
        } else if (auto *message = qobject_cast<MessageWindow *>(top)) {
            d.record(QStringLiteral("message"), QStringList{message->windowTitle(), message->text()}
                                                    + rectFields(message->geometry()));
        }
    }

    d.record(QStringLiteral("window"),
             QStringList{window->windowTitle()} + rectFields(window->geometry())
                 + QStringList{d.icon(QStringLiteral("vesk")), window->font().toString()});
    for (QAction *a : window->menuBar()->actions()) {
        if (QMenu *menu = a->menu())
            d.record(QStringLiteral("bar"), {menu->objectName()});
    }
    for (QToolBar *bar : window->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        d.record(QStringLiteral("toolbar"),
                 {bar->windowTitle(), bar->objectName(), QString::number(bar->iconSize().width()),
                  flag(bar->isVisible())});
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                d.record(QStringLiteral("toolseparator"), {});
            else
                d.record(QStringLiteral("tool"),
                         {a->text(),
                          d.icon(QString::fromLatin1(a->property("iconKey").toByteArray())),
                          flag(a->isEnabled()), a->toolTip()});
        }
    }
    d.record(QStringLiteral("status"), {window->statusBar()->currentMessage()});
    if (auto *box
        = window->statusBar()->findChild<QPushButton *>(QStringLiteral("statusMenuBox"))) {
        d.record(QStringLiteral("statusbox"), rectFields(box->geometry())
                                                  << flag(box->isVisible()));
        for (auto *button :
             box->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly)) {
            const QString key = button->objectName().section(QLatin1Char('_'), 1);
            d.record(QStringLiteral("statusbutton"),
                     QStringList{d.icon(key), button->toolTip(),
                                 button->menu() ? button->menu()->objectName() : QString()}
                         + rectFields(button->geometry()));
        }
    }
    // Every menu once, those of the bar first; the all-menus pop-up holds the same menus.
    for (QAction *a : window->menuBar()->actions()) {
        if (QMenu *menu = a->menu())
            d.menu(menu);
    }
    for (QMenu *menu : window->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        d.menu(menu);

    if (auto *workspace = qobject_cast<PWorkspace *>(window->centralWidget())) {
        QPicture picture;
        workspace->viewport()->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        picture.save(out + QStringLiteral("workspace.pic"));
        d.record(QStringLiteral("workspace"),
                 {QStringLiteral("workspace.pic"), workspace->background().color().name()});
    }
    window->grab().save(out + QStringLiteral("vesk.png"), "PNG");
    if (!d.save()) {
        err << "bench_startup_describe: could not write " << out << "window.txt\n";
        return 1;
    }
    return 0;
}
