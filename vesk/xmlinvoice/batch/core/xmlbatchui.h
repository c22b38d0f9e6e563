// What the XML 4.0 batch asks of its windows: questions, notices, the progress window, the error
// window, the validator and the correction of a stored invoice. The logic calls only this; the
// window library gives the real windows, tests a recorder.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class XmlBatchUi
{
public:
    virtual ~XmlBatchUi();

    // A warning box with these buttons (the first is the default); the index of the answer.
    // Without windows the first button is taken.
    virtual int ask(const QString &caption, const QString &text, const QStringList &buttons);
    // An information box with one "Ok" button; the caller goes on after it.
    virtual void inform(const QString &caption, const QString &text);
    // Gives the user interface up to ms milliseconds for its pending events (the Stop button).
    virtual void processEvents(int ms);
    virtual void setWaitCursor(bool on);

    // The busy bar handed to the fill operation (per position).
    virtual void setBusyTotal(int steps);
    virtual void setBusyStep(int step);

    // The batch's progress window.
    virtual void progressOpen(int totalSteps);
    virtual void progressText(const QString &text);
    virtual void progressStep(int step);
    virtual int progressCurrent() const;
    // Closes the window after delayMs (0: at once).
    virtual void progressClose(int delayMs);

    // The error window of a write error: the red error table and the protocol below it.
    virtual void showWriteError(const QString &caption, const QString &html);
    // The validator window on an invalid file.
    virtual void openValidator(const QString &xmlFile, const QString &xsdFile);
    // The end notice of a run whose files are not for MediData.
    virtual void finished(const QString &text);

    // Correction of a stored invoice's checked fields. Returns true when corrections were
    // written (the invoice is then done again); *noDatabase tells that the database could not
    // be opened. The default corrects nothing.
    virtual bool correctInvoice(int invoiceNumber, const QMap<QString, QStringList> &checkEntries,
                                const QString &errorHtml, bool *noDatabase);

protected:
    int m_progress = 0;
};
