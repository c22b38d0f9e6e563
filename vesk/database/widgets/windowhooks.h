// The window side of the practice database's helpers.
#pragma once

// Installs what the helpers of the database library need from the windows: checkAhvNumber's
// message is made with any override cursor (the wait cursor) lifted, and the cursor is set again
// afterwards. main calls it once, after the application object exists.
void installDatabaseWindowHooks();
