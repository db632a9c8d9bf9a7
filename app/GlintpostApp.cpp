#include "app/GlintpostApp.h"

#include "app/GlintpostDlg.h"
#include "app/SingleInstance.h"
#include "base/AppStrings.h"

#include <cstdio>

int CGlintpostApp::Run(const QString& path) {
    InitAppStrings();
    CSingleInstance instance(InstanceSocketPath());
    CError error;
    switch (instance.Begin(path, error)) {
    case CSingleInstance::Start::HandedOver:
        return 0;
    case CSingleInstance::Start::Unanswered:
        std::fprintf(stderr, "%s\n", qPrintable(error.GetText()));
        return -1;
    case CSingleInstance::Start::Alone:
        // Every start then opens a window of its own; that is all that is lost.
        std::fprintf(stderr, "%s\n", qPrintable(error.GetText()));
        break;
    case CSingleInstance::Start::Listening:
        break;
    }

    CGlintpostDlg dialog;
    QObject::connect(&instance, &CSingleInstance::Requested, &dialog, [&dialog](const QString& requested) {
        dialog.BringToFront();
        if (!requested.isEmpty())
            dialog.OpenPicture(requested);
    });
    if (!path.isEmpty())
        dialog.OpenPicture(path);
    return dialog.DoModal();
}
