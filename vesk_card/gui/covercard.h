// The insurance-card lookup: number check, one request through the local proxy, the output lines.
#pragma once

#include "cardoutput.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace P4 {
class Message;
}

// Looks up one insured person by card number: checks the number, sends one GET request to the
// card-validation service through the HIN client's HTTP proxy, shows a waiting message meanwhile
// and error messages afterwards, and writes the diagnostic and data lines (format in cardoutput.h).
// A request without complete answer after 30 s (VESK_CARD_TIMEOUT_MS shortens it) is given up
// with a message, like a network error.
// It emits done() once the program should end: at once after data lines, TLS errors or an answer
// without status, otherwise when the message shown last has been closed. One lookup per object.
class Covercard : public QObject
{
    Q_OBJECT

public:
    using LineSink = std::function<void(const QString &line)>;

    Covercard();
    ~Covercard() override;

    void lookup(const QString &cardNumber);

    // Where the lines go; by default they are debug messages (and so reach messageOutput).
    void setLineSink(LineSink sink) { m_sink = std::move(sink); }

    P4::Message *waitingMessage() const { return m_waiting.get(); }
    P4::Message *lastMessage() const { return m_messages.empty() ? nullptr : m_messages.back().get(); }
    int lastMessageTime() const { return m_lastMessageTime; }

public slots:
    void replyFinished(QNetworkReply *reply);
    void sslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

signals:
    void done();

private:
    void write(const DebugLine &line);
    void showError(const QString &reason, int ms);
    void finish();

    std::unique_ptr<P4::Message> m_waiting;
    std::vector<std::unique_ptr<P4::Message>> m_messages;
    QNetworkAccessManager *m_manager = nullptr;
    LineSink m_sink;
    int m_lastMessageTime = 0;
    bool m_started = false;
    bool m_ended = false;
    bool m_timedOut = false;
    bool m_tooLarge = false; // the answer passed kMaxAnswerBytes and was given up
    QByteArray m_answer;     // the answer as far as it has arrived
};
