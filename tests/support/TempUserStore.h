#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A per-user configuration folder of its own ($XDG_CONFIG_HOME) for the lifetime of the object.
class TempUserStore {
public:
    TempUserStore();
    ~TempUserStore();
    TempUserStore(const TempUserStore&) = delete;
    TempUserStore& operator=(const TempUserStore&) = delete;

    QString configHome() const { return m_dir.path(); }
    QString appFile() const;   // the Glintpost key
    QString makerFile() const; // the user-id key

    // Writes a value as another tool would, creating the file when needed.
    void writeValue(const QString& file, const QString& name, const QString& value) const;
    QString readValue(const QString& file, const QString& name) const;
    bool hasValue(const QString& file, const QString& name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_had_previous;
};

} // namespace testing_support
