// Modal dialogs of the tools on stored invoices.
#include "xmltoolsui.h"

#include <QDialog>

namespace XmlToolsUi {

namespace {
Runner &installed()
{
    static Runner runner;
    return runner;
}
} // namespace

Runner setRunner(Runner runner)
{
    Runner previous = installed();
    installed() = std::move(runner);
    return previous;
}

int exec(QDialog *dialog)
{
    if (installed())
        return installed()(dialog);
    return dialog->exec();
}

} // namespace XmlToolsUi
