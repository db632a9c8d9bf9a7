/*
 * Turns a storage account, a storage form and the settings into one line of named fields for a
 * failed GoogleTest comparison. GoogleTest finds these overloads by argument-dependent lookup, so
 * they stand in the global namespace, and the printers of the form and of the settings pass their
 * account to the first one.
 */
#pragma once

#include "settings/StorageForm.h"

#include <ostream>

// Failure output that names every field, so that a row's difference shows.
inline void PrintTo(const StorageAccount& a, std::ostream* out) {
    const StorageOptions& o = a.options;
    *out << "{server=" << a.server.toStdString() << " bucket=" << a.bucket.toStdString()
         << " accessKey=" << a.accessKey.toStdString() << " region=" << o.region.toStdString()
         << " signature=" << o.signature << " https=" << o.https << " pathStyle=" << o.pathStyle
         << " publicAcl=" << o.publicAcl << " publicUrlBase=" << a.publicUrlBase.toStdString()
         << " optionsStored=" << a.optionsStored << '}';
}

inline void PrintTo(const StorageForm& form, std::ostream* out) {
    // The account closes its own brace first, so the form's secretKey follows outside it:
    // {server=... optionsStored=0} secretKey=...
    PrintTo(form.account, out);
    *out << " secretKey=" << form.secretKey.toStdString();
}

inline void PrintTo(const Settings& s, std::ostream* out) {
    *out << "{convertFolder=" << s.m_convert_folder.toStdString() << " account=";
    // Writes the nested account as a braced group inside the settings' own braces.
    PrintTo(s.m_account, out);
    *out << " userId=" << s.m_user_id.toStdString() << " secretKey=" << s.m_secret_key.toStdString()
         << " secretProblem=" << s.m_secret_problem.toStdString() << " acl=" << s.m_acl.toStdString()
         << " jpegQuality=" << s.m_jpeg_quality << " maxImageSize=" << s.m_max_image_size
         << " versionUrl=" << s.m_version_url.toStdString() << " version=" << s.m_version.toStdString()
         << " message=" << s.m_message.toStdString() << " homeUrl=" << s.m_home_url.toStdString()
         << " downloadUrl=" << s.m_download_url.toStdString() << " helpUrl=" << s.m_help_url.toStdString()
         << '}';
}
