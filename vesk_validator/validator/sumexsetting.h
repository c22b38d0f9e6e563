// The validator's own settings in the section [Sumex] of the practice's vesk.ini.
#pragma once

#include <QString>

namespace Z5 {

// Writes "key = value" into the section [Sumex] of the settings file and changes nothing else:
// vesk.ini is the practice program's, which keeps a "#" inside a value (its form colours are
// "#rrggbb") and has comments and an order of its own that a rewrite of the whole file would lose.
// The file keeps its encoding (the code page, or UTF-8 / UTF-16 after a byte-order mark) and its
// line ends; a missing file is created. False when it cannot be read or written (the file then
// stays as it was), with the German reason naming the file in *error (if given).
[[nodiscard]] bool storeSumexSetting(const QString &path, const QString &key, const QString &value,
                                     QString *error = nullptr);

} // namespace Z5
