#include "platform/games/gamesettings.h"

#include "platform/games/installations.h"

#include <algorithm>

namespace {

// The game writes a settings file of some tens of kilobytes.
constexpr qint64 largestSettings = 1024 * 1024;

} // namespace

GameSettings GameSettings::parse(QByteArrayView text)
{
    GameSettings settings;
    QByteArray section;
    for (QByteArray line : QByteArray::fromRawData(text.data(), text.size()).split('\n')) {
        line = line.trimmed();
        if (line.startsWith("\xEF\xBB\xBF")) // a byte-order mark
            line = line.mid(3).trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray written = line.left(equals).trimmed();
        QByteArray key = written.toLower();
        int index = -1;
        if (const qsizetype open = key.indexOf('['); open > 0 && key.endsWith(']')) {
            bool number = false;
            index = key.mid(open + 1, key.size() - open - 2).toInt(&number);
            if (!number || index < 0)
                continue;
            key.truncate(open);
        }
        settings.m_entries.append({section, key, written, index, line.mid(equals + 1).trimmed()});
    }
    return settings;
}

GameSettings GameSettings::ofInstallation(const Installation &game)
{
    const HostPath program = programFolderOf(game);
    const bool native = game.source == Installation::Source::Native;
    const QList<QByteArray> names = native ? QList<QByteArray>{"UnrealLinux.ini", "DefaultLinux.ini"}
                                           : QList<QByteArray>{"Unreal.ini", "Default.ini"};
    for (const QByteArray &name : names) {
        const auto file = program.findIgnoringCase(name);
        if (!file)
            continue;
        const FileRead read = file->readRegularFile(largestSettings);
        if (!read)
            continue;
        GameSettings settings = parse(read.bytes);
        settings.m_file = *file;
        return settings;
    }
    return {};
}

QByteArray GameSettings::value(QByteArrayView section, QByteArrayView key) const
{
    for (auto entry = m_entries.crbegin(); entry != m_entries.crend(); ++entry) {
        if (entry->index < 0 && entry->section.compare(section, Qt::CaseInsensitive) == 0
            && entry->key.compare(key, Qt::CaseInsensitive) == 0)
            return entry->value;
    }
    return {};
}

QList<QByteArray> GameSettings::list(QByteArrayView section, QByteArrayView key) const
{
    QList<const Entry *> numbered;
    QList<QByteArray> plain;
    for (const Entry &entry : m_entries) {
        if (entry.section.compare(section, Qt::CaseInsensitive) != 0 || entry.key.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (entry.index >= 0)
            numbered.append(&entry);
        else
            plain.append(entry.value);
    }
    // A later "Key[n]" takes the place of an earlier one of the same n.
    std::stable_sort(numbered.begin(), numbered.end(), [](const Entry *a, const Entry *b) { return a->index < b->index; });
    QList<QByteArray> values;
    for (qsizetype i = 0; i < numbered.size(); ++i) {
        if (i + 1 < numbered.size() && numbered[i + 1]->index == numbered[i]->index)
            continue;
        values.append(numbered[i]->value);
    }
    return values + plain;
}

QList<std::pair<QByteArray, QByteArray>> GameSettings::entries(QByteArrayView section) const
{
    QList<std::pair<QByteArray, QByteArray>> found;
    for (const Entry &entry : m_entries) {
        if (entry.section.compare(section, Qt::CaseInsensitive) == 0)
            found.append({entry.written, entry.value});
    }
    return found;
}

HostPath programFolderOf(const Installation &game)
{
    if (game.source == Installation::Source::Native)
        return game.start.workingFolder;
    return game.gameFolder.findIgnoringCase("System", true).value_or(game.gameFolder / "System");
}
