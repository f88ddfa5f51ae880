#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// "--play FILE" and its options, as the command line gives them: nothing for an option not
// given, and the text given, which may be empty.
struct PlayRequest
{
    QByteArray file; // the host's bytes
    std::optional<QString> game;
    std::optional<QString> difficulty;
    std::optional<QString> bots;
    std::optional<QString> mutators;
    bool listen = false;
    bool dryRun = false;
};

// Starts the game on the map as a match set up with the options, through the routes the window
// uses, without a window. With dryRun it prints what it would start and change instead. Returns
// the exit status: 0 started, 1 a failure, 2 a value the game would not take.
int playFromCommandLine(const PlayRequest &request);
