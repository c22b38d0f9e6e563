// The dialogs of the tariff tools: folder and file choice, the "Ok, Weiter" question, the
// choice of a catalogue version and of a language.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace TariffBuildDialogs {

// Folder choice showing folders only, filter "Ordner (*)", buttons "Auswählen" and "Abbrechen"
// (pointing-hand cursor, at least as wide as their text + 10). The chosen folder without a final
// "/", or "" when cancelled.
QString chooseFolder(QWidget *parent, const QString &caption);
// The standard save-file dialog with the filter "Dateien (*)" in the program folder; "" when
// cancelled.
QString chooseFile(QWidget *parent, const QString &caption);

// Tests answer the two choices without a dialog; an empty function restores the dialogs.
using Chooser = std::function<QString(const QString &caption)>;
void setFolderChooser(Chooser chooser);
void setFileChooser(Chooser chooser);

// A modal question with the label text and the buttons okText (accepts) and "Abbrechen";
// the mouse pointer on okText. True when accepted.
bool confirm(const QString &caption, const QString &text,
             const QString &okText = QStringLiteral("Ok, Weiter"));
// A modal choice of one of items in a combo box (the first current), "Ok" and "Abbrechen". The
// chosen index, -1 when not accepted.
int chooseItem(const QString &caption, const QStringList &items);
// The language dialog "Tarmed-Listen erstellen": 0 "Deutsch" (preselected), 1 "Französisch",
// 2 "Italienisch"; -1 when not accepted.
int chooseLanguage();

// A message window on the desktop, centred, closing itself after ms.
void showMessage(const QString &text, int ms);

} // namespace TariffBuildDialogs
