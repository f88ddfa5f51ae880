#pragma once

#include "platform/folderkey.h"

#include <QSet>
#include <QString>

class Caption;
class ListBox;
class NameList;
class Platform;

// The depth-first search for map files below a folder. Found paths go to the found-maps
// list in lower case; Label1 counts them and Label2 tells which folder the search is in.
// One search object remembers the folders it has been in, so that folder links never make
// it loop or find a map twice.
class MapSearch
{
public:
    MapSearch(Platform &platform, ListBox &List1, Caption &Label1, Caption &Label2);

    // Searches thispath and every folder below it whose name has no extension. thispath
    // gains a final "\" when it has none.
    void DirLoop(QString &thispath, const QString &thispattern);

private:
    // Tells the platform when the outermost DirLoop begins and ends.
    class Walk
    {
    public:
        explicit Walk(MapSearch &search);
        ~Walk();
        Walk(const Walk &) = delete;
        Walk &operator=(const Walk &) = delete;

    private:
        MapSearch &m_search;
    };

    bool firstVisit(const QString &folder);
    const QString &query(const QString &folder, const QString &pattern);
    void listMatches(const QString &folder, const QString &pattern);
    NameList plainNamesWithoutExtension(const QString &folder);
    NameList subfolders(const QString &folder);

    Platform &m_platform;
    ListBox &m_list1;
    Caption &m_label1;
    Caption &m_label2;
    QSet<FolderKey> m_visited;
    int m_depth = 0; // of DirLoop calls in progress
    QString m_query;
};
