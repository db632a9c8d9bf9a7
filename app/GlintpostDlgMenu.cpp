// The menu button, its commands, and Ctrl+Z.
#include "app/GlintpostDlg.h"
#include "app/StorageCheck.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/SettingsDlg.h"
#include "dialogs/StorageDlg.h"
#include "kit/ButtonST.h"
#include "kit/UrlOpener.h"
#include "resources/ResourceIds.h"

#include <QShortcut>

void CGlintpostDlg::connectMenu() {
    connect(m_menu_button, &QPushButton::clicked, this, &CGlintpostDlg::OnMenuButton);
    // The chosen command arrives queued, after the menu has closed.
    connect(
        &m_menu, &QMenu::triggered, this, [this](QAction* action) { OnCommand(action->data().toInt()); },
        Qt::QueuedConnection);
    auto* discard = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    connect(discard, &QShortcut::activated, this, &CGlintpostDlg::DiscardConversion);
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
