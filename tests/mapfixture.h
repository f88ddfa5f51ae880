#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <stdexcept>

// A real map: SCR-CityStreet by Kenneth "Shrimp" Watson (MIT; the licence lies beside it in
// tests/data/maps), decompressed once per test program.
inline QByteArray realMap()
{
    static const QByteArray bytes = [] {
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(TARNWICK_TEST_DATA "/maps/SCR-CityStreet.unr.gz")});
        if (!gzip.waitForFinished(30000) || gzip.exitCode() != 0)
            throw std::runtime_error("the real map could not be decompressed");
        return gzip.readAllStandardOutput();
    }();
    return bytes;
}
