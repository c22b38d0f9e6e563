// The name a save dialog's answer is written to once a suffix has been appended to it, and the
// question before that name replaces a file.
#pragma once

#include <QString>

class QWidget;

namespace P5 {

// The typed name with the suffix appended unless it already ends with it (compared in the case
// given); a blank name stays empty.
QString nameWithSuffix(const QString &typed, const QString &suffix, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The save dialog asked about replacing the name as typed, not about the name with an appended
// suffix. When the written name differs from the typed one and a file of that name exists, asks
// "Ja"/"Nein" (default "Nein") whether to replace it. True when the name may be written.
bool mayReplaceAppendedName(QWidget *parent, const QString &typed, const QString &written, const QString &title);

} // namespace P5
