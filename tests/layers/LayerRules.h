#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace layers {

// One row of the layer table in STYLE.md: a folder and the folders whose headers its code may include
// besides its own. A row that says "any" is not checked (tests, benchmarks).
struct LayerRow {
    QString folder;
    QStringList mayInclude;
    bool anyFolder = false;
};

struct LayerTable {
    std::vector<LayerRow> rows;
    // What makes the table itself unusable: no table, a name that is not a folder, a folder that
    // may include one below it or one without a row.
    QStringList problems;

    const LayerRow* rowOf(const QString& folder) const;
};

// Reads the table under the heading "## Layers" whose header names the columns "Folder" and
// "May include".
LayerTable ParseLayerTable(const QString& style);

// Every `#include "…"` in the .cpp and .h files under the tree's top-level folders that its folder's
// row does not allow, as "folder/File.cpp:12: #include "kit/X.h" …", and every top-level folder of
// code without a row. Build trees (a CMakeCache.txt) and hidden folders are not read; a folder in the
// table that does not exist is fine.
QStringList IncludeViolations(const QString& root, const LayerTable& table);

} // namespace layers
