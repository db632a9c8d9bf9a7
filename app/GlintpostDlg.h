#pragma once

#include "base/Error.h"
#include "base/OutputFormat.h"
#include "image/RefusalGate.h"
#include "kit/OverrideCursor.h"
#include "kit/ResizableDialog.h"
#include "preview/PreviewOwner.h"
#include "publish/CopyData.h"
#include "publish/PublishedPicture.h"
#include "session/PictureSession.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "wayland/ClipboardListener.h"

#include <QByteArray>
#include <QIcon>
#include <QMenu>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class CStaticBitmap;
class QImage;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kit {
class CButtonST;
}

// The main window: takes pictures from the clipboard, converts and uploads them, and hands the
// result out by dragging, or by copying on the user's command.
class CGlintpostDlg : public kit::CResizableDialog, public PreviewOwner {
    Q_OBJECT
public:
    static constexpr int VersionRetryMs = 600000;
    // How long the window waits after a new picture or an upload before it gives spare memory back: long
    // enough that pictures copied one after another keep reusing it.
    static constexpr int IdleMemoryMs = 5000;

    explicit CGlintpostDlg(QWidget* parent = nullptr);
    ~CGlintpostDlg() override;

    // Runs start-up, then the window until it closes; -1 when start-up failed.
    int DoModal();

    // Takes the picture at path as it takes a file dropped on the preview; before start-up has
    // finished, once it has. A file that cannot be read is said, with its path, and the picture stays.
    void OpenPicture(const QString& path);
    // Shows the window in front of the others and gives it the keyboard.
    void BringToFront();

    // Replaces the version check and its retry period (tests).
    void SetVersionCheck(std::function<CError()> check) { m_version_check = std::move(check); }
    void SetVersionRetryInterval(int milliseconds) { m_version_retry_ms = milliseconds; }
    // Replaces the wait before spare memory goes back (tests).
    void SetIdleMemoryDelay(int milliseconds) { m_idle_memory_timer.setInterval(milliseconds); }
    bool idleMemoryPending() const { return m_idle_memory_timer.isActive(); }

    // Takes the picture on the clipboard into the buffer and the preview; text, file lists and the like
    // leave the picture there was, as does a picture that is refused (the error says why).
    CError GetClipboardImage();
    // Takes the picture form of clipboard data, as GetClipboardImage does with the clipboard's.
    CError TakeClipboardData(const QMimeData& data);
    // Whether the Wayland listener, not Qt, reports clipboard changes.
    bool clipboardListenerActive() const { return m_clipboard_listener.active(); }
    // Counts the pictures taken and the conversions discarded since the window was made.
    unsigned pictureGeneration() const { return m_session.generation(); }
    // Makes m_image_buffer at least size bytes long and zero-fills it; the buffer only grows.
    CError AllocImageBuffer(std::uint32_t size);
    // The pixel format of the picture in m_image_buffer; also checks the radio of the format suggested
    // for it.
    std::uint32_t CheckAlpha(bool forceOpaque);
    std::uint32_t imageBufferCapacity() const { return m_image_buffer_capacity; }

    // PreviewOwner
    int MaxImageSize() const override { return m_settings.m_max_image_size; }
    bool HasImage() const override { return m_has_image; }
    QString ConvertFolder() const override { return m_settings.m_convert_folder; }
    void OnImageChanged() override;
    void UpdateStatusLine() override;
    void SelectFormatRadio(std::uint32_t pixelFormat) override;
    void ShowCornerBox(bool show) override;
    void ReportRefusedFile(const QString& path, const CError& reason) override;

    // Menu commands, by the string id that names them.
    void OnMenuButton();
    void OnCommand(int id);
    void DiscardConversion();
    // Refits the picture after the settings may have changed the maximum size.
    void RefitPreview();
    QMenu& menu() { return m_menu; }
    // The badge's context menu: the copy commands.
    QMenu& badgeMenu() { return m_badge_menu; }
    // Puts a text of the last upload on the clipboard; nothing while there is no uploaded picture on
    // show. The program writes to the clipboard only here, when the user asks.
    void CopyResult(const CopyEntry& entry);

    // Convert and upload; the worker's view of the window.
    void OnConvert();
    void ShowUploadProgress(int percent);
    void StartDragOut(QPoint point);
    QRect DragHitArea() const;
    bool uploading() const { return m_session.uploading(); }
    // The last upload's picture and its texts; empty before an upload and once a new picture arrives.
    const std::optional<PublishedPicture>& published() const { return m_session.published(); }
    QString url() const;
    QString imgTag() const;
    QString htmlFormat() const;
    QString filePath() const;
    bool previewUploaded() const;
    // The picture on show is the one on the server: it can be dragged out and copied.
    bool hasResult() const { return published() && previewUploaded(); }

    const Settings& settings() const { return m_settings; }
    bool initialized() const { return m_initialized; }
    bool versionRetryActive() const { return m_version_timer.isActive(); }
    int versionRetryInterval() const { return m_version_timer.interval(); }

protected:
    bool OnInitDialog();
    void OnDestroy();
    void OnClipboardChange();
    // Takes the clipboard's picture as GetClipboardImage does, and reports what it brought (ReportOffer).
    void TakeClipboardPicture();
    // What the clipboard's data brought: a refusal (error) is shown as ShowRefusal does; anything else
    // makes the next refusal news.
    void ReportOffer(const CError& error, const QMimeData& data);
    // Shows the refusal of an offer as m_refusals lets it through: one box at a time, once per offer.
    void ShowRefusal(const CError& error, const QByteArray& offer);
    // A picture that the Wayland listener read, and a transfer it abandoned.
    void OnListenedPicture(const QString& mime, const QByteArray& bytes);
    void OnListenerFailure(CError error);
    void OnVersionTimer();
    // Once idle: gives back the memory that the picture on show does not use (image/PictureMemory.h).
    void ReturnSpareMemory();
    void CleanConvertFolder();
    // Middle-button panning of the preview, and the wheel, which scrolls the preview wherever the
    // pointer is over the window.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowUploadProgressBar();
    void ShowUploadRetry(int attempt, int attempts);
    void HideUploadProgressBar();
    void OnUploadFailure(const CError& error);
    void ApplyUploadResult(const PublishedPicture& published);
    // The first failure of the history in a session; the uploads themselves go on.
    void ReportHistoryFailure(const CError& error);

    CError TakeClipboardBitmap(const QMimeData& data, const QString& mime);
    CError TakeClipboardVector(const QMimeData& data);
    // Copies a picture's bytes into m_image_buffer, which grows as needed.
    CError FillImageBuffer(const std::uint8_t* bytes, std::uint32_t size);
    // Memory for the rows of a decoded picture of size bytes in a new buffer of the same capacity or
    // larger, when the picture fills at least half of the buffer; null otherwise or when there is none
    // to be had.
    std::uint8_t* NextImageBuffer(QByteArray& next, std::uint32_t size) const;
    // Makes next, holding a picture of size bytes, the buffer.
    void AdoptImageBuffer(QByteArray next, std::uint32_t size);
    static CError NotYetInitialized();
    void OnMButtonDown(QPoint point);
    void OnMButtonUp();
    void OnPanMove(QPoint point);

    // The place the window had when it last closed, as far as the screens still show it.
    void RestoreWindowGeometry();
    void SaveWindowGeometry();

    void createControls();
    QRadioButton* radioOf(OutputFormat format) const;
    // The output format whose radio is checked.
    OutputFormat chosenFormat() const;
    // Subscribes to clipboard changes: the listener's where it runs, Qt's otherwise.
    void WatchClipboard();
    void FollowQtClipboard();
    void connectMenu();
    void addCopyCommands();
    void enableCopyCommands();
    void connectBadge();
    // The status line's text with the public address, shortened in the middle to the room it has.
    QString statusWithAddress(const QString& status) const;
    void connectSession();
    void fail(const CError& error);

    Settings m_settings;
    SettingsStore m_store{&m_settings};
    QIcon m_icon;
    QMenu m_menu;
    QMenu m_badge_menu;
    QTimer m_version_timer;
    QTimer m_idle_memory_timer;
    bool m_initialized = false;
    bool m_has_image = false;
    bool m_panning = false;
    bool m_destroyed = false;
    bool m_shown = false;
    QString m_pending_picture;
    // Which refusals of clipboard offers are shown, from X11's announcements and the listener's alike.
    CRefusalGate m_refusals;
    QPoint m_pan_last;

    QByteArray m_image_buffer;
    std::uint32_t m_image_buffer_capacity = 0;
    std::uint32_t m_image_size = 0;
    kit::COverrideCursor m_pan_cursor;

    // The picture's conversion, its upload and the history's record of it.
    CPictureSession m_session{m_settings};
    bool m_history_failure_shown = false;
    CClipboardListener m_clipboard_listener;

    std::function<CError()> m_version_check;
    int m_version_retry_ms = VersionRetryMs;

    CStaticBitmap* m_preview = nullptr;
    QPushButton* m_convert_button = nullptr;
    kit::CButtonST* m_menu_button = nullptr;
    QLabel* m_corner_box = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_percent = nullptr;
    // In the order of the output format table.
    std::array<QRadioButton*, OutputFormats.size()> m_format_radios{};
};
