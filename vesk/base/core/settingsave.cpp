/*
 * Saves through the given ini object and returns its result; a failure first shows the user that
 * object's own error text.
 */
#include "settingsave.h"

#include "messagesink.h"
#include "pinifile.h"

bool saveSettingOrTell(PIniFile &ini, const QString &fileName)
{
    if (ini.save(fileName))
        return true;
    Messages::show(QStringLiteral(" Die Einstellung wurde nicht gespeichert und gilt nur bis zum Ende des "
                                  "Programms. ")
                       + ini.errorString() + QLatin1Char(' '),
                   8000, QStringLiteral("Fehler"));
    return false;
}
