// Readers of the start-up settings of the practice program.
#include "mainsettings.h"
#include "sharedsettingsfiles.h"
#include "atomicwriter.h"

#include "billingsettings.h"
#include "billingvalues.h"
#include "codelists.h"
#include "inilines.h"
#include "cryptfile.h"
#include "messagesink.h"
#include "officelauncher.h"
#include "passwordchange.h"
#include "pinifile.h"
#include "platformnames.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "settingsfiles.h"

#include <QByteArray>
#include <sys/stat.h>
#include <QHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString wordPath;
QString excelPath;
SlipLayout slipLayout;
QStringList invoiceTitles;
BankAccount bankAccount;
TarmedListSettings tarmedListSettings;
bool reportingOn = false;
bool &reductionFactorOn = reductionFactorSwitch;
bool rfeCodesOn = false;
bool medicamentEanOn = false;

namespace {

using namespace SettingsFiles;

const char kWordDefault[] = "c:\\Programme\\Microsoft Office\\Office\\winword.exe";
const char kExcelDefault[] = "c:\\Programme\\Microsoft Office\\Office\\excel.exe";

// A repaired or default settings file: what cannot be written is logged, the value in use holds
// for this run.
void writeText(const QString &name, const QString &text)
{
    QString error;
    if (!Platform::writeFileAtomically(inFolder(name), Platform::toAnsi(text), &error))
        qWarning().noquote() << error;
}

double numberOrZero(const QString &text)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok ? double(value) : 0.0;
}

// The value of the key when vesk.ini is loaded, else the default; one settings object per read.
QString iniValue(const QString &group, const QString &key, const QString &defaultValue)
{
    PIniFile ini(inFolder(QStringLiteral("vesk.ini")));
    if (!ini.isLoaded())
        return defaultValue;
    ini.setGroup(group);
    return ini.readEntry(key, defaultValue);
}

bool switchOn(const QString &group, const QString &key)
{
    return iniValue(group, key, QStringLiteral("Aus")).toLower() == QLatin1String("ein");
}

QString chooseCandidate(QString path, const QStringList &candidates)
{
    Platform::OfficeLauncher &launcher = Platform::OfficeLauncher::instance();
    for (const QString &candidate : candidates) {
        if (launcher.exists(path))
            break;
        path = candidate;
    }
    return path;
}

const QStringList &defaultBillingValues()
{
    static const QStringList values = {
        QStringLiteral("0.80"), QStringLiteral("0.97"), QStringLiteral("0.00"),
        QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"),
        QStringLiteral("0.00"), QStringLiteral("1.00"), QStringLiteral("1.00"),
        QStringLiteral("1.00")};
    return values;
}

QString threeDecimals(const QString &value)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    return QString::number(ok ? number : 0.0, 'f', 3);
}

} // namespace

namespace MainSettings {

bool logoFlagFromValue(const QString &value)
{
    const QString v = value.trimmed();
    const QString lower = v.toLower();
    return !(lower == QLatin1String("no") || lower == QLatin1String("nein")
             || lower == QLatin1String("off") || v == QLatin1String("0"));
}

void readOfficePaths()
{
    wordPath = QString::fromLatin1(kWordDefault);
    excelPath = QString::fromLatin1(kExcelDefault);
    bool opened = false;
    const QStringList lines = splitLines(readText(QStringLiteral("wordexcel"), &opened));
    if (opened) {
        wordPath = lineAt(lines, 0).trimmed();
        excelPath = lineAt(lines, 1).trimmed();
    }
    wordPath = chooseCandidate(wordPath, Platform::OfficeLauncher::wordCandidates());
    excelPath = chooseCandidate(excelPath, Platform::OfficeLauncher::excelCandidates());
}

void readListFont(const QFont &fallback)
{
    bool opened = false;
    const QString text = readText(QStringLiteral("font"), &opened);
    if (!opened) {
        listFont() = fallback;
        return;
    }
    if (text.trimmed().isEmpty())
        return;
    QFont font = listFont();
    font.fromString(text.trimmed());
    if (font.pointSize() > 29 || font.pointSize() < 4) {
        font.setPointSize(8);
        listFont() = font;
        writeText(QStringLiteral("font"), font.toString());
    } else {
        listFont() = font;
    }
}

QString connectionFileText()
{
    const ConnectionSettings &c = connectionSettings;
    return QStringList{c.driver, c.host, c.databaseFile, c.user, c.password,
                       QString::number(c.port)}.join(QLatin1Char('\n'));
}

bool readConnectionFile()
{
    PasswordChange::completeInterrupted(inFolder(QStringLiteral("pwd")));
    const QString path = inFolder(QStringLiteral("db_con"));
    QFile file(path);
    // An empty db_con is what an earlier version left when its write failed after emptying the
    // file: read, it would be six empty fields and no connection at all. It counts as missing.
    if (!file.exists() || (QFileInfo(path).isFile() && file.size() == 0)) {
        // The defaults hold for this run either way; a file that cannot be made is logged.
        QString error;
        if (!writeCryptFile(connectionFileText(), path, loginPassword, &error))
            qWarning().noquote() << error;
        return true;
    }
    if (connectionFileUnreadable()) {
        connectionSettings.databaseFile.clear();
        return false;
    }
    connectionSettings = connectionOfThisStart();
    return true;
}

bool connectionFileUnreadable()
{
    const QString path = inFolder(QStringLiteral("db_con"));
    if (!QFileInfo::exists(path))
        return false;
    QFile file(path);
    return !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly);
}

ConnectionSettings connectionOfThisStart()
{
    const QString path = inFolder(QStringLiteral("db_con"));
    QFile file(path);
    // Missing: the windows connect with the settings in use (the defaults at start), which
    // readConnectionFile writes into a new db_con. There but not to be opened: no database (the
    // default file may be another practice's, or an empty one).
    if (connectionFileUnreadable()) {
        ConnectionSettings none = connectionSettings;
        none.databaseFile.clear();
        return none;
    }
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return connectionSettings;
    file.close();
    const QStringList lines = readCryptFile(path, loginPassword).split(QLatin1Char('\n'));
    ConnectionSettings s;
    s.driver = lineAt(lines, 0);
    s.host = lineAt(lines, 1);
    // An SQLite file name as every window joins it to the program folder: "daten\praxis.db"
    // written on Windows is "daten/praxis.db" (the file itself keeps what the user wrote).
    s.databaseFile = s.driver == QLatin1String("SQLite") ? practiceDatabaseName(lineAt(lines, 2))
                                                         : lineAt(lines, 2);
    s.user = lineAt(lines, 3);
    s.password = lineAt(lines, 4);
    s.port = lineAt(lines, 5).trimmed().toInt();
    return s;
}

QString defaultFileText(const QString &name)
{
    if (name == QLatin1String("rwerte")) {
        QStringList normalised;
        for (const QString &v : defaultBillingValues())
            normalised << threeDecimals(v);
        return normalised.join(QLatin1Char('\n'));
    }
    if (name == QLatin1String("pmargins"))
        return QStringLiteral("15.0\n10.0\n\n11.5\n202.0\n278.5\n\n2.54");
    if (name == QLatin1String("rtitle")) {
        return QStringList{QStringLiteral("Arztrechnung"), QStringLiteral("Rückforderungsbeleg"),
                           QStringLiteral("Arztrechnung"), QStringLiteral("Arztrechnung"),
                           QStringLiteral("M"), QStringLiteral("M")}.join(QLatin1Char('\n'));
    }
    return QString();
}

QStringList storedBillingValues(QStringList *unreadable, bool *fileRead, QStringList *beyond)
{
    QStringList values = defaultBillingValues();
    bool opened = false;
    const bool exists = QFile::exists(inFolder(QStringLiteral("rwerte")));
    const QString text = exists ? readText(QStringLiteral("rwerte"), &opened) : QString();
    if (fileRead)
        *fileRead = !exists || opened;
    QList<int> kept; // lines that cannot be read: kept as the file holds them
    if (beyond)
        beyond->clear();
    if (opened) {
        const QStringList lines = splitLines(text);
        if (beyond)
            *beyond = lines.mid(values.size());
        // "0,89" is read as 0.89; an empty line (an older, shorter file) takes the line's start
        // value. A line that is no plain number, or lies outside its line's bounds, is no value:
        // it is kept as written (a save of other lines writes it back) and named.
        for (int i = 0; i < values.size() && i < lines.size(); ++i) {
            QString line = lines.at(i).trimmed();
            if (line.isEmpty())
                continue;
            line.replace(QLatin1Char(','), QLatin1Char('.'));
            const QString why = BillingValues::valueRefusal(i, line);
            if (why.isEmpty()) {
                values[i] = line;
                continue;
            }
            values[i] = lines.at(i).trimmed();
            kept << i;
            if (unreadable)
                *unreadable << QStringLiteral(" Zeile %1: '%2' ").arg(i + 1).arg(lines.at(i).trimmed())
                                   + QStringLiteral("(") + why + QStringLiteral(") ");
        }
    }
    for (int i = 0; i < values.size(); ++i)
        if (!kept.contains(i))
            values[i] = threeDecimals(values.at(i));
    return values;
}

QStringList pricedBillingValues(const QStringList &stored)
{
    QStringList values = stored;
    for (int i = 0; i < values.size(); ++i)
        if (!BillingValues::valueRefusal(i, values.at(i)).isEmpty())
            values[i].clear();
    return values;
}

void readBillingValues()
{
    if (!QFile::exists(inFolder(QStringLiteral("rwerte")))) {
        // Made under the lock of the saves, and only when still missing: another workstation's
        // save in between is not replaced by the defaults.
        IniLine::SaveLock lock(inFolder(QStringLiteral("rwerte")));
        if (!QFile::exists(inFolder(QStringLiteral("rwerte")))) {
            billingValues = defaultFileText(QStringLiteral("rwerte")).split(QLatin1Char('\n'));
            if (lock.isHeld())
                writeText(QStringLiteral("rwerte"), billingValues.join(QLatin1Char('\n')));
            else
                qWarning().noquote() << lock.errorString();
            return;
        }
    }
    QStringList unreadable;
    bool fileRead = false;
    const QStringList stored = storedBillingValues(&unreadable, &fileRead);
    if (!fileRead) {
        // The practice's values are unknown: none stands in for them (pricing that needs one
        // refuses), and the file is left as it is.
        billingValues = unreadableBillingValues();
        Messages::Notice notice;
        notice.text = QStringLiteral(" Die Datei '") + QDir::toNativeSeparators(inFolder(QStringLiteral("rwerte")))
                      + QStringLiteral("' mit den Abrechnungswerten (Taxpunktwerte, Mehrwertsteuer) kann "
                                       "nicht gelesen werden. \n\n Leistungen, die diese Werte brauchen, "
                                       "werden nicht berechnet, und die Datei wird nicht überschrieben. "
                                       "Bitte die Datei prüfen (Zugriffsrechte, Datenträger) und das "
                                       "Programm neu starten. ");
        notice.caption = QStringLiteral("Fehler");
        notice.ms = 0;
        Messages::show(notice);
        return;
    }
    billingValues = pricedBillingValues(stored);
    if (!unreadable.isEmpty()) {
        Messages::Notice notice;
        notice.text = QStringLiteral(" Die Datei 'rwerte' enthält Werte, die nicht gelesen werden "
                                     "können: \n")
                      + unreadable.join(QLatin1Char('\n'))
                      + QStringLiteral("\n Leistungen, die einen dieser Werte brauchen, werden nicht "
                                       "berechnet; die Zeilen bleiben in der Datei, wie sie sind. Bitte "
                                       "unter 'Andere Abrechnungswerte' den Wert eintragen und "
                                       "speichern. ");
        notice.caption = QStringLiteral("Fehler");
        notice.ms = 10000;
        Messages::show(notice);
    }
}

QStringList unreadableBillingValues()
{
    QStringList values;
    for (int i = 0; i < defaultBillingValues().size(); ++i)
        values << QString();
    return values;
}

bool billingValuesUnread()
{
    return billingValues.size() == defaultBillingValues().size()
           && billingValues == unreadableBillingValues();
}

void readSlipLayout()
{
    QString text = readText(QStringLiteral("pmargins"));
    if (text.isEmpty())
        text = defaultFileText(QStringLiteral("pmargins"));
    const QStringList lines = splitLines(text);
    // A file with text replaces every value: a line it lacks reads empty (a number 0), except the
    // character spacing, which is 2.54 unless the file has all eight lines. The same reader serves
    // the start-up, the invoice check and the invoice generator.
    SlipLayout layout;
    auto number = [&](int i) { return i < lines.size() ? numberOrZero(lines.at(i)) : 0.0; };
    layout.leftMargin = number(0);
    layout.topMargin = number(1);
    layout.esrParticipant = lineAt(lines, 2);
    layout.esrFontSize = number(3);
    layout.esrX = number(4);
    layout.esrY = number(5);
    layout.trustCentre = lineAt(lines, 6);
    layout.esrPitch = lines.size() < 8 ? 2.54 : numberOrZero(lines.at(7));
    slipLayout = layout;
}

void readInvoiceTitles()
{
    QString text = readText(QStringLiteral("rtitle"));
    if (text.isEmpty())
        text = defaultFileText(QStringLiteral("rtitle"));
    const QStringList defaults = defaultFileText(QStringLiteral("rtitle")).split(QLatin1Char('\n'));
    const QStringList lines = splitLines(text);
    invoiceTitles = defaults;
    for (int i = 0; i < 6 && i < lines.size(); ++i)
        invoiceTitles[i] = lines.at(i);
}

void readBankAccount()
{
    QStringList lines = splitLines(readText(QStringLiteral("pkonto")));
    while (lines.size() < 6)
        lines << QString();
    QString *values[6] = {&bankAccount.address1, &bankAccount.address2, &bankAccount.address3,
                          &bankAccount.accountNumber, &bankAccount.layoutCode,
                          &bankAccount.customerNumber};
    // A line that is empty or blank keeps the current value.
    for (int i = 0; i < 6; ++i) {
        if (!lines.at(i).trimmed().isEmpty())
            *values[i] = lines.at(i).trimmed();
    }
}

QString chooseTarmedDateFolder(const QString &languageFolder, const QDate &today)
{
    QDir dir(inFolder(QStringLiteral("tariffs/tar_list/") + languageFolder));
    QStringList names;
    const QStringList all = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : all) {
        if (name.size() > 7)
            names << name;
    }
    if (names.isEmpty())
        return QString();
    const int todayNumber = today.toString(QStringLiteral("yyyyMMdd")).toInt();
    QString chosen = names.first();
    int chosenNumber = -1;
    for (const QString &name : names) {
        const int number = name.toInt();
        if (number <= todayNumber && number > chosenNumber) {
            chosen = name;
            chosenNumber = number;
        }
    }
    chosen += QLatin1Char('/');
    chosen.replace(QLatin1String("UVG"), QLatin1String("KVG"));
    return chosen;
}

void readTarmedSettings(PIniFile &ini, const QDate &today)
{
    if (!ini.isLoaded())
        return;
    ini.setGroup(QStringLiteral("Tarmed"));
    TarmedListSettings &t = tarmedListSettings;
    t.languageFolder = ini.readEntry(QStringLiteral("Sprache"), QStringLiteral("deutsch/"));
    t.dateFolder = ini.readEntry(QStringLiteral("Datum"));
    t.chapter = ini.readEntry(QStringLiteral("Kapitel"), QStringLiteral("02"));
    t.lastPosition = ini.readEntry(QStringLiteral("LetztePosition"));
    t.lastPositionG = ini.readEntry(QStringLiteral("LetztePositionG"));
    if (t.dateFolder.isEmpty())
        t.dateFolder = chooseTarmedDateFolder(t.languageFolder, today);
}

void setTarmedListFiles()
{
    TarmedListSettings &t = tarmedListSettings;
    const QString lists = inFolder(QStringLiteral("tariffs/tar_list/")) + t.languageFolder
                          + t.dateFolder + QStringLiteral("lists/");
    t.chapterListFile = lists + t.chapter + QStringLiteral(".txt");
    t.chapter00ListFile = lists + QStringLiteral("00.txt");
    t.migelListFile = inFolder(QStringLiteral("migel_list/deutsch.txt"));
    t.laborListFile = inFolder(QStringLiteral("labor_list/deutsch.txt"));
    t.physioListFile = inFolder(QStringLiteral("physio_list/deutsch.txt"));
    t.searchText.clear();
}

void readModuleSwitches(bool *validatorMarked, bool *birthdayMarked)
{
    // A vesk.ini that is there and cannot be read leaves every switch at its default: the user is
    // told, the file stays as it is, and pricing waits for the practice's switches.
    const QString iniPath = inFolder(QStringLiteral("vesk.ini"));
    bool unread = false;
    if (QFileInfo::exists(iniPath)) {
        const PIniFile probe(iniPath);
        unread = !probe.isLoaded();
    }
    pricingSwitchesUnread = unread;
    if (unread) {
        Messages::Notice notice;
        notice.text = QStringLiteral(" Die Datei '") + QDir::toNativeSeparators(iniPath)
                      + QStringLiteral("' mit den Einstellungen kann nicht gelesen werden. \n\n Die "
                                       "Abrechnungsschalter (Reduktionsfaktor, Labor Zuschlag, "
                                       "Validator) sind nicht bekannt: Tarmed-Leistungen werden nicht "
                                       "berechnet, und die Datei wird nicht überschrieben. Bitte die "
                                       "Datei prüfen (Zugriffsrechte, Datenträger) und das Programm "
                                       "neu starten. ");
        notice.caption = QStringLiteral("Fehler");
        notice.ms = 0;
        Messages::show(notice);
    }
    const QString validator = iniValue(QStringLiteral("Validatoren"), QStringLiteral("VESK"),
                                       QStringLiteral("EIN"));
    const QString lower = validator.toLower();
    if (validatorMarked) {
        *validatorMarked = !(lower == QLatin1String("aus") || lower == QLatin1String("off")
                             || validator == QLatin1String("0"));
    }
    reportingOn = switchOn(QStringLiteral("Berichtsmeldungen"), QStringLiteral("Anzeige"));
    if (reportingOn)
        loadReportingFile();
    reductionFactorOn = switchOn(QStringLiteral("DavUzodo"), QStringLiteral("Reduktionsfaktor"));
    rfeCodesOn = switchOn(QStringLiteral("Medkey-RFE-Code"), QStringLiteral("Anzeige"));
    if (rfeCodesOn)
        readRfeCodes();
    medicamentEanOn = switchOn(QStringLiteral("Medikamente"), QStringLiteral("EAN"));
    labSupplementOn = switchOn(QStringLiteral("Labor"), QStringLiteral("Zuschlag"));
    const QString warning = iniValue(QStringLiteral("Geburtstagsanzeige"),
                                     QStringLiteral("Vorwarnzeit(Tage)"), QStringLiteral("-"));
    if (birthdayMarked)
        *birthdayMarked = warning != QLatin1String("-");
}

ChoiceMarks readChoiceMarks()
{
    ChoiceMarks marks;
    if (!QFile::exists(inFolder(QStringLiteral("vesk.ini"))))
        return marks;
    PIniFile ini(inFolder(QStringLiteral("vesk.ini")));
    ini.setGroup(QStringLiteral("Rechnung"));
    const QString date = ini.readEntry(QStringLiteral("Datum"), QStringLiteral("auto"));
    if (date != QLatin1String("auto") && !date.isEmpty()
        && QDate::fromString(date, Qt::ISODate).isValid())
        marks.billDateManual = true;
    const QString number = ini.readEntry(QStringLiteral("Nummer"), QStringLiteral("auto"));
    if (number.toInt() > 0 && number != QLatin1String("auto") && !number.isEmpty())
        marks.billNumberManual = true;
    ini.setGroup(QStringLiteral("Tariflisten"));
    const QString display = ini.readEntry(QStringLiteral("Anzeige"), QStringLiteral("heute"));
    if (display != QLatin1String("heute") && !display.isEmpty())
        marks.tariffDateKept = true;
    return marks;
}

QSize mainWindowSize(const QSize &screen)
{
    const int w = screen.width();
    const int h = screen.height();
    int width = qMax(200, w - 400);
    if (w > 2000)
        width = 1700;
    else if (w > 1500)
        width = 1400;
    else if (w > 1200)
        width = 1200;
    else if (w > 1100)
        width = 1100;
    int height = qMax(200, h - 300);
    if (h > 1400)
        height = 1240;
    else if (h > 1020)
        height = 900;
    return QSize(width, height);
}

bool serverMessagesDue(const QDate &today)
{
    const QString iniPath = inFolder(QStringLiteral("vesk.ini"));
    QString days = iniValue(QStringLiteral("vesk_webserver"), QStringLiteral("Nachrichten"),
                            QStringLiteral("5"));
    {
        PIniFile probe(iniPath);
        if (!probe.isLoaded() || days == QLatin1String("Ausschalten"))
            return false;
    }
    QString last = QStringLiteral("19800101");
    if (QFile::exists(iniPath)) {
        PIniFile ini(iniPath);
        ini.setGroup(QStringLiteral("vesk_webserver"));
        last = ini.readEntry(QStringLiteral("LetzteAbruf"), QStringLiteral("19800101"));
        days = ini.readEntry(QStringLiteral("Nachrichten"), QStringLiteral("5"));
    }
    if (last.isEmpty())
        return false;
    const QDate lastFetch(last.left(4).toInt(), last.mid(4, 2).toInt(), last.right(2).toInt());
    const int due = lastFetch.addDays(days.toInt()).toString(QStringLiteral("yyyyMMdd")).toInt();
    return due <= today.toString(QStringLiteral("yyyyMMdd")).toInt();
}

} // namespace MainSettings

// The shared settings files read again when another workstation saved them.
namespace MainSettings {

namespace {

struct SharedFile
{
    const char *name;
    void (*read)();
};

const SharedFile kFiles[] = {{"rwerte", &readBillingValues},
                             {"pmargins", &readSlipLayout},
                             {"pkonto", &readBankAccount}};

QHash<QString, QByteArray> &lastRead()
{
    static QHash<QString, QByteArray> bytes;
    return bytes;
}

// What stat says of a file: its node, size and time of change to the nanosecond. A save (a new
// file renamed into place, or written in place) changes it; asked at every price, it spares
// reading the three files while none changed.
QByteArray statOf(const QString &name)
{
    struct stat st {};
    if (::stat(QFile::encodeName(SettingsFiles::inFolder(name)).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':'
           + QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec))
           + '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':'
           + QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

QHash<QString, QByteArray> &lastStat()
{
    static QHash<QString, QByteArray> stats;
    return stats;
}

// The file's bytes; a missing or unreadable file reads as a null array (never equal to a file).
QByteArray bytesOf(const QString &name)
{
    QFile file(SettingsFiles::inFolder(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

} // namespace

void watchSharedFiles()
{
    for (const SharedFile &f : kFiles) {
        lastStat().insert(QLatin1String(f.name), statOf(QLatin1String(f.name)));
        lastRead().insert(QLatin1String(f.name), bytesOf(QLatin1String(f.name)));
    }
    settingsRefresh = &refreshChangedSharedFiles;
}

void refreshChangedSharedFiles()
{
    for (const SharedFile &f : kFiles) {
        const QString name = QLatin1String(f.name);
        const QByteArray stat = statOf(name);
        if (!stat.isNull() && lastStat().value(name) == stat)
            continue;
        lastStat().insert(name, stat);
        const QByteArray now = bytesOf(name);
        auto it = lastRead().find(name);
        if (it != lastRead().end() && it.value() == now && it.value().isNull() == now.isNull())
            continue;
        lastRead().insert(name, now);
        // A file another workstation removed keeps the values in use (its reader would put the
        // defaults in place of the practice's values).
        if (now.isNull())
            continue;
        f.read();
    }
}

} // namespace MainSettings
