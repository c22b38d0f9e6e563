/*
 * Wraps one InputView in a window with a tab bar for its section titles and two optional button
 * rows, and moves the view's record to and from ini files or a stored procedure. The view holds
 * the definition and the record; the window keeps a pointer to it and tolerates a null one, so its
 * entry points check before use. Both ways of saving first finish the line being edited, then
 * check the date and price lines, and only then write. Failures are shown to the user and returned
 * as false. After an ini load or save the window title holds the file name, which a later plain
 * save uses as its target.
 */
#include "inputwindow.h"

#include "database.h"
#include "databasefactory.h"
#include "datastruct.h"
#include "formmessage.h"
#include "formsettings.h"
#include "inifile.h"
#include "inputview.h"
#include "savename.h"
#include "tabledata.h"

#include <QBoxLayout>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <qdrawutil.h>

#include <memory>

namespace P5 {

// The Ignored horizontal policy keeps a long row of titles from dictating the window's width: the
// layout gives the bar whatever width there is.
TitlesBar::TitlesBar(QWidget *parent)
    : QTabBar(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
}

TitlesBar::~TitlesBar() = default;

// Marks the tab of the title the view has moved to; the view's titleChanged signal arrives here.
// It does nothing until setInputView has supplied the view. The disconnect removes every click
// connection to the view and the connect makes one, so a click still reaches gotoTitel once
// however often the title changes.
void TitlesBar::setCurrentTab(int index)
{
    if (!m_inputView)
        return;
    disconnect(this, &QTabBar::tabBarClicked, m_inputView, &InputView::gotoTitel);
    setCurrentIndex(index);
    connect(this, &QTabBar::tabBarClicked, m_inputView, &InputView::gotoTitel);
}

// Brings the tab colours up to date before the base class draws, so the current title appears red
// in this same pass.
void TitlesBar::paintEvent(QPaintEvent *event)
{
    for (int i = 0; i < count(); ++i) {
        const QColor wanted = i == currentIndex() ? QColor(255, 0, 0) : QColor(0, 0, 0);
        // Setting a colour schedules a repaint: only change what differs.
        if (tabTextColor(i) != wanted)
            setTabTextColor(i, wanted);
    }
    QTabBar::paintEvent(event);
    QPainter p(this);
    const QBrush fill(QColor(130, 130, 130));
    // The panel is drawn last, over the lower edge of the tabs. It starts two pixels above the
    // bottom and is three high, so in a bar 24 pixels high it covers rows 22 and 23 and its last
    // row is clipped.
    qDrawShadePanel(&p, 0, height() - 2, width(), 3, palette(), false, 1, &fill);
}

// The view is created without a parent; setUp adopts it, and from then on it is destroyed with the
// window.
InputWindow::InputWindow(QWidget *parent, const QFont *font)
    : VBox(parent)
    , m_inputView(new InputView(nullptr, nullptr))
{
    setUp(font);
}

// Takes over a view made by the caller, which becomes a child of this window. A null view is
// accepted and leaves the window without a form area.
InputWindow::InputWindow(InputView *view, QWidget *parent, const QFont *font)
    : VBox(parent)
    , m_inputView(view)
{
    setUp(font);
}

InputWindow::~InputWindow() = default;

// Shared by both constructors. The font has to be set first because the height of the button rows
// is measured from it: a font 16 pixels high gives rows of 22.
void InputWindow::setUp(const QFont *font)
{
    if (font)
        setFont(*font);
    // Closing destroys the window together with its children, so it must be created with new, and
    // pointers to it are invalid after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setMargin(0);
    setSpacing(0);
    const int rowHeight = fontMetrics().height() + 6;

    // Created in layout order; each child joins the box layout as it is created or adopted.
    m_topBox = new HBox(this);
    m_topBox->hide();
    m_topBox->setFixedHeight(rowHeight);
    m_topBox->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_titlesBar = new TitlesBar(this);
    if (m_inputView) {
        m_inputView->setParent(this);
        m_inputView->setFrameStyle(QFrame::Panel | QFrame::Raised);
    }
    m_buttonBox = new HBox(this);
    m_buttonBox->hide();
    m_buttonBox->setFixedHeight(rowHeight);
    m_buttonBox->setFrameStyle(QFrame::Panel | QFrame::Raised);

    QBoxLayout *layout = boxLayout();
    // Takes the children out of the layout and adds them again, which fixes the order from top to
    // bottom and the stretch factors whatever the creation order was. The view is the only one
    // with stretch 1 and so receives the spare height.
    for (QWidget *w : {static_cast<QWidget *>(m_topBox), static_cast<QWidget *>(m_titlesBar),
                       static_cast<QWidget *>(m_inputView), static_cast<QWidget *>(m_buttonBox)})
        if (w)
            layout->removeWidget(w);
    layout->addWidget(m_topBox, 0);
    layout->addWidget(m_titlesBar, 0);
    if (m_inputView) {
        layout->addWidget(m_inputView, 1);
        // Changing a widget's parent hides it, so the adopted view has to be shown explicitly.
        m_inputView->show();
    }
    layout->addWidget(m_buttonBox, 0);
}

void InputWindow::setTopBoxVisible(bool visible)
{
    m_topBox->setVisible(visible);
}

void InputWindow::setButtonBoxVisible(bool visible)
{
    m_buttonBox->setVisible(visible);
}

void InputWindow::setDataStruct(DataStruct *dataStruct)
{
    if (m_inputView)
        m_inputView->setDataStruct(dataStruct);
}

// Always asks the view to fill, so a record with too few cells in row 0 gets empty texts for the
// rest.
void InputWindow::setTableData(TableData *data)
{
    if (m_inputView)
        m_inputView->setTableData(data, true);
}

void InputWindow::setFocusLine(int line)
{
    if (m_inputView)
        m_inputView->setFocusLine(line);
}

void InputWindow::setSeparatorsVisible(bool visible)
{
    if (m_inputView)
        m_inputView->setSeparatorsVisible(visible);
}

void InputWindow::setAdjustWidth(bool adjust)
{
    if (m_inputView)
        m_inputView->setAdjustWidth(adjust);
}

// Builds one tab per title of the definition and couples bar and view in both directions: a click
// scrolls the view, and a title change in the view selects the tab. Tabs are appended in the order
// of titles(), so a tab's index serves as the title number on both sides. Call it once, after
// setDataStruct; a second call would append the same tabs again. Returns null when there is no
// view or definition.
TitlesBar *InputWindow::makeTitlesBar()
{
    if (!m_inputView || !m_inputView->dataStruct())
        return nullptr;
    for (const TitleDef &title : m_inputView->dataStruct()->titles())
        m_titlesBar->addTab(title.text);
    m_titlesBar->show();
    connect(m_titlesBar, &QTabBar::tabBarClicked, m_inputView, &InputView::gotoTitel);
    connect(m_inputView, &InputView::titleChanged, m_titlesBar, &TitlesBar::setCurrentTab);
    m_titlesBar->setInputView(m_inputView);
    return m_titlesBar;
}

// Only remembers the values; a connection is opened anew for each save in saveWithProcedure.
void InputWindow::setConnection(const QString &driverName, const QString &databaseName,
                                const QString &hostName, const QString &userName,
                                const QString &password)
{
    m_driverName = driverName;
    m_databaseName = databaseName;
    m_hostName = hostName;
    m_userName = userName;
    m_password = password;
}

// Replaces the record's values with those of the file. An empty name, as a cancelled dialog gives,
// returns false without a message, and so does a missing view, definition or record.
bool InputWindow::loadFromIniFile(const QString &fileName)
{
    if (!m_inputView || fileName.isEmpty())
        return false;
    DataStruct *definition = m_inputView->dataStruct();
    TableData *record = m_inputView->tableData();
    if (!definition || !record)
        return false;
    // A missing file is no empty form: loading creates nothing, and the record, the editor and
    // the title stay as they were.
    const QFileInfo info(fileName);
    QString problem;
    if (!info.exists())
        problem = QStringLiteral("gibt es nicht (mehr). Die Formulardaten bleiben unverändert.");
    else if (!info.isFile())
        problem = QStringLiteral("ist keine Datei und kann nicht gelesen werden.");
    std::unique_ptr<IniFile> ini;
    if (problem.isEmpty()) {
        ini.reset(new IniFile(fileName, false));
        if (!ini->isLoaded())
            problem = QStringLiteral(
                "kann nicht gelesen werden. Die Formulardaten bleiben unverändert.");
    }
    if (!problem.isEmpty()) {
        showFormMessage(QStringLiteral("<warn><title:Laden>Die Datei<br><br><nobr>")
                        + fileName.toHtmlEscaped() + QStringLiteral("</nobr><br><br>") + problem);
        return false;
    }
    // The order matters: the row is padded before values are loaded into it, and the kept texts
    // are handed over before the editor is refreshed. The refresh discards what the editor held,
    // so old typing cannot overwrite the loaded value.
    m_inputView->fillMissingValues();
    QHash<int, QString> kept;
    FormSettings::load(*ini, *definition, *record, &kept);
    m_inputView->setKeptTexts(kept);
    m_inputView->showRecordInEditor();
    setWindowTitle(fileName);
    m_inputView->update();
    return true;
}

namespace {
// True as soon as one password field has a non-empty cell in row 0; the key of a field is also its
// column in the record.
bool holdsPassword(const DataStruct &definition, const TableData &record)
{
    const QMap<int, FieldDef> fields = definition.fields();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it->type == FieldDef::Password && !record.value(0, it.key()).isEmpty())
            return true;
    return false;
}
} // namespace

// Checks the record and not the editor, so completeEditedLine has to run first or the text still
// being typed would be missed. The caller must have made sure that the view exists.
bool InputWindow::linesCanBeSaved()
{
    QString reason;
    const int line = m_inputView->firstInvalidLine(&reason);
    if (line < 0)
        return true;
    // Nothing is written; the editor goes to the line so that it can be corrected.
    m_inputView->setFocusLine(line);
    showFormMessage(
        QStringLiteral("<warn><title:Speichern>Die Daten wurden <b>nicht</b> gespeichert:<br><br>")
        + reason
        + QStringLiteral("<br><br>Bitte korrigieren Sie die Zeile und speichern Sie erneut."));
    return false;
}

// Writes the record to the file and reports whether it got there. The window title changes only on
// success, so a failed attempt does not become the target of the next plain save.
bool InputWindow::saveToIniFile(const QString &fileName)
{
    if (!m_inputView || fileName.isEmpty())
        return false;
    DataStruct *definition = m_inputView->dataStruct();
    TableData *record = m_inputView->tableData();
    if (!definition || !record)
        return false;
    m_inputView->completeEditedLine();
    if (!linesCanBeSaved())
        return false;
    // The result is kept outside the block because the IniFile is destroyed at its end, before any
    // message is shown.
    bool written = false;
    {
        IniFile ini(fileName, true);
        written = ini.isLoaded();
        if (written) {
            // A file holding a password is for its owner only, before the password is in it.
            if (holdsPassword(*definition, *record))
                QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
            // Kept texts go along so that a choice line whose text is no entry of its list is
            // written back as that text.
            FormSettings::save(ini, *definition, *record, m_inputView->keptTexts());
            written = ini.save();
        }
    }
    // Success is only told once the file is on disk.
    if (!written) {
        showFormMessage(QStringLiteral("<warn><title:Speichern>Die Daten wurden <b>nicht</b> "
                                       "gespeichert:<br><br><nobr><font color=#000088>")
                        + fileName.toHtmlEscaped()
                        + QStringLiteral("</font></nobr><br><br>kann nicht geschrieben werden."));
        return false;
    }
    setWindowTitle(fileName);
    qDebug().noquote() << QStringLiteral("Data saved in: <font color=#000088>") + fileName
                              + QStringLiteral("</font>");
    qDebug().noquote() << QStringLiteral("<info><8000><title:Speichern>Die Daten wurden erfolgreich "
                                         "gespeichert in:<br><br><nobr><font color=#000088>")
                              + fileName + QStringLiteral("</font></nobr>");
    return true;
}

// Chooses the suffix from the filter picked in the dialog: "Dateien (*.ini)" asks for ".ini",
// while "Alle Dateien (*)" passes an empty suffix.
QString iniFileNameFromDialog(const QString &chosen, const QString &selectedFilter)
{
    return nameWithSuffix(chosen, selectedFilter.contains(QLatin1String("*.ini")) ? QStringLiteral(".ini") : QString());
}

void InputWindow::loadDataFromConfig()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Ini-Datei öffnen"), QString(),
                                                      QStringLiteral("Ini-Dateien (*.ini);;Alle Dateien (*)"));
    setFocus(Qt::OtherFocusReason);
    loadFromIniFile(name);
}

void InputWindow::saveDataForConfigAs()
{
    QString filter;
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Ini-Datei speichern"), QString(),
                                                        QStringLiteral("Dateien (*.ini);;Alle Dateien (*)"),
                                                        &filter);
    setFocus(Qt::OtherFocusReason);
    const QString name = iniFileNameFromDialog(chosen, filter);
    if (name.isEmpty())
        return;
    // The dialog asked about the name as typed; ".ini" may point at another existing file.
    if (!mayReplaceAppendedName(this, chosen, name, QStringLiteral("Ini-Datei speichern")))
        return;
    saveToIniFile(name);
}

// The window title doubles as the remembered file name. A title that is empty or names nothing on
// disk, such as a plain caption or a file deleted since, leads to the save dialog instead.
void InputWindow::saveDataForConfig()
{
    const QString name = windowTitle().trimmed();
    if (name.isEmpty() || !QFileInfo::exists(name))
        saveDataForConfigAs();
    else
        saveToIniFile(name);
}

// Sends the record's values to the named procedure over a connection that lives only for this
// call. The name becomes part of the statement text and cannot be bound, so it is checked before
// anything else happens; the values are passed as bound parameters.
bool InputWindow::saveWithProcedure(const QString &procedureName)
{
    if (!m_inputView || !m_inputView->dataStruct() || !m_inputView->tableData())
        return false;
    const QString name = procedureName.trimmed();
    if (!FormSettings::isProcedureName(name)) {
        showFormMessage(QStringLiteral("<warn><title:Speichern>Die Daten wurden <b>nicht</b> gespeichert:"
                                       "<br><br>Der Name der Prozedur ist ungültig: ")
                        + name.toHtmlEscaped());
        return false;
    }
    m_inputView->completeEditedLine();
    if (!linesCanBeSaved())
        return false;
    const QStringList values =
        FormSettings::recordValues(*m_inputView->dataStruct(), *m_inputView->tableData());
    // The statement is built from the number of values, and the same list is bound below, so three
    // values give a statement for three and three bound parameters. The statement is made without
    // the values, so the log line does not contain them.
    const QString statement = FormSettings::procedureStatement(name, values.size());
    qDebug().noquote() << QStringLiteral("Generated SQL Update Syntax: ") + statement;

    std::unique_ptr<Database> db(
        createDatabase(m_driverName, m_databaseName, m_hostName, m_userName, m_password, 0));
    QString error;
    if (!db) {
        error = QStringLiteral("Kein Datenbanktreiber für \"") + m_driverName + QLatin1Char('"');
    } else if (!db->open(false)) {
        error = db->lastError();
        if (error.isEmpty())
            error = QStringLiteral("Die Datenbank kann nicht geöffnet werden.");
    } else {
        QVariantList bound;
        for (const QString &v : values)
            bound << v;
        const bool executed = db->execBound(statement, bound, false);
        // The error is read before closing and, if there was none, once more afterwards, so a
        // failure that shows up only on closing also counts. An error text means failure even if
        // execBound returned true; a false result without a text gets a general message.
        error = db->lastError();
        db->close();
        if (error.isEmpty())
            error = db->lastError();
        if (!executed && error.isEmpty())
            error = QStringLiteral("Die Prozedur wurde nicht ausgeführt.");
    }
    if (!error.isEmpty()) {
        qDebug().noquote() << QStringLiteral("<info><3000><title:Speichern>Die Daten <b>nicht</b> gespeichert!!<br>");
        showFormMessage(QStringLiteral("<warn><title:Speichern>Die Daten wurden <b>nicht</b> gespeichert!"
                                       "<br><br>")
                        + error.toHtmlEscaped());
        return false;
    }
    qDebug().noquote() << QStringLiteral("<info><3000><title:Speichern>Die Daten wurden erfolgreich gespeichert!<br>");
    return true;
}

// Does nothing when the view names no update procedure. The result can be dropped because
// saveWithProcedure reports its own failures.
void InputWindow::saveData_procedure_update()
{
    if (!m_inputView || m_inputView->updateProcedure().trimmed().isEmpty())
        return;
    saveWithProcedure(m_inputView->updateProcedure());
}

void InputWindow::saveData_procedure_insert()
{
    // Reserved: a new record has no procedure call yet; nothing is written.
    if (!m_inputView || m_inputView->insertProcedure().trimmed().isEmpty())
        return;
}

// Adds nothing to the base class; the window's deletion comes from the attribute set in setUp.
void InputWindow::closeEvent(QCloseEvent *event)
{
    VBox::closeEvent(event);
}

} // namespace P5

#include "moc_inputwindow.cpp"
