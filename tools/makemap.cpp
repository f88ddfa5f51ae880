// Writes the game's files as the tests make theirs, for the sample installation, the
// end-to-end tests and the benchmarks:
//   make_map FILE TITLE AUTHOR PLAYERS [GAMETYPE]   a map; texts in UTF-8, written in
//                                                   Windows-1252 as the game's maps keep them
//   make_map --package FILE [OBJECT...]             a package holding those objects
//   make_map --zip FILE NAME=SOURCE...              a zip of the files, each under its name
//   make_map --umod FILE NAME=SOURCE...             the game's own installer of them
#include "downloadwriter.h"

#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

bool write(const char *path, const QByteArray &bytes)
{
    QFile out(QFile::decodeName(path));
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "make_map: cannot write %s\n", path);
    return false;
}

// NAME=SOURCE arguments: the file SOURCE, under NAME in the download.
std::optional<DownloadEntries> entriesOf(int count, char *arguments[])
{
    DownloadEntries entries;
    for (int i = 0; i < count; ++i) {
        const QByteArray argument(arguments[i]);
        const qsizetype equals = argument.indexOf('=');
        QFile source(QFile::decodeName(argument.mid(equals + 1)));
        if (equals <= 0 || !source.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "make_map: cannot read %s\n", arguments[i]);
            return std::nullopt;
        }
        entries.append(file(argument.left(equals), source.readAll()));
    }
    return entries;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--package") == 0) {
        QList<QList<QByteArray>> objects;
        for (int i = 3; i < argc; ++i)
            objects.append({QByteArray(argv[i])});
        return write(argv[2], packageHolding(objects)) ? 0 : 1;
    }
    if (argc >= 3 && (std::strcmp(argv[1], "--zip") == 0 || std::strcmp(argv[1], "--umod") == 0)) {
        const std::optional<DownloadEntries> entries = entriesOf(argc - 3, argv + 3);
        if (!entries)
            return 1;
        const bool zip = std::strcmp(argv[1], "--zip") == 0;
        return write(argv[2], zip ? archiveOf(ArchiveFormat::Zip, *entries) : umodOf(*entries)) ? 0 : 1;
    }
    if (argc < 5) {
        std::fputs("usage: make_map FILE TITLE AUTHOR PLAYERS [GAMETYPE]\n"
                   "       make_map --package FILE [OBJECT...]\n"
                   "       make_map --zip|--umod FILE NAME=SOURCE...\n",
                   stderr);
        return 2;
    }
    const auto text = [](const char *utf8) { return QString::fromUtf8(utf8).toLatin1(); };
    const QByteArray map = levelMap(text(argv[2]), text(argv[3]), text(argv[4]), argc > 5 ? QByteArray(argv[5]) : QByteArray());
    return write(argv[1], map) ? 0 : 1;
}
