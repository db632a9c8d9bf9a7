#pragma once

#include "base/Error.h"

#include <QString>

class QFile;

// Creates a folder and any missing parents, each readable by the user only. The path must be
// absolute and at least 4 characters long.
CError CreateFolder(const QString& path);

// Makes the folder that converted pictures are written to when it is missing, as CreateFolder does;
// one that is there is left as it is, whatever its path.
CError MakeConvertFolder(const QString& path);

// Whether a folder can hold the user's files: it exists, is a folder and belongs to the user. With
// `ownFolder` it must also be no symlink, and it loses any rights of group and others: a folder
// the program made for itself is nobody else's business.
CError CheckPrivateFolder(const QString& path, bool ownFolder);

// Creates a new file readable and writable by the user only, and opens it for writing. An existing
// file or a symlink at the path is refused, so a planted link is never written through.
CError CreatePrivateFile(const QString& path, QFile& file);
