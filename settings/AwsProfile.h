#pragma once

#include "base/Error.h"
#include "settings/StorageForm.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The shared configuration files of the AWS command-line tools, as far as a storage account needs
// them: the keys from the credentials file, and the region, endpoint and addressing style from the
// config file.

// Sections of one file by their header, each a map from key to value. Keys are lower case; the
// lines indented under a key without a value ("s3 =") are kept as "s3.addressing_style".
using AwsSections = QMap<QString, QMap<QString, QString>>;

// Reads the INI-like format: "[section]" headers, "key = value" (or "key: value") lines, whole-line
// comments starting with '#' or ';'. A line indented deeper than the key above it continues that
// key: a sub-key when the key has no value of its own, otherwise a continued value, which is not used.
AwsSections ParseAwsIni(const QString& text);

struct AwsProfile {
    QString accessKeyId;
    QString secretAccessKey;
    QString region;
    QString server;                // host[:port] of the endpoint_url; empty when the profile has none
    bool https = true;             // the endpoint_url's scheme; meaningful only with a server
    std::optional<bool> pathStyle; // s3 addressing_style "path" or "virtual"; none for "auto" or absent

    bool operator==(const AwsProfile&) const = default;
};

// Names of the profiles in the credentials file ("[name]") and the config file ("[default]",
// "[profile name]"), sorted, each once.
QStringList AwsProfileNamesIn(const AwsSections& credentials, const AwsSections& config);

// One profile from both files; fails when neither file has it or its endpoint_url cannot be used.
// The file names only go into the messages.
CError AwsProfileIn(const AwsSections& credentials, const AwsSections& config, const QString& name,
                    AwsProfile& profile, const QString& credentialsName = QStringLiteral("credentials"),
                    const QString& configName = QStringLiteral("config"));

// The files: $AWS_SHARED_CREDENTIALS_FILE and $AWS_CONFIG_FILE, or ~/.aws/credentials and ~/.aws/config.
struct AwsFiles {
    QString credentials;
    QString config;

    static AwsFiles FromEnvironment();

    // A missing file holds no profiles; one that exists but cannot be read is an error.
    CError ProfileNames(QStringList& names) const;
    CError ReadProfile(const QString& name, AwsProfile& profile) const;
};

// Puts what the profile has into the form; a value the profile does not have leaves the field as it is.
void ImportAwsProfile(const AwsProfile& profile, StorageForm& form);
