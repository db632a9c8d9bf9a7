#pragma once

#include "base/Error.h"
#include "settings/Settings.h"
#include "settings/VersionCheck.h"

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// Shows the message of the version-information file when it announces a newer version.
class CVersionDlg : public QDialog {
    Q_OBJECT
public:
    CVersionDlg(QString text, Settings* settings, QWidget* parent = nullptr);

    // Parses the file into the record; true when a newer version is announced and the dialog shows.
    bool OnInitDialog();
    // Runs the dialog when it is to be shown; -1 when it closed unseen.
    int DoModal();

    void OnDownload();

private:
    QPlainTextEdit* m_message_edit = nullptr;
    Settings* m_settings;
    QString m_text;
};

// Fetches the version-information file and shows the update dialog when it announces a newer
// version. With no address configured there is nothing to check.
CError CheckForUpdate(Settings& settings, const TransferLimits& limits = VersionCheckLimits());
