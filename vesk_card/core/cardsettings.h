// Where the card lookup sends its request: the local proxy and the card-validation service.
#pragma once

#include <QString>
#include <QUrl>

// The endpoints from [Card] Proxy and [Card] Server of platform.ini, or VESK_CARD_PROXY and
// VESK_CARD_SERVER. The proxy is the HIN client on this computer ("localhost:5016").
struct CardEndpoints {
    QString proxyHost;
    quint16 proxyPort = 5016;
    QString server;

    static CardEndpoints fromSettings();
    // "host:port", "[v6-address]:port" or "host"; a missing or bad port gives 5016.
    static CardEndpoints withProxy(const QString &proxy, const QString &server);

    // The plain HTTP address of the lookup of one 20-digit card number.
    QUrl requestUrl(const QString &cardNumber) const;
};
