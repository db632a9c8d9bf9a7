#pragma once

#include "history/HistoryStore.h"
#include "publish/CopyData.h"
#include "settings/Settings.h"

#include <QDialog>
#include <QString>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QMimeData;
class QPushButton;

// The list of the history window: a drag from it hands over what the main window's badge does.
class CHistoryList : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    // The drag data of the current entry; no drag starts without one.
    std::function<std::unique_ptr<QMimeData>()> dragData;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// The upload history, newest first, with a filter; copies, drags, opens, deletes from the storage and
// forgets entries. A thin window over the store and app/HistoryActions; every command also has a key.
class CHistoryDlg : public QDialog {
    Q_OBJECT
public:
    // Columns of the list.
    enum Column { TimeColumn, SizeColumn, AddressColumn, StateColumn };

    // The account and secret of settings delete from the storage; the history is the file at path.
    CHistoryDlg(const Settings& settings, const QString& path, QWidget* parent = nullptr);

    // Opens the history, showing why when it cannot, and runs the window.
    int DoModal();

    CHistoryList* list() const { return m_list; }
    QLineEdit* filterBox() const { return m_filter; }
    // The entry of the list's current row, if any.
    std::optional<HistoryEntry> currentEntry() const;

    // The commands, by the entry of the current row.
    void CopyCurrent(const CopyEntry& entry);
    void OpenCurrent();
    void DeleteCurrentFromStorage();
    void RemoveCurrent();
    void ClearHistory();
    // Reads the list from the store again, keeping the current entry where it is still listed.
    void Reload();

private:
    void createControls();
    QPushButton* addButton(const QString& text, const std::function<void()>& command);
    void addShortcut(const QKeySequence& keys, const std::function<void()>& command);
    void enableCommands();
    bool confirm(const QString& question);

    const Settings& m_settings;
    QString m_path;
    HistoryStore m_store;
    std::vector<HistoryEntry> m_entries;
    QLineEdit* m_filter = nullptr;
    CHistoryList* m_list = nullptr;
    // The buttons that act on the current entry.
    std::vector<QPushButton*> m_entry_buttons;
    QPushButton* m_delete_button = nullptr;
};
