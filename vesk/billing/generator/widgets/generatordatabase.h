// The practice database as the invoice generator window opens it.
#pragma once

#include <memory>

class PSQLiteDatabase;

// The practice database, or null when it cannot be connected (shown to the user unless quiet).
std::unique_ptr<PSQLiteDatabase> openGeneratorDatabase(bool quiet = false);
