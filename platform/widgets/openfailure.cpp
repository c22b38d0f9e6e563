/*
 * Passes files and folders to the desktop and reports a refusal in one uniform German failure box.
 * The entry points build the box as plain data with failureBox and hand it to showBox, which gives
 * it to the installed sink or, without one, shows a modal QMessageBox. The sink is state shared by
 * the whole process.
 */
#include "openfailure.h"

#include "desktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace Platform {

namespace {

// The static starts as an empty std::function, which showBox treats as "use the message box".
OpenFailureSink &currentSink()
{
    static OpenFailureSink sink;
    return sink;
}

void showBox(const OpenFailureBox &box)
{
    if (currentSink()) {
        currentSink()(box);
        return;
    }
    QMessageBox message(QMessageBox::Critical, box.title, box.text, QMessageBox::NoButton, box.parent);
    message.addButton(box.button, QMessageBox::AcceptRole);
    message.exec();
}

OpenFailureBox failureBox(QWidget *parent, const QString &what, const QString &path)
{
    return {parent, QStringLiteral("Öffnen:"),
            what + QStringLiteral(":\n") + path + QStringLiteral("\nkonnte nicht geöffnet werden."),
            QStringLiteral("OK")};
}

// A wait cursor the caller set must not stay over the box.
void takeBackOverrideCursor()
{
    // Override cursors form a stack: if the caller set two, one is still active afterwards.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace

OpenFailureSink setOpenFailureSink(OpenFailureSink sink)
{
    OpenFailureSink previous = currentSink();
    currentSink() = std::move(sink);
    return previous;
}

bool openFileWithVerb(const QString &path, const QString &verb, bool removeOnFailure,
                      bool showMessage)
{
    const QString nativePath = QDir::toNativeSeparators(path);
    const QString effectiveVerb = verb.isEmpty() ? QStringLiteral("open") : verb;
    if (Desktop::instance().openDocument(nativePath, effectiveVerb))
        return true;
    if (showMessage) {
        takeBackOverrideCursor();
        showBox(failureBox(nullptr, QStringLiteral("Die Datei"), nativePath));
    }
    // The file is deleted only after the box has been handled; a modal box blocks until the user
    // closes it.
    if (removeOnFailure)
        QFile::remove(nativePath);
    return false;
}

void reportOpenFailure(const QString &path)
{
    showBox(failureBox(QApplication::activeWindow(), QStringLiteral("Die Datei"),
                       QDir::toNativeSeparators(path)));
}

bool openFolderWithMessage(const QString &folder)
{
    const QString nativeFolder = QDir::toNativeSeparators(folder);
    if (Desktop::instance().openFolder(nativeFolder))
        return true;
    takeBackOverrideCursor();
    showBox(failureBox(nullptr, QStringLiteral("Der Ordner"), nativeFolder));
    return false;
}

} // namespace Platform
