#pragma once

#include <QByteArray>
#include <QString>

// "--play FILE" and its options, as the command line gives them.
struct PlayRequest
{
    QByteArray file; // the host's bytes
    QString game;
    QString difficulty;
    QString bots;
    QString mutators;
    bool listen = false;
    bool dryRun = false;
};

// Starts the game on the map as a match set up with the options, through the routes the window
// uses, without a window. With dryRun it prints what it would start and change instead. Returns
// the exit status: 0 started, 1 a failure, 2 a value the game would not take.
int playFromCommandLine(const PlayRequest &request);
