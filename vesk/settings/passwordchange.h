// Switching the practice program to a new login password without a moment in which the password
// file and the encrypted files disagree.
#pragma once

#include <QString>

namespace PasswordChange {

// Re-encrypts db_con and backauto of the program folder from loginPassword to password and
// writes the password's digest into pwdFile, in this order: both files are first encrypted into
// temporary files beside them (and read back), then the password file is written, then the
// temporary files replace the old ones. Any failure before the last step leaves everything as it
// was; a failed replacement puts the old files and the old password file back. On success
// loginPassword becomes password and connectionSettings what db_con holds. A missing backauto is
// skipped, a missing db_con is written from connectionSettings (as at every start: a change cut
// off needs db_con.neu to be settled); a db_con or backauto that may not be replaced refuses the
// change, and so does one that is there but cannot be read (no permission, a read error of the
// medium): it is never written anew from nothing. Shows nothing: on failure *error, if given,
// names the file and the reason.
bool commit(const QString &password, const QString &pwdFile, QString *error = nullptr);

// Completes or withdraws a change that was cut off (the program ended between its steps), by the
// temporary files it left: when the password file holds loginPassword and db_con.neu decrypts
// under it to a connection (six lines, the port a number) while db_con does not, the temporary
// files replace the old ones; otherwise they are removed. Run after the login, before db_con is
// read.
void completeInterrupted(const QString &pwdFile);

// Whether loginPassword is still the password in force: the password file (pwd of the program
// folder) names it, or there is none. Another workstation that changed the password re-encrypted
// db_con and backauto under the new one; written under this program's old password they would be
// unreadable at the next start (the nightly backup then off, the connection lost). Empty when in
// force, else the German refusal of what (the action's name) would be saved.
QString staleLoginRefusal(const QString &what);

} // namespace PasswordChange
