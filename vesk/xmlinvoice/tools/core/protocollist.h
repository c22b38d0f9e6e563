// The creation protocols of the XML batch in xml_log, offered by their date and time.
#pragma once

#include <QList>
#include <QString>

namespace ProtocolList {

struct Entry
{
    QString shown; // "dd.MM.yyyy hh:mm:ss", with " (n)" for the n-th run of the same second
    QString path;  // absolute path of the file
};

// The protocol files "yyyy_MM_dd_hh_mm_ss_log.html" (or "…_ss_n_log.html" for a further run in
// the same second) of folder, newest first. Other files are not offered. Empty when the folder
// is missing.
QList<Entry> entries(const QString &folder);

// The whole file as text in the 8-bit code page the batch writes it in; false when it does not
// open.
bool read(const QString &path, QString *text);

} // namespace ProtocolList
