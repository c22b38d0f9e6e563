// The windows of the XML 4.0 batch: warning boxes with German buttons, the progress window with
// its Stop button, the error window, the validator window, the end notice and the correction.
#pragma once

#include "waitcursor.h"
#include "xmlbatchui.h"

#include <QPointer>

class QWidget;
class progressBar;

class XmlBatchWindows : public XmlBatchUi
{
public:
    // parent: the main window (parent of the progress window); xmlCancel: the Stop flag.
    XmlBatchWindows(QWidget *parent, bool *xmlCancel);
    ~XmlBatchWindows() override;

    int ask(const QString &caption, const QString &text, const QStringList &buttons) override;
    void inform(const QString &caption, const QString &text) override;
    void processEvents(int ms) override;
    void setWaitCursor(bool on) override;
    void setBusyTotal(int steps) override;
    void setBusyStep(int step) override;
    void progressOpen(int totalSteps) override;
    void progressText(const QString &text) override;
    void progressStep(int step) override;
    int progressCurrent() const override;
    void progressClose(int delayMs) override;
    void showWriteError(const QString &caption, const QString &html) override;
    void openValidator(const QString &xmlFile, const QString &xsdFile) override;
    void finished(const QString &text) override;
    // The correction dialog of the stored invoice.
    bool correctInvoice(int invoiceNumber, const QMap<QString, QStringList> &checkEntries,
                        const QString &errorHtml, bool *noDatabase) override;

private:
    QWidget *m_parent;
    bool *m_cancel;
    QPointer<progressBar> m_progress;
    WaitCursor m_waitCursor{false};
};
