#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

struct Installation;

// Where a game type's bots come from: the death match's settings (InitialBots), the game type
// itself, which always starts its own, or nowhere, for a game type that has none.
enum class GameBots { Settings, Own, None };

// Why a game type takes no bots from the settings, for a person; empty text when it does.
QString whyNoBots(GameBots bots);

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
// its name and help. A name that is not a plain "Package.Class" is passed over and logged.
//
// Game types are offered as the game's own "Start Game" menu offers them. The game's own
// packages' types by their kind: death matches and co-operative games, never the single-player
// campaigns, introductions, transitions, credits or the engine's own; a mod's types always. A
// type's kind comes from the game's table of its stock types, else from the classes it derives
// from. It is shown by its GameName: its class's section in its package's text file (or the
// file that lists it), else its parent's, else its class's name.
class GameCatalog
{
public:
    // The class a class derives from, "Package.Class"; empty text for none; nothing when it
    // cannot be told.
    using ParentLookup = std::function<std::optional<QString>(const QString &className)>;

    // Adds the classes one text file lists; `package` is the file's name without its
    // extension. The bytes are UTF-16 with its byte-order mark, UTF-8 with its mark, else
    // Windows-1252.
    void addTextFile(QByteArrayView bytes, QStringView package = {});
    // Every text file of the installation's program folder, its System folder, and
    // SystemLocalized/int where the community patch keeps them; each folder sorted by name.
    static GameCatalog ofInstallation(const Installation &game);

    // Tells the kinds of game types the game's table does not know.
    void setAncestry(ParentLookup parentOf);

    // The game types offered, each once, in the game's order (by class, then package); two of
    // one shown name are told apart by their class in brackets.
    QList<GameClass> gameTypes() const;
    // Sorted by shown name, each once: the first file to list it names it.
    QList<GameClass> mutators() const;
    // Where the bots of any game type come from (the one a map names, too); told when asked,
    // since it may take reading the packages up its ancestry.
    GameBots botsOf(const QString &className) const;
    // The name the game's menus show for a game type, the one a map names too: its GameName,
    // up its ancestry, else its class's own name.
    QString shownNameOf(const QString &className) const { return lineageOf(className, false).shown; }
    // The class of that name, as listed, compared without regard to letter case.
    static std::optional<GameClass> find(const QList<GameClass> &classes, QStringView name);
    // The community patch (it alone has a SystemLocalized folder) takes difficulties 4-6.
    bool isCommunityPatch() const { return m_communityPatch; }

private:
    enum class Kind { DeathMatch, Coop, SinglePlayer, UnrealGameInfo, GameInfo, Unknown };
    struct Lineage
    {
        Kind kind = Kind::Unknown;
        bool ownBots = false;
        QString shown;
    };
    void add(QList<GameClass> &classes, GameClass found);
    // Reads no further up than asked: the kind is needed to offer a stock type, and to tell its
    // bots; the name only until one is found.
    Lineage lineageOf(const QString &className, bool kindNeeded) const;
    QString gameNameOf(const QString &className) const;
    static bool isOffered(const QString &className, Kind kind);
    static GameBots botsOf(const Lineage &lineage);

    QList<GameClass> m_gameTypes; // every one listed, offered or not
    QList<GameClass> m_mutators;
    QSet<QString> m_known; // every class listed, in lower case
    // GameName by "package.class" in lower case: from the package's own file, and from the
    // file that lists the class.
    QHash<QString, QString> m_gameNames;
    QHash<QString, QString> m_listedNames;
    ParentLookup m_parentOf;
    mutable std::optional<QList<GameClass>> m_offered;
    bool m_communityPatch = false;
};
