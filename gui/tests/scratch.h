#pragma once
// A scratch program folder per test, and small stub tools written as shell scripts.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class Scratch {
public:
    Scratch() : m_old(QDir::currentPath()) {}
    ~Scratch() { QDir::setCurrent(m_old); }

    QString dir() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    /// Makes the scratch folder the current directory until the end of the test.
    void enter() const { QDir::setCurrent(dir()); }

    bool write(const QString& name, const QByteArray& bytes) const {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFileInfo::exists(path(name)); }

    /// An executable shell script `name` with `body` after the shebang line.
    bool script(const QString& name, const QByteArray& body) const {
        if (!write(name, "#!/bin/sh\n" + body)) return false;
        return QFile::setPermissions(
            path(name), QFile::permissions(path(name)) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }

private:
    QString m_old;
    QTemporaryDir m_dir;
};
