#include "tests/support/RecordingPresenter.h"

namespace testing_support {

RecordingPresenter::RecordingPresenter(int answer)
    : m_answer(answer), m_previous(kit::setMessagePresenter(this)) {}

RecordingPresenter::~RecordingPresenter() {
    kit::setMessagePresenter(m_previous);
}

int RecordingPresenter::present(const kit::Message& message) {
    const std::lock_guard lock(m_mutex);
    m_messages.push_back(message);
    return m_answer;
}

std::vector<kit::Message> RecordingPresenter::messages() const {
    const std::lock_guard lock(m_mutex);
    return m_messages;
}

void RecordingPresenter::clear() {
    const std::lock_guard lock(m_mutex);
    m_messages.clear();
}

} // namespace testing_support
