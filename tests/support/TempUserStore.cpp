#include "tests/support/TempUserStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace testing_support {

TempUserStore::TempUserStore()
    : m_previous(qgetenv("XDG_CONFIG_HOME")), m_had_previous(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
}

TempUserStore::~TempUserStore() {
    if (m_had_previous)
        qputenv("XDG_CONFIG_HOME", m_previous);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TempUserStore::appFile() const {
    return m_dir.path() + QStringLiteral("/Glintpost/Glintpost.conf");
}

QString TempUserStore::makerFile() const {
    return m_dir.path() + QStringLiteral("/Quillmark/Quillmark.conf");
}

void TempUserStore::writeValue(const QString& file, const QString& name, const QString& value) const {
    QDir().mkpath(QFileInfo(file).path());
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(name, value);
    settings.sync();
}

QString TempUserStore::readValue(const QString& file, const QString& name) const {
    return QSettings(file, QSettings::IniFormat).value(name).toString();
}

bool TempUserStore::hasValue(const QString& file, const QString& name) const {
    return QSettings(file, QSettings::IniFormat).contains(name);
}

} // namespace testing_support
