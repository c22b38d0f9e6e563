// The therapists' roles on the invoice: the therapist chooser and the slots of the menu
// "Therapeut auswählen für", which store the chosen number in [Therapeut] of vesk.ini.
#pragma once

#include "positiondialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Created once as a child of the main window. Setting the service provider also sets the
// reduction-factor switch for that provider (reductionSwitched()) and names the provider in the
// main window's caption.
class TherapistRoleActions : public QObject
{
    Q_OBJECT
public:
    enum Role { All, Biller, Provider, BillerCopy, ProviderCopy, Payee };

    explicit TherapistRoleActions(QWidget *mainWindow);

    // The modal chooser "Therapeut als <role> auswählen" ("Therapeut für alle Funktionen
    // auswählen" for an empty role), therapists sorted by name; the chosen number, "" when
    // cancelled or without database.
    QString chooseTherapist(const QString &roleText);
    // Asks for the therapist of a role, stores it and confirms; a vesk.ini that is missing or
    // cannot be written is reported and nothing changes.
    void choose(Role role);
    // Makes nr the service provider without asking; with an empty nr asks first and confirms.
    // A therapist picked from a list is stored only while its number still names the therapist
    // listed (not deleted since the list was read, nor its number given to another); otherwise
    // the refusal names it and nothing changes.
    void makeProvider(const QString &nr);

signals:
    // The reduction factor was switched for the new provider: the main window moves the check
    // mark and the switch text of its menu and reloads the open service windows.
    void reductionSwitched(bool on);

private:
    // The chooser; what it listed of the picked therapist.
    PositionDialogs::ListedTherapist pickTherapist(const QString &roleText);

    QPointer<QWidget> m_main;
};
