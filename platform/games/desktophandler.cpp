// GLib's headers first: they name struct members "signals", which Qt defines as a keyword.
#include <gio/gio.h>

#include "platform/games/desktophandler.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// The file name of each word of a command line, lower-cased: "/opt/ut/System/ut-bin" gives
// "ut-bin", "C:\Unreal\System\Unreal.exe" gives "unreal.exe".
QStringList programNamesIn(const QString &commandLine)
{
    QStringList names;
    gchar **words = nullptr;
    // A line that cannot be parsed, such as one with an unclosed quote, gives no names, and an
    // "unreal" handler is then refused.
    if (!g_shell_parse_argv(commandLine.toUtf8().constData(), nullptr, &words, nullptr))
        return names;
    for (gchar **word = words; *word; ++word) {
        const QString text = QString::fromUtf8(*word);
        // With no separator, lastIndexOf gives -1, so the whole word is kept.
        names.append(text.mid(text.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]"))) + 1).toLower());
    }
    g_strfreev(words);
    return names;
}

} // namespace

QString desktopHandlerFor(const QString &scheme)
{
    GAppInfo *handler = g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData());
    if (!handler)
        return {};
    const QString commandLine = QString::fromUtf8(g_app_info_get_commandline(handler));
    // The command line is copied before the handler that owns it is released.
    g_object_unref(handler);
    return commandLine;
}

bool handlerSuitsScheme(const QString &scheme, const QString &handlerCommand)
{
    if (handlerCommand.trimmed().isEmpty())
        return false;
    // Other schemes take any non-empty handler.
    if (scheme != u"unreal")
        return true;
    const QStringList names = programNamesIn(handlerCommand);
    const auto isTournament = [](const QString &name) {
        return name.startsWith(u"ut-bin") || name.startsWith(u"unrealtournament");
    };
    const auto isUnreal = [](const QString &name) { return name.contains(u"unreal"); };
    // "ut-bin %u" is refused. "/usr/bin/unreal %u" gives "unreal" and is accepted.
    // "unrealtournament" contains "unreal" but is refused as Tournament's.
    return std::none_of(names.begin(), names.end(), isTournament) && std::any_of(names.begin(), names.end(), isUnreal);
}

