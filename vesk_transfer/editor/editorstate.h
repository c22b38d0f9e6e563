// The process-wide state of the editor sheets (one instance per process, never freed).
#pragma once

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolBar>

namespace P5 {

class CmdAction;
class Scintilla;

namespace EditorState {
extern Scintilla *current;             // cleared by the sheet's destructor
extern QPointer<QWidget> sheetParent;
extern QList<CmdAction *> actions;
extern QPointer<QComboBox> commentCombo;
extern QPointer<QToolBar> openBar;
extern QPointer<QToolBar> editBar;
extern QPointer<QToolBar> quitBar;
extern QString comment;
} // namespace EditorState

} // namespace P5
