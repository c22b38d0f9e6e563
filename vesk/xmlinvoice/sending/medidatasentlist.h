// The list of invoices sent through MediData: the date range asked, the client's command line and
// the reading of the documents it reports into the text of a two-level tree.
#pragma once

#include "medidataclient.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

namespace MediData {

// From "yyyyMMdd" texts as the date lines give them (invalid or empty counts as ""): start ""
// and end given: start 2008-01-01; start given, end "": end today; both "": 2009-01-01 to today.
// Returned as "dd.MM.yyyy".
struct DateRange {
    QString from;
    QString to;
};
DateRange completeRange(const QString &fromYmd, const QString &toYmd, const QDate &today);

QStringList sentListArguments(const QString &programFolder, const QString &timeOut, const QString &sender,
                              const DateRange &range);

// The tree text of one document: label and value pairs separated by ";|;", label and value by
// ";;". First pair top level, second to eleventh one level down, the rest two levels down.
QString documentTreeText(const QString &data);

class SentListParser
{
public:
    struct Outcome {
        QStringList messages;
        bool terminate = false;
        bool buildResult = false; // the count arrived: the result window is to be made
        bool showResult = false;  // all announced documents arrived: resultText holds the tree
        QString resultText;
    };

    Outcome handle(const QStringList &records);

    int expected() const { return m_expected; }
    int received() const { return m_received; }
    int totalSteps() const { return m_totalSteps; }
    int progress() const { return m_progress; }
    int lcdDigits() const { return m_lcdDigits; }
    QString lcdText() const { return m_lcdText; }

private:
    void reset();

    bool m_resultBuilt = false;
    int m_expected = 0;
    int m_received = 0;
    QString m_data;
    int m_totalSteps = 1000;
    int m_progress = 0;
    int m_lcdDigits = 5;
    QString m_lcdText = QStringLiteral("00/00");
};

// One request of the sent list.
class SentListRun : public QObject
{
    Q_OBJECT
public:
    SentListRun(const QString &programFolder, const QStringList &arguments, QObject *parent = nullptr);

    bool start();
    bool isRunning() const { return m_client.isRunning(); }
    const SentListParser &parser() const { return m_parser; }

public slots:
    void cancel() { m_client.kill(); }

signals:
    void message(const QString &text);
    void countersChanged();
    void resultAnnounced();
    void resultComplete(const QString &treeText);
    void finished();

private:
    void handleRecords(const QStringList &records);

    QString m_folder;
    QStringList m_arguments;
    SentListParser m_parser;
    ClientRun m_client;
};

} // namespace MediData
