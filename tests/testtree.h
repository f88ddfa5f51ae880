#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A real folder tree in a temporary folder, for tests of the file system.
class TestTree
{
public:
    TestTree() { QVERIFY2(m_dir.isValid(), "no temporary folder"); }

    QString path(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }

    void file(const QString &relative, const QByteArray &content = QByteArray()) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile out(path(relative));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    void folder(const QString &relative) const { QVERIFY(QDir().mkpath(path(relative))); }

    void link(const QString &relative, const QString &target) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QVERIFY(QFile::link(target, path(relative)));
    }

private:
    QTemporaryDir m_dir;
};
