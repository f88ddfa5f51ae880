#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

// A real folder tree in a temporary folder, for tests of the file system. A fixture that
// cannot be made throws, which fails the test at once: a failed check inside a helper would
// only leave the helper.
class TestTree
{
public:
    TestTree()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
    }

    QString path(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }

    void file(const QString &relative, const QByteArray &content = QByteArray()) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile out(path(relative));
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            throw std::runtime_error("cannot write " + relative.toStdString());
    }

    void folder(const QString &relative) const
    {
        if (!QDir().mkpath(path(relative)))
            throw std::runtime_error("cannot make " + relative.toStdString());
    }

    void link(const QString &relative, const QString &target) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        if (!QFile::link(target, path(relative)))
            throw std::runtime_error("cannot link " + relative.toStdString());
    }

private:
    QTemporaryDir m_dir;
};
