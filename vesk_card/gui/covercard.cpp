// The insurance-card lookup: number check, one request through the local proxy, the output lines.
#include "covercard.h"

#include "cardanswer.h"
#include "cardnumber.h"
#include "cardsettings.h"
#include "p4message.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

const QString kErrorHead = QStringLiteral("FEHLER: <br><br>");
constexpr int kNumberMessageMs = 5000;
constexpr int kStatusMessageMs = 8000;
constexpr int kNetworkMessageMs = 30000;
// A card's answer is a few KB; one beyond this is not kept in memory but given up.
constexpr qint64 kMaxAnswerBytes = 512 * 1024;

QString tooLargeText()
{
    return QStringLiteral("Die Antwort des Kartendienstes ist grösser als %1 KB; sie wird nicht "
                          "gelesen.")
        .arg(kMaxAnswerBytes / 1024);
}

constexpr int kRequestTimeoutMs = 30000;

const QString kHinHint = QStringLiteral("<br><br>Ist der HIN Client gestartet ?<br>Sind Sie angemeldet bei HIN ?");

// How long the answer may take; VESK_CARD_TIMEOUT_MS shortens it.
int requestTimeout()
{
    bool ok = false;
    const int cap = qEnvironmentVariableIntValue("VESK_CARD_TIMEOUT_MS", &ok);
    return ok && cap > 0 && cap < kRequestTimeoutMs ? cap : kRequestTimeoutMs;
}

// The requested address as the toolkit prints an address.
QString addressText(const QUrl &url)
{
    return QStringLiteral("QUrl(\"") + url.toDisplayString() + QStringLiteral("\")");
}

} // namespace

Covercard::Covercard()
    : m_waiting(std::make_unique<P4::Message>())
    , m_sink([](const QString &line) { qDebug().noquote().nospace() << line; })
{
    m_waiting->setButtons(0);
    m_waiting->parseTags(QStringLiteral("Die Daten werden tranferiert.<br><br>Bitte warten ..."));
    m_waiting->hide();
    // Closing the waiting message (Escape, close button) gives up the lookup; hiding it does not.
    connect(m_waiting.get(), &QDialog::finished, this, &Covercard::finish);
}

Covercard::~Covercard() = default;

void Covercard::write(const DebugLine &line)
{
    m_sink(line.text());
}

void Covercard::finish()
{
    if (m_ended)
        return;
    m_ended = true;
    emit done();
}

void Covercard::showError(const QString &reason, int ms)
{
    auto message = std::make_unique<P4::Message>();
    message->setButtons(0);
    message->parseTags(kErrorHead + reason);
    connect(message.get(), &QDialog::finished, this, &Covercard::finish);
    m_lastMessageTime = ms;
    message->showRaised(ms);
    m_messages.push_back(std::move(message));
}

void Covercard::lookup(const QString &cardNumber)
{
    if (m_started)
        return;
    m_started = true;

    const CardNumberCheck check = checkCardNumber(cardNumber);
    if (!check.ok()) {
        write(DebugLine().plain(QStringLiteral("Nummer ist falsch: ")).quoted(check.number));
        showError(check.message(), kNumberMessageMs);
        return;
    }

    const CardEndpoints endpoints = CardEndpoints::fromSettings();
    m_manager = new QNetworkAccessManager(this);
    m_manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, endpoints.proxyHost, endpoints.proxyPort));
    connect(m_manager, &QNetworkAccessManager::finished, this, &Covercard::replyFinished);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &Covercard::sslErrors);
    QPointer<QNetworkReply> reply = m_manager->get(QNetworkRequest(endpoints.requestUrl(check.number)));
    // The answer is taken as it arrives, and given up once it is larger than any card's data.
    connect(reply.data(), &QIODevice::readyRead, this, [this, reply] {
        if (m_ended || !reply || m_tooLarge)
            return;
        m_answer += reply->read(kMaxAnswerBytes + 1 - m_answer.size());
        if (m_answer.size() > kMaxAnswerBytes || reply->bytesAvailable() > 0) {
            m_tooLarge = true;
            m_answer.clear();
            reply->abort();
        }
    });
    // A card service that accepts the request and never answers would keep the program waiting
    // for ever: the request is given up after its time.
    QTimer::singleShot(requestTimeout(), this, [this, reply] {
        if (m_ended || !reply || reply->isFinished())
            return;
        m_timedOut = true;
        reply->abort();
    });

    m_waiting->show();
    m_waiting->raise();
    m_waiting->activateWindow();
}

void Covercard::sslErrors(QNetworkReply *reply, const QList<QSslError> &)
{
    if (m_ended)
        return;
    reply->ignoreSslErrors();
    write(DebugLine()
              .plain(QStringLiteral("replyFinished SSL"))
              .plain(QString::number(int(reply->error())))
              .plain(addressText(reply->url()))
              .plain(QStringLiteral("<br><br>")));
    finish();
}

void Covercard::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (m_ended)
        return;

    write(DebugLine()
              .plain(QStringLiteral("replyFinished"))
              .plain(QString::number(int(reply->error())))
              .plain(addressText(reply->url())));
    // Hidden, not closed: closing it would end the program.
    m_waiting->hide();

    if (m_timedOut) {
        const QString reason = QStringLiteral("Keine Antwort des Kartendienstes (Zeitüberschreitung nach %1 s).")
                                   .arg((requestTimeout() + 999) / 1000);
        write(DebugLine().quoted(reason));
        showError(reason + kHinHint, kNetworkMessageMs);
        return;
    }
    if (m_tooLarge) {
        const QString reason = tooLargeText();
        write(DebugLine().quoted(reason));
        showError(reason, kStatusMessageMs);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        write(DebugLine().quoted(reply->errorString()));
        showError(reply->errorString() + kHinHint, kNetworkMessageMs);
        return;
    }

    m_answer += reply->read(kMaxAnswerBytes + 1 - m_answer.size());
    if (m_answer.size() > kMaxAnswerBytes || reply->bytesAvailable() > 0)
        m_tooLarge = true;
    const QByteArray body = m_answer;
    m_answer.clear();
    if (m_tooLarge) {
        const QString reason = tooLargeText();
        write(DebugLine().quoted(reason));
        showError(reason, kStatusMessageMs);
        return;
    }
    const QString answer = CardAnswer::textFromBody(
        body, reply->header(QNetworkRequest::ContentTypeHeader).toString());
    // The service's answer itself is never printed: the practice program takes every line with
    // a TAB as a datum, and the answer is outside text. Only the data lines below carry it.

    const CardAnswer::Status status = CardAnswer::status(answer);
    switch (status) {
    case CardAnswer::Found: {
        const CardAnswer::Values values = CardAnswer::extract(answer);
        for (const auto &v : values)
            write(DebugLine::data(v.first, v.second));
        finish();
        break;
    }
    case CardAnswer::NoStatus:
        // Nothing to tell; the practice program acts once the process has ended.
        finish();
        break;
    default:
        showError(CardAnswer::statusMessage(status), kStatusMessageMs);
        break;
    }
}

#include "moc_covercard.cpp"
