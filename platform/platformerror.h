#pragma once

#include <QString>
#include <stdexcept>

// Every failure of a platform service is reported as this one exception type.
class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    QString message() const { return QString::fromStdString(what()); }
};
