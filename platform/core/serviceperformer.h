// Who performed a service, as the records of both XML files of an invoice name it: the invoice's
// provider, or the delegated therapist set on the service, under the provider's responsibility.
#pragma once

#include <QHash>
#include <QString>

namespace Platform {

// The role (tel2P) under which an invoice's archive keeps its copy of a therapist delegated on its
// services, beside "Rechnungssteller", "Leistungserbringer" and the others.
QString delegatedTherapistRole();

// The delegated therapist a stored service names (th_nr), trimmed; "" for none ("" or "0").
QString delegatedTherapistOf(const QString &storedNumber);

// The GLNs of one service record: provider_id and responsible_id.
struct ServiceParties
{
    QString provider, responsible;
};

// The parties of a service whose stored therapist is storedNumber (th_nr). archivedEans holds the
// EAN of every therapist the invoice keeps a copy of, by number (biller, provider, delegated
// therapists); providerEan is the EAN the invoice's <provider> names. The service was performed
// by its delegated therapist, with the EAN the invoice's copy of him keeps, else by the provider;
// the provider is responsible for it either way. A delegated therapist of whom the invoice keeps
// no copy or no EAN (an invoice made before delegated therapists were archived) counts as the
// provider, who stands for the delegation: a record never names someone the invoice does not.
ServiceParties serviceParties(const QString &storedNumber,
                              const QHash<QString, QString> &archivedEans,
                              const QString &providerEan);

} // namespace Platform
