#pragma once

#include "platform/files/hostpath.h"
#include "platform/files/winpath.h"

#include <QString>
#include <array>
#include <optional>

// Which host folder stands for each drive letter. Taken from a Wine prefix's dosdevices links
// where the user has a prefix (Wine's own convention: c: is drive_c, z: is /); without one,
// C: is the home folder and Z: is "/".
class DriveTable
{
public:
    // The drives of $WINEPREFIX when it is set, else of the given prefix (the one that holds the
    // game), else of ~/.wine.
    static DriveTable fromEnvironment(const HostPath &prefixHoldingTheGame = {});
    // A prefix without a dosdevices folder gives no table.
    static std::optional<DriveTable> fromWinePrefix(const HostPath &prefix);
    static DriveTable withoutPrefix(const HostPath &home);

    void setDrive(QChar letter, const HostPath &hostRoot);
    // The same for paths written as the host names' text.
    static std::optional<DriveTable> fromWinePrefix(const QString &prefix) { return fromWinePrefix(HostPath::fromText(prefix)); }
    static DriveTable withoutPrefix(const QString &home) { return withoutPrefix(HostPath::fromText(home)); }
    void setDrive(QChar letter, const QString &hostRoot) { setDrive(letter, HostPath::fromText(hostRoot)); }

    // The Wine prefix the table was read from; empty when there is none.
    const HostPath &winePrefix() const { return m_prefix; }

    bool hasDrive(QChar letter) const;
    // The host folder of the drive's root, as recorded, without checking that it is there.
    HostPath recordedRoot(QChar letter) const;
    // The host folder of the drive's root. Throws PlatformError when the letter has no drive,
    // or when its root is gone (a link whose target is missing: a drive that is not ready).
    HostPath readyRoot(QChar letter) const;

    // A host folder as the program writes it: through the drive whose root holds it most
    // closely ("/home/u/.wine/drive_c/Unreal" is "C:\Unreal", "/home/u/Games" is
    // "Z:\home\u\Games"). Empty text when no drive reaches it.
    QString windowsPathOf(const HostPath &hostFolder) const;
    QString windowsPathOf(const QString &hostFolder) const { return windowsPathOf(HostPath::fromText(hostFolder)); }

private:
    static int slot(QChar letter);

    std::array<HostPath, 26> m_roots;
    HostPath m_prefix;
};
