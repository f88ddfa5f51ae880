#pragma once

// While one lives, a write into the player's files may take back what it did before the
// process ends: SIGTERM and SIGINT are noted instead of ending the process, and SIGXFSZ is
// ignored, so that a write past the file-size limit fails with its reason. When the last one
// ends, the signal noted ends the process as it would have at once. One thread writes at a
// time.
class StopSignals
{
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Whether the process was asked to end: the write under way takes back what it did.
    static bool noted();
};
