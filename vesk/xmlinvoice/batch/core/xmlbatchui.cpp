// The batch's window hooks without windows.
#include "xmlbatchui.h"

// Supplies do-nothing defaults for the hooks, so batch logic can run without windows and a
// subclass overrides just what it shows. The one state kept is the progress step: opening resets
// it, each step overwrites it, and the current value is read back from there.
XmlBatchUi::~XmlBatchUi() = default;

int XmlBatchUi::ask(const QString &, const QString &, const QStringList &)
{
    return 0;
}

void XmlBatchUi::inform(const QString &, const QString &) {}
void XmlBatchUi::processEvents(int) {}
void XmlBatchUi::setWaitCursor(bool) {}
void XmlBatchUi::setBusyTotal(int) {}
void XmlBatchUi::setBusyStep(int) {}

void XmlBatchUi::progressOpen(int)
{
    m_progress = 0;
}

void XmlBatchUi::progressText(const QString &) {}

void XmlBatchUi::progressStep(int step)
{
    m_progress = step;
}

int XmlBatchUi::progressCurrent() const
{
    return m_progress;
}

void XmlBatchUi::progressClose(int) {}
void XmlBatchUi::showWriteError(const QString &, const QString &) {}
void XmlBatchUi::openValidator(const QString &, const QString &) {}
void XmlBatchUi::finished(const QString &) {}

bool XmlBatchUi::correctInvoice(int, const QMap<QString, QStringList> &, const QString &,
                                bool *noDatabase)
{
    // The pointer may be null. Setting false keeps "nothing corrected" apart from "database could
    // not be opened".
    if (noDatabase)
        *noDatabase = false;
    return false;
}
