#pragma once

#include "kit/MessagePresenter.h"

#include <mutex>
#include <vector>

namespace testing_support {

// Records every message box instead of showing it, and answers with a fixed button. Installed for
// its lifetime.
class RecordingPresenter final : public kit::MessagePresenter {
public:
    explicit RecordingPresenter(int answer = kit::mb::IdOk);
    ~RecordingPresenter() override;
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    int present(const kit::Message& message) override;

    std::vector<kit::Message> messages() const;
    void clear();

private:
    int m_answer;
    kit::MessagePresenter* m_previous;
    mutable std::mutex m_mutex;
    std::vector<kit::Message> m_messages;
};

} // namespace testing_support
