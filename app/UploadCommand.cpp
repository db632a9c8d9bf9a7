#include "app/UploadCommand.h"

#include "base/AppStrings.h"
#include "publish/CopyData.h"
#include "publish/FileNames.h"
#include "session/FileUpload.h"
#include "session/PictureSession.h"
#include "settings/SettingsStore.h"
#include "settings/StorageKeys.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int SomeUploadFailed = 1;

// The command's converted files stay apart from the window's, in a folder of their own in the convert
// folder: the window empties the convert folder as it starts and ends, and the command's leftovers
// are the command's to remove.
const QString CommandFolderName = QStringLiteral("upload/");

// A converted file at least this old that no running command holds was left by one that was killed.
// A command writes its file and takes hold of it within moments; the age covers those moments.
constexpr qint64 LeftoverAgeSeconds = 5 * 60;

// Takes a lock on an open file; any lock ends with the process, however it ends.
bool lockFile(QFile& file, int operation) {
    return file.isOpen() && ::flock(file.handle(), operation) == 0;
}

// Holds a converted file for as long as the command uploads it, so that another command's clean-up
// leaves it alone however long the upload takes. Without the hold only the age protects it.
class ConversionHold {
public:
    explicit ConversionHold(const QString& path) : m_file(path) {
        if (m_file.open(QIODevice::ReadOnly))
            (void)lockFile(m_file, LOCK_SH);
    }

private:
    QFile m_file;
};

// Removes the converted files that commands killed before their end left in their folder.
void removeLeftovers(const QString& folder) {
    const QDateTime leftBefore = QDateTime::currentDateTimeUtc().addSecs(-LeftoverAgeSeconds);
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& file : files) {
        if (!IsConvertedPictureName(file.fileName()) || file.lastModified().toUTC() > leftBefore)
            continue;
        QFile leftover(file.filePath());
        // Held while it goes, so that no command can take it up in between; a file that cannot be
        // removed is left for the next command.
        if (leftover.open(QIODevice::ReadOnly) && lockFile(leftover, LOCK_EX | LOCK_NB))
            QFile::remove(file.filePath()); // by its path: the open file's own remove() lets go first
    }
}

QString commandFolderIn(const QString& convertFolder) {
    // Without a convert folder the conversion says so; a folder of the working directory is no answer.
    return convertFolder.isEmpty() ? convertFolder : convertFolder + CommandFolderName;
}

void writeLine(std::FILE* stream, const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stream);
    std::fputc('\n', stream);
    // A caller reading the output as it comes sees each line once its file is done.
    std::fflush(stream);
}

// A message box's text on one line: its lines, without the indentation of their context, joined by
// spaces.
QString oneLine(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines.join(u' ');
}

void reportFailure(const QString& name, const CError& error) {
    writeLine(stderr, oneLine(NamedFailure(name, error).GetText()).toUtf8());
}

// One file's percent on standard error, rewritten in place, where a person watches a terminal;
// nothing where standard error goes to a program or a file.
class ProgressLine {
public:
    explicit ProgressLine(const QString& name) : m_name(name.toUtf8()), m_shown(isatty(STDERR_FILENO) == 1) {
        show(0);
    }
    ~ProgressLine() {
        if (m_shown)
            std::fputc('\n', stderr);
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(int percent) {
        if (!m_shown || percent == m_percent)
            return;
        m_percent = percent;
        // The rest of a longer line before goes: the next attempt's percent starts again at 0.
        std::fprintf(stderr, "\r%s: %s%d%%\033[K", m_name.constData(), m_retrying.constData(), percent);
        std::fflush(stderr);
    }

    void retrying(int attempt, int attempts) {
        m_retrying = (RetryingText(attempt, attempts) + u' ').toUtf8();
        m_percent = -1;
        show(0);
    }

private:
    QByteArray m_name;
    QByteArray m_retrying;
    bool m_shown;
    int m_percent = -1;
};

struct FileOutcome {
    CError error;
    QByteArray output;
};

// Runs the session's upload of its conversion to its end, serving the worker's reports meanwhile.
CError uploadConversion(CPictureSession& session) {
    QEventLoop loop;
    CError failure;
    QObject::connect(&session, &CPictureSession::failed, &loop,
                     [&failure](const CError& error) { failure = error; });
    QObject::connect(&session, &CPictureSession::uploadFinished, &loop, &QEventLoop::quit);
    session.Upload();
    if (session.uploading())
        loop.exec();
    return failure;
}

FileOutcome convertAndUpload(const UploadFileArgument& file, const CommandLine& line,
                             CPictureSession& session) {
    ProgressLine progress(file.name);
    CError error = session.TakeFile(file.path);
    if (error.IsError())
        return {error, {}};
    if (line.format)
        session.ChooseFormat(*line.format);
    error = session.Convert();
    if (error.IsError())
        return {error, {}};
    const ConversionHold hold(session.conversion()->path);
    const QMetaObject::Connection percent = QObject::connect(&session, &CPictureSession::progressChanged,
                                                             [&progress](int sent) { progress.show(sent); });
    const QMetaObject::Connection retrying =
        QObject::connect(&session, &CPictureSession::progressRetrying,
                         [&progress](int attempt, int attempts) { progress.retrying(attempt, attempts); });
    error = uploadConversion(session);
    QObject::disconnect(percent);
    QObject::disconnect(retrying);
    if (error.IsError())
        return {error, {}};
    return {error, PrintedCopyText(*session.published(), *line.output)};
}

FileOutcome uploadFile(const UploadFileArgument& file, const CommandLine& line, const Settings& settings,
                       CPictureSession& session) {
    // Without both keys the service would only answer that the signature does not match.
    if (CError keys = CheckStorageKeys(settings); keys.IsError())
        return {keys, {}};
    FileOutcome outcome = convertAndUpload(file, line, session);
    // Nothing reads the converted file again. Its name is new, so nothing else can be behind it.
    if (session.conversion())
        QFile::remove(session.conversion()->path);
    session.DiscardConversion();
    return outcome;
}

} // namespace

int RunUploadCommand(const CommandLine& line) {
    Settings settings;
    SettingsStore store(&settings, nullptr, std::make_unique<KeyringSecretStore>(CommandLineUnlockWaitMs()));
    // The failures of loading are those of the convert folder and the account's names, which each
    // file's conversion or upload then reports in its own words; and the values it did not
    // understand, which nothing else reports.
    const CError loadError = store.LoadSettings();
    (void)loadError;
    if (const CError notUnderstood = store.NotUnderstood(); notUnderstood.IsError())
        reportFailure(AppName.toLower(), notUnderstood);
    settings.m_convert_folder = commandFolderIn(settings.m_convert_folder);
    removeLeftovers(settings.m_convert_folder);
    // A history that cannot be kept is said on standard error; the uploads themselves succeed.
    CPictureSession session(settings);
    QObject::connect(&session, &CPictureSession::historyFailed,
                     [](const CError& error) { reportFailure(AppName.toLower(), error); });
    // Nobody watches a progress bar here: the next file need not wait for one.
    session.SetProgressLinger(0);
    int status = EXIT_SUCCESS;
    for (const UploadFileArgument& file : line.uploads) {
        const FileOutcome outcome = uploadFile(file, line, settings, session);
        if (outcome.error.IsError()) {
            reportFailure(file.name, outcome.error);
            status = SomeUploadFailed;
            continue;
        }
        writeLine(stdout, outcome.output);
    }
    return status;
}
