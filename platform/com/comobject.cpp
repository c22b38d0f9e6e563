/*
 * Binds a ComObject to the component registered for a class id and passes calls, property reads
 * and sub-object requests on to it. setControl() has to succeed first; until then those requests
 * give an invalid QVariant or null and leave no trace. Once bound, each such request ends in
 * ComRegistry::record(), which adds a line to one list shared by the whole process under a mutex
 * and, when configured, appends it to a file. ComRegistry also finds the folder whose
 * component.ini decides whether a component counts as installed.
 */
#include "comobject.h"

#include "inifile.h"
#include "platformconfig.h"
#include "sumextariffs.h"
#include "sumextarmed.h"
#include "tarmedtpv.h"
#include "trustx.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// One row per class id. `create` is a plain function pointer, so the lambdas in the table can't
// capture anything: whatever a component needs has to come in through the two parameters.
struct Factory {
    QString classId;
    QString folder;
    QSharedPointer<ComComponent> (*create)(const ComIniFile &data, const QString &dataFolder);
};

// The components this platform has a stand-in for.
const QList<Factory> &factories()
{
    // Built on first use and then only read. setControl() stops at the first matching class id, so
    // a second row with the same id would never be reached.
    static const QList<Factory> list = {
        {TrustX::classId(), TrustX::folderName(),
         [](const ComIniFile &data, const QString &) {
             return QSharedPointer<ComComponent>(new TrustX(data));
         }},
        {TarmedTpv::classId(), TarmedTpv::folderName(),
         [](const ComIniFile &data, const QString &) {
             return QSharedPointer<ComComponent>(new TarmedTpv(data));
         }},
        {SumexTarmed::classId(), SumexTarmed::folderName(),
         [](const ComIniFile &data, const QString &dataFolder) {
             return SumexTarmed::create(data, dataFolder);
         }},
        {SumexTariffCatalogue::classId(SumexTariffCatalogue::Migel),
         SumexTariffCatalogue::folderName(SumexTariffCatalogue::Migel),
         [](const ComIniFile &data, const QString &dataFolder) {
             return SumexTariffCatalogue::create(SumexTariffCatalogue::Migel, data, dataFolder);
         }},
        {SumexTariffCatalogue::classId(SumexTariffCatalogue::Labor),
         SumexTariffCatalogue::folderName(SumexTariffCatalogue::Labor),
         [](const ComIniFile &data, const QString &dataFolder) {
             return SumexTariffCatalogue::create(SumexTariffCatalogue::Labor, data, dataFolder);
         }},
        {SumexTariffCatalogue::classId(SumexTariffCatalogue::Physio),
         SumexTariffCatalogue::folderName(SumexTariffCatalogue::Physio),
         [](const ComIniFile &data, const QString &dataFolder) {
             return SumexTariffCatalogue::create(SumexTariffCatalogue::Physio, data, dataFolder);
         }},
    };
    return list;
}

// `mutex` guards `lines`; every access has to hold it, as objects in different threads share this
// list.
struct TraceState {
    QMutex mutex;
    QStringList lines;
};

TraceState &traceState()
{
    static TraceState s;
    return s;
}

// A TAB or line end inside a value (a code or text from a command line) would split the trace
// line: they are written as "\t", "\n" and "\r".
QString comTraceField(QString text)
{
    // The order of the three replacements doesn't matter, since none of them inserts a character
    // that another one looks for.
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return text;
}

QString variantText(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("<invalid>");
    // Numbers and truth values are written as text too, e.g. true as "true"; a value without a
    // text form leaves only its type name in the trace.
    if (v.canConvert<QString>())
        return comTraceField(v.toString());
    return QString::fromLatin1(v.typeName());
}

// An empty list gives "[]", the values 5 and "a" give "[5, a]".
QString listText(const QVariantList &list)
{
    QStringList parts;
    for (const QVariant &v : list)
        parts << variantText(v);
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

} // namespace

ComComponent::~ComComponent() = default;

// The defaults of the base class answer "unknown", so a component overrides only what it offers;
// dynamicCall() turns the false into an invalid QVariant.
bool ComComponent::call(const QString &, QVariantList &, QVariant &)
{
    return false;
}

bool ComComponent::property(const QString &, QVariant &) const
{
    return false;
}

QSharedPointer<ComComponent> ComComponent::subObject(const QString &)
{
    return {};
}

QStringList ComComponent::documentation() const
{
    return {};
}

ComObject::ComObject(QObject *parent) : QObject(parent) {}

// Used by querySubObject(): the object is bound from the start and needs no setControl().
ComObject::ComObject(QSharedPointer<ComComponent> component, QObject *parent)
    : QObject(parent), m_component(std::move(component))
{
}

ComObject::~ComObject() = default;

bool ComObject::setControl(const QString &classId)
{
    // Dropped before the search, so that after a failed call isNull() is true and the former
    // component is no longer reachable through this object.
    m_component.clear();
    const QString id = classId.trimmed();
    for (const Factory &f : factories()) {
        if (f.classId.compare(id, Qt::CaseInsensitive) != 0)
            continue;
        const QString dataFolder = ComRegistry::componentDataFolder(f.folder);
        const QString ini = dataFolder + QStringLiteral("component.ini");
        ComIniFile data;
        if (!QFileInfo(ini).isFile() || !data.load(ini)) {
            qDebug() << "Komponente nicht installiert:" << id << "(kein" << ini << ")";
            return false;
        }
        // The factory has to return an object, because its name() is called right away for the
        // trace. Failed bindings return earlier and are not recorded.
        m_component = f.create(data, dataFolder);
        ComRegistry::record(m_component->name(), QStringLiteral("setControl"), {id}, {id}, true);
        return true;
    }
    qDebug() << "Komponente nicht installiert:" << id << "(unbekannte Klasse)";
    return false;
}

QVariant ComObject::dynamicCall(const QString &signature)
{
    // The other overload takes a non-const reference and needs a named list; out-values written to
    // it are lost here.
    QVariantList none;
    return dynamicCall(signature, none);
}

QVariant ComObject::dynamicCall(const QString &signature, QVariantList &args)
{
    if (!m_component)
        return {};
    const QString normal = ComRegistry::normalisedSignature(signature);
    // The normalised form always holds a "(", even for a signature without one: "Close" becomes
    // "close()" and the method "close".
    const QString method = normal.left(normal.indexOf(QLatin1Char('(')));
    // Copied before the call, because the component writes its out-values into `args` and the
    // trace shows both states.
    const QVariantList before = args;
    QVariant result;
    if (!m_component->call(method, args, result)) {
        qDebug() << "Unbekannter Aufruf" << signature << "an" << m_component->name();
        // Discards anything the component may have put into `result` before it refused; the
        // unknown call is still recorded.
        result = QVariant();
    }
    ComRegistry::record(m_component->name(), normal, before, args, result);
    return result;
}

ComObject *ComObject::querySubObject(const QString &name)
{
    if (!m_component)
        return nullptr;
    QSharedPointer<ComComponent> sub = m_component->subObject(name.trimmed());
    ComRegistry::record(m_component->name(), QStringLiteral("querySubObject"), {name}, {name},
                        !sub.isNull());
    // Each successful request makes a new ComObject that lives until this one is destroyed, unless
    // the caller deletes it sooner.
    return sub ? new ComObject(sub, this) : nullptr;
}

QVariant ComObject::property(const char *name) const
{
    if (!m_component)
        return {};
    QVariant value;
    // Unlike a method name, the property name is neither lower-cased nor trimmed, so the component
    // sees it as the caller wrote it.
    const QString n = QString::fromLatin1(name);
    if (!m_component->property(n, value))
        value = QVariant();
    ComRegistry::record(m_component->name(), QStringLiteral("property:") + n, {}, {}, value);
    return value;
}

QString ComObject::generateDocumentation() const
{
    if (!m_component)
        return QString();
    QString html = QStringLiteral("<html><body><h1>") + m_component->name().toHtmlEscaped()
                   + QStringLiteral("</h1><ul>");
    for (const QString &line : m_component->documentation())
        html += QStringLiteral("<li>") + line.toHtmlEscaped() + QStringLiteral("</li>");
    return html + QStringLiteral("</ul></body></html>");
}

namespace ComRegistry {

QStringList trace()
{
    // The lock is held until the returned copy has been made.
    QMutexLocker lock(&traceState().mutex);
    return traceState().lines;
}

void clearTrace()
{
    // Empties the list in memory only; a trace file keeps its lines.
    QMutexLocker lock(&traceState().mutex);
    traceState().lines.clear();
}

void record(const QString &component, const QString &call, const QVariantList &before,
            const QVariantList &after, const QVariant &result)
{
    const QString line = component + QLatin1Char('\t') + comTraceField(call) + QLatin1Char('\t')
                         + listText(before) + QLatin1Char('\t') + listText(after)
                         + QLatin1Char('\t') + variantText(result);
    {
        // The block ends the lock before the file is touched, so other threads don't wait for the
        // disk.
        QMutexLocker lock(&traceState().mutex);
        traceState().lines << line;
    }
    const QString file = setting(QStringLiteral("Components"), QStringLiteral("Trace"), "VESK_COMPONENT_TRACE");
    if (file.isEmpty())
        return;
    // The calls carry birth dates and EANs: the file is the owner's alone, made so when it is
    // created and tightened when an older one is found.
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Covers a link in place of the file too, which O_NOFOLLOW refuses. The line is then missing
    // in the file but stays in the list.
    if (fd < 0)
        return;
    // The mode given to open() counts only for a new file; this sets it on an existing one. If
    // that fails, nothing is written.
    if (::fchmod(fd, 0600) == 0) {
        // Line and line end go out in one write, which O_APPEND places at the end of the file, so
        // writers don't overwrite each other.
        const QByteArray bytes = line.toUtf8() + '\n';
        if (::write(fd, bytes.constData(), size_t(bytes.size())) < 0)
            qWarning() << "Komponenten-Protokoll nicht geschrieben:" << file;
    }
    ::close(fd);
}

QString componentsFolder()
{
    QString folder = setting(QStringLiteral("Components"), QStringLiteral("Folder"), "VESK_COMPONENTS");
    if (folder.isEmpty()) {
        folder = configFolder();
        // With an empty program folder no "/" is added: the result is the relative "components/",
        // not "/components/" at the root.
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        folder += QStringLiteral("components/");
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString componentDataFolder(const QString &name)
{
    const QString configured
        = setting(QStringLiteral("Components"), QStringLiteral("Folder"), "VESK_COMPONENTS");
    QStringList candidates{componentsFolder()};
    if (configured.isEmpty() && QCoreApplication::instance()) {
        // A program below the program folder (vesk_transfer/) also finds the folder beside
        // itself or in its parent folder when no platform.ini names it.
        const QString exeDir = QCoreApplication::applicationDirPath();
        // For a program in /opt/vesk/vesk_transfer these are /opt/vesk/vesk_transfer/components/
        // and /opt/vesk/components/.
        candidates << exeDir + QStringLiteral("/components/")
                   << QFileInfo(exeDir).absolutePath() + QStringLiteral("/components/");
    }
    for (const QString &folder : candidates) {
        if (QFileInfo(folder + name + QStringLiteral("/component.ini")).isFile())
            return folder + name + QLatin1Char('/');
    }
    // This folder may not exist; setControl() checks for component.ini again and names this path
    // in its message.
    return candidates.first() + name + QLatin1Char('/');
}

QString normalisedSignature(const QString &signature)
{
    QString s = signature;
    // Has to run before the blanks go: in "constint" the word boundary would be missing and
    // "const" would stay.
    s.remove(QRegularExpression(QStringLiteral("\\bconst\\b")));
    s.remove(QLatin1Char('&'));
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    const int paren = s.indexOf(QLatin1Char('('));
    if (paren < 0)
        return s.toLower() + QStringLiteral("()");
    // Only the method name is lower-cased, the argument types keep their case: "Item ( const
    // QString & )" becomes "item(QString)".
    return s.left(paren).toLower() + s.mid(paren);
}

} // namespace ComRegistry

} // namespace Platform

#include "moc_comobject.cpp"
