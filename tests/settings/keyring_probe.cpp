// Asks the keyring from a process of its own, for the tests of a keyring in each state:
//   keyring_probe read UNLOCK_WAIT_MS        prints the outcome, then the secret, then the problem
//   keyring_probe write UNLOCK_WAIT_MS TEXT  prints "stored", or "failed" and the keyring's text
// One line each; line breaks in a text are written as "\r\n".
#include "base/AppStrings.h"
#include "settings/RegistryStore.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace {

const char* outcomeName(SecretLookup::Outcome outcome) {
    switch (outcome) {
    case SecretLookup::Outcome::Found:
        return "found";
    case SecretLookup::Outcome::NoneStored:
        return "none stored";
    case SecretLookup::Outcome::Locked:
        return "locked";
    case SecretLookup::Outcome::Unreachable:
        break;
    }
    return "unreachable";
}

void printLine(const QString& text) {
    QString escaped = text;
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
    std::printf("%s\n", escaped.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv) {
    const bool read = argc == 3 && std::strcmp(argv[1], "read") == 0;
    const bool write = argc == 4 && std::strcmp(argv[1], "write") == 0;
    if (!read && !write) {
        std::fprintf(stderr, "usage: keyring_probe read UNLOCK_WAIT_MS | write UNLOCK_WAIT_MS TEXT\n");
        return 2;
    }
    InitAppStrings(); // the entry carries the program's name
    KeyringSecretStore keyring(QString::fromLocal8Bit(argv[2]).toInt());
    if (read) {
        const SecretLookup lookup = keyring.ReadSecret(QStringLiteral("m_secret_key"));
        printLine(QString::fromUtf8(outcomeName(lookup.outcome)));
        printLine(lookup.secret);
        printLine(lookup.problem);
        return 0;
    }
    QString errorText;
    const bool stored =
        keyring.WriteSecret(QStringLiteral("m_secret_key"), QString::fromLocal8Bit(argv[3]), errorText);
    printLine(stored ? QStringLiteral("stored") : QStringLiteral("failed"));
    printLine(errorText);
    return 0;
}
