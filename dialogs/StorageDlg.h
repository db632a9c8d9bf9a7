#pragma once

#include "base/Error.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "settings/StorageForm.h"
#include "settings/StorageTest.h"

#include <QDialog>

#include <memory>

class QBoxLayout;
class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QRadioButton;

// The storage dialog: where uploads go and with which keys. Shows the record's account, imports a
// profile of the AWS tools, runs the connection test on a worker thread, and on OK checks, takes
// and saves the values. Laid out in rows of a form: a new option is one more row.
class CStorageDlg : public QDialog {
    Q_OBJECT
public:
    // Without a tester the Test button stays disabled.
    explicit CStorageDlg(Settings* settings, StorageTester tester = {}, QWidget* parent = nullptr,
                         std::unique_ptr<RegistryStore> store = nullptr,
                         std::unique_ptr<SecretStore> secrets = nullptr);
    // Cancels a running test and waits for it to end.
    ~CStorageDlg() override;

    // Runs the dialog: fills the controls, then waits for OK or Cancel.
    int DoModal();
    void OnInitDialog();
    // Checks the values, takes them into the record and saves it: everything or nothing.
    void OnOK();
    // Lets the user pick a profile of the AWS tools and fills the fields from it.
    void OnImport();
    // Starts the connection test with the values in the dialog.
    void OnTest();
    bool testing() const { return m_test != nullptr; }

    // Takes what providers show around an endpoint out of the field: a scheme sets the HTTPS box,
    // and the note below the fields says so. An endpoint that is still wrong stays as typed, for OK
    // and Test to refuse.
    void TakeEndpoint();

    // The values as the controls show them, and back.
    StorageForm Form() const;
    void ShowForm(const StorageForm& form);

    // Closing while a test runs cancels it and waits for it to end.
    void done(int result) override;

private:
    struct TestRun;

    void createFields(QFormLayout& form);
    void createButtons(QBoxLayout& row);
    void UpdatePlaceholders();
    void OnTestStep(unsigned id, int percent, const QString& step);
    void OnTestFinished(unsigned id, const StorageTestOutcome& outcome);
    void StopTest();

    Settings* m_settings;
    SettingsStore m_store;
    StorageTester m_tester;
    std::unique_ptr<TestRun> m_test;
    unsigned m_last_test_id = 0;

    QLineEdit* m_server_edit = nullptr;
    QLabel* m_endpoint_note = nullptr;
    QLineEdit* m_bucket_edit = nullptr;
    QLineEdit* m_access_key_edit = nullptr;
    QLineEdit* m_secret_key_edit = nullptr;
    QLineEdit* m_region_edit = nullptr;
    QRadioButton* m_signature_v2 = nullptr;
    QRadioButton* m_signature_v4 = nullptr;
    QCheckBox* m_https_check = nullptr;
    QCheckBox* m_path_style_check = nullptr;
    QCheckBox* m_public_acl_check = nullptr;
    QLineEdit* m_public_url_base_edit = nullptr;
    QPushButton* m_test_button = nullptr;
    QProgressDialog* m_progress = nullptr;
};
