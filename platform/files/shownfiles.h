#pragma once

#include <QStringList>



// The files a file view shows of a folder's listing: plain files (not folders, not hidden
// dot-files) whose names match the pattern, sorted ignoring letter case.
class FolderListing;

QStringList shownFiles(const FolderListing &listing, const QString &pattern);
