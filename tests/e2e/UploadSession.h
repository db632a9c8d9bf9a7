#pragma once

#include "base/OutputFormat.h"

#include "tests/support/Clipboard.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/peers/S3rver.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// The running program with an account on s3rver, a picture another program copied, and the upload
// that makes the badge show: what every end-to-end test of the results starts from. The program's
// window is at 0,0.
class UploadSession : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program, moves its window to 0,0 and copies a picture in another process; sets
    // picture and returns once the preview shows it.
    void startWithPicture();
    // Waits until the upload has ended and the badge shows; sets objectUrl, uploaded and grip.
    void waitForBadge();
    // The whole job with the pointer: startWithPicture, a click on the radio of the chosen format
    // unless the suggested one is taken, a click on Convert, waitForBadge.
    void uploadAndShowBadge(std::optional<OutputFormat> chosen = std::nullopt);

    // Presses on the badge, moves the pointer to the target in steps, as a hand does, and lets go
    // there. A receiver that handles the drag's messages slower than the steps come is waited for
    // first: overTarget tells when it has seen the drag arrive.
    void dragBadgeTo(
        QPoint target, const std::function<bool()>& overTarget = [] { return true; });

    testing_support::TempUserStore user; // the child inherits its XDG_CONFIG_HOME
    QTemporaryDir convert;
    test_peers::S3rver s3;
    QProcess app;
    QString text;
    testing_support::TestClipboard clipboard;
    QString windowId;
    QString objectUrl;
    QByteArray uploaded; // the file the program wrote and uploaded
    QPoint grip;
};

// Where a control of the main window lies on the screen, from its template; the window is at 0,0.
QRect controlRect(int id);

// Whether a visible window of that name has its top-left corner at the point.
bool windowAt(const QString& namePattern, QPoint at);
