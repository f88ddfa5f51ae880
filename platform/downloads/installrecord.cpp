/*
 * Reads and writes the JSON record of what each download put into one game folder. Each download
 * is stored with its name, UTC time, files and made folders. Each file is stored with its path,
 * relative path, size, SHA-256 and whether the install placed it. downloads() parses the whole
 * file, write() replaces it whole, add() reads, appends and writes back, and placerOf() searches
 * the list read from its newest end.
 */
#include "platform/downloads/installrecord.h"

#include "platform/downloads/logging.h"
#include "platform/files/datafolder.h"
#include "platform/files/filereplacement.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>

namespace {

// Far beyond the record of tens of thousands of files.
constexpr qint64 largestRecord = 256 * 1024 * 1024;

// Paths are kept as the program's text for them, which turns back into the same bytes.
QJsonValue textOf(const HostPath &path)
{
    return path.text();
}

HostPath pathOf(const QJsonValue &value)
{
    return HostPath::fromText(value.toString());
}

QJsonObject objectOf(const RecordedFile &file)
{
    // The size is stored as a JSON number, a double, so it is exact only up to 2^53 bytes.
    return {{QStringLiteral("path"), textOf(file.path)},
            {QStringLiteral("relative"), QString::fromUtf8(file.relative)},
            {QStringLiteral("size"), double(file.size)},
            {QStringLiteral("sha256"), QString::fromLatin1(file.sha256)},
            {QStringLiteral("placed"), file.placed}};
}

QJsonObject objectOf(const RecordedDownload &download)
{
    QJsonArray files, folders;
    for (const RecordedFile &file : download.files)
        files.append(objectOf(file));
    for (const HostPath &folder : download.folders)
        folders.append(textOf(folder));
    return {{QStringLiteral("name"), download.name},
            {QStringLiteral("time"), download.time.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("files"), files},
            {QStringLiteral("folders"), folders}};
}

RecordedFile fileOf(const QJsonObject &object)
{
    // A missing size reads as -1, which downloadOf() then rejects.
    return {pathOf(object.value(QStringLiteral("path"))), object.value(QStringLiteral("relative")).toString().toUtf8(),
            qint64(object.value(QStringLiteral("size")).toDouble(-1)), object.value(QStringLiteral("sha256")).toString().toLatin1(),
            object.value(QStringLiteral("placed")).toBool()};
}

std::optional<RecordedDownload> downloadOf(const QJsonObject &object)
{
    RecordedDownload download;
    download.name = object.value(QStringLiteral("name")).toString();
    // An unreadable time gives an invalid QDateTime, which marks the download as damaged below.
    download.time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    for (const QJsonValue &file : object.value(QStringLiteral("files")).toArray())
        download.files.append(fileOf(file.toObject()));
    for (const QJsonValue &folder : object.value(QStringLiteral("folders")).toArray())
        download.folders.append(pathOf(folder));
    // A download is kept only with a name, a valid time, and every file having an absolute path, a
    // size of zero or more and a 64-digit hexadecimal hash; its folders are not checked.
    const bool whole = !download.name.isEmpty() && download.time.isValid()
        && std::all_of(download.files.cbegin(), download.files.cend(),
                       [](const RecordedFile &file) { return file.path.isAbsolute() && file.size >= 0 && file.sha256.size() == 64; });
    return whole ? std::optional(download) : std::nullopt;
}

} // namespace

qsizetype RecordedDownload::placedCount() const
{
    return std::count_if(files.cbegin(), files.cend(), [](const RecordedFile &file) { return file.placed; });
}

InstallRecord::InstallRecord(const HostPath &dataFolder, const HostPath &gameFolder)
{
    // One game folder, however it is reached, has one record.
    const HostPath real = gameFolder.canonical().isEmpty() ? gameFolder : gameFolder.canonical();
    // The name is the 40 hex digits of a SHA-1 of the resolved path, or of the path as given when
    // it cannot be resolved, for example once the folder is gone.
    const QByteArray name = QCryptographicHash::hash(real.bytes(), QCryptographicHash::Sha1).toHex();
    m_file = dataFolder / "installed" / QByteArray(name + ".json");
}

QList<RecordedDownload> InstallRecord::downloads() const
{
    const FileRead read = m_file.readRegularFile(largestRecord);
    if (!read) {
        // A record that does not exist yet (ENOENT on open) is the normal empty case and is not
        // logged; any other read failure is.
        if (read.failure != FileRead::Failure::CannotOpen || read.error != ENOENT)
            qCWarning(downloadsLog).noquote() << "the install record" << m_file.text() << "cannot be read:" << read.why(largestRecord);
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &error);
    QList<RecordedDownload> downloads;
    // When the JSON does not parse, the object is empty and the loop adds nothing, so an empty
    // list is returned with the warning below.
    for (const QJsonValue &value : document.object().value(QStringLiteral("downloads")).toArray()) {
        std::optional<RecordedDownload> download = downloadOf(value.toObject());
        // One damaged download discards the whole record, not only that entry.
        if (!download) {
            qCWarning(downloadsLog).noquote() << "the install record" << m_file.text() << "is damaged; it is taken as empty";
            return {};
        }
        downloads.append(std::move(*download));
    }
    if (error.error != QJsonParseError::NoError)
        qCWarning(downloadsLog).noquote() << "the install record" << m_file.text() << "is damaged; it is taken as empty:" << error.errorString();
    return downloads;
}

QString InstallRecord::write(const QList<RecordedDownload> &downloads) const
{
    // The "installed" folder and its parents are made first, since the record may be the first
    // file written there.
    if (!madeWithParents(m_file.parent()))
        return QStringLiteral("the folder %1 cannot be made").arg(m_file.parent().text());
    QJsonArray array;
    for (const RecordedDownload &download : downloads)
        array.append(objectOf(download));
    const QJsonObject record{{QStringLiteral("downloads"), array}};
    return FileReplacement(m_file, largestRecord).replace(QJsonDocument(record).toJson(QJsonDocument::Indented));
}

QString InstallRecord::add(const RecordedDownload &download) const
{
    // This reads, appends and writes back; a record read as damaged (hence empty) is replaced by
    // one holding only this download.
    QList<RecordedDownload> downloads = this->downloads();
    downloads.append(download);
    return write(downloads);
}

std::optional<RecordedDownload> InstallRecord::placerOf(const HostPath &file) const
{
    // Recorded paths have links resolved, so the file is matched both as given and resolved.
    const HostPath real = file.canonical();
    const QList<RecordedDownload> downloads = this->downloads();
    // Downloads are appended oldest first, so walking from the end returns the newest placer.
    for (auto download = downloads.crbegin(); download != downloads.crend(); ++download) {
        const bool placed = std::any_of(download->files.cbegin(), download->files.cend(), [&](const RecordedFile &recorded) {
            return recorded.placed && (recorded.path == file || recorded.path == real);
        });
        if (placed)
            return *download;
    }
    return std::nullopt;
}
