#pragma once

#include "base/Error.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "settings/VersionCheck.h"

#include <QDialog>

class QLineEdit;
class QSlider;

// The settings dialog: shows the record, and on Apply checks, takes and saves the values.
class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingsDlg(Settings* settings, QWidget* parent = nullptr,
                          std::unique_ptr<RegistryStore> store = nullptr,
                          std::unique_ptr<SecretStore> secrets = nullptr);

    CError LoadSettings() { return m_store.LoadSettings(); }
    CError SaveSettings() { return m_store.SaveSettings(); }
    QString NewUserId() { return SettingsStore::NewUserId(); }

    // Fetches the version-information file into the convert folder and shows the update dialog when
    // it announces a newer version. With no address configured there is nothing to check.
    CError CheckForUpdate();
    void SetDownloadLimits(const TransferLimits& limits) { m_download_limits = limits; }

    // Runs the dialog: fills the controls, then waits for Apply or Cancel.
    int DoModal();
    void OnInitDialog();
    void OnMaxSizeChange();
    CError ApplyDialogValues();
    void OnApply();

private:
    Settings* m_settings;
    SettingsStore m_store;
    TransferLimits m_download_limits = VersionCheckLimits();
    QString m_last_size_text;
    QLineEdit* m_user_id_edit = nullptr;
    QLineEdit* m_size_edit = nullptr;
    QSlider* m_quality_slider = nullptr;
};
