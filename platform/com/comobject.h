// Automation objects of outside components (COM on the system's home platform). A ComObject is
// bound to a component by its class id; calls are dispatched by their signature text, as the
// callers write them, to the component's stand-in of this platform.
#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace Platform {

class ComComponent;

class ComObject : public QObject
{
    Q_OBJECT
public:
    explicit ComObject(QObject *parent = nullptr);
    ~ComObject() override;

    // Binds the object to the component of the class id ("{A40A4257-...}", braces and case
    // as written). False when no such component is installed here: its stand-in counts as
    // installed only when its data folder holds component.ini.
    bool setControl(const QString &classId);
    bool isNull() const { return !m_component; }

    // Calls a method ("Item(int)", "Close()"; name case-insensitive, "const", "&" and blanks
    // ignored). Out-values are written back into `args`. An unknown call gives an invalid
    // QVariant and a debug line.
    QVariant dynamicCall(const QString &signature, QVariantList &args);
    QVariant dynamicCall(const QString &signature);
    // A sub-object (a property holding an object); null when there is none. Owned by this object.
    ComObject *querySubObject(const QString &name);
    // A property value; invalid when the component has no such property. Hides QObject's.
    QVariant property(const char *name) const;
    // HTML listing the methods and properties of the bound object.
    QString generateDocumentation() const;
    // The stand-in behind the object (for stand-ins that take another object as argument).
    QSharedPointer<ComComponent> component() const { return m_component; }

private:
    explicit ComObject(QSharedPointer<ComComponent> component, QObject *parent);
    QSharedPointer<ComComponent> m_component;
};

// One object of a component's stand-in. Calls arrive normalised: lower-case method name and the
// arguments already in a list.
class ComComponent
{
public:
    virtual ~ComComponent();
    virtual QString name() const = 0;
    // method: lower-case name without parameter list; returns false when the call is unknown.
    virtual bool call(const QString &method, QVariantList &args, QVariant &result);
    virtual bool property(const QString &name, QVariant &value) const;
    virtual QSharedPointer<ComComponent> subObject(const QString &name);
    virtual QStringList documentation() const; // one line per method or property
};

// Calls seen by every ComObject of the process, for tests and, with [Components] Trace
// (VESK_COMPONENT_TRACE) set, appended to that file: component, call, arguments before and after,
// result, separated by TAB; a TAB or line end inside a value is written "\t", "\n" or "\r".
namespace ComRegistry {
QStringList trace();
void clearTrace();
void record(const QString &component, const QString &call, const QVariantList &before,
            const QVariantList &after, const QVariant &result);
// The folder of the components' data: [Components] Folder (VESK_COMPONENTS), default the program
// folder + "components/"; always with a final "/".
QString componentsFolder();
// The data folder of one component (with a final "/"): the first of the components folder, then,
// when no folder is configured, "components/" beside the executable and in its parent folder,
// that holds <name>/component.ini; the components folder's one when none does.
QString componentDataFolder(const QString &name);
// The normalised form of a signature: "Item ( const int & )" -> "item(int)".
QString normalisedSignature(const QString &signature);
} // namespace ComRegistry

} // namespace Platform
