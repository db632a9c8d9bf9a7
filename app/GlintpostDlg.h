#pragma once

#include "image/PreviewOwner.h"
#include "kit/ResizableDialog.h"
#include "settings/Error.h"
#include "settings/Settings.h"

#include <QByteArray>
#include <QIcon>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class CSettingsDlg;
class CStaticBitmap;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kit {
class CButtonST;
}

// The main window: takes pictures from the clipboard, converts and uploads them, and hands the
// result out by dragging.
class CGlintpostDlg : public kit::CResizableDialog, public PreviewOwner {
    Q_OBJECT
public:
    static constexpr int VersionTimerId = 1;
    static constexpr int VersionRetryMs = 600000;

    explicit CGlintpostDlg(QWidget* parent = nullptr);
    ~CGlintpostDlg() override;

    // Runs start-up, then the window until it closes; -1 when start-up failed.
    int DoModal();

    // Replaces the version check and its retry period (tests).
    void SetVersionCheck(std::function<CError()> check) { m_version_check = std::move(check); }
    void SetVersionRetryInterval(int milliseconds) { m_version_retry_ms = milliseconds; }

    CError GetClipboardImage();

    // PreviewOwner
    int MaxImageSize() const override { return m_settings.m_max_image_size; }
    bool HasImage() const override { return m_has_image; }
    void OnImageChanged() override;
    void UpdateStatusLine() override;
    void SelectFormatRadio(std::uint32_t pixelFormat) override;
    void ShowCornerBox(bool show) override;

    // Menu commands, by the string id that names them.
    void OnMenuButton();
    void OnCommand(int id);
    void DiscardConversion();
    // Refits the picture after the settings may have changed the maximum size.
    void RefitPreview();
    QMenu& menu() { return m_menu; }

    const Settings& settings() const { return m_settings; }
    bool initialized() const { return m_initialized; }
    bool versionRetryActive() const { return m_version_timer.isActive(); }

protected:
    bool OnInitDialog();
    void OnDestroy();
    void OnClipboardChange();
    void OnVersionTimer();
    void CleanConvertFolder();

private:
    void createControls();
    void connectMenu();
    void fail(const CError& error);

    Settings m_settings;
    std::unique_ptr<CSettingsDlg> m_settings_dlg;
    QIcon m_icon;
    QMenu m_menu;
    QTimer m_version_timer;
    unsigned m_timer_id = 0;
    bool m_initialized = false;
    bool m_has_image = false;
    bool m_uploading = false;
    bool m_panning = false;
    bool m_destroyed = false;
    QPoint m_pan_last;
    QString m_file_path;
    QString m_url;
    QString m_img_tag;
    QString m_html_format;

    QByteArray m_image_buffer;
    std::uint32_t m_image_size = 0;

    std::function<CError()> m_version_check;
    int m_version_retry_ms = VersionRetryMs;

    CStaticBitmap* m_preview = nullptr;
    QPushButton* m_convert_button = nullptr;
    kit::CButtonST* m_menu_button = nullptr;
    QLabel* m_corner_box = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_percent = nullptr;
    QRadioButton* m_png_radio = nullptr;
    QRadioButton* m_jpg_radio = nullptr;
};
