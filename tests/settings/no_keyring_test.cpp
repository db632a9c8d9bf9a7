#include "base/AppStrings.h"
#include "settings/SettingsStore.h"

#include "tests/support/TempUserStore.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(NoKeyring, SavingASecretFailsWithTheKeyringText) {
    InitAppStrings();
    testing_support::TempUserStore user;
    Settings settings;
    SettingsStore store(&settings);
    store.LoadSettings();
    EXPECT_TRUE(settings.m_secret_key.isEmpty());

    settings.m_account.accessKey = "AKIAIOSFODNN7EXAMPLE";
    settings.m_secret_key = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    const CError error = store.SaveSettings();
    ASSERT_TRUE(error.IsError());
    const QString text = error.GetText();
    EXPECT_TRUE(text.startsWith("Save config error\r\n\tSet registry value error.\r\n\t\t"))
        << text.toStdString();
    EXPECT_FALSE(text.contains(settings.m_secret_key));
    // Written before the secret, and nothing after it.
    EXPECT_EQ(user.readValue(user.appFile(), "m_access_key"), "AKIAIOSFODNN7EXAMPLE");
    EXPECT_TRUE(user.hasValue(user.appFile(), "m_bucket"));
    EXPECT_FALSE(user.hasValue(user.appFile(), "m_acl"));
    QFile file(user.appFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("EXAMPLEKEY"));
}

TEST(NoKeyring, EmptySecretStillSaves) {
    InitAppStrings();
    testing_support::TempUserStore user;
    Settings settings;
    SettingsStore store(&settings);
    store.LoadSettings();
    EXPECT_FALSE(store.SaveSettings().IsError());
}

} // namespace
