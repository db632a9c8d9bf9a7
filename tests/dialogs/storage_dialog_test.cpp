/*
 * Drives the storage account dialog through its real controls and checks what reaches the settings
 * record, the settings file and the keyring. The fixture gives each test its own store and a known
 * keyring secret. A test usually fills the store, calls open(), which loads the record and shows
 * the dialog without a modal loop, then edits fields by control id and clicks. Messages are read
 * from a recording presenter instead of the screen. Connection tests use a tester function passed
 * to open(), so no test here names a real service. Most tests run a table of rows, and state that
 * outlives a row has to be put back by the next one.
 */
#include "base/AppStrings.h"
#include "dialogs/StorageDlg.h"
#include "kit/DialogTemplate.h"
#include "resources/ResourceIds.h"
#include "settings/StorageAccount.h"

#include "tests/support/ModalCloser.h"
#include "tests/support/RecordingPresenter.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace {

using testing_support::waitFor;

// The secret's name in the keyring. The same text is used as a key of the settings file in the
// secret test, to prove that nothing was written there.
const QString SecretName = QStringLiteral("m_secret_key");
// The secret SetUp puts in the keyring. Finding it unchanged after a refused or cancelled dialog
// proves that a typed secret did not get through.
constexpr char StoredSecret[] = "stored/secret+key";

// Shared by the rows whose endpoint is empty or has port 0. Endpoints with a path get a different
// second sentence, so those rows spell out their own text.
constexpr char EndpointMessage[] =
    "Endpoint is wrong.\r\nPlease enter a host name, or host:port with a port from 1 to 65535.";

// The account as requests take it, with the region they are signed for.
std::string describe(const StorageAccount& a) {
    // SigningRegion resolves the region here, so an account with an empty region field and one
    // that names the same region outright give the same text. Compare options.region itself where
    // that difference matters.
    const StorageOptions& o = a.options;
    return FormatText("%s %s %s v%d https=%d path=%d acl=%d base=%s", a.server, a.bucket,
                      SigningRegion(o, a.server), o.signature, o.https, o.pathStyle, o.publicAcl,
                      a.publicUrlBase)
        .toStdString();
}

// Holds the store, presenter, record and dialog for one test. The store is replaced per table row
// where rows must not see each other's saves, while the record and the presenter stay the same
// objects throughout.
class StorageDialog : public testing::Test {
protected:
    // The keyring is written before the store is made, and a failed write ends the test at once,
    // since later checks compare against this secret. freshStore() does not touch the keyring, so
    // a row that saves another secret hands it on unless the test writes it again.
    void SetUp() override {
        InitAppStrings();
        QString keyringText;
        ASSERT_TRUE(KeyringSecretStore().WriteSecret(SecretName, StoredSecret, keyringText))
            << keyringText.toStdString();
        freshStore();
    }

    // An empty store of its own, for the fixture or for one row of a table.
    void freshStore() {
        user.reset(); // gives the configuration folder back before the next one takes it
        user.emplace();
        user->writeValue(user->makerFile(), "i", "fedcba9876543210"); // the user id, stored reversed
    }

    // An account as a store from before the storage options holds it.
    void storeOldAccount() {
        // Only three keys are written and none of the options, so loading has to fill those in.
        // The dialog then shows signature v2, no HTTPS, no path style and public ACL on, as the
        // first row of the first table spells out.
        store("m_upload_server", "s3.eu-west-1.amazonaws.com");
        store("m_bucket", "bkt");
        store("m_access_key", "AKID");
    }
    void store(const char* name, const QString& value) { user->writeValue(user->appFile(), name, value); }
    QString stored(const char* name) const { return user->readValue(user->appFile(), name); }
    // Asks whether the key exists at all, not what it holds. The tests use it on m_signature,
    // which storeOldAccount() leaves out, so finding the key means that OK has saved.
    bool isStored(const char* name) const { return user->hasValue(user->appFile(), name); }
    // Reads the keyring anew on each call, so a check sees what was really written and not the
    // copy in the settings record.
    static QString keyring() { return KeyringSecretStore().ReadSecret(SecretName).secret; }

    // Loads the record from the store and opens the dialog on it without its modal loop, as DoModal
    // does before waiting.
    void open(StorageTester tester = {}) {
        // The load must come first, because the dialog fills its controls from this record. It
        // also brings back the stored values when a test opens the dialog a second time, so call
        // it only after the store and the keyring are set up.
        SettingsStore(&settings).LoadSettings();
        dlg = std::make_unique<CStorageDlg>(&settings, std::move(tester));
        dlg->OnInitDialog();
        dlg->show();
    }

    // Opens the dialog with a tester that only counts its runs.
    void openCountingTests(int& tests) {
        // The counter is captured by reference and must live as long as a test run can start. The
        // tests that use this expect zero, which shows that the dialog refused before calling its
        // tester.
        open([&tests](const StorageTestInput&, const StorageTestControl&) {
            ++tests;
            return StorageTestOutcome{};
        });
    }

    // The lookup goes through the current dialog each time. A pointer kept from here is no longer
    // valid after the next open() or after dlg is reset.
    QLineEdit* edit(int id) const { return kit::findControl<QLineEdit>(dlg.get(), id); }
    QAbstractButton* button(int id) const { return kit::findControl<QAbstractButton>(dlg.get(), id); }
    QProgressDialog* progress() const { return dlg->findChild<QProgressDialog*>(); }

    // The values as the controls show them, read by control id.
    StorageForm shown() const {
        // With neither button checked this yields 0, which no expected form uses, so a dialog that
        // selects no signature fails the comparison instead of passing as v2 or v4.
        const int signature = button(res::IDC_SIGNATURE_V4)->isChecked()   ? 4
                              : button(res::IDC_SIGNATURE_V2)->isChecked() ? 2
                                                                           : 0;
        return {{.server = edit(res::IDC_ENDPOINT)->text(),
                 .bucket = edit(res::IDC_BUCKET)->text(),
                 .accessKey = edit(res::IDC_ACCESS_KEY)->text(),
                 .options = {.region = edit(res::IDC_REGION)->text(),
                             .signature = signature,
                             .https = button(res::IDC_HTTPS)->isChecked(),
                             .pathStyle = button(res::IDC_PATH_STYLE)->isChecked(),
                             .publicAcl = button(res::IDC_PUBLIC_ACL)->isChecked()},
                 .publicUrlBase = edit(res::IDC_PUBLIC_URL_BASE)->text()},
                edit(res::IDC_SECRET_KEY)->text()};
    }

    std::optional<testing_support::TempUserStore> user;
    testing_support::RecordingPresenter presenter;
    Settings settings;
    // Declared last so that it is destroyed first: the dialog holds a pointer to settings, which
    // must still exist while the dialog goes away.
    std::unique_ptr<CStorageDlg> dlg;
};

std::string describe(const StorageForm& f) {
    // Unlike the account overload, this prints the region field as typed and adds the access key
    // and the secret. One string for the whole form lets a failed comparison show all fields side
    // by side.
    const StorageAccount& a = f.account;
    const StorageOptions& o = a.options;
    return FormatText("%s|%s|%s|%s|%s|v%d|https=%d|path=%d|acl=%d|%s", a.server, a.bucket, a.accessKey,
                      f.secretKey, o.region, o.signature, o.https, o.pathStyle, o.publicAcl, a.publicUrlBase)
        .toStdString();
}

// A storage form from the fields in the order the dialog shows them.
StorageForm Form(const char* server, const char* bucket, const char* accessKey, const char* secretKey,
                 const char* region, int signature, bool https, bool pathStyle, bool publicAcl,
                 const char* publicUrlBase) {
    // The flat argument list is regrouped here: the five option values go into the nested options,
    // and the secret stands beside the account instead of inside it. Three neighbouring bools are
    // easy to swap, so keep to the order https, pathStyle, publicAcl.
    return {{.server = server,
             .bucket = bucket,
             .accessKey = accessKey,
             .options = {.region = region,
                         .signature = signature,
                         .https = https,
                         .pathStyle = pathStyle,
                         .publicAcl = publicAcl},
             .publicUrlBase = publicUrlBase},
            secretKey};
}

// Each row opens the dialog on a given store, compares controls and placeholders, presses OK and
// reads the result back. The old account has no option keys before OK and gets all four afterwards
// as "2 0 0 1", so its behaviour no longer depends on defaults. The new account starts from an
// empty store and comes out as "4 1 0 0".
TEST_F(StorageDialog, ShowsTheAccountAndOkWithoutChangesStoresItExplicitly) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> store;
        StorageForm shown;
        const char* regionPlaceholder;
        const char* addressPlaceholder;
        const char* typedAccessKey; // before OK; none: the field as shown
        const char* storedOptions;  // m_signature, m_https, m_path_style, m_public_acl after OK
        const char* account;        // as read back after OK; for a store, the account it had before
    } cases[] = {
        {"store from before the options",
         {{"m_upload_server", "s3.eu-west-1.amazonaws.com"}, {"m_bucket", "bkt"}, {"m_access_key", "AKID"}},
         Form("s3.eu-west-1.amazonaws.com", "bkt", "AKID", "", "", 2, false, false, true, ""),
         "eu-west-1",
         "http://bkt.s3.eu-west-1.amazonaws.com",
         nullptr,
         "2 0 0 1",
         "s3.eu-west-1.amazonaws.com bkt eu-west-1 v2 https=0 path=0 acl=1 base="},
        {"new account",
         {},
         Form("s3.amazonaws.com", "gpb", "", "", "", 4, true, false, false, ""),
         "us-east-1",
         "https://gpb.s3.amazonaws.com",
         "AKNEW",
         "4 1 0 0",
         "s3.amazonaws.com gpb us-east-1 v4 https=1 path=0 acl=0 base="},
        {"every option stored",
         {{"m_upload_server", "minio.local:9000"},
          {"m_bucket", "pics"},
          {"m_access_key", "AK"},
          {"m_region", "auto"},
          {"m_signature", "4"},
          {"m_https", "1"},
          {"m_path_style", "1"},
          {"m_public_acl", "0"},
          {"m_public_url_base", "https://cdn.example.com"}},
         Form("minio.local:9000", "pics", "AK", "", "auto", 4, true, true, false, "https://cdn.example.com"),
         "us-east-1",
         "https://minio.local:9000/pics",
         nullptr,
         "4 1 1 0",
         "minio.local:9000 pics auto v4 https=1 path=1 acl=0 base=https://cdn.example.com"},
    };
    for (const auto& c : cases) {
        freshStore();
        for (const auto& [name, value] : c.store)
            store(name, value);
        open();
        EXPECT_EQ(dlg->windowTitle(), "Storage Glintpost");
        EXPECT_EQ(describe(shown()), describe(c.shown)) << c.name;
        EXPECT_EQ(edit(res::IDC_REGION)->placeholderText(), c.regionPlaceholder) << c.name;
        EXPECT_EQ(edit(res::IDC_PUBLIC_URL_BASE)->placeholderText(), c.addressPlaceholder) << c.name;

        // The new account has no access key id, and OK refuses an account without one, so that row
        // has to type a key before it can save.
        if (c.typedAccessKey)
            edit(res::IDC_ACCESS_KEY)->setText(c.typedAccessKey);
        button(res::IDOK)->click();
        EXPECT_FALSE(dlg->isVisible()) << c.name;
        EXPECT_TRUE(presenter.messages().empty()) << c.name;
        EXPECT_EQ(QStringList({stored("m_signature"), stored("m_https"), stored("m_path_style"),
                               stored("m_public_acl")})
                      .join(u' '),
                  c.storedOptions)
            << c.name;
        // A separate record, so the values can come only from the store and not from what the
        // dialog left in the fixture's record.
        Settings reloaded;
        SettingsStore(&reloaded).LoadSettings();
        EXPECT_EQ(describe(reloaded.m_account), c.account) << c.name;
        // describe() resolves the region and so could not tell an empty field from a derived
        // region that was saved by mistake. This compares the raw field.
        EXPECT_EQ(reloaded.m_account.options.region, c.shown.account.options.region)
            << c.name << ": an empty region stays derived";
    }
}

TEST_F(StorageDialog, RegionAndAddressPlaceholdersFollowTheFields) {
    storeOldAccount();
    open();
    // No editingFinished is emitted here, so the placeholders have to follow the text itself as it
    // changes.
    edit(res::IDC_ENDPOINT)->setText("s3.ap-southeast-2.amazonaws.com");
    EXPECT_EQ(edit(res::IDC_REGION)->placeholderText(), "ap-southeast-2");
    // Both boxes start unchecked for an old account, so one click turns each on. The address
    // thereby moves from the http form with the bucket in front of the host to the https form with
    // the bucket as path.
    button(res::IDC_PATH_STYLE)->click();
    button(res::IDC_HTTPS)->click();
    edit(res::IDC_BUCKET)->setText("other");
    EXPECT_EQ(edit(res::IDC_PUBLIC_URL_BASE)->placeholderText(),
              "https://s3.ap-southeast-2.amazonaws.com/other");
}

TEST_F(StorageDialog, TheSecretIsNeverShownAndOnlyATypedOneIsSaved) {
    const struct {
        const char* name;
        const char* typed;
        const char* keyring; // afterwards
    } cases[] = {
        {"empty field keeps the stored secret", "", StoredSecret},
        {"typed secret replaces it", "typed/new+secret", "typed/new+secret"},
    };
    for (const auto& c : cases) {
        QString keyringText;
        // Written again for each row, since a row that saves a typed secret leaves it in the
        // keyring. It must happen before open(), which loads the secret into the record.
        ASSERT_TRUE(KeyringSecretStore().WriteSecret(SecretName, StoredSecret, keyringText));
        freshStore();
        storeOldAccount();
        open();
        // Shows that the record does hold the secret. Without this, the empty field checked next
        // would prove nothing, as there might have been no secret to show.
        ASSERT_EQ(settings.m_secret_key, StoredSecret) << c.name;
        EXPECT_EQ(edit(res::IDC_SECRET_KEY)->text(), "") << c.name;
        EXPECT_EQ(edit(res::IDC_SECRET_KEY)->echoMode(), QLineEdit::Password) << c.name;
        edit(res::IDC_SECRET_KEY)->setText(c.typed);
        button(res::IDOK)->click();
        ASSERT_FALSE(dlg->isVisible()) << c.name;
        EXPECT_EQ(keyring(), c.keyring) << c.name;
        EXPECT_EQ(settings.m_secret_key, c.keyring) << c.name;
        // The settings file must not gain a copy of the secret; the keyring is its only place of
        // storage.
        EXPECT_FALSE(isStored("m_secret_key")) << c.name;

        // Opening again reloads the record, which now holds the secret just kept or saved, and the
        // field must still come up empty.
        open();
        EXPECT_EQ(edit(res::IDC_SECRET_KEY)->text(), "") << c.name << ": shown again";
    }
}

// Each row types a new secret and picks signature v4 along with its endpoint and bucket, then
// presses OK. Whether the refusal comes from a value check or from the save itself, the record and
// the keyring must stay as they were, including the fields that were valid.
TEST_F(StorageDialog, RejectedValuesOrAFailedSaveChangeNothing) {
    const struct {
        const char* name;
        const char* endpoint;
        const char* bucket;
        bool storeBroken;
        const char* message; // its start
    } cases[] = {
        {"no endpoint", "", "bkt", false, EndpointMessage},
        {"endpoint with a path", "https://h.example.com/bkt", "bkt", false,
         "Endpoint is wrong.\r\nAn endpoint is a host and port only: "},
        {"port 0", "h.example.com:0", "bkt", false, EndpointMessage},
        {"no bucket", "h.example.com", "", false, "Bucket is wrong."},
        {"save fails", "h.example.com", "other", true,
         "Save config error\r\n\tSet registry value error.\r\n\t\t"},
    };
    for (const auto& c : cases) {
        presenter.clear();
        freshStore();
        storeOldAccount();
        int tests = 0;
        openCountingTests(tests);
        // Taken after the load and before the edits, so a later comparison catches any field
        // copied into the record ahead of the failure.
        const Settings before = settings;
        edit(res::IDC_ENDPOINT)->setText(c.endpoint);
        edit(res::IDC_BUCKET)->setText(c.bucket);
        edit(res::IDC_SECRET_KEY)->setText("typed");
        button(res::IDC_SIGNATURE_V4)->click();
        // This row has valid values, so OK gets past the checks and fails only while writing. The
        // file has to go first, because a folder cannot be made at a path that a file occupies.
        if (c.storeBroken) {
            // A folder where the key's file belongs: the save cannot replace it.
            ASSERT_TRUE(QFile::remove(user->appFile()));
            ASSERT_TRUE(QDir().mkpath(user->appFile()));
        }
        button(res::IDOK)->click();

        // An assertion that ends the test, because the next line indexes the first message.
        ASSERT_EQ(presenter.messages().size(), 1u) << c.name;
        const kit::Message shownMessage = presenter.messages()[0];
        EXPECT_TRUE(shownMessage.text.startsWith(c.message))
            << c.name << ": " << shownMessage.text.toStdString();
        EXPECT_EQ(shownMessage.caption, "Glintpost") << c.name;
        EXPECT_EQ(shownMessage.owner, dlg.get()) << c.name;
        EXPECT_TRUE(dlg->isVisible()) << c.name;
        EXPECT_TRUE(settings == before) << c.name << ": the record took some values";
        EXPECT_EQ(keyring(), StoredSecret) << c.name;
        // The row with the broken store is left out for two reasons: a folder now stands where the
        // file would be read, and its values are valid, so pressing Test would really start the
        // tester and break the zero count below.
        if (!c.storeBroken) {
            EXPECT_EQ(stored("m_upload_server"), "s3.eu-west-1.amazonaws.com") << c.name;
            EXPECT_FALSE(isStored("m_signature")) << c.name;
            button(res::IDC_TEST)->click();
            EXPECT_EQ(presenter.messages().size(), 2u) << c.name << ": Test checks the values first";
            EXPECT_FALSE(dlg->testing()) << c.name;
        }
        // Leaving by Escape after a refused OK must be as harmless as leaving at once, so the
        // record is compared a second time.
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        EXPECT_FALSE(dlg->isVisible()) << c.name;
        EXPECT_TRUE(settings == before) << c.name << ": Cancel after a rejected OK";
        EXPECT_EQ(tests, 0) << c.name;
    }
}

// Both keys sign every request: OK and Test refuse an account without one before anything is saved
// or tried. An empty secret field keeps the keyring's secret, so it is missing only without one.
TEST_F(StorageDialog, OkAndTestRefuseAMissingKey) {
    const struct {
        const char* name;
        const char* accessKey;
        const char* typedSecret;
        const char* keyring;
        const char* message;
    } cases[] = {
        {"no access key id", "", "typed", StoredSecret,
         "Access key id is empty.\r\nPlease enter the access key id of your storage account."},
        {"no secret typed and none in the keyring", "AKID", "", "",
         "Secret key is empty, and the keyring holds none.\r\nPlease enter the secret key that belongs to "
         "the access key id."},
    };
    for (const auto& c : cases) {
        presenter.clear();
        QString keyringText;
        // The secret goes in before the dialog opens, since open() loads the record from the
        // keyring and the dialog judges by what was loaded.
        ASSERT_TRUE(KeyringSecretStore().WriteSecret(SecretName, c.keyring, keyringText)) << c.name;
        freshStore();
        storeOldAccount();
        int tests = 0;
        openCountingTests(tests);
        edit(res::IDC_ACCESS_KEY)->setText(c.accessKey);
        edit(res::IDC_SECRET_KEY)->setText(c.typedSecret);
        // OK has to leave the dialog open, or there would be nothing left to press Test on. Each
        // button gives one message with the same text, which makes the two counted below.
        button(res::IDOK)->click();
        button(res::IDC_TEST)->click();

        ASSERT_EQ(presenter.messages().size(), 2u) << c.name;
        for (const kit::Message& message : presenter.messages())
            EXPECT_EQ(message.text, c.message) << c.name;
        EXPECT_TRUE(dlg->isVisible()) << c.name;
        EXPECT_FALSE(dlg->testing()) << c.name;
        EXPECT_EQ(tests, 0) << c.name;
        EXPECT_FALSE(isStored("m_signature")) << c.name << ": nothing saved";
        EXPECT_EQ(keyring(), c.keyring) << c.name;
    }
}

// The endpoint field takes what providers show: the scheme goes into the HTTPS box, with a note that
// says so, and a final slash goes; a path is still refused.
TEST_F(StorageDialog, TheEndpointFieldTakesWhatProvidersShow) {
    const struct {
        const char* name;
        const char* pasted;
        bool httpsBefore;
        const char* endpoint; // in the field afterwards
        bool https;
        const char* note;    // none: no note shown
        const char* message; // OK's; none: saved
    } cases[] = {
        {"https scheme", "https://s3.example.com", false, "s3.example.com", true,
         "Took https:// off the endpoint: Use HTTPS is on.", nullptr},
        {"http scheme with its own port and a slash", "HTTP://minio.local:80/", true, "minio.local", false,
         "Took http:// off the endpoint: Use HTTPS is off.", nullptr},
        {"trailing slash", "s3.example.com:9000/", true, "s3.example.com:9000", true, nullptr, nullptr},
        {"a path", "https://s3.example.com/bkt/", false, "https://s3.example.com/bkt/", false, nullptr,
         "Endpoint is wrong.\r\nAn endpoint is a host and port only: please remove \"/bkt\" from it; a "
         "bucket name goes under Bucket."},
    };
    for (const auto& c : cases) {
        presenter.clear();
        freshStore();
        storeOldAccount();
        open();
        // Clicks only when the box differs from the row's start value. The two scheme rows start
        // from the opposite state, so the box can end up right only if the pasted scheme has set
        // it.
        if (button(res::IDC_HTTPS)->isChecked() != c.httpsBefore)
            button(res::IDC_HTTPS)->click();
        QLineEdit* endpoint = edit(res::IDC_ENDPOINT);
        endpoint->setText(c.pasted);
        // QLineEdit sends this signal on Enter or when focus leaves, not on setText(), so the test
        // sends it to stand for the user leaving the field.
        emit endpoint->editingFinished();

        EXPECT_EQ(endpoint->text(), c.endpoint) << c.name;
        EXPECT_EQ(button(res::IDC_HTTPS)->isChecked(), c.https) << c.name;
        const auto* note = kit::findControl<QLabel>(dlg.get(), res::IDC_ENDPOINT_NOTE);
        // isVisible() is true only if the parent window is shown as well, which open() has done.
        EXPECT_EQ(note->isVisible(), c.note != nullptr) << c.name;
        if (c.note) {
            EXPECT_EQ(note->text(), c.note) << c.name;
        }
        button(res::IDOK)->click();
        if (c.message) {
            ASSERT_EQ(presenter.messages().size(), 1u) << c.name;
            EXPECT_EQ(presenter.messages()[0].text, c.message) << c.name;
            EXPECT_EQ(stored("m_upload_server"), "s3.eu-west-1.amazonaws.com") << c.name;
            // A refused row ends here, because the checks below are for a dialog that has closed
            // and saved.
            continue;
        }
        EXPECT_TRUE(presenter.messages().empty()) << c.name;
        EXPECT_FALSE(dlg->isVisible()) << c.name;
        EXPECT_EQ(stored("m_upload_server"), c.endpoint) << c.name;
        EXPECT_EQ(stored("m_https"), c.https ? "1" : "0") << c.name;
    }
}

// The note tells of the last paste only: the user's next change to the field or the box ends it.
TEST_F(StorageDialog, TheEndpointNoteGoesWithTheNextChange) {
    // One dialog serves both changes, so the endpoint and note pointers stay good. The first
    // change also leaves HTTPS off again, so the second paste has a box to turn on and a note to
    // show.
    storeOldAccount();
    open();
    QLineEdit* endpoint = edit(res::IDC_ENDPOINT);
    const auto* note = kit::findControl<QLabel>(dlg.get(), res::IDC_ENDPOINT_NOTE);
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"the box clicked", [&] { button(res::IDC_HTTPS)->click(); }},
        {"the field typed in", [&] { QTest::keyClick(endpoint, Qt::Key_Backspace); }},
    };
    for (const auto& c : changes) {
        endpoint->setText("https://s3.example.com");
        emit endpoint->editingFinished();
        ASSERT_TRUE(note->isVisible()) << c.name;
        c.change();
        EXPECT_FALSE(note->isVisible()) << c.name;
    }
}

TEST_F(StorageDialog, CancelChangesNothing) {
    storeOldAccount();
    open();
    // The edits below touch a text field, the secret, a radio button and a check box, so each kind
    // of control is shown to leave the record alone until OK.
    const Settings before = settings;
    edit(res::IDC_ENDPOINT)->setText("elsewhere.example.com");
    edit(res::IDC_SECRET_KEY)->setText("typed");
    button(res::IDC_SIGNATURE_V4)->click();
    button(res::IDC_HTTPS)->click();
    button(res::IDCANCEL)->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(settings == before);
    EXPECT_EQ(stored("m_upload_server"), "s3.eu-west-1.amazonaws.com");
    EXPECT_FALSE(isStored("m_signature"));
    EXPECT_EQ(keyring(), StoredSecret);
}

// The keyboard reaches every control: each label's key focuses its field, Tab goes down the rows and
// then along the buttons, stopping at the chosen signature only (the arrows move between the two), and
// Enter in a field is OK.
TEST_F(StorageDialog, TheKeyboardReachesEveryControlInTheOrderShown) {
    storeOldAccount();
    int tests = 0;
    // A tester is passed so that the Test button is enabled; without one it is disabled, and Tab
    // would skip it. The counter also shows that no key pressed here starts a test.
    openCountingTests(tests);
    dlg->activateWindow();
    // Keyboard focus exists only in the active window. Without this wait focusWidget() could be
    // null, and the key presses below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    const auto focused = [] { return kit::controlId(QApplication::focusWidget()); };

    const struct {
        const char* label;
        Qt::Key key;
        int field;
    } labels[] = {
        {"Endpoint", Qt::Key_E, res::IDC_ENDPOINT},
        {"Bucket", Qt::Key_B, res::IDC_BUCKET},
        {"Access key id", Qt::Key_A, res::IDC_ACCESS_KEY},
        {"Secret key", Qt::Key_S, res::IDC_SECRET_KEY},
        {"Region", Qt::Key_R, res::IDC_REGION},
        {"Signature version", Qt::Key_V, res::IDC_SIGNATURE_V2},
        {"Public URL base", Qt::Key_L, res::IDC_PUBLIC_URL_BASE},
    };
    for (const auto& c : labels) {
        // The key goes to the dialog and not to a field, so it is the label's shortcut that has to
        // move the focus. For the signature it lands on v2, the button that is checked.
        QTest::keyClick(dlg.get(), c.key, Qt::AltModifier);
        EXPECT_EQ(focused(), c.field) << c.label;
    }

    // The expected Tab order names v2 and not v4, which holds only while v2 is the chosen button.
    ASSERT_TRUE(button(res::IDC_SIGNATURE_V2)->isChecked())
        << "an account from before the options is signed v2";
    edit(res::IDC_ENDPOINT)->setFocus(Qt::OtherFocusReason);
    std::vector<int> tabbed;
    // Records the focused control, then presses Tab, until the focus is back at the endpoint. The
    // order has 14 stops; the bound of 30 ends the loop if a broken chain never returns to its
    // start.
    do {
        tabbed.push_back(focused());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } while (focused() != res::IDC_ENDPOINT && tabbed.size() < 30);
    EXPECT_EQ(tabbed,
              (std::vector<int>{res::IDC_ENDPOINT, res::IDC_BUCKET, res::IDC_ACCESS_KEY, res::IDC_SECRET_KEY,
                                res::IDC_REGION, res::IDC_SIGNATURE_V2, res::IDC_HTTPS, res::IDC_PATH_STYLE,
                                res::IDC_PUBLIC_ACL, res::IDC_PUBLIC_URL_BASE, res::IDC_IMPORT, res::IDC_TEST,
                                res::IDOK, res::IDCANCEL}));

    // Enter must reach OK and not one of the other buttons: the dialog is accepted and the test
    // counter stays at zero.
    QTest::keyClick(edit(res::IDC_REGION), Qt::Key_Return);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(tests, 0);
    EXPECT_EQ(stored("m_upload_server"), "s3.eu-west-1.amazonaws.com");
}

// Each row writes its own pair of files, presses Import, picks a profile if a list appears and
// compares all fields. An import replaces only what the profile gives: "work" changes the
// endpoint, HTTPS, path style, region and both keys, while the bucket, signature and ACL stay.
// When the import fails, all fields stay as they were.
TEST_F(StorageDialog, ImportFillsTheFieldsFromTheAwsFiles) {
    const char* credentials = "[default]\n"
                              "aws_access_key_id = AKDEFAULT\n"
                              "aws_secret_access_key = secret/default\n"
                              "[work]\n"
                              "aws_access_key_id = AKWORK\n"
                              "aws_secret_access_key = secret+work\n";
    const char* config = "[profile work]\n"
                         "region = eu-central-1\n"
                         "endpoint_url = http://minio.local:9000\n"
                         "s3 =\n"
                         "  addressing_style = path\n";
    const StorageForm unchanged =
        Form("s3.eu-west-1.amazonaws.com", "bkt", "AKID", "", "", 2, false, false, true, "");
    const struct {
        const char* name;
        const char* credentials; // none: no such file
        const char* config;
        const char* profile; // picked from the list; none when no list is offered
        StorageForm shown;
        const char* message; // when the import fails; {c} and {k} stand for the files' paths
        const char* label;   // above the list
    } cases[] = {
        {"a profile with its own endpoint", credentials, config, "work",
         Form("minio.local:9000", "bkt", "AKWORK", "secret+work", "eu-central-1", 2, false, true, true, ""),
         nullptr, "Profile:"},
        {"the default profile keeps the endpoint", credentials, config, "default",
         Form("s3.eu-west-1.amazonaws.com", "bkt", "AKDEFAULT", "secret/default", "", 2, false, false, true,
              ""),
         nullptr, "Profile:"},
        {"no files", nullptr, nullptr, nullptr, unchanged, "No AWS profile was found in {c} or {k}.",
         nullptr},
        {"a malformed file names its line", "[default]\naws_access_key_id AKID\n", nullptr, nullptr,
         unchanged,
         "No AWS profile was found in {c} or {k}.\r\n\t{c}, line 2: a line that is not \"key = value\"; the "
         "section [default] is skipped.",
         nullptr},
        {"a skipped profile is named above the list", credentials, "[work]\nregion = eu-central-1\n",
         "default",
         Form("s3.eu-west-1.amazonaws.com", "bkt", "AKDEFAULT", "secret/default", "", 2, false, false, true,
              ""),
         nullptr,
         "Skipped:\n{k}, line 1: [work] is no profile in the config file, which names it [profile work]; it "
         "is skipped.\n\nProfile:"},
        {"an endpoint that cannot be used", nullptr, "[default]\nendpoint_url = minio.local:9000\n",
         "default", unchanged,
         "The endpoint_url of the AWS profile \"default\" is not an http or https address of a host with an "
         "optional port: minio.local:9000",
         "Profile:"},
    };
    for (const auto& c : cases) {
        presenter.clear();
        // A new folder for each row, so files written for one row cannot be found by the next.
        const QTemporaryDir files;
        testing_support::ScopedEnvironment environment;
        for (const auto& [variable, name, text] :
             {std::tuple{"AWS_SHARED_CREDENTIALS_FILE", "credentials", c.credentials},
              std::tuple{"AWS_CONFIG_FILE", "config", c.config}}) {
            const QString path = files.filePath(name);
            // The variable is set even when the row has no such file. It then names a path that
            // does not exist, so the import does not fall back to the AWS files of whoever runs
            // the tests.
            environment.set(variable, path);
            if (!text)
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // Takes the text by value because QString::replace() changes it in place. The paths differ
        // with each temporary folder, so expected texts carry marks that are filled in here.
        auto paths = [&](QString text) {
            return text.replace("{c}", files.filePath("credentials"))
                .replace("{k}", files.filePath("config"));
        };
        QStringList offered;
        QString preselected, label;
        // Must exist before the click on Import: the profile list is modal, so click() does not
        // return until something has closed it. The list's contents are copied out here because
        // the list is gone by the time they are checked.
        testing_support::ModalCloser closer([&](QDialog& dialog) {
            auto* input = qobject_cast<QInputDialog*>(&dialog);
            // Inside the lambda this leaves only the lambda, not the test, so the checks after the
            // click still run.
            ASSERT_NE(input, nullptr);
            offered = input->comboBoxItems();
            preselected = input->textValue();
            label = input->labelText();
            input->setTextValue(c.profile);
            input->accept();
        });
        freshStore();
        storeOldAccount();
        open();
        button(res::IDC_IMPORT)->click();

        // The list is expected even when there is only one profile to pick, as in the last row;
        // with no profile at all there must be no list, only the message.
        EXPECT_EQ(closer.seen(), c.profile ? QStringList{"QInputDialog"} : QStringList{}) << c.name;
        // Rows with a credentials file and a pick use the same two profiles. The last row has only
        // a config file with the default profile, so this comparison does not fit it.
        if (c.profile && c.credentials) {
            EXPECT_EQ(offered, (QStringList{"default", "work"})) << c.name;
            EXPECT_EQ(preselected, "default") << c.name;
        }
        if (c.label) {
            EXPECT_EQ(label, paths(c.label)) << c.name;
        }
        EXPECT_EQ(describe(shown()), describe(c.shown)) << c.name;
        if (c.message) {
            ASSERT_EQ(presenter.messages().size(), 1u) << c.name;
            EXPECT_EQ(presenter.messages()[0].text, paths(c.message)) << c.name;
            // After a failed import there is nothing new to save, so the row ends with the fields
            // compared and the message checked.
            continue;
        }
        EXPECT_TRUE(presenter.messages().empty()) << c.name;
        // The imported secret is saved like a typed one.
        button(res::IDOK)->click();
        EXPECT_FALSE(dlg->isVisible()) << c.name;
        EXPECT_EQ(keyring(), c.shown.secretKey) << c.name;
        EXPECT_EQ(stored("m_upload_server"), c.shown.account.server) << c.name;
    }
}

// A tester that answers at once from its own thread, and what it saw.
struct CannedTester {
    // Takes the finished answer, so a row can choose pass or fail, the text and a suggested region
    // without any upload.
    explicit CannedTester(StorageTestOutcome canned) : outcome(std::move(canned)) {}

    StorageTestOutcome outcome;
    // Written on the worker and read by the test's thread, hence atomic. The other fields are
    // plain because the test reads them only after the report has come, when the tester has
    // finished with them.
    std::atomic<bool> offTheUserInterfaceThread{false};
    StorageTestInput input;

    StorageTester tester() {
        // The function keeps a pointer to this object, so the object must outlive the dialog that
        // holds the function. That is why tests with a CannedTester local to a row reset the
        // dialog before the row ends.
        return [this](const StorageTestInput& given, const StorageTestControl& control) {
            offTheUserInterfaceThread = QThread::currentThread() != QCoreApplication::instance()->thread();
            input = given;
            control.onStep(50, "Uploading a test object");
            return outcome;
        };
    }
};

// The tester must get the values now in the controls, not the stored ones, and must not run on the
// user interface thread. The report then appears as a message owned by the dialog, with an
// information icon for a pass and a warning icon for a failure.
TEST_F(StorageDialog, TestRunsOnAWorkerWithTheDialogsValuesAndShowsTheReport) {
    const struct {
        const char* name;
        const char* typedSecret;
        bool passed;
        const char* secret; // the tester's
        unsigned icon;
    } cases[] = {
        {"passed, with the stored secret", "", true, StoredSecret, kit::mb::IconInformation},
        {"failed, with a typed secret", "typed", false, "typed", kit::mb::IconWarning},
    };
    for (const auto& c : cases) {
        presenter.clear();
        storeOldAccount();
        CannedTester canned({c.passed, "What happened, and what to change.", std::nullopt});
        open(canned.tester());
        edit(res::IDC_ENDPOINT)->setText("unsaved.example.com:9000");
        edit(res::IDC_SECRET_KEY)->setText(c.typedSecret);
        button(res::IDC_TEST)->click();
        // The click only starts the worker. The report comes later through the event loop, so the
        // test has to wait for it before looking at what the tester saw.
        ASSERT_TRUE(waitFor([&] { return !presenter.messages().empty(); })) << c.name;

        EXPECT_TRUE(canned.offTheUserInterfaceThread) << c.name;
        EXPECT_EQ(canned.input.account.server, "unsaved.example.com:9000") << c.name;
        // The typed host names no region, so us-east-1 applies. Getting eu-west-1 here would mean
        // the region was taken from the stored server.
        EXPECT_EQ(SigningRegion(canned.input.account.options, canned.input.account.server), "us-east-1")
            << c.name;
        EXPECT_EQ(canned.input.account.accessKey, "AKID") << c.name;
        // An empty field passes on the loaded secret and a typed one takes its place, the same
        // rule that OK follows when saving.
        EXPECT_EQ(canned.input.secretKey, c.secret) << c.name;
        // The store holds fedcba9876543210, and reading it backwards gives the id the tester must
        // receive.
        EXPECT_EQ(canned.input.userId, "0123456789abcdef") << c.name;
        ASSERT_EQ(presenter.messages().size(), 1u) << c.name;
        const kit::Message report = presenter.messages()[0];
        EXPECT_EQ(report.text, "What happened, and what to change.") << c.name;
        // The message type packs icon and buttons into one number, so each part is masked out
        // before it is compared.
        EXPECT_EQ(report.type & kit::mb::IconMask, c.icon) << c.name;
        EXPECT_EQ(report.type & kit::mb::ButtonMask, kit::mb::Ok) << c.name;
        EXPECT_EQ(report.owner, dlg.get()) << c.name;
        EXPECT_FALSE(dlg->testing()) << c.name;
        EXPECT_FALSE(progress()->isVisible()) << c.name;
        EXPECT_TRUE(button(res::IDC_TEST)->isEnabled()) << c.name;
        EXPECT_EQ(stored("m_upload_server"), "s3.eu-west-1.amazonaws.com")
            << c.name << ": a test saves nothing";
        // Destroys the dialog while canned still exists, since the dialog's tester points to it.
        dlg.reset();
    }
}

TEST_F(StorageDialog, WithoutATesterTestIsDisabled) {
    // The default argument is an empty function, which the dialog has to notice by itself; an
    // enabled button would have nothing to call.
    open();
    EXPECT_FALSE(button(res::IDC_TEST)->isEnabled());
}

// Three ways to stop a running test are tried. The progress dialog's button only asks the worker
// to stop and returns, while closing or destroying the dialog must not return before the worker
// has ended. In each case the tester's outcome is dropped without a message.
TEST_F(StorageDialog, StoppingATestCancelsItsControlAndShowsNoReport) {
    const struct {
        const char* name;
        std::function<void()> stop;
        bool waitsForTheWorker; // the worker has ended when the stop returns
    } cases[] = {
        {"Cancel in the progress dialog", [this] { progress()->findChild<QPushButton*>()->click(); }, false},
        {"dialog closed", [this] { dlg->reject(); }, true},
        {"dialog destroyed", [this] { dlg.reset(); }, true},
    };
    storeOldAccount();
    for (const auto& c : cases) {
        presenter.clear();
        // The worker writes to these locals by reference, so the row must not end while it runs.
        // The wait after the stop makes sure of that.
        std::atomic<bool> cancelled{false}, ended{false};
        open([&](const StorageTestInput&, const StorageTestControl& control) {
            control.onStep(30, "Uploading a test object");
            // Polls every 10 ms for at most 1000 rounds, about 10 seconds, so a cancel that never
            // arrives makes the test fail instead of hang.
            for (int i = 0; i < 1000 && !control.IsCancelled(); ++i)
                QThread::msleep(10);
            cancelled = control.IsCancelled();
            QThread::msleep(50); // a worker slow to wind down must still be waited for
            ended = true;
            return StorageTestOutcome{false, "Stopped.", std::nullopt};
        });
        button(res::IDC_TEST)->click();
        // Waits until the worker's first step shows in the progress dialog. Stopping earlier might
        // hit a worker that has not started and would not test an interruption.
        ASSERT_TRUE(waitFor([&] {
            return progress()->isVisible() && progress()->labelText() == "Uploading a test object";
        })) << c.name;
        EXPECT_EQ(progress()->value(), 30) << c.name;
        EXPECT_FALSE(button(res::IDC_TEST)->isEnabled()) << c.name << ": one test at a time";

        c.stop();
        // Checked straight after the stop, without waiting. The worker sleeps 50 ms after seeing
        // the cancel, so a stop that did not wait for it would find ended still false here.
        if (c.waitsForTheWorker) {
            EXPECT_TRUE(ended) << c.name;
        }
        // Needed for the Cancel button, which returns while the worker is still winding down. When
        // the dialog has been destroyed there is no testing state to ask, hence the check of dlg.
        ASSERT_TRUE(waitFor([&] { return ended && (!dlg || !dlg->testing()); })) << c.name;
        EXPECT_TRUE(cancelled) << c.name;
        if (dlg) {
            // Lets events still queued for the dialog be handled first. A report on its way would
            // otherwise arrive after the check for messages and go unnoticed.
            ASSERT_TRUE(testing_support::deliverQueued(*dlg)) << c.name;
            EXPECT_FALSE(progress()->isVisible()) << c.name;
            EXPECT_TRUE(button(res::IDC_TEST)->isEnabled()) << c.name;
        }
        EXPECT_TRUE(presenter.messages().empty()) << c.name;
    }
}

// When the outcome carries a region, the report is followed by a question, and only Yes puts that
// region into the field.
TEST_F(StorageDialog, OffersTheRegionTheServiceNames) {
    const struct {
        const char* name;
        int answer;
        const char* region; // in the field afterwards
    } cases[] = {
        {"taken", kit::mb::IdYes, "eu-west-2"},
        {"declined", kit::mb::IdNo, ""},
    };
    for (const auto& c : cases) {
        // A presenter of its own for the row, as the fixture's has no chosen answer. It takes the
        // dialog's messages while it exists, so the checks below read from it.
        testing_support::RecordingPresenter answering(c.answer);
        storeOldAccount();
        CannedTester canned({false, "The bucket is in another region.", QStringLiteral("eu-west-2")});
        open(canned.tester());
        button(res::IDC_TEST)->click();
        // Two messages are awaited, because the report comes first and the question after it;
        // stopping at the first could look at the field too early.
        ASSERT_TRUE(waitFor([&] { return answering.messages().size() == 2; })) << c.name;
        EXPECT_EQ(answering.messages()[0].text, "The bucket is in another region.") << c.name;
        const kit::Message question = answering.messages()[1];
        EXPECT_EQ(question.text, "Use the region eu-west-2?") << c.name;
        EXPECT_EQ(question.type & kit::mb::ButtonMask, kit::mb::YesNo) << c.name;
        EXPECT_EQ(edit(res::IDC_REGION)->text(), c.region) << c.name;
        // The dialog goes before canned and the answering presenter, which end with this row.
        dlg.reset();
    }
}

} // namespace
