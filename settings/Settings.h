#pragma once

#include "base/Error.h"
#include "base/StorageOptions.h"
#include "base/Version.h"
#include "settings/StorageAccount.h"

#include <QString>

// Every configuration value of the program. Each is stored under the name, and in the form, that
// SettingsStore's list of stored values gives it; most fields have their stored value's name.
struct Settings {
    QString m_convert_folder;
    StorageAccount m_account;
    QString m_user_id;
    QString m_secret_key; // the account's, kept in the keyring
    // Why the keyring gave no secret key when it was last asked: it is locked or cannot be reached.
    // Empty when it answered, with the key or without one.
    QString m_secret_problem;
    QString m_acl;
    int m_jpeg_quality = 0;
    int m_max_image_size = 0;
    QString m_version_url;
    QString m_version;
    QString m_message;
    QString m_home_url;
    QString m_download_url;
    QString m_help_url;

    bool operator==(const Settings&) const = default;
};

namespace defaults {
inline constexpr const char* Acl = PublicReadAcl;
inline constexpr const char* Version = GlintpostVersion;
inline constexpr int JpegQuality = 75;
inline constexpr int MaxImageSize = 500;
} // namespace defaults

// What the settings dialog accepts, and what a stored value is brought into.
namespace limits {
inline constexpr int MinImageSize = 1;
inline constexpr int MaxImageSize = 2000;
inline constexpr int MinJpegQuality = 0;
inline constexpr int MaxJpegQuality = 100;
} // namespace limits

// The address of the version-information file, fixed at build time; empty skips the check.
QString DefaultVersionUrl();
// The user's own cache folder for converted pictures: "$XDG_CACHE_HOME/Glintpost/convert/".
QString DefaultConvertFolder();

// Makes the convert folder ready for the user's files: creates it when missing, and refuses one
// that is not the user's own. A refused folder is replaced by the default one, and the error says
// so; the error of a folder that could not be made ready at all leaves the folder as it was.
CError PrepareConvertFolder(QString& folder);
