#pragma once

#include <QString>

// The one exception of the upload client. Its message is a fixed failure text, or the body of a
// refused request: usually an S3 error document.
class AmazonException {
public:
    explicit AmazonException(QString message, QString systemText = {})
        : m_message(std::move(message)), m_system_text(std::move(systemText)) {}

    const QString& GetMessage() const { return m_message; }
    // The transport's own account of a failure (libcurl's error text); empty for answers of the
    // service and for failures that have none.
    const QString& GetSystemText() const { return m_system_text; }

    // The error document's Message text, one sentence a line, then its Code in brackets; a message
    // without those elements is shown as it is.
    QString GetDisplayText() const;

private:
    QString m_message;
    QString m_system_text;
};
