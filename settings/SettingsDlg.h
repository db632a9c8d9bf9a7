#pragma once

#include "settings/Error.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"

#include <QDialog>

// The one settings object of the program: it loads and saves the record, creates folders, runs the
// update check, and is the settings dialog.
class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingsDlg(Settings* settings, QWidget* parent = nullptr,
                          std::unique_ptr<RegistryStore> store = nullptr,
                          std::unique_ptr<SecretStore> secrets = nullptr);

    CError LoadSettings() { return m_store.LoadSettings(); }
    CError SaveSettings() { return m_store.SaveSettings(); }
    CError CreateFolder(const QString& path);
    QString NewUserId() { return SettingsStore::NewUserId(); }

    // Fetches the version-information file; with no address configured there is nothing to check.
    CError CheckForUpdate();

private:
    Settings* m_settings;
    SettingsStore m_store;
};
