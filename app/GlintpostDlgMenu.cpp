// The menu button, its commands, the copy commands, and Ctrl+Z.
#include "app/GlintpostDlg.h"

#include "app/CopyCommands.h"
#include "app/HistoryDlg.h"
#include "app/StorageCheck.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/SettingsDlg.h"
#include "dialogs/StorageDlg.h"
#include "kit/ButtonST.h"
#include "kit/UrlOpener.h"
#include "preview/DragBadge.h"
#include "preview/StaticBitmap.h"
#include "resources/ResourceIds.h"
#include "resources/Templates.h"

#include <QShortcut>

void CGlintpostDlg::connectMenu() {
    connect(m_menu_button, &QPushButton::clicked, this, &CGlintpostDlg::OnMenuButton);
    for (QMenu* menu : {&m_menu, &m_badge_menu}) {
        // The chosen command arrives queued, after the menu has closed.
        // The copy commands carry no command identifier: each runs its own entry.
        connect(
            menu, &QMenu::triggered, this,
            [this](QAction* action) {
                if (action->data().isValid())
                    OnCommand(action->data().toInt());
            },
            Qt::QueuedConnection);
        connect(menu, &QMenu::aboutToShow, this, &CGlintpostDlg::enableCopyCommands);
    }
    auto* discard = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    connect(discard, &QShortcut::activated, this, &CGlintpostDlg::DiscardConversion);
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, [this] { CopyResult(LinkCopyEntry()); });
    connectBadge();
}

void CGlintpostDlg::connectBadge() {
    CDragBadge* badge = m_preview->badge();
    connect(badge, &CDragBadge::activated, this, [this] { CopyResult(LinkCopyEntry()); });
    connect(badge, &QWidget::customContextMenuRequested, this,
            [this, badge](QPoint at) { m_badge_menu.popup(badge->mapToGlobal(at)); });
}

void CGlintpostDlg::addCopyCommands() {
    for (const CopyEntry& entry : CopyEntries()) {
        QAction* action = m_menu.addAction(QString::fromUtf8(entry.label));
        // Queued like the menu's commands, to run after the menu has closed.
        connect(
            action, &QAction::triggered, this, [this, &entry] { CopyResult(entry); }, Qt::QueuedConnection);
        m_badge_menu.addAction(action);
    }
    m_menu.addSeparator();
}

void CGlintpostDlg::enableCopyCommands() {
    // The badge's menu holds the copy commands alone, the same actions as the main menu's first ones.
    for (QAction* action : m_badge_menu.actions())
        action->setEnabled(hasResult());
}

void CGlintpostDlg::CopyResult(const CopyEntry& entry) {
    if (!hasResult())
        return;
    CopyPicture(*published(), entry);
}

void CGlintpostDlg::OnMenuButton() {
    // Right-aligned under the button: the menu's right edge at the button's right edge.
    const QRect button(m_menu_button->mapToGlobal(QPoint(0, 0)), m_menu_button->size());
    const QPoint topLeft(button.x() + button.width() - m_menu.sizeHint().width(),
                         button.y() + button.height());
    m_menu.popup(topLeft);
}

void CGlintpostDlg::OnCommand(int id) {
    switch (id) {
    case res::IDS_HELP:
        kit::openUrl(m_settings.m_help_url);
        break;
    case res::IDS_WEBSITE:
        kit::openUrl(m_settings.m_home_url);
        break;
    case res::IDS_SETTINGS: {
        CSettingsDlg dialog(&m_settings);
        dialog.DoModal();
        RefitPreview();
        break;
    }
    case res::IDS_ABOUT: {
        CAboutDlg about(&m_settings);
        about.DoModal();
        break;
    }
    case res::IDS_HISTORY: {
        CHistoryDlg history(m_settings, DefaultHistoryPath(), this);
        history.DoModal();
        break;
    }
    case res::IDS_STORAGE: {
        CStorageDlg dialog(&m_settings, RunStorageTest, this);
        dialog.DoModal();
        // Each upload reads the account from the record when it starts, so the next one takes the
        // new values; nothing on show depends on them.
        break;
    }
    default:
        break;
    }
}
