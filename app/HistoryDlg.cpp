#include "app/HistoryDlg.h"

#include "app/CopyCommands.h"
#include "app/HistoryActions.h"
#include "base/AppStrings.h"
#include "kit/ErrorBox.h"
#include "kit/MessagePresenter.h"
#include "kit/UrlOpener.h"
#include "kit/WaitCursor.h"
#include "publish/DragData.h"
#include "session/StorageAccess.h"
#include "settings/StorageKeys.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Thumbnails are kept at up to 160 pixels; the list shows them at half that, so that rows stay short.
constexpr int ListIconSide = 80;

QIcon iconOf(const HistoryEntry& entry) {
    QPixmap pixmap;
    if (!pixmap.loadFromData(entry.thumbnail, "JPEG"))
        return {}; // a row without a thumbnail still lists the upload
    return QIcon(pixmap);
}

} // namespace

void CHistoryList::startDrag(Qt::DropActions) {
    std::unique_ptr<QMimeData> data = dragData ? dragData() : nullptr;
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    drag->exec(DragActions, ProposedDragAction);
}

CHistoryDlg::CHistoryDlg(const Settings& settings, const QString& path, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_path(path) {
    setWindowTitle(QStringLiteral("Upload history"));
    createControls();
}

void CHistoryDlg::createControls() {
    auto* layout = new QVBoxLayout(this);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("Filter by address or date"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    connect(m_filter, &QLineEdit::textChanged, this, &CHistoryDlg::Reload);
    layout->addWidget(m_filter);

    m_list = new CHistoryList(this);
    m_list->setHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Size"), QStringLiteral("Address"), QStringLiteral("State")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setIconSize(QSize(ListIconSide, ListIconSide));
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setAccessibleName(QStringLiteral("Uploads"));
    m_list->dragData = [this]() -> std::unique_ptr<QMimeData> {
        const std::optional<HistoryEntry> entry = currentEntry();
        return entry ? BuildDragData(PublishedPictureOf(*entry)) : nullptr;
    };
    connect(m_list, &QTreeWidget::currentItemChanged, this, &CHistoryDlg::enableCommands);
    // Enter on a row copies its link, as Enter on the main window's badge does.
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { CopyCurrent(LinkCopyEntry()); });
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto add = [&](const QString& text, const std::function<void()>& command) {
        QPushButton* button = addButton(text, command);
        buttons->addWidget(button);
        return button;
    };
    for (const CopyEntry& entry : CopyEntries()) {
        m_entry_buttons.push_back(
            add(QString::fromUtf8(entry.label), [this, &entry] { CopyCurrent(entry); }));
    }
    m_entry_buttons.push_back(add(QStringLiteral("&Open in the browser"), [this] { OpenCurrent(); }));
    m_delete_button =
        add(QStringLiteral("&Delete from storage\u2026"), [this] { DeleteCurrentFromStorage(); });
    m_entry_buttons.push_back(m_delete_button);
    m_entry_buttons.push_back(add(QStringLiteral("&Remove from history"), [this] { RemoveCurrent(); }));
    buttons->addStretch(1);
    add(QStringLiteral("Clear &history\u2026"), [this] { ClearHistory(); });
    add(QStringLiteral("&Close"), [this] { reject(); });

    addShortcut(QKeySequence::Copy, [this] { CopyCurrent(LinkCopyEntry()); });
    addShortcut(QKeySequence::Find, [this] { m_filter->setFocus(Qt::ShortcutFocusReason); });
    resize(820, 480);
}

QPushButton* CHistoryDlg::addButton(const QString& text, const std::function<void()>& command) {
    auto* button = new QPushButton(text, this);
    // Enter belongs to the list, where it copies the link; no button takes it.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, command);
    return button;
}

void CHistoryDlg::addShortcut(const QKeySequence& keys, const std::function<void()>& command) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, command);
}

int CHistoryDlg::DoModal() {
    const CError error = m_store.Open(m_path);
    if (error.IsError())
        kit::ShowError(error, parentWidget(), AppName, 0);
    if (!m_store.isOpen())
        return -1;
    Reload();
    m_list->setFocus(Qt::OtherFocusReason);
    return exec();
}

void CHistoryDlg::Reload() {
    const std::optional<HistoryEntry> current = currentEntry();
    m_entries = m_store.List(m_filter->text());
    m_list->clear();
    for (size_t n = 0; n < m_entries.size(); ++n) {
        const HistoryEntry& entry = m_entries[n];
        auto* item = new QTreeWidgetItem(m_list);
        item->setData(TimeColumn, Qt::UserRole, qulonglong(n));
        item->setIcon(TimeColumn, iconOf(entry));
        item->setText(TimeColumn, HistoryTimeText(entry.uploadedAt));
        item->setText(SizeColumn, HistorySizeText(entry));
        item->setText(AddressColumn, entry.url);
        item->setToolTip(AddressColumn, entry.url);
        item->setText(StateColumn, entry.deleted ? QStringLiteral("Deleted from storage") : QString());
        if (current && current->id == entry.id)
            m_list->setCurrentItem(item);
    }
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->header()->resizeSections(QHeaderView::ResizeToContents);
    enableCommands();
}

std::optional<HistoryEntry> CHistoryDlg::currentEntry() const {
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return std::nullopt;
    const size_t n = item->data(TimeColumn, Qt::UserRole).toULongLong();
    return n < m_entries.size() ? std::optional(m_entries[n]) : std::nullopt;
}

void CHistoryDlg::enableCommands() {
    const std::optional<HistoryEntry> entry = currentEntry();
    for (QPushButton* button : m_entry_buttons)
        button->setEnabled(entry.has_value());
    // An object that is gone cannot go again.
    m_delete_button->setEnabled(entry && !entry->deleted);
}

bool CHistoryDlg::confirm(const QString& question) {
    return kit::showMessage(this, question, AppName, kit::mb::YesNo | kit::mb::IconQuestion) ==
           kit::mb::IdYes;
}

void CHistoryDlg::CopyCurrent(const CopyEntry& copy) {
    if (const std::optional<HistoryEntry> entry = currentEntry())
        CopyPicture(PublishedPictureOf(*entry), copy);
}

void CHistoryDlg::OpenCurrent() {
    if (const std::optional<HistoryEntry> entry = currentEntry())
        kit::openUrl(entry->url);
}

void CHistoryDlg::DeleteCurrentFromStorage() {
    const std::optional<HistoryEntry> entry = currentEntry();
    if (!entry || entry->deleted ||
        !confirm(
            FormatText("Delete %s from the storage? Nobody will be able to see the picture there any more.",
                       entry->url)))
        return;
    // Without the secret key the service would only answer that the signature does not match.
    CError error = CheckStorageKeys(m_settings);
    if (!error.IsError()) {
        const kit::WaitCursor wait;
        error = DeleteFromStorage(*entry, StorageTargetOf(m_settings.m_account, m_settings.m_secret_key),
                                  m_store);
    }
    if (error.IsError())
        kit::ShowError(error, this, AppName, 0);
    Reload();
}

void CHistoryDlg::RemoveCurrent() {
    const std::optional<HistoryEntry> entry = currentEntry();
    if (!entry)
        return;
    if (const CError error = m_store.Remove(entry->id); error.IsError())
        kit::ShowError(error, this, AppName, 0);
    Reload();
}

void CHistoryDlg::ClearHistory() {
    if (!confirm(QStringLiteral("Clear the whole upload history? The pictures stay in the storage.")))
        return;
    if (const CError error = m_store.Clear(); error.IsError())
        kit::ShowError(error, this, AppName, 0);
    Reload();
}
