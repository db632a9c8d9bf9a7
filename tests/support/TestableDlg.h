#pragma once

#include "app/GlintpostDlg.h"

namespace testing_support {

// The main window with its start-up and tear-down steps callable one at a time, without running the
// window's event loop.
class TestableDlg : public CGlintpostDlg {
public:
    using CGlintpostDlg::OnDestroy;
    using CGlintpostDlg::OnInitDialog;
    using CGlintpostDlg::OnListenedPicture;
};

} // namespace testing_support
