// Test stretches where file permissions must count although the tests run as root (CI): the
// real and effective user become "nobody" for the lifetime of an AsNobody (root stays the saved
// user, so it comes back). Both, because access() (and so QFileInfo::isWritable) asks as the
// real user. As any other user nothing changes, the permissions count already.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

class AsNobody
{
public:
    // Whether the tests run as root with a user "nobody" to hand over to.
    static bool available() { return ::geteuid() == 0 && ::getpwnam("nobody"); }

    // As root: makes nobody the owner of the path, so that it keeps its rights there.
    static bool handOver(const QString &path)
    {
        if (::geteuid() != 0)
            return true;
        const passwd *nobody = ::getpwnam("nobody");
        return nobody && ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
    }

    AsNobody()
    {
        if (::geteuid() != 0)
            return;
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            return;
        m_gid = ::getegid();
        if (::setresgid(nobody->pw_gid, nobody->pw_gid, m_gid) != 0)
            return;
        if (::setresuid(nobody->pw_uid, nobody->pw_uid, 0) != 0) {
            (void)::setresgid(m_gid, m_gid, m_gid);
            return;
        }
        m_active = true;
    }
    ~AsNobody() { restore(); }
    AsNobody(const AsNobody &) = delete;
    AsNobody &operator=(const AsNobody &) = delete;

    bool isActive() const { return m_active; }
    void restore()
    {
        if (!m_active)
            return;
        m_active = false;
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(m_gid, m_gid, m_gid) != 0)
            ::abort(); // the rest of the run must not go on as the wrong user
    }

private:
    bool m_active = false;
    gid_t m_gid = 0;
};

} // namespace TestSupport
