// The shared settings files other workstations save while this program runs: rwerte (billing
// values), pmargins (payment slip and ESR participant) and pkonto (bank account).
#pragma once

namespace MainSettings {

// Registers the reader of refreshSharedSettings() (practiceglobals.h) and notes what the three
// files hold now, as the values were just read from them. Called once the start has read them.
void watchSharedFiles();

// Re-reads each of the three files whose bytes differ from what was last read (readBillingValues,
// readSlipLayout, readBankAccount): a value saved by another workstation reaches the next
// service and the next slip. A file unchanged is not read again into the values.
void refreshChangedSharedFiles();

} // namespace MainSettings
