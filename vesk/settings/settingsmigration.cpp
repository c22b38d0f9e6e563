// Conversion of the settings files of earlier releases.
#include "settingsmigration.h"

#include "ownerfiles.h"
#include "pinifile.h"
#include "platformnames.h"
#include "programfolder.h"
#include "settingsfiles.h"
#include "textcoding.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>

namespace {

using namespace SettingsFiles;

// The problems met on the way, for the user: a file that could not be converted stays.
QStringList *notes = nullptr;

void note(const QString &text)
{
    if (notes)
        notes->append(text);
}

// Writes the text atomically in the 8-bit code page; false (with a note) when the page lacks a
// character of it or the file cannot be written.
bool writeFile(const QString &path, const QString &text)
{
    const QString missing = Platform::nonAnsiMessage(text);
    QString error = missing;
    if (missing.isEmpty() && TextCoding::writeAtomically(path, Platform::toAnsi(text), &error))
        return true;
    note(QStringLiteral(
             "%1: %2; die alte Datei bleibt und wird beim nächsten Start wieder versucht.")
             .arg(QDir::toNativeSeparators(path), error));
    return false;
}

// The old file, byte for byte, into ini.old/ first; only when the copy is whole is the old file
// removed, so nothing is lost.
bool retire(const QString &name, QString *error)
{
    QFile original(inFolder(name));
    if (!original.open(QIODevice::ReadOnly)) {
        *error = original.errorString();
        return false;
    }
    const QByteArray bytes = original.readAll();
    original.close();
    const QString copy = inFolder(QStringLiteral("ini.old/") + name);
    QString copyError;
    if (!TextCoding::writeAtomically(copy, bytes, &copyError)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(copy), copyError);
        return false;
    }
    QFile written(inFolder(name));
    if (!written.remove()) {
        *error = written.errorString();
        return false;
    }
    return true;
}

using Keys = QList<QPair<QString, QString>>;

// The group of vesk.ini that records each old file whose values were taken over: such a file is
// never read into vesk.ini again, so that a value changed since then stays even while the old
// file cannot be moved away.
const QString takenOverGroup = QStringLiteral("Uebernommene alte Dateien");

bool takenOver(const QString &name)
{
    PIniFile ini(inFolder(QStringLiteral("vesk.ini")));
    ini.setGroup(takenOverGroup);
    return !ini.readEntry(name).isEmpty();
}

// Writes the keys into the group of vesk.ini and marks the old file as taken over, both in one
// save; false (with a note) when the file could not be loaded or saved.
bool writeKeys(const QString &name, const QString &group, const Keys &keys)
{
    PIniFile ini(inFolder(QStringLiteral("vesk.ini")));
    const auto failed = [&] {
        note(QStringLiteral("%1: vesk.ini konnte nicht geschrieben werden; die Datei bleibt und "
                            "wird beim nächsten Start wieder versucht.")
                 .arg(name));
        return false;
    };
    if (!ini.isLoaded())
        return failed();
    ini.setGroup(group);
    for (const auto &key : keys)
        ini.writeEntry(key.first, key.second);
    ini.setGroup(takenOverGroup);
    ini.writeEntry(name, QDate::currentDate().toString(Qt::ISODate));
    return ini.save() || failed();
}

// The one way an old file is taken over: unless vesk.ini marks it as taken over already, write()
// puts its values in place (and marks it); then the file is moved into ini.old/. A file whose
// values are in place but which cannot be moved is named for the user and not read again.
template<typename Write>
void takeOver(const QString &name, Write write)
{
    if (!takenOver(name) && !write())
        return;
    QString error;
    if (!retire(name, &error))
        note(QStringLiteral(
                 "%1: übernommen, aber nicht nach ini.old verschoben (%2); die Datei wird "
                 "nicht mehr gelesen, vesk.ini gilt.")
                 .arg(name, error));
}

// Qt's text form of a date, "Sat May 20 1995", read with English names whatever the locale.
QString isoFromTextDate(const QString &value)
{
    const QStringList parts = value.simplified().split(QLatin1Char(' '));
    QDate date;
    if (parts.size() == 4)
        date = QLocale::c().toDate(parts.mid(1).join(QLatin1Char(' ')), QStringLiteral("MMM d yyyy"));
    if (!date.isValid())
        date = QLocale::c().toDate(value.simplified(), QStringLiteral("ddd MMM d yyyy"));
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// The seven lines of radresxy: the file's own when it has all seven, else the defaults for what
// it lacks.
QString radresxyValue(const QString &value)
{
    QString v = value;
    if (v.isEmpty() || v.split(QLatin1Char('\n')).size() < 2)
        v = QStringLiteral("107.50\n40.00");
    if (v.split(QLatin1Char('\n')).size() < 3)
        v += QStringLiteral("\n0\n0\n1\n1\n0");
    if (v.split(QLatin1Char('\n')).size() != 7)
        v = QStringLiteral("107.50\n40.00\n0\n0\n1\n1\n0");
    return v;
}

void migrateListFiles()
{
    struct ListFile {
        const char *name;
        QList<int> removed;
    };
    const QList<ListFile> files = {
        {"hideL_kd.cf", {0, 4, 5, 21, 22, 31, 32, 39, 40, 45, 46, 51, 52, 57, 58, 80, 81, 102, 103,
                         108, 109, 113, 114, 116, 117, 139, 140, 158, 159}},
        {"hideL_ga.cf", {0, 3, 4, 7, 8, 19, 20}},
        {"hideL_th.cf", {0, 6, 7, 13, 14, 21, 22, 27, 28, 32, 33}},
    };
    for (const ListFile &f : files) {
        const QString name = QString::fromLatin1(f.name);
        if (!QFile::exists(inFolder(name)))
            continue;
        takeOver(name, [&] {
            const QString text = readText(name);
            if (!text.trimmed().isEmpty()
                && !writeFile(inFolder(QStringLiteral("config_1/") + name),
                              SettingsMigration::convertHiddenLines(text, f.removed)))
                return false;
            return writeKeys(name, QString(), {});
        });
    }
}

// One old single-setting file: its group and keys; no keys means the file's condition does not
// hold and it stays. The copy in ini.old/ is the file as it was, so that nothing a conversion
// could not read is lost.
struct Conversion {
    QString group;
    Keys keys;
};

Conversion convert(const QString &name, const QString &text)
{
    const QString value = text.trimmed();
    const QStringList lines = splitLines(value);
    Conversion c;
    auto single = [&](const char *group, const char *key) {
        if (!value.isEmpty()) {
            c.group = QString::fromLatin1(group);
            c.keys = {{QString::fromLatin1(key), value}};
        }
    };
    if (name == QLatin1String("backstor")) {
        if (value.isEmpty())
            return c;
        c.group = QStringLiteral("Backup");
        QString target = lineAt(lines, 1);
        if (target.trimmed().isEmpty())
            target = programFolder().left(programFolder().size() - 9);
        c.keys = {{QStringLiteral("1. Zielordner"), target}};
        if (getVESK_Type(QStringLiteral("VESK_DEFAULT")).isEmpty()) {
            QString source = lineAt(lines, 0);
            if (source.trimmed().isEmpty()) {
                source = programFolder();
                source.chop(1);
            }
            c.keys << qMakePair(QStringLiteral("Eigener Quellordner"), source);
        }
    } else if (name == QLatin1String("birth")) {
        single("Geburtstagsanzeige", "Vorwarnzeit(Tage)");
    } else if (name == QLatin1String("r_datum")) {
        // A date that does not read stays in its file rather than becoming an empty setting.
        const QString date = value == QLatin1String("auto") ? value : isoFromTextDate(value);
        if (date.isEmpty())
            return c;
        c.group = QStringLiteral("Rechnung");
        c.keys = {{QStringLiteral("Datum"), date}};
    } else if (name == QLatin1String("rdiagnos")) {
        const QStringList raw = splitLines(text);
        if (text.isEmpty()
            || (lineAt(raw, 0).trimmed().isEmpty() && lineAt(raw, 1).trimmed().isEmpty()))
            return c;
        c.group = QStringLiteral("Standarddiagnose");
        c.keys = {{QStringLiteral("Katalog"), lineAt(raw, 0)},
                  {QStringLiteral("Code"), lineAt(raw, 1)},
                  {QStringLiteral("Text"), lineAt(raw, 2)}};
    } else if (name == QLatin1String("rinter")) {
        single("Rechnung", "Zahlungsfrist");
    } else if (name == QLatin1String("rcopy")) {
        single("Rechnung", "WasserzeichenKopie");
    } else if (name == QLatin1String("rpreview")) {
        single("Rechnung", "Vorschauzeichen");
    } else if (name == QLatin1String("riconOn")) {
        c.group = QStringLiteral("Rechnung");
        c.keys = {{QStringLiteral("Logo"), value == QLatin1String("1") ? QStringLiteral("YES")
                                                                       : QStringLiteral("NO")}};
    } else if (name == QLatin1String("radresxy")) {
        QStringList v = radresxyValue(value).split(QLatin1Char('\n'));
        for (QString &line : v)
            line = line.trimmed();
        c.group = QStringLiteral("Rechnung");
        c.keys = {{QStringLiteral("Xpos"), v.at(0)},     {QStringLiteral("Ypos"), v.at(1)},
                  {QStringLiteral("TP_Orig"), v.at(2)},  {QStringLiteral("TP_Kopie"), v.at(3)},
                  {QStringLiteral("TG_Orig"), v.at(4)},  {QStringLiteral("TG_Beleg"), v.at(5)},
                  {QStringLiteral("Vormund_Patient"), v.at(6)}};
    }
    return c;
}

void migrateSingleFiles()
{
    const char *const names[] = {"backstor", "birth",    "r_datum", "rdiagnos", "rinter",
                                 "rcopy",    "rpreview", "riconOn", "radresxy"};
    for (const char *n : names) {
        const QString name = QString::fromLatin1(n);
        if (!QFile::exists(inFolder(name)))
            continue;
        if (!takenOver(name) && convert(name, readText(name)).keys.isEmpty())
            continue;
        takeOver(name, [&] {
            const Conversion c = convert(name, readText(name));
            return writeKeys(name, c.group, c.keys);
        });
    }
}

void migrateTherapistFiles()
{
    const char *const names[] = {"chefNr", "chefNrCopy", "chefNrEZ", "chefNrLe", "chefNrLeCopy"};
    QStringList values;
    for (const char *n : names)
        values << readText(QString::fromLatin1(n)).trimmed();
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (values.at(i).isEmpty())
            continue;
        takeOver(name, [&] {
            return writeKeys(name, QStringLiteral("Therapeut"), {{name, values.at(i)}});
        });
    }
}

} // namespace

QString SettingsMigration::convertHiddenLines(const QString &oldText, const QList<int> &removed)
{
    QStringList entries = oldText.trimmed().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    QList<int> positions = removed;
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    for (int p : positions) {
        if (p >= 0 && p < entries.size())
            entries.removeAt(p);
    }
    QString result;
    for (const QString &e : entries)
        result += e + QLatin1Char('\t');
    return result;
}

QStringList SettingsMigration::run()
{
    QStringList problems;
    notes = &problems;
    const auto done = qScopeGuard([] { notes = nullptr; });
    QDir folder(programFolder());
    Platform::makeOwnerOnlyPath(folder.filePath(QStringLiteral("ini.old")));
    Platform::makeOwnerOnlyPath(folder.filePath(QStringLiteral("config_1")));
    if (!QFile::exists(inFolder(QStringLiteral("vesk.ini"))))
        PIniFile ini(inFolder(QStringLiteral("vesk.ini")));
    migrateListFiles();
    migrateSingleFiles();
    migrateTherapistFiles();
    return problems;
}

QString SettingsMigration::notice(const QStringList &problems)
{
    if (problems.isEmpty())
        return QString();
    return QStringLiteral(" Alte Einstellungsdateien:\n") + problems.join(QLatin1Char('\n'))
           + QLatin1Char(' ');
}
