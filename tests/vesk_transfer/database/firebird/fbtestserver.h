// Where the test server started by firebird-server.sh listens and keeps its database files.
#pragma once

#include <QString>

namespace FbTest {

// False (with a reason) when the server's state files are missing.
bool serverAvailable(QString *why);
// "127.0.0.1/<port>", the host part of a connection string.
QString host();
// A new database path in the folder the server user can write.
QString newDatabasePath(const QString &stem);
QString password();
QString user();

} // namespace FbTest

namespace FbTest {

// Gives the embedded engine of this process a lock folder of its own; call before any embedded
// use. Returns a folder for embedded database files.
QString embeddedFolder();

} // namespace FbTest
