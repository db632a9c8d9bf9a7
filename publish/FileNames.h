#pragma once

#include "base/OutputFormat.h"

#include <QString>

// A new name for a picture converted to the format: 32 lower-case hex digits of a GUID, a dot and the
// format's extension; only the extension when no GUID can be made.
QString NewConvertFileName(OutputFormat format);

// Whether a file in the convert folder is one the program wrote there: a converted picture under a
// name from NewConvertFileName, in any output format, or the version-information file. Only those may
// be deleted there: the folder can be set to one that holds the user's own files.
bool IsOwnConvertFile(const QString& name);

// Whether a name is one from NewConvertFileName, in any output format.
bool IsConvertedPictureName(const QString& name);
