// Writes a map for the end-to-end tests and the benchmarks, made as the tests make theirs:
// make_map FILE TITLE AUTHOR PLAYERS [GAMETYPE]. Texts are given in UTF-8 and written in
// Windows-1252, as the game's maps keep them.
#include "packagewriter.h"

#include <QFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 5) {
        std::fputs("usage: make_map FILE TITLE AUTHOR PLAYERS [GAMETYPE]\n", stderr);
        return 2;
    }
    const auto text = [](const char *utf8) { return QString::fromUtf8(utf8).toLatin1(); };
    QFile out(QFile::decodeName(argv[1]));
    const QByteArray map = levelMap(text(argv[2]), text(argv[3]), text(argv[4]), argc > 5 ? QByteArray(argv[5]) : QByteArray());
    if (!out.open(QIODevice::WriteOnly) || out.write(map) != map.size()) {
        std::fprintf(stderr, "make_map: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
