// What the responses window makes of the MediData client's records during a download: the
// messages for its view, the counter and bar values, and when the client is to be ended.
#pragma once

#include <QString>
#include <QStringList>

class ResponseDownloadParser
{
public:
    struct Outcome {
        QStringList messages;   // rich-text pieces appended to the view, in order
        bool terminate = false; // ask the client to end (killed 5000 ms later)
    };

    // Handles the records of one piece of output, in order. A no-connection error and an
    // announced count of 0 end the examination of the piece.
    Outcome handle(const QStringList &records);

    int announced() const { return m_announced; }
    int received() const { return m_received; }
    int totalSteps() const { return m_totalSteps; }
    int progress() const { return m_progress; }
    int lcdDigits() const { return m_lcdDigits; }
    QString lcdText() const { return m_lcdText; }

private:
    int m_announced = 0;
    int m_received = 0;
    int m_totalSteps = 1000;
    int m_progress = 0;
    int m_lcdDigits = 5;
    QString m_lcdText = QStringLiteral("00/00");
};
