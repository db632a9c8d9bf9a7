#include "base/Folders.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder that another process makes at the same moment is there all the same.
bool makeFolder(const QString& path) {
    return mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0 ||
           (errno == EEXIST && QFileInfo(path).isDir());
}

// The path without its last component: the last character goes first, so that a path ending in a
// separator loses that separator and then its last name.
QString parentOf(const QString& path) {
    QString parent = path.left(path.size() - 1);
    while (parent.size() > 1 && !parent.endsWith(u'/'))
        parent.chop(1);
    return parent;
}

CError systemError(int code) {
    CError error;
    error.SetError();
    errno = code;
    error.AddSystemError(0);
    return error;
}

} // namespace

CError CreateFolder(const QString& path) {
    CError error;
    if (path.size() < 4 || !path.startsWith(u'/')) {
        error.SetError();
        error.AddText(QStringLiteral("Folder path error."));
        return error;
    }
    if (QFileInfo::exists(path) || makeFolder(path))
        return error;
    const int mkdirError = errno;

    QString parent = parentOf(path);
    // The root plays the part of the drive root: nothing above it can be created.
    if (parent.size() < 2)
        return systemError(mkdirError);
    parent.chop(1);
    // Either the failure is not a missing parent, or another process has just made the parent.
    if (QFileInfo::exists(parent))
        return makeFolder(path) ? error : systemError(errno);

    error = CreateFolder(parent);
    if (error.IsError())
        return error;
    if (!makeFolder(path)) {
        error.SetError();
        error.AddSystemError(0);
        error.AddText(QStringLiteral("Create folder error."));
    }
    return error;
}

CError MakeConvertFolder(const QString& path) {
    return QFileInfo::exists(path) ? CError() : CreateFolder(path);
}

CError CheckPrivateFolder(const QString& path, bool ownFolder) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if ((ownFolder ? lstat(name.constData(), &status) : stat(name.constData(), &status)) != 0)
        return systemError(errno);
    CError error;
    if (!S_ISDIR(status.st_mode)) {
        error.SetError();
        error.AddFormat("%s is not a folder.", path);
        return error;
    }
    if (status.st_uid != geteuid()) {
        error.SetError();
        error.AddFormat("The folder %s belongs to another user, who could read or replace the files in it.",
                        path);
        return error;
    }
    if (ownFolder && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && chmod(name.constData(), S_IRWXU) != 0)
        return systemError(errno);
    return error;
}

CError CreatePrivateFile(const QString& path, QFile& file) {
    const int descriptor = open(QFile::encodeName(path).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return systemError(errno);
    file.setFileName(path);
    if (!file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        CError error;
        error.SetError();
        error.AddSystemText(file.errorString());
        return error;
    }
    return {};
}
