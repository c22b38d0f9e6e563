// Shared helpers of the tools tests: a snapshot of an invoice's archive rows to see exactly
// which cells a tool changed, and a runner that answers the tools' dialogs.
#pragma once

#include "xmlbatchfixture.h"
#include "xmltoolsui.h"

#include <QMap>
#include <QStringList>

#include <functional>

class QDialog;
class PSQLiteDatabase;

// Every cell of the archive rows of one invoice, "table(role).column" -> value; therapist rows
// are told apart by their role (tel2P), other tables have one row per invoice.
QMap<QString, QString> archiveCells(PSQLiteDatabase *db, int invoiceNumber);
// The cells that differ, "table(role).column=value" (value after), sorted.
QStringList changedCells(const QMap<QString, QString> &before, const QMap<QString, QString> &after);

// Installs a dialog runner for its lifetime; each dialog goes to the next step in order. A
// dialog without a step left is cancelled (result 0) and counted in unexpected.
class DialogScript
{
public:
    using Step = std::function<int(QDialog *dialog)>;
    explicit DialogScript(QList<Step> steps);
    ~DialogScript();
    int unexpected = 0;
    QStringList captions;

private:
    QList<Step> m_steps;
    XmlToolsUi::Runner m_previous;
};

// Step helpers: fill input lines by key (dates as dd.MM.yyyy) and accept; cancel; press the
// message-box button with this text.
DialogScript::Step fillAndAccept(const QList<QPair<QString, QString>> &texts);
DialogScript::Step cancelDialog();
DialogScript::Step pressButton(const QString &text);
