// The one place where the tools on stored invoices run their modal dialogs and message boxes, so
// that tests can answer them without a user.
#pragma once

#include <functional>

class QDialog;

namespace XmlToolsUi {

// Runs a dialog modally and returns its result; a test installs its own runner, which may fill
// the dialog, click one of its buttons and return the result. A null runner restores exec().
using Runner = std::function<int(QDialog *dialog)>;
Runner setRunner(Runner runner);
int exec(QDialog *dialog);

} // namespace XmlToolsUi
