#include "settings/VersionCheck.h"

#include "base/AppStrings.h"
#include "base/Folders.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

QString fileNamePart(const QString& address) {
    const qsizetype slash = std::max(address.lastIndexOf(u'/'), address.lastIndexOf(u'\\'));
    return address.mid(slash + 1);
}

// The file is UTF-8; anything that is not valid UTF-8, and an empty file, gives no text.
QString decodeStrictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text;
}

CError connectionFailure(const QString& systemText, int attempts, const char* what) {
    CError error;
    error.SetError();
    error.AddSystemText(systemText);
    AddAttempts(error, attempts);
    error.AddText(QStringLiteral("It's not possible connect to the server. Please try again later."));
    error.AddText(QString::fromUtf8(what));
    return error;
}

// The transport's text where libcurl failed, which names the host, port and time and what to
// change; libcurl's account of a transfer that the transport's own limits ended.
QString accountOf(const TransportError& failure) {
    if (!failure.systemText().isEmpty())
        return failure.systemText();
    return failure.detail().isEmpty() ? failure.message() : failure.detail();
}

// Without a whole answer the address could not be opened. A transient failure is tried again as
// the transport's standard retry policy says; its waits are short enough for the window's thread.
CError download(const QString& address, const TransferLimits& limits, QByteArray& body) {
    try {
        body = FetchUrl(address, limits, CancellationToken(), AppName.toUtf8(), RetryPolicy()).body;
    } catch (const TransportError& failure) {
        return connectionFailure(accountOf(failure), failure.attempts(), "Open url error.");
    }
    return {};
}

// The old file goes first, and the new one is made afresh: a link planted at the name is removed,
// never written through.
CError storeFile(const QString& path, const QByteArray& bytes) {
    CError error;
    QFile file;
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        error.SetError();
        error.AddSystemError(0);
    } else {
        error = CreatePrivateFile(path, file);
    }
    if (error.IsError()) {
        error.AddText(QStringLiteral("Create file error."));
        return error;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        error.SetError();
        error.AddSystemText(file.errorString());
        error.AddText(QStringLiteral("Write file error."));
    }
    return error;
}

} // namespace

TransferLimits VersionCheckLimits() {
    TransferLimits limits;
    limits.connectTimeout = 10s;
    limits.deadlineBase = 15s;
    limits.responseBodyCap = 1024 * 1024;
    return limits;
}

CError FetchVersionInfo(const Settings& settings, const TransferLimits& limits, QString& text) {
    CError error;
    const QString& address = settings.m_version_url;
    if (address.isEmpty())
        return error;
    const QString path = FormatText("%s%s", settings.m_convert_folder, fileNamePart(address));

    QByteArray body;
    error = download(address, limits, body);
    if (!error.IsError())
        error = storeFile(path, body);
    if (error.IsError()) {
        error.AddText(QStringLiteral("Error checking the version update ."));
        return error;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error.SetError();
        error.AddFormat("Open file error.\r\n[%s]", path);
        return error;
    }
    const qint64 length = file.size();
    const QByteArray bytes = file.readAll();
    if (bytes.size() < length) {
        error.SetError();
        error.AddFormat("Error read file.\r\n[%s]", path);
        return error;
    }
    text = decodeStrictUtf8(bytes);
    if (text.isEmpty()) {
        error.SetError();
        error.AddFormat("Version information convert error.\r\n[%s]", path);
    }
    return error;
}
