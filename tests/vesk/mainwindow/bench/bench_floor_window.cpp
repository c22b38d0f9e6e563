// The floor of the start-up benchmark: what vesk's start-up has to show, built with plain Qt and
// the SQLite C API, no code of vesk. It opens the practice database, shows the splash screen with
// the same text and font, then the main window with the same title, size, fonts, menus, tool bars,
// status line and workspace painting, and the same message windows, as bench_startup_describe
// wrote them down from vesk itself; then it reports when the window is shown.
//
//   bench_floor_window <description folder> <practice database>
//
// With VESK_BENCH_FLOOR_PICTURE=<file.png> it saves a picture of its main window before it ends.
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QScreen>
#include <QSplashScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <qdrawutil.h>

#include <memory>

namespace {

// Rebuilds a recorded start-up from a text file in which every non-empty line becomes a Record: a
// kind followed by fields separated by tabs. main applies style and font first, then Floor shows
// the splash screen, readDatabase runs a query, and Floor builds the window and the message
// windows from the same records. Order in the file matters: menu entries belong to the menu line
// before them, tools to the last tool bar and status buttons to the last status box. A timer
// prints the elapsed time once the event loop runs and ends the program.
QString unescapedField(const QString &field)
{
    QString text;
    text.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == field.size()) {
            text += c;
            continue;
        }
        // Steps over the escaped character, so a doubled backslash gives one and is not read again
        // as the start of an escape. Characters other than "t" and "n" stand for themselves.
        const QChar next = field.at(++i);
        text += next == QLatin1Char('t')   ? QLatin1Char('\t')
                : next == QLatin1Char('n') ? QLatin1Char('\n')
                                           : next;
    }
    return text;
}

// One line of the description; what a field means depends on the kind. The accessors go through
// value(), so a missing field reads as empty text, 0 or false instead of running past the end of
// the list.
struct Record
{
    QString kind;
    QStringList fields;
    QString at(int i) const { return fields.value(i); }
    int number(int i) const { return fields.value(i).toInt(); }
    bool on(int i) const { return fields.value(i) == QLatin1String("1"); }
    // Takes four fields in a row as x, y, width and height: rect(1) reads fields 1 to 4.
    QRect rect(int i) const
    {
        return QRect(number(i), number(i + 1), number(i + 2), number(i + 3));
    }
};

// A file that cannot be opened gives an empty list, just like an empty file; main ends with 1 in
// both cases.
QList<Record> readDescription(const QString &file)
{
    QList<Record> records;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return records;
    // Lines and tabs are split before the escapes are resolved, so an escaped tab or line feed
    // inside a field cannot break the field apart.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        Record r;
        // Taking the kind off the front makes the remaining fields count from 0.
        r.kind = fields.takeFirst();
        for (const QString &field : fields)
            r.fields << unescapedField(field);
        records << r;
    }
    return records;
}

// The workspace behind the windows: the recorded painting of vesk's start screen.
class Workspace : public QMdiArea
{
public:
    explicit Workspace(const QString &pictureFile, QWidget *parent) : QMdiArea(parent)
    {
        m_picture.load(pictureFile);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints the background first; called after the picture, it would cover it.
        QMdiArea::paintEvent(event);
        // QMdiArea is a scroll area, so its content is painted on the viewport and not on the
        // widget itself.
        QPainter p(viewport());
        p.drawPicture(0, 0, m_picture);
    }

private:
    QPicture m_picture;
};

// Keeps the records and makes widgets from them on request. The splash screen and the main window
// belong to the caller, the menus to the parent they are given, and the message labels delete
// themselves when closed.
class Floor
{
public:
    Floor(const QString &folder, const QList<Record> &records)
        : m_folder(folder), m_records(records)
    {
        QString current;
        // Collects the items of each menu under its id: the lines menu A, entry, separator, menu
        // B, entry give two items for A and one for B. menu() can then build any of them in any
        // order, also as a submenu.
        for (const Record &r : m_records) {
            if (r.kind == QLatin1String("menu"))
                current = r.at(0);
            else if (r.kind == QLatin1String("entry") || r.kind == QLatin1String("separator")
                     || r.kind == QLatin1String("submenu"))
                m_menuItems[current] << r;
        }
        for (const Record &r : m_records) {
            if (r.kind == QLatin1String("menu"))
                m_menuTitles.insert(r.at(0), r.at(1));
        }
    }

    // An empty key means no icon. The folder has to end with a slash, which main sees to, as the
    // parts are simply joined.
    QIcon icon(const QString &key) const
    {
        return key.isEmpty() ? QIcon() : QIcon(m_folder + key + QStringLiteral(".png"));
    }

    // Uses the first splash record and returns null if there is none. The caller owns the result.
    QSplashScreen *showSplash()
    {
        for (const Record &r : m_records) {
            if (r.kind != QLatin1String("splash"))
                continue;
            QPixmap canvas(r.number(0), r.number(1));
            const QColor paper(r.at(6));
            canvas.fill(paper);
            QFont font;
            font.fromString(r.at(2));
            {
                // The inner block ends the painter before the splash screen takes the pixmap.
                QPainter p(&canvas);
                p.setFont(font);
                p.setPen(QColor(r.at(3)));
                p.setBackgroundMode(Qt::OpaqueMode);
                p.setBackground(paper);
                const QRect all(QPoint(), canvas.size());
                p.drawText(all.adjusted(10, 10, -10, -10), r.number(4), r.at(5));
                // Draws only the raised frame: no fill brush is passed, so the text stays visible.
                qDrawWinButton(&p, all, QApplication::palette(), false);
            }
            auto *splash = new QSplashScreen(canvas, Qt::WindowStaysOnTopHint);
            splash->show();
            // The event loop is not running yet, so without this the splash screen would not be
            // painted while the database is read and the window built. It takes 300 ms at most.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
            return splash;
        }
        return nullptr;
    }

    // Builds a menu at its first use and afterwards returns the same one, whatever parent is
    // passed then. It calls itself for submenus. An unknown id gives an empty menu without a
    // title.
    QMenu *menu(const QString &id, QWidget *parent)
    {
        if (QMenu *built = m_menus.value(id))
            return built;
        auto *menu = new QMenu(m_menuTitles.value(id), parent);
        menu->setObjectName(id);
        menu->setToolTipsVisible(true);
        // Entered before its items are built, so a submenu line that leads back to this id finds
        // the menu instead of recursing without end.
        m_menus.insert(id, menu);
        for (const Record &r : m_menuItems.value(id)) {
            if (r.kind == QLatin1String("separator")) {
                menu->addSeparator();
            } else if (r.kind == QLatin1String("submenu")) {
                QAction *a = menu->addMenu(this->menu(r.at(0), parent));
                a->setCheckable(r.on(1));
                a->setChecked(r.on(2));
            } else {
                QAction *a = menu->addAction(icon(r.at(2)), r.at(0));
                if (!r.at(1).isEmpty())
                    a->setShortcut(QKeySequence(r.at(1)));
                a->setEnabled(r.on(3));
                // Checkable comes before the tick, since only a checkable action can show one.
                a->setCheckable(r.on(4));
                a->setChecked(r.on(5));
                a->setToolTip(r.at(6));
            }
        }
        return menu;
    }

    // Goes through the records in file order, with bar and statusBox pointing to the latest of
    // their kind. A tool, tool separator or status button that comes before its container is
    // skipped.
    QMainWindow *buildWindow()
    {
        auto *window = new QMainWindow;
        QToolBar *bar = nullptr;
        QPushButton *statusBox = nullptr;
        for (const Record &r : m_records) {
            if (r.kind == QLatin1String("window")) {
                window->setWindowTitle(r.at(0));
                window->setWindowIcon(icon(r.at(5)));
                QFont font;
                font.fromString(r.at(6));
                window->setFont(font);
                window->setGeometry(r.rect(1));
            } else if (r.kind == QLatin1String("bar")) {
                window->menuBar()->addMenu(menu(r.at(0), window));
            } else if (r.kind == QLatin1String("toolbar")) {
                bar = new QToolBar(r.at(0), window);
                bar->setObjectName(r.at(1));
                bar->setIconSize(QSize(r.number(2), r.number(2)));
                window->addToolBar(bar);
                bar->setVisible(r.on(3));
            } else if (r.kind == QLatin1String("toolseparator") && bar) {
                bar->addSeparator();
            } else if (r.kind == QLatin1String("tool") && bar) {
                QAction *a = bar->addAction(icon(r.at(1)), r.at(0));
                a->setEnabled(r.on(2));
                a->setToolTip(r.at(3));
            } else if (r.kind == QLatin1String("status")) {
                window->statusBar()->showMessage(r.at(0));
            } else if (r.kind == QLatin1String("statusbox")) {
                statusBox = new QPushButton(window->statusBar());
                statusBox->setFocusPolicy(Qt::NoFocus);
                // Placed by its recorded geometry and not added to the status bar's layout, so the
                // layout does not move it.
                statusBox->setGeometry(r.rect(0));
                statusBox->setVisible(r.on(4));
            } else if (r.kind == QLatin1String("statusbutton") && statusBox) {
                auto *button = new QPushButton(icon(r.at(0)), QString(), statusBox);
                button->setToolTip(r.at(1));
                button->setFlat(true);
                button->setFocusPolicy(Qt::NoFocus);
                // setMenu does not take ownership of the menu, so the window is its parent and
                // deletes it.
                button->setMenu(menu(r.at(2), window));
                button->setGeometry(r.rect(3));
            } else if (r.kind == QLatin1String("workspace")) {
                auto *workspace = new Workspace(m_folder + r.at(0), window);
                workspace->setBackground(QColor(r.at(1)));
                window->setCentralWidget(workspace);
            }
        }
        return window;
    }

    void showMessages()
    {
        for (const Record &r : m_records) {
            if (r.kind != QLatin1String("message"))
                continue;
            auto *label = new QLabel(r.at(1), nullptr, Qt::Tool);
            // The labels have no parent to delete them, so each has to go when it is closed.
            label->setAttribute(Qt::WA_DeleteOnClose);
            label->setWindowTitle(r.at(0));
            label->setAlignment(Qt::AlignCenter);
            label->setGeometry(r.rect(2));
            label->show();
        }
    }

private:
    QString m_folder;
    QList<Record> m_records;
    QHash<QString, QList<Record>> m_menuItems;
    QHash<QString, QString> m_menuTitles;
    QHash<QString, QMenu *> m_menus;
};

// Opens the practice database and reads its schema, as any program working on it does.
bool readDatabase(const QByteArray &file)
{
    sqlite3 *db = nullptr;
    // Without the create flag a missing file is an error, and no empty database is made in its
    // place.
    bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt *statement = nullptr;
    ok = ok
         && sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr)
                == SQLITE_OK;
    // count(*) gives a row even for an empty schema, so anything else is a failure.
    ok = ok && sqlite3_step(statement) == SQLITE_ROW;
    // Reached after a failure too: both calls accept null, and a handle from a failed open still
    // has to be closed. The statement goes first, because sqlite3_close refuses while one is open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    // Started before QApplication is constructed, so that the cost of doing so is part of the
    // time.
    sinceStart.start();
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QString folder = QString::fromLocal8Bit(argv[1]);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QList<Record> records = readDescription(folder + QStringLiteral("window.txt"));
    if (records.isEmpty())
        return 1;
    // Style and font are set before the first widget exists, so all are built with them. An
    // unknown style name gives null and leaves the default style in place.
    for (const Record &r : records) {
        if (r.kind == QLatin1String("style")) {
            if (QStyle *style = QStyleFactory::create(r.at(0)))
                QApplication::setStyle(style);
        } else if (r.kind == QLatin1String("font")) {
            QFont font;
            font.fromString(r.at(0));
            QApplication::setFont(font);
        }
    }

    Floor floor(folder, records);
    // Declared after app, the splash screen and the window are destroyed before it, as widgets
    // need a living QApplication.
    std::unique_ptr<QSplashScreen> splash(floor.showSplash());
    if (!readDatabase(argv[2]))
        return 1;
    std::unique_ptr<QMainWindow> window(floor.buildWindow());
    window->show();
    floor.showMessages();

    // The timer can fire only once app.exec() runs, so the time covers all the steps above. The
    // captured locals live until exec() returns.
    QTimer::singleShot(0, &app, [&] {
        QTextStream(stdout) << "shown after " << sinceStart.elapsed() << " ms" << Qt::endl;
        // To compare the floor's window with vesk's picture (vesk.png of the description).
        const QString picture = qEnvironmentVariable("VESK_BENCH_FLOOR_PICTURE");
        // The time is already printed, so taking the picture does not count towards it.
        if (!picture.isEmpty())
            window->grab().save(picture, "PNG");
        QCoreApplication::quit();
    });
    return app.exec();
}
