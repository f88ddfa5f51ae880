/*
 * Reads and edits the game's settings files, INI text written in one byte a character or as UTF-16
 * little-endian behind a byte-order mark. parse turns a file into entries in file order, each
 * holding its lowercased section and key, the key as written, the n of a "Key[n]" and the value;
 * value, list and entries read them back, a later entry winning over an earlier one. withValue
 * instead edits the raw text in the file's own code units, replacing one value or adding a line or
 * a whole section, so every other unit stays as it was. filesOf and ofInstallation pick the active
 * file and its defaults from the program folder, Linux-named files for a native build.
 */
#include "platform/games/gamesettings.h"

#include "platform/games/installations.h"
#include "platform/games/logging.h"

#include <QtEndian>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The game writes its settings in one byte a character, or, when a value holds a character
// that does not fit, as UTF-16 in little-endian order after a byte-order mark.
bool isUtf16(QByteArrayView text)
{
    // Only the mark is checked: UTF-16 without it is read as bytes.
    return text.startsWith("\xFF\xFE");
}

std::u16string unitsOf(QByteArrayView text)
{
    // The division drops an odd last byte.
    std::u16string units(size_t(text.size() / 2), u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = qFromLittleEndian<char16_t>(text.data() + 2 * i);
    return units;
}

QByteArray bytesOf(const std::u16string &units)
{
    QByteArray bytes(qsizetype(units.size() * 2), Qt::Uninitialized);
    for (size_t i = 0; i < units.size(); ++i)
        qToLittleEndian<char16_t>(units[i], bytes.data() + 2 * i);
    return bytes;
}

// Bytes as code units of their own values: the keys, sections and values the program writes.
template <typename Unit>
std::basic_string<Unit> unitsFor(QByteArrayView bytes)
{
    // The cast through quint8 keeps bytes above 0x7F from extending their sign: byte 0xE9 becomes
    // unit 0x00E9, not 0xFFE9.
    std::basic_string<Unit> units(size_t(bytes.size()), Unit(0));
    std::transform(bytes.begin(), bytes.end(), units.begin(), [](char byte) { return Unit(quint8(byte)); });
    return units;
}

// The editing below works on the file's own code units, bytes or UTF-16 units alike, so that
// every unit but those of the value changed stays as it was.
template <typename Unit>
using Text = std::basic_string_view<Unit>;

// A line of a settings file: where it starts, where its text ends (before "\r\n" or "\n"),
// and where the next begins.
struct TextLine
{
    size_t begin, end, next;
};

template <typename Unit>
std::vector<TextLine> textLines(Text<Unit> text)
{
    std::vector<TextLine> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t newline = text.find(Unit('\n'), begin);
        // A last line without a newline gets next equal to end; withValueIn tells from next > end
        // whether a line was ended.
        const size_t next = newline == Text<Unit>::npos ? text.size() : newline + 1;
        size_t end = newline == Text<Unit>::npos ? text.size() : newline;
        // A "\r\n" line ends before its "\r", which stays part of the line's ending.
        if (end > begin && text[end - 1] == Unit('\r'))
            --end;
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

template <typename Unit>
bool isBlank(Unit c)
{
    return c == Unit(' ') || c == Unit('\t');
}

template <typename Unit>
bool isSpace(Unit c)
{
    return isBlank(c) || c == Unit('\r') || c == Unit('\n') || c == Unit('\v') || c == Unit('\f');
}

template <typename Unit>
Text<Unit> trimmed(Text<Unit> text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whether the text is the ASCII name, letter case ignored.
template <typename Unit>
bool sameName(Text<Unit> text, QByteArrayView name)
{
    if (text.size() != size_t(name.size()))
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto a = text[i];
        // Cast through quint8 for the same reason as in unitsFor: a name byte above 0x7F must not
        // extend its sign.
        const auto b = Unit(quint8(name[qsizetype(i)]));
        // Only A to Z are folded, by setting bit 0x20; any other unit must match exactly.
        const auto lower = [](auto c) { return c >= Unit('A') && c <= Unit('Z') ? decltype(c)(c | 0x20) : c; };
        if (lower(a) != lower(b))
            return false;
    }
    return true;
}

// The line's text without blanks at either end (and a byte-order mark on the first line).
template <typename Unit>
Text<Unit> trimmedLine(Text<Unit> text, const TextLine &line)
{
    Text<Unit> content = text.substr(line.begin, line.end - line.begin);
    if constexpr (sizeof(Unit) == 1) {
        // The UTF-8 mark is looked for only at the start of the text.
        if (line.begin == 0 && content.substr(0, 3) == Text<Unit>("\xEF\xBB\xBF"))
            content.remove_prefix(3);
    } else {
        // withValue passes UTF-16 text with its mark, which is then the first unit of the first
        // line.
        if (line.begin == 0 && !content.empty() && content.front() == Unit(0xFEFF))
            content.remove_prefix(1);
    }
    return trimmed(content);
}

template <typename Unit>
std::basic_string<Unit> withValueIn(Text<Unit> text, QByteArrayView section, QByteArrayView key, const std::basic_string<Unit> &value)
{
    using String = std::basic_string<Unit>;
    const std::vector<TextLine> lines = textLines(text);
    // Added lines take the ending of the first line: "\r\n" if it has one, else "\n", also for a
    // file of no newline.
    const size_t firstNewline = text.find(Unit('\n'));
    const String lineEnd = firstNewline != Text<Unit>::npos && firstNewline > 0 && text[firstNewline - 1] == Unit('\r')
        ? String{Unit('\r'), Unit('\n')}
        : String{Unit('\n')};
    bool inSection = false;
    // Set to the section's header when the section has no other line, so an entry is then added
    // right after the header.
    const TextLine *lastOfSection = nullptr; // its last line that is not blank
    const TextLine *keyLine = nullptr;
    for (const TextLine &line : lines) {
        const Text<Unit> content = trimmedLine(text, line);
        if (!content.empty() && content.front() == Unit('[') && content.back() == Unit(']')) {
            // A section written twice is read again each time; keyLine ends on the last line of
            // the key in any of its parts, the one value() reads.
            inSection = content.size() >= 2 && sameName(trimmed(content.substr(1, content.size() - 2)), section);
            if (inSection)
                lastOfSection = &line;
            continue;
        }
        if (!inSection || content.empty())
            continue;
        lastOfSection = &line;
        const size_t equals = content.find(Unit('='));
        // Lines starting with ';' are comments, and a line starting with '=' has no key.
        if (content.front() != Unit(';') && equals != Text<Unit>::npos && equals > 0 && sameName(trimmed(content.substr(0, equals)), key))
            keyLine = &line;
    }

    String result(text);
    if (keyLine) {
        // The blanks around the old value stay: "Key = old " becomes "Key = new ".
        size_t from = text.find(Unit('='), keyLine->begin) + 1;
        size_t to = keyLine->end;
        while (from < to && isBlank(text[from]))
            ++from;
        while (to > from && isBlank(text[to - 1]))
            --to;
        return result.replace(from, to - from, value);
    }
    const String entry = unitsFor<Unit>(key) + Unit('=') + value;
    if (lastOfSection) {
        // If that line was ended, the entry goes after its ending with one of its own; if the file
        // ends on that line, a line end goes first: "[A]\nX=1" becomes "[A]\nX=1\nKey=v".
        const bool ended = lastOfSection->next > lastOfSection->end;
        return result.insert(lastOfSection->next, ended ? entry + lineEnd : lineEnd + entry);
    }
    // A new section starts on a line of its own, after one blank line: "[A]\nX=1" becomes
    // "[A]\nX=1\n\n[B]\nK=v\n".
    if (!result.empty() && result.back() != Unit('\n'))
        result += lineEnd;
    // textLines makes no empty line after a final newline, so a file ending "X=1\n" still gets the
    // blank line, and one ending in a blank line does not.
    if (!lines.empty() && !trimmedLine(text, lines.back()).empty())
        result += lineEnd;
    return result + Unit('[') + unitsFor<Unit>(section) + Unit(']') + lineEnd + entry + lineEnd;
}

} // namespace

GameSettings GameSettings::parse(QByteArrayView text)
{
    if (isUtf16(text)) {
        // Read as UTF-8: a value's characters are then those the game wrote, in the bytes the
        // rest of the program takes text in. A file that cannot be told holds nothing.
        if (!whyUnreadable(text).isEmpty())
            return {};
        // The mark's two bytes are skipped.
        const std::u16string units = unitsOf(text.sliced(2));
        // Each code unit as it stands: a second mark in the text is a character, not a change
        // of byte order.
        return parse(QString(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size())).toUtf8());
    }
    GameSettings settings;
    QByteArray section;
    // No copy is made of the text; the "\r" of a "\r\n" ending goes with the trimming.
    for (QByteArray line : QByteArray::fromRawData(text.data(), text.size()).split('\n')) {
        line = line.trimmed();
        if (line.startsWith("\xEF\xBB\xBF")) // a byte-order mark
            line = line.mid(3).trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // Sections and keys are kept in lower case; the key as written is kept too, for
            // entries().
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray written = line.left(equals).trimmed();
        QByteArray key = written.toLower();
        int index = -1;
        // "Paths[3]" is read as key "paths", index 3; a line whose index is no number or is
        // negative is left out.
        if (const qsizetype open = key.indexOf('['); open > 0 && key.endsWith(']')) {
            bool number = false;
            index = key.mid(open + 1, key.size() - open - 2).toInt(&number);
            if (!number || index < 0)
                continue;
            key.truncate(open);
        }
        // The value is all after the first '=', so it may hold more of them.
        settings.m_entries.append({section, key, written, index, line.mid(equals + 1).trimmed()});
    }
    return settings;
}

GameSettings::Files GameSettings::filesOf(const Installation &game)
{
    const HostPath program = programFolderOf(game);
    const bool native = game.source == Installation::Source::Native;
    // The file is found in any letter case; where none is, the name as spelled gives the path a
    // file would be written to.
    const auto found = [&program](QByteArrayView name) { return program.findIgnoringCase(name).value_or(program / name); };
    return native ? Files{found("UnrealLinux.ini"), found("DefaultLinux.ini")} : Files{found("Unreal.ini"), found("Default.ini")};
}

GameSettings GameSettings::ofInstallation(const Installation &game)
{
    const Files files = filesOf(game);
    // The defaults are read only when the active file cannot be read; an active file that is read
    // but cannot be told gives empty settings, and the defaults are not tried.
    for (const HostPath &file : {files.active, files.defaults}) {
        const FileRead read = file.readRegularFile(largestFile);
        if (!read)
            continue;
        if (const QString why = whyUnreadable(read.bytes); !why.isEmpty()) {
            qCDebug(gamesLog) << "passed over" << file.text() << "-" << why;
            return {};
        }
        GameSettings settings = parse(read.bytes);
        settings.m_file = file;
        return settings;
    }
    return {};
}


QString GameSettings::whyUnreadable(QByteArrayView text)
{
    // UTF-16 must come in whole two-byte units.
    if (isUtf16(text) && text.size() % 2 != 0)
        return QStringLiteral("UTF-16 of an odd length: which characters it holds cannot be told");
    return {};
}

QByteArray GameSettings::withValue(QByteArrayView text, QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    if (isUtf16(text)) {
        // The mark is kept as the first unit, which trimmedLine passes over and bytesOf writes
        // back.
        const std::u16string units = unitsOf(text);
        return bytesOf(withValueIn<char16_t>(units, section, key, unitsFor<char16_t>(value)));
    }
    const std::string result = withValueIn<char>(Text<char>(text.data(), size_t(text.size())), section, key, std::string(value.data(), size_t(value.size())));
    return QByteArray(result.data(), qsizetype(result.size()));
}

QByteArray GameSettings::value(QByteArrayView section, QByteArrayView key) const
{
    // From the end, so the last plain entry of the key wins; numbered entries are left to list().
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
    // Plain "Key=" entries follow the numbered ones, in file order.
    return values + plain;
}

QList<std::pair<QByteArray, QByteArray>> GameSettings::entries(QByteArrayView section) const
{
    QList<std::pair<QByteArray, QByteArray>> found;
    for (const Entry &entry : m_entries) {
        // Every entry of the section, numbered ones and repeats too, with each key as the file
        // wrote it.
        if (entry.section.compare(section, Qt::CaseInsensitive) == 0)
            found.append({entry.written, entry.value});
    }
    return found;
}

HostPath programFolderOf(const Installation &game)
{
    // A native build runs from its start's working folder.
    if (game.source == Installation::Source::Native)
        return game.start.workingFolder;
    // Otherwise the game folder's System folder in any letter case, else the path "System" as
    // spelled.
    return game.gameFolder.findIgnoringCase("System", true).value_or(game.gameFolder / "System");
}
