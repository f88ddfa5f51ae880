/*
 * Keeps each map's information by host path, read once on the helper threads and checked again by
 * size and modification time. request() queues a path once until its read ends; readOffThread()
 * stats the file, skips a read whose kept entry is current, else reads it, runs the load check
 * without the lock, and stores the texts in m_entries and the picture in the size-bounded
 * m_pictures. find() copies the entry under the lock and adds the picture if the cache still holds
 * it.
 */
#include "platform/mapinfo/mapinfostore.h"

#include <sys/stat.h>

namespace {

// Sixteen megabytes of pictures: some two hundred screenshots of 256x256 at one byte a pixel.
constexpr qsizetype pictureKilobytes = 16 * 1024;

qsizetype kilobytes(const QImage &image)
{
    // Rounds down and adds one, so no picture costs 0: 256x256 at one byte a pixel is 65536 bytes,
    // costing 65.
    return qsizetype(image.sizeInBytes() / 1024) + 1;
}

} // namespace

// Two readers keep a disk busy without taking the window's processor.
MapInfoStore::MapInfoStore(QObject *parent)
    : QObject(parent)
    , m_pictures(pictureKilobytes)
    , m_readers(2)
{
}

MapInfoStore::~MapInfoStore() = default;

std::optional<MapInfo> MapInfoStore::find(const QByteArray &hostPath) const
{
    const QMutexLocker lock(&m_mutex);
    const auto entry = m_entries.constFind(hostPath);
    if (entry == m_entries.cend())
        return std::nullopt;
    MapInfo info = entry->info;
    if (const QImage *picture = m_pictures.object(hostPath))
        info.screenshot = *picture;
    return info;
}

void MapInfoStore::request(const QByteArray &hostPath, bool urgent, bool picture)
{
    {
        const QMutexLocker lock(&m_mutex);
        // A second request for a queued path is dropped, its urgency and picture wish with it.
        if (m_waiting.contains(hostPath))
            return;
        m_waiting.insert(hostPath);
    }
    m_readers.start([this, hostPath, picture] { readOffThread(hostPath, picture); }, urgent);
}

void MapInfoStore::setLoadCheck(LoadCheck check)
{
    const QMutexLocker lock(&m_mutex);
    m_loadCheck = std::move(check);
}

void MapInfoStore::waitForReads()
{
    m_readers.waitForDone();
}

bool MapInfoStore::isCurrent(const QByteArray &hostPath, qint64 size, qint64 modified, bool picture) const
{
    // The caller holds m_mutex.
    const auto entry = m_entries.constFind(hostPath);
    return entry != m_entries.cend() && entry->size == size && entry->modified == modified
        && (!picture || !entry->hasPicture || m_pictures.contains(hostPath));
}

void MapInfoStore::readOffThread(const QByteArray &hostPath, bool pictureWanted)
{
    struct stat status {};
    // When stat fails, status stays zero and the map is read again, never taken as current.
    const bool exists = ::stat(hostPath.constData(), &status) == 0;
    // Nanoseconds: 5 s and 7 ns give 5000000007.
    const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    LoadCheck check;
    {
        const QMutexLocker lock(&m_mutex);
        if (exists && isCurrent(hostPath, status.st_size, modified, pictureWanted)) {
            m_waiting.remove(hostPath);
            return;
        }
        // Copied under the lock and called outside it, so setLoadCheck() may run meanwhile.
        check = m_loadCheck;
    }
    MapInfo info = readMapInfoFile(hostPath, check ? MapReading::WithImports : MapReading::Information);
    // A map without a level still has its imports checked when its tables were read.
    if (check && (info.readable || !info.needs.isEmpty()))
        info.loadProblem = check(hostPath, info.needs);
    info.needs = {}; // what the check needed, not kept
    QImage picture = std::move(info.screenshot);
    info.screenshot = QImage();
    {
        const QMutexLocker lock(&m_mutex);
        m_entries.insert(hostPath, {status.st_size, modified, std::move(info), !picture.isNull()});
        if (!picture.isNull()) {
            const qsizetype cost = kilobytes(picture);
            m_pictures.insert(hostPath, new QImage(std::move(picture)), cost);
        }
        // Cleared only after the entry is stored, so a later request finds it current.
        m_waiting.remove(hostPath);
    }
    emit ready(hostPath);
}
