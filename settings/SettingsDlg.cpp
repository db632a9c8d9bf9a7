#include "settings/SettingsDlg.h"

#include "settings/Folders.h"

CSettingsDlg::CSettingsDlg(Settings* settings, QWidget* parent, std::unique_ptr<RegistryStore> store,
                           std::unique_ptr<SecretStore> secrets)
    : QDialog(parent), m_settings(settings), m_store(settings, std::move(store), std::move(secrets)) {}

CError CSettingsDlg::CreateFolder(const QString& path) {
    return ::CreateFolder(path);
}

CError CSettingsDlg::CheckForUpdate() {
    CError error;
    if (m_settings->m_version_url.isEmpty())
        return error;
    // Fetching and parsing the file arrive with the update dialog.
    error.SetError();
    error.AddText(QStringLiteral("Open url error."));
    return error;
}
