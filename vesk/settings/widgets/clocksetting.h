// Setting the computer's clock from a public time server (RFC 868).
#pragma once

#include <QString>

class QWidget;

namespace ClockSetting {

// Asks the time servers (6000 ms each, events running meanwhile) and sets the clock to the
// answer. The text for the user: no answer, clock set, answer received but the clock refused,
// or an answer that cannot be true (before 2025, or more than a year away from a clock that is
// itself past 2025), which leaves the clock alone.
QString run();
// The small stay-on-top window "Atomzeitserver Braunschweig" with the text, centred on the
// screen, closing itself after 4000 ms. Returns it (it deletes itself when closed).
QWidget *showResult(const QString &text);

} // namespace ClockSetting
