/*
 * Reads the layer table out of the style text and holds the quoted includes of a source tree
 * against it. ParseLayerTable cuts out the section, finds the table by its header and adds its
 * rows from top to bottom; that order matters, because a row may name only folders already added.
 * IncludeViolations then looks up the row of a top-level folder and passes the includes in its
 * files through includeProblem. Both collect their findings as text and carry on, so one run
 * reports them together.
 */
#include "tests/layers/LayerRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace layers {

namespace {

const QRegularExpression FolderName(QStringLiteral("^[a-z][a-z0-9_]*$"));
// Anchored at the start of the line, so an include quoted behind // does not match, nor does one
// in angle brackets. Blanks around the # are allowed, and the first capture is the path between
// the quotes.
const QRegularExpression QuotedInclude(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]*)")re"));

// "| `base/` | — | QtCore |" splits into five pieces, of which the outer two are dropped. Empty
// cells in between stay, so a column keeps its index.
QStringList cellsOf(const QString& line) {
    QStringList cells = line.trimmed().split(u'|');
    // A row starts and ends with a bar, which leaves an empty cell at either end.
    if (cells.size() >= 2) {
        cells.removeFirst();
        cells.removeLast();
    }
    for (QString& cell : cells)
        cell = cell.trimmed();
    return cells;
}

// "`settings/`" -> "settings"
QString folderOf(QString cell) {
    cell.remove(u'`');
    cell = cell.trimmed();
    if (cell.endsWith(u'/'))
        cell.chop(1);
    return cell;
}

// The lines of the "## Layers" section.
QStringList layersSection(const QString& style) {
    QStringList section;
    bool inside = false;
    for (const QString& line : style.split(u'\n')) {
        // A "### " line has a # where the blank must be, so subheadings do not end the section;
        // the next "## " heading does.
        if (line.startsWith(QStringLiteral("## ")))
            inside = line.trimmed() == QStringLiteral("## Layers");
        else if (inside)
            section.append(line);
    }
    return section;
}

bool isLayerHeader(const QStringList& cells) {
    return cells.size() >= 2 && cells[0] == QStringLiteral("Folder") &&
           cells[1] == QStringLiteral("May include");
}

// The caller makes sure that there are at least two cells. A row with a bad name is left out of
// the table, so its folder counts as having no row.
void addRow(LayerTable& table, const QStringList& cells) {
    LayerRow row;
    row.folder = folderOf(cells[0]);
    if (!FolderName.match(row.folder).hasMatch()) {
        table.problems.append(QStringLiteral("STYLE.md: \"%1\" is not a folder name").arg(cells[0]));
        return;
    }
    const QString allowed = cells[1];
    row.anyFolder = allowed == QStringLiteral("any");
    const bool none = allowed.isEmpty() || allowed == QStringLiteral("—") || allowed == QStringLiteral("-");
    if (!row.anyFolder && !none) {
        for (const QString& cell : allowed.split(u',')) {
            const QString folder = folderOf(cell);
            // The floors: a folder stands only on folders above it, which keeps the layers free of cycles.
            if (!table.rowOf(folder))
                table.problems.append(
                    QStringLiteral("STYLE.md: %1/ may include %2/, which has no row above it")
                        .arg(row.folder, folder));
            row.mayInclude.append(folder);
        }
    }
    // Added after its own list was checked: a row that names itself is not yet in the table then
    // and is no folder above.
    table.rows.push_back(row);
}

bool isBuildTree(const QDir& folder) {
    return folder.exists(QStringLiteral("CMakeCache.txt"));
}

QStringList codeFilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // The directory iterator promises no order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

QString allowedText(const LayerRow& row) {
    QStringList folders{row.folder + u'/'};
    for (const QString& folder : row.mayInclude)
        folders.append(folder + u'/');
    return folders.join(QStringLiteral(", "));
}

// Why the include is not allowed in the row's folder, or nothing.
QString includeProblem(const QString& path, const LayerRow& row) {
    const qsizetype slash = path.indexOf(u'/');
    // No slash gives -1 and an absolute path gives 0. A ".." anywhere is refused because
    // "base/../kit/x.h" would otherwise pass as an include from base/.
    if (slash <= 0 || path.split(u'/').contains(QStringLiteral("..")))
        return QStringLiteral("not a path from the project root");
    const QString folder = path.left(slash);
    if (folder == row.folder || row.mayInclude.contains(folder))
        return {};
    return QStringLiteral("%1/ may include only %2").arg(row.folder, allowedText(row));
}

void checkFile(const QString& root, const QString& file, const LayerRow& row, QStringList& violations) {
    QFile source(file);
    // A file that cannot be opened counts as a violation, so that it does not pass unchecked.
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        violations.append(QStringLiteral("%1: cannot be read").arg(file));
        return;
    }
    const QString relative = QDir(root).relativeFilePath(file);
    const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch include = QuotedInclude.match(lines[i]);
        if (!include.hasMatch())
            continue;
        const QString problem = includeProblem(include.captured(1), row);
        if (!problem.isEmpty())
            violations.append(QStringLiteral("%1:%2: #include \"%3\": %4")
                                  .arg(relative)
                                  .arg(i + 1)
                                  .arg(include.captured(1), problem));
    }
}

} // namespace

// The first row wins if a name occurs twice. The pointer leads into the vector and is valid only
// until another row is added.
const LayerRow* LayerTable::rowOf(const QString& folder) const {
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const LayerRow& r) { return r.folder == folder; });
    return row == rows.end() ? nullptr : &*row;
}

LayerTable ParseLayerTable(const QString& style) {
    LayerTable table;
    bool inTable = false;
    for (const QString& line : layersSection(style)) {
        // Text before the table is passed over; once the header was seen, the first line without a
        // bar ends the table.
        if (!line.trimmed().startsWith(u'|')) {
            if (inTable)
                break;
            continue;
        }
        const QStringList cells = cellsOf(line);
        if (!inTable) {
            inTable = isLayerHeader(cells);
            continue;
        }
        // Skips the |---| or |:---| line under the header, and rows too short to have both
        // columns.
        if (cells.size() < 2 || cells[0].startsWith(u'-') || cells[0].startsWith(u':'))
            continue;
        addRow(table, cells);
    }
    if (table.rows.empty())
        table.problems.append(
            QStringLiteral("STYLE.md: no table \"| Folder | May include |\" under \"## Layers\""));
    return table;
}

// table.problems is not looked at here, so callers check it first. Files lying directly in the
// root are not read.
QStringList IncludeViolations(const QString& root, const LayerTable& table) {
    QStringList violations;
    const QDir tree(root);
    for (const QString& name :
         tree.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        const QString folder = tree.filePath(name);
        if (isBuildTree(QDir(folder)))
            continue;
        const LayerRow* row = table.rowOf(name);
        if (!row) {
            // A folder without .cpp or .h files needs no row.
            if (!codeFilesUnder(folder).isEmpty())
                violations.append(QStringLiteral("%1/: code without a row in the layer table").arg(name));
            continue;
        }
        if (row->anyFolder)
            continue;
        for (const QString& file : codeFilesUnder(folder))
            checkFile(root, file, *row, violations);
    }
    return violations;
}

} // namespace layers
