// Files the tariff tool tests write and read back byte for byte. Header only.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

inline bool writeTestBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readTestBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
}

inline bool writeLatin1(const QString &path, const QString &text)
{
    return writeTestBytes(path, text.toLatin1());
}

inline QString readLatin1(const QString &path)
{
    return QString::fromLatin1(readTestBytes(path));
}
