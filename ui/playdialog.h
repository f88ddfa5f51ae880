#pragma once

#include "platform/games/gamecatalog.h"
#include "platform/matchoptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;
struct MapInfo;

// "Play with Options": a match set up as the game's own menus set one up. The map's card; its
// game type ("As the map says", or one the installation offers); the difficulty; the bots,
// from the installation's settings, for the game types that read them; the installation's
// mutators, each with its help as its tip; a listen server. "Play" accepts.
class PlayDialog : public QDialog
{
    Q_OBJECT
public:
    // `bots`: the bots the installation's settings start a death match with.
    PlayDialog(const QString &mapFile, const MapInfo &info, const GameCatalog &catalog, int bots, QWidget *parent = nullptr);

    // The dialog's choices: those last used, or those made in it. A choice the installation
    // does not offer stays as the dialog's default, and bots not given stay as the settings
    // have them.
    void setChoices(const MatchOptions &options);
    // The bots only where the chosen game type reads them.
    MatchOptions choices() const;


    // The names the difficulties go by, from 0.
    static const QStringList &difficultyNames();

private:
    QString defaultGameTypeText(const QString &gameClass) const;
    void fillGameTypes(const QString &asTheMapSays);
    void showBotsOfGameType();

    GameCatalog m_catalog;
    QString m_mapGameType;
    QComboBox *m_gameType;
    QComboBox *m_difficulty;
    QSpinBox *m_bots;
    QLabel *m_botsWhy;
    QListWidget *m_mutators;
    QCheckBox *m_listen;
};
