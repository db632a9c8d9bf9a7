#include "app/GlintpostDlg.h"

#include "app/WindowPlacement.h"
#include "base/AppStrings.h"
#include "base/Folders.h"
#include "dialogs/VersionDlg.h"
#include "image/ClipboardPicture.h"
#include "image/Decoder.h"
#include "kit/ButtonST.h"
#include "kit/DialogTemplate.h"
#include "kit/ErrorBox.h"
#include "preview/StaticBitmap.h"
#include "publish/FileNames.h"
#include "resources/Icons.h"
#include "resources/ResourceIds.h"
#include "resources/Templates.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <optional>
#include <utility>

namespace {

// The Wayland listener reads the type the X11 path would read, and no more bytes than the decoder
// would take.
QString clipboardTypeToRead(const QStringList& offered) {
    return ChooseClipboardForm(offered).mime;
}
constexpr qsizetype MaxClipboardBytes = qsizetype{DecoderAllocationLimitMb} * 1024 * 1024;

} // namespace

CGlintpostDlg::CGlintpostDlg(QWidget* parent)
    : kit::CResizableDialog(parent), m_icon(res::LoadIcon(res::IDI_APP)),
      m_clipboard_listener(clipboardTypeToRead, MaxClipboardBytes) {
    createControls();
    m_version_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_version_timer, &QTimer::timeout, this, &CGlintpostDlg::OnVersionTimer);
    m_idle_memory_timer.setSingleShot(true);
    m_idle_memory_timer.setInterval(IdleMemoryMs);
    connect(&m_idle_memory_timer, &QTimer::timeout, this, &CGlintpostDlg::ReturnSpareMemory);
    // Window creation: join the clipboard-change subscription.
    WatchClipboard();
    connectMenu();
    connectSession();
    connect(m_convert_button, &QPushButton::clicked, this, &CGlintpostDlg::OnConvert);
}

CGlintpostDlg::~CGlintpostDlg() {
    OnDestroy();
}

void CGlintpostDlg::createControls() {
    kit::buildDialog(*this, res::MainDialogTemplate(), kit::DialogUnits::forApplication(),
                     [](const kit::ControlTemplate& control, QWidget* parent) -> QWidget* {
                         if (control.id == res::IDC_PREVIEW)
                             return new CStaticBitmap(parent);
                         if (control.id == res::IDC_MENU_BUTTON)
                             return new kit::CButtonST(parent);
                         return nullptr;
                     });
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    m_preview = kit::findControl<CStaticBitmap>(this, res::IDC_PREVIEW);
    m_convert_button = kit::findControl<QPushButton>(this, res::IDC_CONVERT);
    m_menu_button = kit::findControl<kit::CButtonST>(this, res::IDC_MENU_BUTTON);
    m_corner_box = kit::findControl<QLabel>(this, res::IDC_CORNER_BOX);
    m_status = kit::findControl<QLabel>(this, res::IDC_STATUS);
    m_progress = kit::findControl<QProgressBar>(this, res::IDC_PROGRESS);
    m_percent = kit::findControl<QLabel>(this, res::IDC_PERCENT);
    for (std::size_t i = 0; i < OutputFormats.size(); ++i)
        m_format_radios[i] = kit::findControl<QRadioButton>(this, OutputFormats[i].radioId);
    m_corner_box->setAutoFillBackground(true);
    m_corner_box->setBackgroundRole(QPalette::Button);
    // Names for screen readers where a control shows no text of its own.
    m_menu_button->setAccessibleName(QStringLiteral("Menu"));
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    m_status->setAccessibleName(QStringLiteral("Status"));
    m_progress->setAccessibleName(QStringLiteral("Upload progress"));
}

int CGlintpostDlg::DoModal() {
    if (!OnInitDialog()) {
        OnDestroy();
        return -1;
    }
    const int result = exec();
    OnDestroy();
    return result;
}

bool CGlintpostDlg::OnInitDialog() {
    ResizableInit();
    m_preview->setAcceptDrops(true);
    setWindowTitle(AppName);

    addCopyCommands();
    for (const int id : {res::IDS_HISTORY, res::IDS_HELP, res::IDS_SETTINGS, res::IDS_WEBSITE, res::IDS_ABOUT,
                         res::IDS_STORAGE}) {
        const QString text = res::LoadString(id);
        if (!text.isEmpty())
            m_menu.addAction(text)->setData(id);
    }
    setWindowIcon(m_icon);

    const QRect preview = m_preview->geometry();
    m_corner_box->setGeometry(preview.x() + preview.width() - 17, preview.y() + preview.height() - 17, 16,
                              16);
    m_corner_box->update();

    const QPointF topLeft(0, 0), topRight(100, 0), bottomLeft(0, 100), bottomRight(100, 100);
    AddAnchor(m_convert_button, topLeft, topLeft);
    for (QRadioButton* radio : m_format_radios)
        AddAnchor(radio, topLeft, topLeft);
    AddAnchor(m_menu_button, topRight, topRight);
    AddAnchor(m_preview, topLeft, bottomRight);
    AddAnchor(m_corner_box, bottomRight, bottomRight);
    AddAnchor(m_status, bottomRight, bottomRight);
    AddAnchor(m_progress, bottomLeft, bottomRight);
    AddAnchor(m_percent, bottomRight, bottomRight);

    radioOf(SuggestedOutputFormat(false))->setChecked(true);

    m_menu_button->DrawBorder(false);
    m_menu_button->SetIcon(res::LoadIcon(res::IDI_MENU_HOVER), res::LoadIcon(res::IDI_MENU_REST),
                           res::LoadIcon(res::IDI_MENU_PRESSED));

    const CError folderError = m_store.LoadSettings();
    if (folderError.IsError())
        kit::ShowError(folderError, nullptr, AppName, 0);
    RestoreWindowGeometry();
    CError error = MakeConvertFolder(m_settings.m_convert_folder);
    if (error.IsError()) {
        fail(error);
        return false;
    }
    CleanConvertFolder();

    const CError versionError = m_version_check ? m_version_check() : CheckForUpdate(m_settings);
    if (versionError.IsError()) {
        kit::ShowError(versionError, this, AppName, 0);
        m_version_timer.start(m_version_retry_ms);
    }

    error = m_store.SaveSettings();
    if (error.IsError()) {
        fail(error);
        return false;
    }

    m_preview->SetOwner(this);
    m_initialized = true;
    TakeClipboardPicture();
    // A picture named on the command line comes after the clipboard's, which it replaces.
    if (!m_pending_picture.isEmpty())
        OpenPicture(std::exchange(m_pending_picture, QString()));
    return true;
}

void CGlintpostDlg::OpenPicture(const QString& path) {
    if (!m_initialized) {
        m_pending_picture = path;
        return;
    }
    const CError error = m_preview->LoadDroppedFile(path);
    if (error.IsError())
        ReportRefusedFile(path, error);
}

void CGlintpostDlg::BringToFront() {
    if (!m_initialized)
        return; // start-up shows the window when it has finished
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void CGlintpostDlg::showEvent(QShowEvent* event) {
    m_shown = true;
    kit::CResizableDialog::showEvent(event);
}

void CGlintpostDlg::RestoreWindowGeometry() {
    const std::optional<QRect> saved = m_store.LoadWindowGeometry();
    if (!saved)
        return;
    // The screen a new window opens on comes first; the dialog centres itself on it.
    QList<QRect> screens;
    const QScreen* current = QGuiApplication::screenAt(QCursor::pos());
    if (!current)
        current = QGuiApplication::primaryScreen();
    if (current)
        screens.append(current->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != current)
            screens.append(screen->availableGeometry());

    const WindowPlacement placement = PlaceWindow(*saved, screens);
    resize(placement.size);
    if (placement.position)
        move(*placement.position);
}

void CGlintpostDlg::SaveWindowGeometry() {
    if (!m_initialized || !m_shown)
        return;
    const QRect place = PlaceToSave({QRect(pos(), size()), isMaximized() || isFullScreen(), normalGeometry(),
                                     geometry().topLeft() - frameGeometry().topLeft()});
    const CError error = m_store.SaveWindowGeometry(place);
    // The program is closing: a place that could not be saved only means the next start is centred.
    (void)error;
}

void CGlintpostDlg::fail(const CError& error) {
    kit::ShowError(error, this, AppName, 0);
    setResult(-1);
}

void CGlintpostDlg::OnDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    SaveWindowGeometry();
    m_session.Cancel();
    m_version_timer.stop();
    m_idle_memory_timer.stop();
    disconnect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
               &CGlintpostDlg::OnClipboardChange);
    m_clipboard_listener.disconnect(this);
    CleanConvertFolder();
}

void CGlintpostDlg::OnClipboardChange() {
    TakeClipboardPicture();
}

void CGlintpostDlg::OnVersionTimer() {
    if (!m_initialized)
        return;
    const CError error = m_version_check ? m_version_check() : CheckForUpdate(m_settings);
    if (!error.IsError())
        m_version_timer.stop();
}

void CGlintpostDlg::CleanConvertFolder() {
    const QString& folder = m_settings.m_convert_folder;
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (IsOwnConvertFile(name))
            dir.remove(name); // a file that cannot be deleted is left for the next clean-up
}

QRadioButton* CGlintpostDlg::radioOf(OutputFormat format) const {
    for (std::size_t i = 0; i < OutputFormats.size(); ++i)
        if (OutputFormats[i].format == format)
            return m_format_radios[i];
    return nullptr; // every format has its row and radio
}

OutputFormat CGlintpostDlg::chosenFormat() const {
    for (std::size_t i = 0; i < OutputFormats.size(); ++i)
        if (m_format_radios[i]->isChecked())
            return OutputFormats[i].format;
    return SuggestedOutputFormat(false); // one radio is checked from start-up on
}

void CGlintpostDlg::ShowCornerBox(bool show) {
    m_corner_box->setVisible(show);
}
