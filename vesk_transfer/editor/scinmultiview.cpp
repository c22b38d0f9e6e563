// The multi-sheet view, new sheet windows, the tool bars and the command dispatch.
#include "scinmultiview.h"

#include "editorstate.h"
#include "iconpixmap.h"
#include "scintilla.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QScreen>
#include <QToolBar>

namespace P5 {


namespace {

// Size, centre, show, edit tool bar, connections, margin and focus of a new window.
void showAsWindow(QWidget *window, Scintilla *sheet)
{
    window->resize(580, 842);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect own = window->rect();
    // QRect's right and bottom are inclusive. On a 1920 x 1080 screen starting at 0 the 580 x 842
    // window lands at x = 959 - 289 = 670 and y = 539 - 420 = 119.
    window->move((screen.left() + screen.right()) / 2 - (own.right() - own.left()) / 2,
                 (screen.top() + screen.bottom()) / 2 - (own.bottom() - own.top()) / 2);
    window->show();
    // The bar comes before connectCommands, which can connect only to actions already in the
    // shared list. If the edit bar exists, this call does nothing and the new sheet joins the
    // existing actions.
    Scintilla::createToolBar(QStringLiteral("edit"), nullptr);
    sheet->connectCommands();
    sheet->fitLineNumberMargin();
    sheet->setFocus(Qt::OtherFocusReason);
}

} // namespace

ScinMultiView::ScinMultiView(QWidget *parent) : Splitter(Qt::Vertical, parent)
{
    // Scintilla::setWindowTitle compares its parent's object name with this one before it passes a
    // title up, so a change here must be made there as well.
    setObjectName(QStringLiteral("P5ScinMultiView"));
    // The sheet's constructor also records this parent as the process-wide sheetParent, which
    // Scintilla::newSheet uses later. Inserting the sheet into the splitter then makes the view
    // its real parent.
    m_mainSheet = new Scintilla(parent);
    m_mainSheet->setMultiView(this);
    insertWidget(0, m_mainSheet);
    m_mainSheet->setObjectName(QStringLiteral("P5ScinMultiView"));
    setWindowIcon(iconPixmap(QStringLiteral("zumo_ide")));
}

// The loop runs downwards because each deletion shrinks the splitter. It stops above index 0, the
// main sheet's place.
ScinMultiView::~ScinMultiView()
{
    // The split sheets show the main sheet's document: they go first.
    for (int i = count() - 1; i > 0; --i)
        delete widget(i);
    delete m_mainSheet;
}

// Titles the window itself, then the main sheet, whose own setWindowTitle calls followMainSheet
// and so reaches the split sheets.
void ScinMultiView::setWindowTitle(const QString &title)
{
    QWidget::setWindowTitle(title);
    m_mainSheet->setWindowTitle(title);
}

void ScinMultiView::addSheet(Qt::Orientation orientation)
{
    setOrientation(orientation);
    auto *sheet = new Scintilla(nullptr);
    sheet->setMultiView(this);
    sheet->setObjectName(QStringLiteral("P5ScinMultiView"));
    // The file the view holds now; followMainSheet keeps it so when the main sheet takes another.
    sheet->QWidget::setWindowTitle(m_mainSheet->windowTitle());
    sheet->connectCommands();
    // The sheets share one document, so text typed in one appears in the others. The lexer is
    // shared as a pointer; margin width and marks belong to each sheet and are copied.
    sheet->setDocument(m_mainSheet->document());
    sheet->setLexer(m_mainSheet->lexer());
    sheet->setMarginWidth(0, m_mainSheet->marginWidth(0));
    sheet->setMarkList(m_mainSheet->markList());
    // The new sheet is not in the splitter yet, so it cannot be connected to itself. Linking it
    // both ways with each sheet already there joins every pair: a third sheet adds four
    // connections.
    for (int i = 0; i < count(); ++i) {
        auto *other = qobject_cast<Scintilla *>(widget(i));
        if (!other)
            continue;
        connect(other, &Scintilla::sendMarkList, sheet, &Scintilla::setMarkList);
        connect(sheet, &Scintilla::sendMarkList, other, &Scintilla::setMarkList);
    }
    addWidget(sheet);
}

void ScinMultiView::followMainSheet()
{
    for (int i = 0; i < count(); ++i) {
        auto *sheet = qobject_cast<Scintilla *>(widget(i));
        if (!sheet || sheet == m_mainSheet)
            continue;
        // The QWidget version is named on purpose: Scintilla::setWindowTitle on a split sheet
        // hands the title back to the main sheet, which calls this method again.
        sheet->QWidget::setWindowTitle(m_mainSheet->windowTitle());
        // A sheet that already uses the same lexer object is left alone, so its styling is not set
        // up anew.
        if (sheet->lexer() != m_mainSheet->lexer())
            sheet->setLexer(m_mainSheet->lexer());
        sheet->setMarginWidth(0, m_mainSheet->marginWidth(0));
    }
}

void ScinMultiView::splitVertical()
{
    // With several sheets side by side the first call only turns the splitter and adds nothing;
    // the next call then adds a sheet. A lone main sheet gets its second sheet at once.
    if (orientation() == Qt::Horizontal && count() > 1)
        setOrientation(Qt::Vertical);
    else
        addSheet(Qt::Vertical);
}

void ScinMultiView::splitHorizontal()
{
    // The mirror image of splitVertical: stacked sheets are first turned side by side, and only a
    // further call adds one.
    if (orientation() == Qt::Vertical && count() > 1)
        setOrientation(Qt::Horizontal);
    else
        addSheet(Qt::Horizontal);
}

void ScinMultiView::unsplit()
{
    // The sheet about to go is attached to the same lexer, so the pointer is fetched first and set
    // on the main sheet again afterwards, even when nothing was removed.
    QsciLexer *lexer = m_mainSheet->lexer();
    // Removes one sheet per call, the last in the splitter, and stops at the main sheet. Four
    // sheets need three calls to get back to one.
    if (count() > 1 && widget(count() - 1) != m_mainSheet) {
        QWidget *last = widget(count() - 1);
        last->hide();
        delete last;
    }
    m_mainSheet->setLexer(lexer);
}

ScinMultiView *ScinMultiView::newSheet()
{
    auto *view = new ScinMultiView(nullptr);
    // The view deletes itself when its window closes, so a caller must not keep the returned
    // pointer beyond that.
    view->setAttribute(Qt::WA_DeleteOnClose);
    showAsWindow(view, view->mainSheet());
    view->setWindowTitle(QString());
    return view;
}

void ScinMultiView::closeEvent(QCloseEvent *event)
{
    // The close question decides for the whole view. If it is answered with false, the ignored
    // event keeps the window open, and with it a view that would delete itself on closing.
    if (m_mainSheet->closeQuestion()) {
        m_mainSheet->close();
        Splitter::closeEvent(event);
    } else {
        event->ignore();
    }
}

ComboBoxReturn::ComboBoxReturn(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("P5ComboBoxReturn"));
}

void ComboBoxReturn::keyReleaseEvent(QKeyEvent *event)
{
    // The signal goes out when the key is released, with the text as it stands then; the base
    // class still gets the event afterwards.
    if (event->key() == Qt::Key_Return)
        emit returnPressed(currentText());
    QComboBox::keyReleaseEvent(event);
}

// ---- sheets of their own and the tool bars -----------------------------------------------------

Scintilla *Scintilla::newSheet()
{
    auto *sheet = new Scintilla(sheetParent());
    qDebug() << "newSheet " << sheetParent();
    // Without a parent nobody else would free the sheet, so it deletes itself on closing. A sheet
    // with a parent is only hidden by a close and is freed with that parent.
    if (!sheet->parent())
        sheet->setAttribute(Qt::WA_DeleteOnClose);
    showAsWindow(sheet, sheet);
    sheet->setWindowTitle(QString());
    return sheet;
}

// Returns the bar only when this call built it; null means an unknown name or a bar that already
// exists. The slots are QPointers, so a deleted bar leaves its slot empty and can be built again.
QToolBar *Scintilla::createToolBar(const QString &name, QWidget *parent)
{
    // The word is what executeCommand compares, so both lists must spell it alike. An empty icon
    // name gives an action with text only.
    struct Row {
        const char *word;
        const char *icon;
        const char *text;
    };
    static const Row openRows[] = {{"newSheet", "fileNew", "Neu"}, {"open", "fileOpen", "Öffnen"}};
    static const Row editRows[] = {
        {"save", "fileSave", "Speichern"},
        {"saveAs", "", "Speichern unter"},
        {"print", "print", "Drucken"},
        {"undo", "undo", "Rückgängig: Eingabe"},
        {"redo", "redo", "Wiederholen: Eingabe"},
        {"zoomIn", "zoomIn", "Zoom In"},
        {"zoomOut", "zoomOut", "Zoom Out"},
        {"search", "findText", "Text suchen"},
        {"setMark", "setMark", "Lesezeichen setzen/entfernen"},
        {"gotoMarkForward", "markForward", "Vorwärts zum nächsten Lesezeichen"},
        {"gotoMarkBack", "markBack", "Rückwärts zum vorherigen Lesezeichen"},
        {"gotoMarkCont", "markCont", "Zum nächsten Lesezeichen durchlaufend"},
        {"deleteAllMarks", "marksDelete", "Alle Lesezeichen löschen"},
        {"toPdf", "pdf", "PDF"},
        {"commentBack", "back", "Zu vorherigem Kommentar springen"},
        {"commentForward", "forward", "Zu nächstem Kommentar springen"},
    };

    QPointer<QToolBar> *slot = nullptr;
    QString title;
    const Row *rows = nullptr;
    int rowCount = 0;
    if (name == QLatin1String("open")) {
        slot = &EditorState::openBar;
        title = QStringLiteral("Öffnen");
        rows = openRows;
        rowCount = 2;
    } else if (name == QLatin1String("edit")) {
        slot = &EditorState::editBar;
        title = QStringLiteral("Bearbeiten");
        rows = editRows;
        // The counts here and in the "open" branch are written by hand and must follow the length
        // of their tables, or rows are left out or read past the end.
        rowCount = 16;
    } else if (name == QLatin1String("quit")) {
        slot = &EditorState::quitBar;
        title = QStringLiteral("Beenden");
    } else {
        return nullptr;
    }
    if (*slot)
        return nullptr;
    auto *bar = new QToolBar(title, parent);
    *slot = bar;
    // The quit bar has no rows. Its action is wired straight to the application, belongs to the
    // bar, and is neither a CmdAction nor in the shared list; the bar is returned without being
    // shown.
    if (!rows) {
        auto *quit = new QAction(iconPixmap(QStringLiteral("exit")), QStringLiteral("Beenden"), bar);
        connect(quit, &QAction::triggered, qApp, &QApplication::quit);
        bar->addAction(quit);
        return bar;
    }
    for (int i = 0; i < rowCount; ++i) {
        const Row &r = rows[i];
        const QString icon = QString::fromUtf8(r.icon);
        // The actions get no parent, and QToolBar::addAction does not take ownership. They
        // therefore outlive the bar, and the pointers in EditorState::actions stay valid.
        CmdAction *action = icon.isEmpty()
                                ? new CmdAction(QString::fromUtf8(r.word), QString::fromUtf8(r.text), nullptr)
                                : new CmdAction(QString::fromUtf8(r.word), iconPixmap(icon),
                                                QString::fromUtf8(r.text), nullptr);
        bar->addAction(action);
        EditorState::actions.append(action);
        // No separator follows the last two actions. In the edit bar this keeps the two comment
        // arrows together beside the combo box; the open bar, with two rows, gets none.
        if (i < rowCount - 2)
            bar->addSeparator();
    }
    if (name == QLatin1String("edit")) {
        auto *combo = new QComboBox(bar);
        // The bar owns the combo box; the shared QPointer turns null when the bar is deleted.
        EditorState::commentCombo = combo;
        combo->setFixedWidth(160);
        bar->addWidget(combo);
    }
    bar->show();
    return bar;
}

// Connects this sheet to every action that exists now; actions created later are not covered. Each
// sheet is connected to the same actions, and executeCommand picks the one that acts.
void Scintilla::connectCommands()
{
    for (CmdAction *action : qAsConst(EditorState::actions))
        connect(action, &CmdAction::command, this, &Scintilla::executeCommand);
    // textActivated reports only a choice made by the user, so refilling the box from code does
    // not make the sheet jump.
    if (EditorState::editBar && EditorState::commentCombo)
        connect(EditorState::commentCombo, &QComboBox::textActivated, this, &Scintilla::gotoComment);
}

void Scintilla::executeCommand(const QString &word)
{
    // One click on a tool bar reaches all connected sheets, and only the current one goes on. With
    // no current sheet the command has no effect, and an unknown word falls through the chain
    // below.
    if (currentSheet() != this)
        return;
    if (word == QLatin1String("print")) {
        print();
    } else if (word == QLatin1String("newSheet")) {
        newSheet();
    } else if (word == QLatin1String("open")) {
        open();
    } else if (word == QLatin1String("save")) {
        save();
    } else if (word == QLatin1String("saveAs")) {
        saveAs();
    } else if (word == QLatin1String("undo") || word == QLatin1String("redo")) {
        if (word == QLatin1String("undo"))
            undo();
        else
            redo();
        // Undo and redo can bring back or remove comment lines and shift others, so the comment
        // list and the marks are brought up to date with the text.
        fillCommentCombo(this);
        actualizeMarks();
    } else if (word == QLatin1String("zoomIn")) {
        zoomIn();
    } else if (word == QLatin1String("zoomOut")) {
        zoomOut();
    } else if (word == QLatin1String("search")) {
        search();
    } else if (word == QLatin1String("setMark")) {
        setMark();
    } else if (word == QLatin1String("gotoMarkForward")) {
        gotoMarkForward();
    } else if (word == QLatin1String("gotoMarkBack")) {
        gotoMarkBack();
    } else if (word == QLatin1String("gotoMarkCont")) {
        gotoMarkCont();
    } else if (word == QLatin1String("deleteAllMarks")) {
        deleteAllMarks();
    } else if (word == QLatin1String("toPdf")) {
        toPdf();
    } else if (word == QLatin1String("commentForward")) {
        commentForward();
    } else if (word == QLatin1String("commentBack")) {
        commentBack();
    }
}

void Scintilla::splitVertical()
{
    // A sheet in a window of its own has no view; there this call and the two below do nothing.
    if (m_multiView)
        m_multiView->splitVertical();
}

void Scintilla::splitHorizontal()
{
    if (m_multiView)
        m_multiView->splitHorizontal();
}

void Scintilla::unsplit()
{
    if (m_multiView)
        m_multiView->unsplit();
}

} // namespace P5

#include "moc_scinmultiview.cpp"
