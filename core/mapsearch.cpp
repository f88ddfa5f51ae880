#include "core/mapsearch.h"

#include "core/logging.h"
#include "core/namelist.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "platform/views.h"

namespace {

const QString namesWithoutExtension = QStringLiteral("*.");

bool isDotEntry(const QString &name)
{
    return name.size() <= 2 && !name.isEmpty() && name.front() == u'.' && name.back() == u'.';
}

// The same as text.toLower(). Paths are mostly ASCII, whose letters need no Unicode tables:
// those tables cost several times the rest of the search's work on a map it finds.
QString lowered(QString text)
{
    for (QChar &c : text) {
        const char16_t code = c.unicode();
        if (code >= 0x80)
            return std::move(text).toLower();
        if (code >= u'A' && code <= u'Z')
            c = QChar(char16_t(code | 0x20));
    }
    return text;
}

} // namespace

MapSearch::MapSearch(Platform &platform, ListBox &List1, Caption &Label1, Caption &Label2)
    : m_platform(platform)
    , m_list1(List1)
    , m_label1(Label1)
    , m_label2(Label2)
{
}

MapSearch::Walk::Walk(MapSearch &search)
    : m_search(search)
{
    if (m_search.m_depth++ == 0)
        m_search.m_platform.searchBegins(namesWithoutExtension);
}

MapSearch::Walk::~Walk()
{
    if (--m_search.m_depth == 0)
        m_search.m_platform.searchEnds();
}

void MapSearch::DirLoop(QString &thispath, const QString &thispattern)
{
    const Walk walk(*this);
    if (!thispath.endsWith(u'\\'))
        thispath += u'\\';

    NameList folders;
    try {
        if (!firstVisit(thispath))
            return;
        listMatches(thispath, thispattern);
        folders = subfolders(thispath);
    } catch (const PlatformError &error) {
        qCDebug(searchLog) << "passed over:" << error.message(); // a drive or folder that cannot be read
        return;
    }

    if (folders.count() == 0)
        return;
    const QString shownPath = lowered(thispath);
    for (int i = 1; i <= folders.count(); ++i) {
        QString subfolder;
        subfolder.reserve(thispath.size() + folders.at(i).size() + 1); // with room for the final "\" to come
        subfolder += thispath;
        subfolder += folders.at(i);
        DirLoop(subfolder, thispattern);
        m_platform.pumpEvents();
        m_label2.setText(shownPath);
    }
}

bool MapSearch::firstVisit(const QString &folder)
{
    const auto key = m_platform.folderKey(folder);
    if (!key)
        return false; // gone since its parent was listed
    const qsizetype visited = m_visited.size();
    m_visited.insert(*key); // one look-up where asking first would take two
    return m_visited.size() != visited;
}

// The search asks for three listings of every folder: their patterns share one buffer.
const QString &MapSearch::query(const QString &folder, const QString &pattern)
{
    m_query.resize(0); // keeps its room
    m_query.append(folder);
    m_query.append(pattern);
    return m_query;
}

void MapSearch::listMatches(const QString &folder, const QString &pattern)
{
    for (QString name = m_platform.firstEntry(query(folder, pattern), Enumeration::Normal); !name.isEmpty();
         name = m_platform.nextEntry()) {
        m_list1.addItem(lowered(folder + name));
        m_label1.setText(QStringLiteral("Files Found: ") + QString::number(m_list1.count()));
    }
}

NameList MapSearch::plainNamesWithoutExtension(const QString &folder)
{
    NameList plain;
    for (QString name = m_platform.firstEntry(query(folder, namesWithoutExtension), Enumeration::Normal);
         !name.isEmpty(); name = m_platform.nextEntry())
        plain.add(name);
    return plain;
}

// The search never asks whether a name is a folder: the listing with folders returns the
// plain names in the same order as the listing without, so walking both in step tells them
// apart.
NameList MapSearch::subfolders(const QString &folder)
{
    const NameList plain = plainNamesWithoutExtension(folder);
    int cursor = 1;
    NameList folders;
    for (QString name = m_platform.firstEntry(query(folder, namesWithoutExtension), Enumeration::Directory);
         !name.isEmpty(); name = m_platform.nextEntry()) {
        if (isDotEntry(name))
            continue;
        if (plain.at(cursor) == name)
            ++cursor;
        else
            folders.add(name);
    }
    return folders;
}
