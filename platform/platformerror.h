#pragma once

#include <QString>
#include <stdexcept>

// Every failure of a platform service is reported as this one exception type, with what kind
// of failure it is, so that the program can tell the user the right thing.
class PlatformError : public std::runtime_error
{
public:
    enum class Kind {
        Missing,    // no such drive, folder or file
        NotReady,   // a drive whose disk is not there
        Unreadable, // there, but it cannot be read
        Malformed,  // a name or path that is not one
        Refused,    // a program that could not be started
    };

    PlatformError(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_kind(kind)
    {
    }

    // A name or path that no file can have.
    static PlatformError badFileName(const QString &name)
    {
        return PlatformError(Kind::Malformed, QStringLiteral("Bad file name or number: \"%1\"").arg(name));
    }

    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};
