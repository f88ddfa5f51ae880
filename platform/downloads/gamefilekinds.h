#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The kinds of file a download brings that are the game's, by extension (lower case, without
// the dot): the packages the game finds through its search paths, and the text (.int) and
// settings (.ini) that lie beside a package of code.
namespace GameFileKinds {

inline const QList<QByteArray> packages{"unr", "utx", "uax", "umx", "u", "usm"};
inline const QList<QByteArray> besideCode{"int", "ini"};

inline QByteArray extensionOf(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QByteArray() : name.sliced(dot + 1).toByteArray().toLower();
}

// A file that installs alone when dropped as it is: a package, or a package's text.
inline bool isLooseGameFile(QByteArrayView name)
{
    const QByteArray extension = extensionOf(name);
    return packages.contains(extension) || extension == "int";
}

} // namespace GameFileKinds
