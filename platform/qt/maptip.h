#pragma once

#include <QFrame>
#include <optional>

class QLabel;
struct MapInfo;

// What a map tells of itself: its screenshot, title, author, ideal player count and enter
// text, each shown as plain text, and what would keep it from loading. A map that tells nothing
// shows its file name and "No map information".
class MapCard : public QWidget
{
    Q_OBJECT
public:
    explicit MapCard(QWidget *parent);

    // `info` is empty while the map is still being read.
    void fill(const QString &fileName, const std::optional<MapInfo> &info);

    static constexpr int pictureSide = 128; // logical pixels

private:
    void setPicture(const QImage &screenshot);

    QLabel *m_picture;
    QLabel *m_title;
    QLabel *m_author;
    QLabel *m_players;
    QLabel *m_enterText;
    QLabel *m_noInformation;
    QLabel *m_willNotLoad;
};

// The tool tip of a map in the map list: its card.
class MapTip : public QFrame
{
    Q_OBJECT
public:
    explicit MapTip(QWidget *parent);

    // Shows the map's information near the global position; `info` is empty while the map is
    // still being read.
    void showFor(const QString &fileName, const std::optional<MapInfo> &info, const QPoint &globalPos);
    // The same map with what has been read of it since, where the tip stands.
    void refresh(const QString &fileName, const std::optional<MapInfo> &info);

    static constexpr int pictureSide = MapCard::pictureSide;

private:
    void fill(const QString &fileName, const std::optional<MapInfo> &info);
    void placeNear(const QPoint &globalPos);

    MapCard *m_card;
};
