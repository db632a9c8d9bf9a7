/*
 * Turns fetched version text into an update prompt. CheckForUpdate hands the text to a stack-built
 * dialog, whose DoModal first parses it into the shared Settings record and enters the modal loop
 * only if the announced number is higher. OK then opens the record's download address.
 */
#include "dialogs/VersionDlg.h"

#include "kit/DialogTemplate.h"
#include "kit/UrlOpener.h"
#include "resources/ResourceIds.h"
#include "resources/Templates.h"
#include "settings/VersionCheck.h"
#include "settings/VersionInfo.h"

#include <QPlainTextEdit>
#include <QPushButton>

CVersionDlg::CVersionDlg(QString text, Settings* settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_text(std::move(text)) {
    kit::buildDialog(*this, res::UpdateDialogTemplate(), kit::DialogUnits::forApplication());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    m_message_edit = kit::findControl<QPlainTextEdit>(this, res::IDC_MESSAGE);
    connect(kit::findControl<QPushButton>(this, res::IDOK), &QPushButton::clicked, this,
            &CVersionDlg::OnDownload);
    connect(kit::findControl<QPushButton>(this, res::IDCANCEL), &QPushButton::clicked, this,
            &QDialog::reject);
}

bool CVersionDlg::OnInitDialog() {
    // Must come first: the message shown below is read from the record that this call is given to
    // fill.
    const double announced = ParseVersionInfo(m_text, *m_settings);
    // The edit box breaks lines at line feeds alone.
    m_message_edit->setPlainText(
        WrapText(m_settings->m_message, 80).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Strictly less: 2.5 announced against a recorded 2.5 gives false, so DoModal returns -1
    // without calling exec.
    return LeadingDecimal(m_settings->m_version) < announced;
}

int CVersionDlg::DoModal() {
    if (!OnInitDialog())
        return -1;
    return exec();
}

void CVersionDlg::OnDownload() {
    kit::openUrl(m_settings->m_download_url);
    accept();
}

CError CheckForUpdate(Settings& settings, const TransferLimits& limits) {
    QString text;
    const CError error = FetchVersionInfo(settings, limits, text);
    // Tests the text, not the error; the error goes back to the caller either way, and the
    // dialog's result is dropped.
    if (!text.isEmpty()) {
        CVersionDlg dialog(text, &settings);
        dialog.DoModal();
    }
    return error;
}
