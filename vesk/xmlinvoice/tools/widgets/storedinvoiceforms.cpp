// The correction forms of a stored invoice's payer, therapist and patient.
#include "storedinvoiceforms.h"

#include "ownerfiles.h"
#include "toolwindows.h"

#include "practiceglobals.h"
#include "messagesink.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>

namespace StoredInvoiceForms {

using namespace StoredInvoiceMembers;

namespace {

// Opens one member's row of a stored invoice as a form in the workspace. open() asks for the
// number and hands it to openNumber(), which checks that the row exists, closes matching forms
// that are already open, then builds, loads and places the new one. The main window is reached by
// slot name through its meta-object, so a window that lacks a slot, or no main window at all, just
// goes without that connection. Each early exit returns null before a form is created.
void connectToMain(QMainWindow *mainWindow, PDataInput *form, const char *signal, const char *slot)
{
    if (!mainWindow)
        return;
    // SLOT() puts a code digit before the signature, so slot + 1 skips it; indexOfSlot() wants the
    // bare, normalized signature. Connecting only when the slot is found avoids Qt's runtime
    // warning about a missing slot.
    const QByteArray normalized = QMetaObject::normalizedSignature(slot + 1);
    if (mainWindow->metaObject()->indexOfSlot(normalized.constData()) >= 0)
        QObject::connect(form, signal, mainWindow, slot);
}

QMdiSubWindow *frameOf(QWidget *w)
{
    // A widget shown in an MDI area has its QMdiSubWindow as parent. With another parent the cast
    // gives null, and openNumber() then treats the widget itself as the window.
    return w ? qobject_cast<QMdiSubWindow *>(w->parentWidget()) : nullptr;
}

} // namespace

PDataInput *open(QMainWindow *mainWindow, QMdiArea *workspace, Member member)
{
    const Description d = describe(member);
    const QString number = ToolWindows::askInvoiceNumber(d.caption, d.promptWidth, 140, QStringLiteral("Rechnung"));
    if (number.isEmpty())
        return nullptr;
    return openNumber(mainWindow, workspace, member, number);
}

PDataInput *openNumber(QMainWindow *mainWindow, QMdiArea *workspace, Member member, const QString &number)
{
    const Description d = describe(member);
    {
        // The connection lives only in this block and is closed on both outcomes, before the form
        // gets its own connection settings below.
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return nullptr;
        const bool found = exists(&db, member, number);
        db.close();
        if (!found) {
            Messages::show(QStringLiteral("Eine Rechnung mit Nummer '") + number + QStringLiteral("' existiert nicht."),
                           2000);
            return nullptr;
        }
    }
    Platform::makeOwnerOnlyPath(QDir(programFolder()).filePath(QStringLiteral("config_1")));
    const QString config = programFolder() + QStringLiteral("config_1/") + d.configFile;
    if (!QFileInfo::exists(config))
        return nullptr;

    // Forms of the same member whose name holds a match of the number (12 also matches 123).
    bool maximized = false;
    if (mainWindow) {
        // Only the number is escaped; d.namePart enters the pattern as it is and is read as
        // regular expression text.
        const QRegularExpression re(QStringLiteral(".*") + d.namePart + QRegularExpression::escape(number));
        const QList<PWorkBox *> boxes = mainWindow->findChildren<PWorkBox *>();
        for (PWorkBox *box : boxes) {
            if (!re.match(box->objectName()).hasMatch())
                continue;
            QMdiSubWindow *frame = frameOf(box);
            // Read before close(), so that the new form comes up maximized when one of the closed
            // forms was.
            if ((frame && frame->isMaximized()) || box->isMaximized())
                maximized = true;
            box->close();
        }
    }

    auto *form = new PDataInput(workspace, d.namePart + number);
    form->setFont(QApplication::font());
    form->form()->loadLanguage(programFolder());
    connectToMain(mainWindow, form, SIGNAL(newCaption()), SLOT(listWindowsInMenu()));
    form->setDatabase(connectionSettings.driver, programFolder() + connectionSettings.databaseFile,
                      connectionSettings.host, connectionSettings.port, connectionSettings.user,
                      connectionSettings.password);
    form->loadConfig(config, QString(), mainWindow, workspace, {QStringLiteral("r_nr")}, {number});

    QMdiSubWindow *frame = frameOf(form);
    if (maximized) {
        if (frame)
            frame->showMaximized();
        else
            form->showMaximized();
    }
    // Only a form that did not end up maximized is centred. childCenter() is not told which window
    // is meant, so the new frame is made the active one before the call.
    const bool nowMaximized = frame ? frame->isMaximized() : form->isMaximized();
    if (!nowMaximized && mainWindow && mainWindow->metaObject()->indexOfSlot("childCenter()") >= 0) {
        if (frame && workspace)
            workspace->setActiveSubWindow(frame);
        QMetaObject::invokeMethod(mainWindow, "childCenter");
    }
    connectToMain(mainWindow, form, SIGNAL(broken()), SLOT(doNotQuit()));
    form->form()->adjustTriangle();
    return form;
}

} // namespace StoredInvoiceForms
