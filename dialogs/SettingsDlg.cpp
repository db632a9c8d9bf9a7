#include "dialogs/SettingsDlg.h"

#include "base/AppStrings.h"
#include "base/Folders.h"
#include "dialogs/VersionDlg.h"
#include "kit/DialogTemplate.h"
#include "kit/ErrorBox.h"
#include "kit/WaitCursor.h"
#include "resources/ResourceIds.h"
#include "resources/Templates.h"
#include "settings/StorageNames.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

constexpr int MaxSizeDigits = 4;

} // namespace

CSettingsDlg::CSettingsDlg(Settings* settings, QWidget* parent, std::unique_ptr<RegistryStore> store,
                           std::unique_ptr<SecretStore> secrets)
    : QDialog(parent), m_settings(settings), m_store(settings, std::move(store), std::move(secrets)),
      m_last_size_text(settings ? FormatText("%d", settings->m_max_image_size) : QString()) {
    kit::buildDialog(*this, res::SettingsDialogTemplate(), kit::DialogUnits::forApplication());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_user_id_edit = kit::findControl<QLineEdit>(this, res::IDC_USER_ID);
    m_size_edit = kit::findControl<QLineEdit>(this, res::IDC_MAX_SIZE);
    m_quality_slider = kit::findControl<QSlider>(this, res::IDC_QUALITY);
    connect(m_size_edit, &QLineEdit::textChanged, this, &CSettingsDlg::OnMaxSizeChange);
    connect(kit::findControl<QPushButton>(this, res::IDOK), &QPushButton::clicked, this,
            &CSettingsDlg::OnApply);
    connect(kit::findControl<QPushButton>(this, res::IDCANCEL), &QPushButton::clicked, this,
            &QDialog::reject);
}

int CSettingsDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CSettingsDlg::OnInitDialog() {
    if (!m_settings)
        return;
    m_user_id_edit->setText(m_settings->m_user_id);
    m_quality_slider->setRange(limits::MinJpegQuality, limits::MaxJpegQuality);
    m_quality_slider->setValue(m_settings->m_jpeg_quality);
    m_quality_slider->setTickInterval(10);
    m_size_edit->setText(FormatText("%d", m_settings->m_max_image_size));
}

void CSettingsDlg::OnMaxSizeChange() {
    const QString text = m_size_edit->text();
    if (text.size() > MaxSizeDigits) {
        const QSignalBlocker blocker(m_size_edit);
        m_size_edit->setText(m_last_size_text);
        m_size_edit->setCursorPosition(static_cast<int>(m_last_size_text.size()));
        return;
    }
    m_last_size_text = text;
}

CError CSettingsDlg::ApplyDialogValues() {
    // Everything is checked before anything is taken: a rejected Apply leaves the record as it was, so
    // that Cancel afterwards really changes nothing.
    CError error;
    Settings next = *m_settings;
    next.m_convert_folder = DefaultConvertFolder();
    error = PrepareConvertFolder(next.m_convert_folder);
    if (error.IsError())
        return error;

    const int size = LeadingNumber(m_size_edit->text());
    if (size < limits::MinImageSize || size > limits::MaxImageSize) {
        error.SetError();
        error.AddFormat("Maximum image size is wrong.\r\nPlease enter the correct value from %d to %d.",
                        limits::MinImageSize, limits::MaxImageSize);
        return error;
    }

    // Every user brings their own storage: a server set by hand stays, only a missing one defaults.
    StorageAccount& account = next.m_account;
    const StorageAccount fallback;
    if (account.server.isEmpty())
        account.server = fallback.server;
    if (account.bucket.isEmpty())
        account.bucket = fallback.bucket;
    error = CheckStorageNames(account.server, account.bucket);
    if (error.IsError())
        return error;
    next.m_acl = QString::fromUtf8(defaults::Acl);
    next.m_version_url = DefaultVersionUrl();
    next.m_jpeg_quality = m_quality_slider->value();
    next.m_max_image_size = size;
    next.m_version = QString::fromUtf8(defaults::Version);
    *m_settings = next;
    return error;
}

void CSettingsDlg::OnApply() {
    const kit::WaitCursor wait;
    const Settings before = *m_settings;
    CError error = ApplyDialogValues();
    if (!error.IsError()) {
        error = SaveSettings();
        if (error.IsError())
            *m_settings = before; // not saved, so not taken either
    }
    if (error.IsError()) {
        kit::ShowError(error, this, AppName, 0);
        return;
    }
    accept();
}

CError CSettingsDlg::CheckForUpdate() {
    return ::CheckForUpdate(*m_settings, m_download_limits);
}
