#pragma once

#include "platform/mapinfo/helperthreads.h"
#include "platform/mapinfo/mapinfo.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

// Maps' information, read on helper threads and kept per host path, size and modification
// time, so that the window never waits for a disk. Texts are kept for every map read;
// pictures for the most recent few, and read again when asked for after that.
class MapInfoStore : public QObject
{
    Q_OBJECT
public:
    explicit MapInfoStore(QObject *parent = nullptr);
    ~MapInfoStore() override;

    // What was last read of the map, or nothing yet. Never waits.
    std::optional<MapInfo> find(const QByteArray &hostPath) const;
    // Reads the map on a helper thread unless what is kept of it is current (same size and
    // modification time, and its picture kept when one is wanted); ready() follows a read.
    // A request made with `urgent` goes before the others waiting. Without `picture`, a map
    // whose picture has gone from the cache is not read again for it: a list of thousands
    // needs their texts only.
    void request(const QByteArray &hostPath, bool urgent = false, bool picture = true);
    // Waits for every read asked for; for tests and benchmarks.
    void waitForReads();
    // Tells for a map, from what it needs, what would keep the game from loading it; called on
    // the helper threads, one map at a time each. With it, every map read is checked.
    using LoadCheck = std::function<QString(const QByteArray &hostPath, const PackageNeeds &needs)>;
    void setLoadCheck(LoadCheck check);

signals:
    void ready(const QByteArray &hostPath);

private:
    struct Entry
    {
        qint64 size;
        qint64 modified; // nanoseconds
        MapInfo info;    // without its picture, which lives in m_pictures
        bool hasPicture;
    };

    void readOffThread(const QByteArray &hostPath, bool picture);
    bool isCurrent(const QByteArray &hostPath, qint64 size, qint64 modified, bool picture) const;

    mutable QMutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
    QCache<QByteArray, QImage> m_pictures; // costs in kilobytes
    QSet<QByteArray> m_waiting;
    LoadCheck m_loadCheck;
    HelperThreads m_readers; // last: its threads end before what they use
};
