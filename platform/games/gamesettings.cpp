#include "platform/games/gamesettings.h"

#include "platform/games/installations.h"

#include <algorithm>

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

GameSettings::Files GameSettings::filesOf(const Installation &game)
{
    const HostPath program = programFolderOf(game);
    const bool native = game.source == Installation::Source::Native;
    const auto found = [&program](QByteArrayView name) { return program.findIgnoringCase(name).value_or(program / name); };
    return native ? Files{found("UnrealLinux.ini"), found("DefaultLinux.ini")} : Files{found("Unreal.ini"), found("Default.ini")};
}

GameSettings GameSettings::ofInstallation(const Installation &game)
{
    const Files files = filesOf(game);
    for (const HostPath &file : {files.active, files.defaults}) {
        const FileRead read = file.readRegularFile(largestFile);
        if (!read)
            continue;
        GameSettings settings = parse(read.bytes);
        settings.m_file = file;
        return settings;
    }
    return {};
}

namespace {

// A line of a settings file: where it starts, where its text ends (before "\r\n" or "\n"),
// and where the next begins.
struct TextLine
{
    qsizetype begin, end, next;
};

QList<TextLine> textLines(QByteArrayView text)
{
    QList<TextLine> lines;
    qsizetype begin = 0;
    while (begin < text.size()) {
        const qsizetype newline = text.indexOf('\n', begin);
        const qsizetype next = newline < 0 ? text.size() : newline + 1;
        qsizetype end = newline < 0 ? text.size() : newline;
        if (end > begin && text[end - 1] == '\r')
            --end;
        lines.append({begin, end, next});
        begin = next;
    }
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The line's text without blanks at either end (and a byte-order mark on the first line).
QByteArrayView trimmedLine(QByteArrayView text, const TextLine &line)
{
    QByteArrayView content = text.sliced(line.begin, line.end - line.begin);
    if (line.begin == 0 && content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);
    return content.trimmed();
}

} // namespace

QByteArray GameSettings::withValue(QByteArrayView text, QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    const QList<TextLine> lines = textLines(text);
    const qsizetype firstNewline = text.indexOf('\n');
    const QByteArray lineEnd = firstNewline > 0 && text[firstNewline - 1] == '\r' ? "\r\n" : "\n";
    bool inSection = false;
    const TextLine *lastOfSection = nullptr; // its last line that is not blank
    const TextLine *keyLine = nullptr;
    for (const TextLine &line : lines) {
        const QByteArrayView content = trimmedLine(text, line);
        if (content.startsWith('[') && content.endsWith(']')) {
            inSection = content.sliced(1, content.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                lastOfSection = &line;
            continue;
        }
        if (!inSection || content.isEmpty())
            continue;
        lastOfSection = &line;
        const qsizetype equals = content.indexOf('=');
        if (!content.startsWith(';') && equals > 0 && content.first(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            keyLine = &line;
    }

    QByteArray result = text.toByteArray();
    if (keyLine) {
        qsizetype from = text.indexOf('=', keyLine->begin) + 1;
        qsizetype to = keyLine->end;
        while (from < to && isBlank(text[from]))
            ++from;
        while (to > from && isBlank(text[to - 1]))
            --to;
        return result.replace(from, to - from, value.toByteArray());
    }
    const QByteArray entry = key.toByteArray() + '=' + value.toByteArray();
    if (lastOfSection) {
        const bool ended = lastOfSection->next > lastOfSection->end;
        return result.insert(lastOfSection->next, ended ? entry + lineEnd : lineEnd + entry);
    }
    if (!result.isEmpty() && !result.endsWith('\n'))
        result += lineEnd;
    if (!lines.isEmpty() && !trimmedLine(text, lines.last()).isEmpty())
        result += lineEnd;
    return result + '[' + section.toByteArray() + ']' + lineEnd + entry + lineEnd;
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
