#pragma once

#include "app/CommandLine.h"

// Runs the upload command without a window, with the user's settings, account and secret. Each file
// of the line is handled as if it were dropped on the main window's preview and converted: converted,
// uploaded and recorded in the history, one after the other. Prints one line per uploaded file to
// standard output, in the order given, and one line per failed file to standard error, "<file>: "
// and the text the window would show with its lines joined by spaces; on a terminal, standard error
// also shows each file's progress. The converted files are written to the folder "upload" in the
// convert folder, apart from the window's, and removed after their upload; those that a command
// killed before its end left there are removed by the next one, once they are five minutes old and
// no running command holds them. Needs an application object but no window system. Returns the
// exit status: 0 when every file was uploaded, 1 otherwise.
int RunUploadCommand(const CommandLine& line);
