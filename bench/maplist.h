#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class FileListView;

// What the benchmarks of map files share: folders of copies of a real map, timing, and the
// map list reading every row's map while the window's event loop turns.
constexpr int mapCount = 2000;

QByteArray realMap();
// Copies of the real map in the folder (made once), by their paths.
QStringList ensureMaps(const QString &folder, int count = mapCount);
double millisecondsFor(const std::function<void()> &work);
// The map list of the drive folder C: = `drive`, `mapsFolder` asked for every row's
// information, one request an event as a screen reader asks; prints the longest pause between
// two turns of the event loop. `prepare` readies the list before it is filled.
void windowWhileReading(const QString &drive, const QString &mapsFolder,
                        const std::function<void(FileListView &)> &prepare = {});
