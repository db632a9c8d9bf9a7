#pragma once

#include "base/Error.h"
#include "settings/StorageForm.h"

#include <QList>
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

// A line of a file that Import could not take.
struct AwsIniProblem {
    int line = 0; // from 1
    QString text; // what is wrong, and what was skipped for it

    bool operator==(const AwsIniProblem&) const = default;
};

// One file as Import reads it.
struct AwsIni {
    AwsSections sections;
    QMap<QString, int> headerLines; // the line of each section's first header
    QList<AwsIniProblem> problems;
};

// Reads the INI-like format: "[section]" headers, "key = value" (or "key: value") lines, whole-line
// comments starting with '#' or ';'. A line indented deeper than the key above it continues that
// key: a sub-key when the key has no value of its own, otherwise a continued value, which is not used.
// A malformed line is a problem: a header without its "]" takes the lines under it along; a line of
// a section that is not "key = value" leaves out the whole section, so that no profile is imported
// with half of its keys; a key before the first header belongs to no section.
AwsIni ReadAwsIni(const QString& text);
// The sections alone.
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

    // A missing file holds no profiles; one that exists but cannot be read is an error, and so are
    // files without a profile, with every line that could not be taken. With profiles, what was
    // skipped goes into skipped, one "file, line n: why" each.
    CError ProfileNames(QStringList& names, QStringList* skipped = nullptr) const;
    CError ReadProfile(const QString& name, AwsProfile& profile) const;
};

// Puts what the profile has into the form; a value the profile does not have leaves the field as it is.
void ImportAwsProfile(const AwsProfile& profile, StorageForm& form);
