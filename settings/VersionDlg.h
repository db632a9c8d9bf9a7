#pragma once

#include "settings/Settings.h"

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
