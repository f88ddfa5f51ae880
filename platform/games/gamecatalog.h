#pragma once

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

struct Installation;

// A class the installation offers a player: a game type or a mutator.
struct GameClass
{
    QString name;  // "Package.Class", checked
    QString shown; // the name the game's menus show
    QString help;  // a mutator's help; empty for a game type

    bool operator==(const GameClass &) const = default;
};

// The game types and mutators an installation lists in its text files (".int"): each
// "[Public]" line "Object=(Name=Package.Class,Class=Class,MetaClass=Engine.GameInfo)" names a
// game type, with MetaClass=Engine.Mutator a mutator, whose Description="Name,Help" gives
// its name and help. A game type is shown by the GameName of its class's own section in the
// same file. A name that is not a plain "Package.Class" is passed over and logged.
class GameCatalog
{
public:
    // Adds the classes one text file lists. The bytes are UTF-16 with its byte-order mark,
    // UTF-8 with its mark, else Windows-1252.
    void addTextFile(QByteArrayView bytes);
    // Every text file of the installation's program folder, its System folder, and
    // SystemLocalized/int where the community patch keeps them; each folder sorted by name.
    static GameCatalog ofInstallation(const Installation &game);

    // Sorted by shown name, each class once: the first file to list it names it.
    QList<GameClass> gameTypes() const;
    QList<GameClass> mutators() const;
    // The class of that name, as listed, compared without regard to letter case.
    static std::optional<GameClass> find(const QList<GameClass> &classes, QStringView name);
    // The community patch (it alone has a SystemLocalized folder) takes difficulties 4-6.
    bool isCommunityPatch() const { return m_communityPatch; }

private:
    void add(QList<GameClass> &classes, GameClass found);

    QList<GameClass> m_gameTypes;
    QList<GameClass> m_mutators;
    QSet<QString> m_known; // every class listed, in lower case
    bool m_communityPatch = false;
};
