#pragma once

#include <QString>

// A generated drive tree for the search benchmark: about 20,000 folders and 200,000 files,
// some 2,000 map files in mixed letter case, folders whose names have dots, files without
// an extension beside folders, and a few folder links (one back to an ancestor). Made once
// under the given folder and reused.
QString ensureBenchTree(const QString &folder);
