// Where the card lookup sends its request: the local proxy and the card-validation service.
#include "cardsettings.h"

#include "platformconfig.h"

namespace {
constexpr quint16 kDefaultProxyPort = 5016;
}

CardEndpoints CardEndpoints::fromSettings()
{
    const QString proxy = Platform::setting(QStringLiteral("Card"), QStringLiteral("Proxy"),
                                            "VESK_CARD_PROXY", QStringLiteral("localhost:5016"));
    const QString server = Platform::setting(QStringLiteral("Card"), QStringLiteral("Server"),
                                             "VESK_CARD_SERVER", QStringLiteral("covercard.hin.ch"));
    return withProxy(proxy, server);
}

CardEndpoints CardEndpoints::withProxy(const QString &proxy, const QString &server)
{
    CardEndpoints e;
    e.server = server.trimmed();
    const QString p = proxy.trimmed();
    QString portText;
    // A v6 address holds colons itself, so its port is looked for only behind the bracket:
    // "[::1]:8080" has close = 4, host "::1" and port text "8080".
    if (p.startsWith(QLatin1Char('['))) {
        const int close = p.indexOf(QLatin1Char(']'));
        // Without a closing bracket the length -1 takes all the rest as host, and the port becomes
        // the default.
        e.proxyHost = p.mid(1, close < 0 ? -1 : close - 1);
        if (close >= 0 && p.mid(close + 1).startsWith(QLatin1Char(':')))
            portText = p.mid(close + 2);
    } else {
        const int colon = p.lastIndexOf(QLatin1Char(':'));
        e.proxyHost = colon < 0 ? p : p.left(colon);
        if (colon >= 0)
            portText = p.mid(colon + 1);
    }
    // An empty text fails toUInt just as letters do, so "host", "host:abc", "host:0" and
    // "host:70000" all get the default port.
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    e.proxyPort = ok && port > 0 && port <= 65535 ? quint16(port) : kDefaultProxyPort;
    // ":8080" leaves the host empty; the port given with it is kept.
    if (e.proxyHost.isEmpty())
        e.proxyHost = QStringLiteral("localhost");
    return e;
}

QUrl CardEndpoints::requestUrl(const QString &cardNumber) const
{
    // The number goes in unescaped; Covercard::lookup passes only one that checkCardNumber
    // accepted, 20 plain digits.
    return QUrl(QStringLiteral("http://") + server
                + QStringLiteral("/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale")
                + QStringLiteral("?type=XML&langue=1&carte=") + cardNumber
                + QStringLiteral("&ReturnType=STPLUS"));
}
