// The dialogs, questions and messages around the services exchange file, shared by the main
// window's "Nicht verrechnete Leistungen" entries and the service window's grid menu.
#pragma once

#include "serviceexchange.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ServiceExchangeUi {

// Tests answer the file dialogs and the yes/no questions through these; an empty hook means the
// real dialog. FileAsker gets the caption and whether a file is saved; an empty name cancels.
// Asker gets the caption and text and answers the "yes" button.
using FileAsker = std::function<QString(const QString &caption, bool save)>;
using Asker = std::function<bool(const QString &caption, const QString &text)>;
FileAsker setFileAsker(FileAsker asker);
Asker setAsker(Asker asker);

// The open services of the case (or of every case when a number is empty) to a chosen file.
void exportToFile(QWidget *parent, const QString &patientNr, const QString &caseNr);
// The services of a chosen file into rechpos_1_vesk (only the case's lines when both numbers are
// given), then the open service window reloads. A damaged file, or one with a line the
// catalogues do not price, is refused with its report and nothing is stored; the lines of other
// cases than the one given are named in the closing message. `caseStillThere`, when given, is asked
// once the file is chosen; false (the window's case was deleted meanwhile) stores nothing.
void importFromFile(QWidget *parent, const QString &patientNr, const QString &caseNr,
                    const std::function<bool()> &caseStillThere = {});
// The grid rows (34 texts) of the window's case to a chosen file.
void exportGridToFile(QWidget *parent, const QList<QStringList> &rows, const QString &patientNr,
                      const QString &caseNr);
// The services of the case from a chosen file, checked, as service lines (index 4 on of the
// returned list; empty when nothing is to be added). A line the catalogues do not price refuses
// the file with its report. *otherCases names the lines of other cases, which are left out.
// *mark identifies the file: the window records it as imported when it saves the lines.
// shownRows: the grid rows (ServiceColumn) the lines are to be added to. A line the case holds
// already, open or billed, or that the grid shows (ServiceExchange::HeldServices, the question the
// import asks) is not returned but named in *alreadyShown (HeldServices::describe). A line that
// changes a service its source gave before is not returned either but named in *changedAtSource
// (SourceChange::text): only the import into the case takes such a change. A line of a position
// the case holds that day under another count, or of an unusual date or count, is asked about
// (ServiceExchange::askedLinesQuestion) and returned only with "Ja"; else it is named in *leftOut,
// as is a second day-clinic flat rate of a day, which is never returned.
QStringList readFileForCase(QWidget *parent, const QString &patientNr, const QString &caseNr,
                            const QList<QStringList> &shownRows, QStringList *alreadyShown,
                            QStringList *otherCases = nullptr, ServiceExchange::FileMark *mark = nullptr,
                            QStringList *changedAtSource = nullptr, QStringList *leftOut = nullptr);
// The closing message's addition naming the lines left out as there already (empty for none).
QString alreadyShownText(const QStringList &alreadyShown);
// The closing message's addition naming the lines of other cases (empty for none).
QString otherCasesText(const QStringList &otherCases);

// Opens the report window of a rejected import (a top-level text browser, closed by the user).
void showRejectReport(const QString &html);

} // namespace ServiceExchangeUi
