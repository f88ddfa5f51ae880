/*
 * Filters a listing to the unhidden plain files that match a pattern, sorted ignoring letter case.
 */
#include "platform/files/shownfiles.h"

#include "platform/files/filesystem.h"
#include "platform/files/sortednames.h"
#include "platform/files/wildcard.h"

QStringList shownFiles(const FolderListing &listing, const QString &pattern)
{
    QStringList names;
    const WildcardPattern wildcard(pattern);
    for (const FolderEntry entry : listing) {
        // Hidden is judged by a leading dot in the host bytes, before any wildcard match.
        if (!entry.isFolder && !entry.bytes.startsWith('.') && wildcard.matches(entry.name()))
            names.append(entry.name());
    }
    return sortedIgnoringCase(std::move(names));
}
