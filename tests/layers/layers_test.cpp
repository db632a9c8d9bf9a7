/*
 * Tests the layer rules on the project itself, on small trees and on broken tables. The project
 * test reads the real STYLE.md and source tree, so it fails when someone adds an include that the
 * table does not allow. The tree cases share one parsed fixture table and write their files to a
 * temporary folder of their own. The expected lists are compared whole, so the wording and the
 * order of the findings count as well as their number.
 */
#include "tests/layers/LayerRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using layers::IncludeViolations;
using layers::ParseLayerTable;

// A file that cannot be opened gives an empty text, which ParseLayerTable reports as a missing
// table, so the project test cannot pass without its STYLE.md.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Makes the parent folders first, since opening a file for writing does not create them. A failed
// ASSERT leaves only this helper; the calling test is marked as failed but goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Both checks are EXPECTs, so a problem in the table does not hide the violations in the tree.
TEST(Layers, EveryFolderIncludesOnlyWhatItsRowInStyleAllows) {
    const layers::LayerTable table = ParseLayerTable(readFile(GLINTPOST_SOURCE_DIR "/STYLE.md"));
    EXPECT_TRUE(table.problems.isEmpty()) << table.problems.join(u'\n').toStdString();
    const QStringList violations = IncludeViolations(GLINTPOST_SOURCE_DIR, table);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

// A small tree under a small table: wayland/ has a row but no folder.
const char* const FixtureStyle = R"(# House style
## Layers
Some words first.

| Folder | May include | Links |
|---|---|---|
| `base/` | — | QtCore |
| `settings/` | `base/` | QtCore |
| `wayland/` | `base/` | QtCore |
| `kit/` | `base/` | QtWidgets |
| `resources/` | `base/`, `kit/` | |
| `tests/` | any | |

## Names
| Folder | May include |
|---|---|
| `base/` | `kit/` |
)";

struct TreeCase {
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> files;
    QStringList expected;
};

TEST(Layers, IncludesAreCheckedAgainstTheTable) {
    // The paths decide what a case proves. net/ has no row and gives one line for the folder, not
    // one for its include, while scripts/run has neither suffix and so asks for no row. build/ has
    // no row either and would be reported for moc_Store.cpp if CMakeCache.txt did not mark it as a
    // build tree.
    const std::vector<TreeCase> cases = {
        {"own folder and the folders in the row",
         {{"base/Error.h", "#pragma once\n#include <QString>\n"},
          {"settings/Store.cpp", "#include \"settings/Store.h\"\n#include \"base/Error.h\"\n"},
          {"resources/Icons.cpp", "  #  include \"kit/Button.h\"\n#include \"base/Error.h\"\n"}},
         {}},
        {"a folder the row does not name",
         {{"settings/Store.cpp", "#include \"settings/Store.h\"\n\n#include \"kit/ErrorBox.h\"\n"}},
         {R"(settings/Store.cpp:3: #include "kit/ErrorBox.h": settings/ may include only settings/, base/)"}},
        {"a header in a subfolder is read too",
         {{"resources/desktop/AppId.h", "#pragma once\n#include \"settings/Settings.h\"\n"}},
         {R"(resources/desktop/AppId.h:2: #include "settings/Settings.h": resources/ may include only resources/, base/, kit/)"}},
        {"a path that is not from the project root",
         {{"kit/Button.cpp", "#include \"Button.h\"\n#include \"../settings/Store.h\"\n"}},
         {R"(kit/Button.cpp:1: #include "Button.h": not a path from the project root)",
          R"(kit/Button.cpp:2: #include "../settings/Store.h": not a path from the project root)"}},
        {"a folder of code without a row",
         {{"net/Transfer.cpp", "#include \"base/Error.h\"\n"}, {"scripts/run", "#include \"kit/x.h\"\n"}},
         {"net/: code without a row in the layer table"}},
        {"a folder that may include any, a build tree and other files are not read",
         {{"tests/store_test.cpp", "#include \"kit/Button.h\"\n"},
          {"build/CMakeCache.txt", ""},
          {"build/settings/moc_Store.cpp", "#include \"kit/Button.h\"\n"},
          {"settings/notes.txt", "#include \"kit/Button.h\"\n"},
          {"kit/Button.cpp",
           "// #include \"settings/Store.h\" is what it must not do\n#include <net/if.h>\n"}},
         {}},
    };
    // Parsed once for the loop below, whose expectations mean nothing if the table has problems,
    // hence the ASSERT.
    const layers::LayerTable table = ParseLayerTable(FixtureStyle);
    ASSERT_TRUE(table.problems.isEmpty()) << table.problems.join(u'\n').toStdString();
    for (const TreeCase& c : cases) {
        // A new folder in every round, removed at its end, so no case sees the files of another.
        QTemporaryDir root;
        for (const auto& [path, bytes] : c.files)
            writeFile(root.filePath(path), bytes);
        EXPECT_EQ(IncludeViolations(root.path(), table), c.expected) << c.name;
    }
}

struct TableCase {
    const char* name;
    const char* style;
    QStringList expected;
};

TEST(Layers, AnUnusableTableIsReported) {
    // In the first case the table stands under "## Names" and must not be found. In the second,
    // base/ lies above settings/ and is fine, so kit/ alone is reported. In the third the bad row
    // is dropped but base/ remains, so no missing table is reported on top.
    const std::vector<TableCase> cases = {
        {"no table under the heading",
         "## Layers\n- One static library per folder.\n## Names\n| Folder | May include |\n|---|---|\n| "
         "`base/` | — |\n",
         {R"(STYLE.md: no table "| Folder | May include |" under "## Layers")"}},
        {"a folder that may include one below it",
         "## Layers\n| Folder | May include |\n|---|---|\n| `base/` | — |\n| `settings/` | `base/`, `kit/` "
         "|\n"
         "| `kit/` | `base/` |\n",
         {"STYLE.md: settings/ may include kit/, which has no row above it"}},
        {"a name that is not a folder",
         "## Layers\n| Folder | May include |\n|---|---|\n| `base/` | — |\n| the rest | `base/` |\n",
         {R"(STYLE.md: "the rest" is not a folder name)"}},
    };
    for (const TableCase& c : cases)
        EXPECT_EQ(ParseLayerTable(QString::fromUtf8(c.style)).problems, c.expected) << c.name;
}

} // namespace
