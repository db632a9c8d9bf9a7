#include "app/UploadCommand.h"

#include "app/FileConversion.h"
#include "app/FileUpload.h"
#include "app/PublishRecord.h"
#include "base/AppStrings.h"
#include "history/HistoryStore.h"
#include "publish/CopyData.h"
#include "publish/DragData.h"
#include "settings/SettingsStore.h"
#include "settings/StorageKeys.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr int SomeUploadFailed = 1;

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
    writeLine(stderr, (name + QStringLiteral(": ") + oneLine(error.GetText())).toUtf8());
}

QByteArray outputOf(const PublishedPicture& published, UploadOutput output) {
    switch (output) {
    case UploadOutput::Url:
        break;
    case UploadOutput::Markdown:
        return BuildMarkdownImage(published).toUtf8();
    case UploadOutput::Html:
        return HtmlForX11(published);
    }
    return published.url.toUtf8();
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
        std::fprintf(stderr, "\r%s: %d%%", m_name.constData(), percent);
        std::fflush(stderr);
    }

private:
    QByteArray m_name;
    bool m_shown;
    int m_percent = -1;
};

struct FileOutcome {
    CError error;
    QByteArray output;
};

FileOutcome convertAndUpload(const UploadFileArgument& file, const CommandLine& line,
                             const Settings& settings, ConvertedFile& converted, UploadRecorder& recorder) {
    ProgressLine progress(file.name);
    CError error = ConvertPictureFile(file.path, line.format, settings, converted);
    if (error.IsError())
        return {error, {}};
    const UploadJob job = UploadJobOf(settings, converted.path, 0);
    error = UploadConvertedFile(job, CancellationToken(),
                                [&progress](std::uint32_t total, std::uint32_t remaining) {
                                    progress.show(PercentSent(total, remaining));
                                });
    if (error.IsError())
        return {error, {}};
    const PublishedPicture published{UploadedUrl(job), converted.size, converted.format};
    recorder.Record(HistoryEntryOf(job, published, converted.bytes, MakeHistoryThumbnail(converted.picture)));
    return {error, outputOf(published, line.output)};
}

FileOutcome uploadFile(const UploadFileArgument& file, const CommandLine& line, const Settings& settings,
                       UploadRecorder& recorder) {
    // Without both keys the service would only answer that the signature does not match.
    if (CError keys = CheckStorageKeys(settings); keys.IsError())
        return {keys, {}};
    ConvertedFile converted;
    FileOutcome outcome = convertAndUpload(file, line, settings, converted, recorder);
    // Nothing reads the converted file again; the convert folder keeps only the window's files. Its
    // name is new, so nothing else can be behind it.
    if (!converted.path.isEmpty())
        QFile::remove(converted.path);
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
    // A history that cannot be kept is said on standard error; the uploads themselves succeed.
    UploadRecorder recorder([](const CError& error) { reportFailure(AppName.toLower(), error); });
    int status = EXIT_SUCCESS;
    for (const UploadFileArgument& file : line.uploads) {
        const FileOutcome outcome = uploadFile(file, line, settings, recorder);
        if (outcome.error.IsError()) {
            reportFailure(file.name, outcome.error);
            status = SomeUploadFailed;
            continue;
        }
        writeLine(stdout, outcome.output);
    }
    return status;
}
