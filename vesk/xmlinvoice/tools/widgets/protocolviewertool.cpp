// The viewer of the XML batch's creation protocols.
#include "protocolviewertool.h"

#include "protocollist.h"
#include "toolwindows.h"
#include "xmltoolsui.h"

#include "dialoginput.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pinputlines.h"
#include "programfolder.h"

#include <QFontMetrics>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace ProtocolViewerTool {

// Lists the protocols found in the xml_log folder, lets the user pick one by its date and time and
// opens its content in a window of its own. The pick travels as text: the chosen label is looked
// up in the list of labels, and its position gives the file path.
QWidget *run(QWidget *parent)
{
    const QList<ProtocolList::Entry> entries = ProtocolList::entries(programFolder() + QStringLiteral("xml_log"));
    if (entries.isEmpty()) {
        Messages::show(QStringLiteral(" Keine Protokolldateien vorhanden. "), 4000);
        return nullptr;
    }
    // Filled in the same order as entries, so an index into one is valid for the other.
    QStringList shown;
    for (const ProtocolList::Entry &e : entries)
        shown << e.shown;

    QString path;
    {
        std::unique_ptr<dialogInput> dialog(new dialogInput(parent));
        const QString caption = QStringLiteral("Protokolle der XML-Generierung anzeigen");
        dialog->setWindowTitle(caption);
        dialog->buttonOk->setText(QStringLiteral("Protokoll anzeigen"));
        dialog->inputLines->addTitle(QStringLiteral("Protokoll vom"));
        dialog->inputLines->addComboLine(QStringLiteral("Datum/Uhrzeit"), shown);
        dialog->inputLines->setLineKey(QStringLiteral("Datum/Uhrzeit"));
        dialog->resize(QFontMetrics(dialog->inputLines->font()).horizontalAdvance(caption) + 100, 120);
        dialog->inputLines->setFocusFirstLine();
        if (XmlToolsUi::exec(dialog.get()) != 1)
            return nullptr;
        const int chosen = shown.indexOf(dialog->inputLines->text(QStringLiteral("Datum/Uhrzeit")));
        // A text that is not in the list gives -1, which must not reach at().
        if (chosen < 0)
            return nullptr;
        path = entries.at(chosen).path;
    }
    // The file is read before the viewer is created, so a failed read leaves no window to clean
    // up.
    QString text;
    if (!ProtocolList::read(path, &text))
        return nullptr;

    auto *viewer = new QTextEdit(nullptr);
    // The viewer has no parent; closing it deletes it. A caller must not use the returned pointer
    // after that.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setReadOnly(true);
    viewer->setWindowTitle(QStringLiteral("Protokolldatei für XML-Datentransfer: ") + path);
    viewer->setHtml(text);
    ToolWindows::showCentred(viewer, 600, 400);
    return viewer;
}

} // namespace ProtocolViewerTool
