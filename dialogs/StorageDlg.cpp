#include "dialogs/StorageDlg.h"

#include "base/AppStrings.h"
#include "base/StorageOptions.h"
#include "kit/DialogTemplate.h"
#include "kit/ErrorBox.h"
#include "kit/MessagePresenter.h"
#include "kit/WaitCursor.h"
#include "resources/ResourceIds.h"
#include "settings/AwsProfile.h"
#include "settings/StorageNames.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

// One connection test: its handshake with the worker, and the worker itself. Ending it cancels the
// test and waits for the worker, so that the worker never outlives the dialog it reports to.
struct CStorageDlg::TestRun {
    unsigned id = 0;
    StorageTestControl control;
    std::thread worker;

    TestRun() = default;
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;
    ~TestRun() {
        control.Cancel();
        if (worker.joinable())
            worker.join();
    }
};

namespace {

// The least width of a field, in average characters: an endpoint with its region, or a public URL
// base, shows whole.
constexpr int FieldChars = 50;

template <typename T> T* withId(T* widget, int id) {
    kit::setControlId(*widget, id);
    return widget;
}

// A row of the form whose label's mnemonic focuses the buddy; the field is the buddy unless a layout
// holds it.
void addRow(QFormLayout& form, const QString& label, QWidget* buddy, QLayout* field = nullptr) {
    auto* text = new QLabel(label, form.parentWidget());
    text->setBuddy(buddy);
    if (field)
        form.addRow(text, field);
    else
        form.addRow(text, buddy);
}

QLineEdit* addEdit(QFormLayout& form, const QString& label, int id) {
    auto* edit = withId(new QLineEdit(form.parentWidget()), id);
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * FieldChars);
    addRow(form, label, edit);
    return edit;
}

// A check box under the fields, its text its label.
QCheckBox* addCheck(QFormLayout& form, const QString& text, int id) {
    auto* check = withId(new QCheckBox(text, form.parentWidget()), id);
    form.setWidget(form.rowCount(), QFormLayout::FieldRole, check);
    return check;
}

// Enter presses the default button wherever the focus is; no other button takes it.
QPushButton* withoutEnter(QPushButton* button, int id) {
    button->setAutoDefault(false);
    return withId(button, id);
}

} // namespace

CStorageDlg::CStorageDlg(Settings* settings, StorageTester tester, QWidget* parent,
                         std::unique_ptr<RegistryStore> store, std::unique_ptr<SecretStore> secrets)
    : QDialog(parent), m_settings(settings), m_store(settings, std::move(store), std::move(secrets)),
      m_tester(std::move(tester)) {
    setWindowTitle(QStringLiteral("Storage Glintpost"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    // Tab goes through the controls in the order they are made, which is the order they are shown.
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    createFields(*form);
    layout->addStretch(1); // a taller window keeps the fields at the top and the buttons at the bottom
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    createButtons(*buttons);

    m_secret_key_edit->setEchoMode(QLineEdit::Password);
    m_server_edit->setPlaceholderText(QStringLiteral("host or host:port"));
    m_test_button->setEnabled(static_cast<bool>(m_tester));

    // Made once and kept hidden: a progress dialog shows itself on a timer after it is made, and
    // reset() stops that timer.
    m_progress = new QProgressDialog(QString(), QStringLiteral("Cancel"), 0, 100, this);
    m_progress->setWindowTitle(QStringLiteral("Test storage"));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setAutoReset(false); // a last step at 100 must not close it before the outcome
    m_progress->setMinimumDuration(0);
    m_progress->reset();

    for (QLineEdit* edit : {m_server_edit, m_bucket_edit})
        connect(edit, &QLineEdit::textChanged, this, &CStorageDlg::UpdatePlaceholders);
    for (QCheckBox* check : {m_https_check, m_path_style_check})
        connect(check, &QCheckBox::toggled, this, &CStorageDlg::UpdatePlaceholders);
    connect(m_server_edit, &QLineEdit::editingFinished, this, &CStorageDlg::TakeEndpoint);
    // The note tells of the last paste only: the user's next change to either control ends it.
    connect(m_server_edit, &QLineEdit::textEdited, m_endpoint_note, &QWidget::hide);
    connect(m_https_check, &QCheckBox::clicked, m_endpoint_note, &QWidget::hide);
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        if (m_test)
            m_test->control.Cancel();
    });
}

void CStorageDlg::createFields(QFormLayout& form) {
    form.setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_server_edit = addEdit(form, QStringLiteral("&Endpoint:"), res::IDC_ENDPOINT);
    m_bucket_edit = addEdit(form, QStringLiteral("&Bucket:"), res::IDC_BUCKET);
    m_access_key_edit = addEdit(form, QStringLiteral("&Access key id:"), res::IDC_ACCESS_KEY);
    m_secret_key_edit = addEdit(form, QStringLiteral("&Secret key:"), res::IDC_SECRET_KEY);
    m_region_edit = addEdit(form, QStringLiteral("&Region:"), res::IDC_REGION);
    m_signature_v2 = withId(new QRadioButton(QStringLiteral("2"), this), res::IDC_SIGNATURE_V2);
    m_signature_v4 = withId(new QRadioButton(QStringLiteral("4"), this), res::IDC_SIGNATURE_V4);
    auto* signature = new QHBoxLayout;
    signature->addWidget(m_signature_v2);
    signature->addWidget(m_signature_v4);
    signature->addStretch(1);
    addRow(form, QStringLiteral("Signature &version:"), m_signature_v2, signature);
    m_https_check = addCheck(form, QStringLiteral("Use &HTTPS"), res::IDC_HTTPS);
    m_path_style_check = addCheck(form, QStringLiteral("&Path-style addresses"), res::IDC_PATH_STYLE);
    m_public_acl_check =
        addCheck(form, QStringLiteral("Make uploads p&ublic with an ACL"), res::IDC_PUBLIC_ACL);
    m_public_url_base_edit = addEdit(form, QStringLiteral("Public UR&L base:"), res::IDC_PUBLIC_URL_BASE);
    // What the dialog did to a pasted endpoint, shown until the field is edited again.
    m_endpoint_note = withId(new QLabel(this), res::IDC_ENDPOINT_NOTE);
    m_endpoint_note->setWordWrap(true);
    m_endpoint_note->hide();
    form.addRow(m_endpoint_note);
}

void CStorageDlg::createButtons(QBoxLayout& row) {
    auto* importButton =
        withoutEnter(new QPushButton(QStringLiteral("&Import\u2026"), this), res::IDC_IMPORT);
    m_test_button = withoutEnter(new QPushButton(QStringLiteral("&Test"), this), res::IDC_TEST);
    row.addWidget(importButton);
    row.addWidget(m_test_button);
    row.addStretch(1);
    // OK and Cancel in the order of the desktop's dialogs.
    auto* box = new QDialogButtonBox(this);
    QPushButton* okButton =
        withoutEnter(box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), res::IDOK);
    okButton->setDefault(true);
    withoutEnter(box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), res::IDCANCEL);
    row.addWidget(box);
    connect(importButton, &QPushButton::clicked, this, &CStorageDlg::OnImport);
    connect(m_test_button, &QPushButton::clicked, this, &CStorageDlg::OnTest);
    connect(box, &QDialogButtonBox::accepted, this, &CStorageDlg::OnOK);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CStorageDlg::~CStorageDlg() {
    m_test.reset(); // before the widgets go: the worker reports to them until it has ended
}

int CStorageDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CStorageDlg::OnInitDialog() {
    if (!m_settings)
        return;
    ShowForm(StorageFormOf(*m_settings));
    m_secret_key_edit->setPlaceholderText(
        m_settings->m_secret_key.isEmpty()
            ? QString()
            : QStringLiteral("Stored in the keyring; type a new one to replace it"));
}

StorageForm CStorageDlg::Form() const {
    StorageForm form;
    StorageAccount& account = form.account;
    account.server = m_server_edit->text().trimmed();
    account.bucket = m_bucket_edit->text().trimmed();
    account.accessKey = m_access_key_edit->text().trimmed();
    account.options.region = m_region_edit->text().trimmed();
    account.options.signature = m_signature_v4->isChecked() ? 4 : 2;
    account.options.https = m_https_check->isChecked();
    account.options.pathStyle = m_path_style_check->isChecked();
    account.options.publicAcl = m_public_acl_check->isChecked();
    account.publicUrlBase = m_public_url_base_edit->text().trimmed();
    form.secretKey = m_secret_key_edit->text();
    return form;
}

void CStorageDlg::ShowForm(const StorageForm& form) {
    const StorageAccount& account = form.account;
    m_server_edit->setText(account.server);
    m_bucket_edit->setText(account.bucket);
    m_access_key_edit->setText(account.accessKey);
    m_region_edit->setText(account.options.region);
    m_signature_v4->setChecked(account.options.signature == 4);
    m_signature_v2->setChecked(account.options.signature != 4);
    m_https_check->setChecked(account.options.https);
    m_path_style_check->setChecked(account.options.pathStyle);
    m_public_acl_check->setChecked(account.options.publicAcl);
    m_public_url_base_edit->setText(account.publicUrlBase);
    m_secret_key_edit->setText(form.secretKey);
    m_endpoint_note->hide();
    UpdatePlaceholders();
}

void CStorageDlg::TakeEndpoint() {
    EnteredEndpoint endpoint;
    if (ParseEnteredEndpoint(m_server_edit->text().trimmed(), endpoint).IsError())
        return;
    if (endpoint.server != m_server_edit->text())
        m_server_edit->setText(endpoint.server);
    if (!endpoint.https)
        return;
    m_https_check->setChecked(*endpoint.https);
    m_endpoint_note->setText(*endpoint.https
                                 ? QStringLiteral("Took https:// off the endpoint: Use HTTPS is on.")
                                 : QStringLiteral("Took http:// off the endpoint: Use HTTPS is off."));
    m_endpoint_note->show();
}

void CStorageDlg::UpdatePlaceholders() {
    const StorageForm form = Form();
    m_region_edit->setPlaceholderText(DerivedRegion(form.account.server));
    m_public_url_base_edit->setPlaceholderText(DerivedPublicUrlBase(form));
}

void CStorageDlg::OnOK() {
    const kit::WaitCursor wait;
    TakeEndpoint();
    const StorageForm form = Form();
    CError error = CheckStorageForm(form, m_settings->m_secret_key, m_settings->m_secret_problem);
    if (!error.IsError()) {
        const Settings before = *m_settings;
        ApplyStorageForm(form, *m_settings);
        error = m_store.SaveSettings();
        if (error.IsError())
            *m_settings = before; // not saved, so not taken either
    }
    if (error.IsError()) {
        kit::ShowError(error, this, AppName, 0);
        return;
    }
    accept();
}

void CStorageDlg::OnImport() {
    const AwsFiles files = AwsFiles::FromEnvironment();
    QStringList names, skipped;
    CError error = files.ProfileNames(names, &skipped);
    if (error.IsError()) {
        kit::ShowError(error, this, AppName, 0);
        return;
    }
    // What was skipped is said where the user looks for a profile that is not in the list.
    QString label = QStringLiteral("Profile:");
    if (!skipped.isEmpty())
        label = QStringLiteral("Skipped:\n") + skipped.join(u'\n') + QStringLiteral("\n\n") + label;
    bool chosen = false;
    const int current = std::max(0, static_cast<int>(names.indexOf(QStringLiteral("default"))));
    const QString name = QInputDialog::getItem(this, QStringLiteral("Import AWS profile"), label, names,
                                               current, false, &chosen);
    if (!chosen)
        return;
    AwsProfile profile;
    error = files.ReadProfile(name, profile);
    if (error.IsError()) {
        kit::ShowError(error, this, AppName, 0);
        return;
    }
    StorageForm form = Form();
    ImportAwsProfile(profile, form);
    ShowForm(form);
}

void CStorageDlg::OnTest() {
    if (m_test || !m_tester || !m_settings)
        return;
    TakeEndpoint();
    const StorageForm form = Form();
    const CError error = CheckStorageForm(form, m_settings->m_secret_key, m_settings->m_secret_problem);
    if (error.IsError()) {
        kit::ShowError(error, this, AppName, 0);
        return;
    }

    auto run = std::make_unique<TestRun>();
    run->id = ++m_last_test_id;
    const unsigned id = run->id;
    // The worker only queues: it never waits for this thread, which may be waiting for it.
    run->control.onStep = [this, id](int percent, const QString& step) {
        QMetaObject::invokeMethod(
            this, [this, id, percent, step] { OnTestStep(id, percent, step); }, Qt::QueuedConnection);
    };
    m_progress->reset();
    m_progress->setLabelText(QStringLiteral("Testing the storage\u2026"));
    m_progress->setValue(0);
    m_progress->show();
    m_test_button->setEnabled(false);
    run->worker = std::thread(
        [this, id, tester = m_tester, input = StorageTestInputOf(form, *m_settings), control = run->control] {
            const StorageTestOutcome outcome = tester(input, control);
            QMetaObject::invokeMethod(
                this, [this, id, outcome] { OnTestFinished(id, outcome); }, Qt::QueuedConnection);
        });
    m_test = std::move(run);
}

void CStorageDlg::OnTestStep(unsigned id, int percent, const QString& step) {
    // A step of an ended test, or of a cancelled one whose progress is gone, shows nothing.
    if (!m_test || m_test->id != id || m_test->control.IsCancelled())
        return;
    m_progress->setLabelText(step);
    m_progress->setValue(std::clamp(percent, 0, 100));
}

void CStorageDlg::OnTestFinished(unsigned id, const StorageTestOutcome& outcome) {
    if (!m_test || m_test->id != id)
        return; // the dialog closed and stopped this test
    const bool cancelled = m_test->control.IsCancelled();
    StopTest();
    if (cancelled)
        return; // the user asked for no answer
    const unsigned icon = outcome.passed ? kit::mb::IconInformation : kit::mb::IconWarning;
    kit::showMessage(this, outcome.report, AppName, icon | kit::mb::TopMost);
    if (!outcome.expectedRegion || outcome.expectedRegion->isEmpty())
        return;
    const QString region = *outcome.expectedRegion;
    if (kit::showMessage(this, FormatText("Use the region %s?", region), AppName,
                         kit::mb::YesNo | kit::mb::IconQuestion | kit::mb::TopMost) == kit::mb::IdYes)
        m_region_edit->setText(region);
}

void CStorageDlg::StopTest() {
    m_test.reset();
    m_progress->reset();
    m_test_button->setEnabled(static_cast<bool>(m_tester));
}

void CStorageDlg::done(int result) {
    if (m_test) {
        const kit::WaitCursor wait;
        StopTest();
    }
    QDialog::done(result);
}
