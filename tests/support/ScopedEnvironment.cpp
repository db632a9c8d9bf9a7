#include "tests/support/ScopedEnvironment.h"

#include <QFile>

#include <algorithm>

namespace testing_support {

ScopedEnvironment::~ScopedEnvironment() {
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        if (saved->wasSet)
            qputenv(saved->name.constData(), saved->value);
        else
            qunsetenv(saved->name.constData());
    }
}

void ScopedEnvironment::remember(const char* name) {
    if (std::none_of(m_saved.begin(), m_saved.end(), [&](const Saved& saved) { return saved.name == name; }))
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
}

void ScopedEnvironment::set(const char* name, const QString& value) {
    remember(name);
    qputenv(name, QFile::encodeName(value));
}

void ScopedEnvironment::unset(const char* name) {
    remember(name);
    qunsetenv(name);
}

} // namespace testing_support
