// libsecret pulls in GLib headers that name a member "signals"; include them before any Qt header.
#include <libsecret/secret.h>

#include "settings/RegistryStore.h"

#include "base/AppStrings.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace {

// The time the keyring has for each answer that needs nobody: far beyond a daemon started on
// demand, far below the 25 s that D-Bus waits for a service that never comes.
constexpr int AnswerWaitMs = 5000;

const SecretSchema* secretSchema() {
    static const SecretSchema schema = {"org.glintpost.Secret",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GHashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ResultPtr = std::unique_ptr<GAsyncResult, GObjectUnref>;
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, GObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, GHashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
using ItemsPtr = std::unique_ptr<GList, ItemListFree>;

QString secondsText(int ms) {
    return QString::number(ms / 1000);
}

// A cause that ends the first line of a message, which the command line joins to the next one.
QString sentence(const QString& text) {
    return text.endsWith(u'.') ? text : text + u'.';
}

SecretLookup locked(const QString& reason) {
    return {SecretLookup::Outcome::Locked,
            {},
            QStringLiteral("The keyring is locked: ") + sentence(reason) +
                QStringLiteral("\r\nPlease unlock the keyring, then try again.")};
}

SecretLookup unreachable(const QString& reason) {
    return {SecretLookup::Outcome::Unreachable,
            {},
            QStringLiteral("The keyring cannot be reached: ") + sentence(reason) +
                QStringLiteral("\r\nThe secret key is kept there: please start the keyring of your "
                               "session, then try again.")};
}

QString errorText(const ErrorPtr& error) {
    // A D-Bus error's text keeps its name in front ("GDBus.Error:org.freedesktop…"); libsecret strips
    // it from most of its own, and the text says enough without it.
    if (g_dbus_error_is_remote_error(error.get()))
        g_dbus_error_strip_remote_error(error.get());
    return QString::fromUtf8(error->message);
}

AttributesPtr attributesOf(const QByteArray& app, const QByteArray& name) {
    AttributesPtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("application"),
                        const_cast<char*>(app.constData()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("name"), const_cast<char*>(name.constData()));
    return attributes;
}

// One conversation with the Secret Service. Every call runs on a main context of this object's own
// and is cancelled when its time is up: libsecret's blocking calls wait as long as D-Bus does, and
// for an unlock prompt that nobody answers, for ever.
class KeyringSession {
public:
    explicit KeyringSession(int unlockWaitMs)
        : m_context(g_main_context_new()), m_unlock_wait_ms(unlockWaitMs) {
        g_main_context_push_thread_default(m_context);
    }
    ~KeyringSession() {
        m_service.reset();
        // Its D-Bus proxies free what their signal subscriptions hold from idle callbacks on this
        // context; they run before it goes.
        while (g_main_context_pending(m_context))
            g_main_context_iteration(m_context, FALSE);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

    // Connects to the service; on failure the lookup that says why.
    std::optional<SecretLookup> Open() {
        ResultPtr result = run(
            [](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
                secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, cancel, done, data);
            },
            m_answer);
        if (!result)
            return noAnswer();
        GError* raw = nullptr;
        m_service.reset(secret_service_open_finish(result.get(), &raw));
        const ErrorPtr error(raw);
        if (!m_service)
            return unreachable(errorText(error));
        return std::nullopt;
    }

    // The item of the name, with its secret when the item is not locked; none when the service holds
    // none.
    std::variant<SecretLookup, ItemsPtr> Search(GHashTable* attributes) {
        ResultPtr result = run(
            [this, attributes](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
                secret_service_search(m_service.get(), secretSchema(), attributes, SECRET_SEARCH_LOAD_SECRETS,
                                      cancel, done, data);
            },
            m_answer);
        if (!result)
            return noAnswer();
        GError* raw = nullptr;
        ItemsPtr items(secret_service_search_finish(m_service.get(), result.get(), &raw));
        ErrorPtr error(raw);
        if (error)
            return unreachable(errorText(error));
        if (!items)
            return SecretLookup{SecretLookup::Outcome::NoneStored, {}, {}};
        return items;
    }

    // Unlocks the objects, which may show the unlock prompt; the lookup that says why it did not.
    std::optional<SecretLookup> Unlock(GList* objects) {
        if (m_unlock_wait_ms <= 0)
            return locked(QStringLiteral("no unlock prompt is shown without a display"));
        ResultPtr result = run(
            [this, objects](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
                secret_service_unlock(m_service.get(), objects, cancel, done, data);
            },
            QDeadlineTimer(m_unlock_wait_ms));
        if (!result)
            return locked(QStringLiteral("its unlock prompt was not answered within %1 seconds")
                              .arg(secondsText(m_unlock_wait_ms)));
        GError* raw = nullptr;
        GList* unlocked = nullptr;
        const gint count = secret_service_unlock_finish(m_service.get(), result.get(), &unlocked, &raw);
        ItemsPtr unlockedItems(unlocked);
        ErrorPtr error(raw);
        if (error)
            return locked(errorText(error));
        if (count == 0)
            return locked(QStringLiteral("it was not unlocked at its prompt"));
        // The answer took as long as the user did; the calls after it have their own time again.
        m_answer = QDeadlineTimer(AnswerWaitMs);
        return std::nullopt;
    }

    // The secret of an item that has just been unlocked.
    SecretLookup LoadSecret(SecretItem* item) {
        ResultPtr result = run([item](GCancellable* cancel, GAsyncReadyCallback done,
                                      gpointer data) { secret_item_load_secret(item, cancel, done, data); },
                               m_answer);
        if (!result)
            return noAnswer();
        GError* raw = nullptr;
        secret_item_load_secret_finish(item, result.get(), &raw);
        ErrorPtr error(raw);
        if (error)
            return unreachable(errorText(error));
        return SecretOf(item);
    }

    static SecretLookup SecretOf(SecretItem* item) {
        ValuePtr value(secret_item_get_secret(item));
        const char* text = value ? secret_value_get_text(value.get()) : nullptr;
        // An empty secret is how the program clears the one it stored.
        if (!text || *text == '\0')
            return {SecretLookup::Outcome::NoneStored, {}, {}};
        return {SecretLookup::Outcome::Found, QString::fromUtf8(text), {}};
    }

    // The default collection, unlocked; the lookup that says why it is not. Without one, the service
    // makes one when the secret is stored.
    std::optional<SecretLookup> UnlockDefaultCollection() {
        ResultPtr result = run(
            [this](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
                secret_collection_for_alias(m_service.get(), SECRET_COLLECTION_DEFAULT,
                                            SECRET_COLLECTION_NONE, cancel, done, data);
            },
            m_answer);
        if (!result)
            return noAnswer();
        GError* raw = nullptr;
        CollectionPtr collection(secret_collection_for_alias_finish(result.get(), &raw));
        ErrorPtr error(raw);
        if (error)
            return unreachable(errorText(error));
        if (!collection || !secret_collection_get_locked(collection.get()))
            return std::nullopt;
        GList objects{collection.get(), nullptr, nullptr};
        return Unlock(&objects);
    }

    // Stores the secret in the default collection; the service's text when it does not.
    QString Store(GHashTable* attributes, const QByteArray& label, const QByteArray& secret) {
        ValuePtr value(secret_value_new(secret.constData(), secret.size(), "text/plain"));
        // Making a missing default collection asks the user for its password.
        ResultPtr result = run(
            [&](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
                secret_service_store(m_service.get(), secretSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                     label.constData(), value.get(), cancel, done, data);
            },
            QDeadlineTimer(std::max(m_unlock_wait_ms, AnswerWaitMs)));
        if (!result)
            return QStringLiteral("The keyring did not store the secret within %1 seconds.")
                .arg(secondsText(std::max(m_unlock_wait_ms, AnswerWaitMs)));
        GError* raw = nullptr;
        const bool stored = secret_service_store_finish(m_service.get(), result.get(), &raw);
        ErrorPtr error(raw);
        if (stored)
            return {};
        return error ? errorText(error) : QStringLiteral("The keyring did not store the secret.");
    }

private:
    using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

    // Starts one call and waits for its end until the deadline; past it, cancels the call and waits
    // for it to end, which cancelling makes it do at once. Null when the time ran out.
    ResultPtr run(const Start& start, QDeadlineTimer deadline) {
        struct Wait {
            GAsyncResult* result = nullptr;
            GCancellable* cancellable = g_cancellable_new();
            bool timedOut = false;
        } wait;
        start(
            wait.cancellable,
            [](GObject*, GAsyncResult* result, gpointer data) {
                static_cast<Wait*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
            },
            &wait);
        GSource* timer =
            g_timeout_source_new(static_cast<guint>(std::max<qint64>(deadline.remainingTime(), 0)));
        g_source_set_callback(
            timer,
            [](gpointer data) -> gboolean {
                auto* w = static_cast<Wait*>(data);
                w->timedOut = true;
                g_cancellable_cancel(w->cancellable);
                return G_SOURCE_REMOVE;
            },
            &wait, nullptr);
        g_source_attach(timer, m_context);
        while (!wait.result)
            g_main_context_iteration(m_context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
        g_object_unref(wait.cancellable);
        ResultPtr result(wait.result);
        if (wait.timedOut)
            result.reset();
        return result;
    }

    static SecretLookup noAnswer() {
        return unreachable(QStringLiteral("the Secret Service did not answer within %1 seconds")
                               .arg(secondsText(AnswerWaitMs)));
    }

    GMainContext* m_context;
    int m_unlock_wait_ms;
    QDeadlineTimer m_answer{AnswerWaitMs};
    ServicePtr m_service;
};

} // namespace

int CommandLineUnlockWaitMs() {
    // Over SSH the prompt would open on a desktop where nobody sits; a display says someone may.
    const bool display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return display ? WindowUnlockWaitMs : 0;
}

KeyringSecretStore::KeyringSecretStore(int unlockWaitMs) : m_unlock_wait_ms(unlockWaitMs) {}

SecretLookup KeyringSecretStore::ReadSecret(const QString& name) {
    const QByteArray app = AppName.toUtf8();
    const QByteArray key = name.toUtf8();
    const AttributesPtr attributes = attributesOf(app, key);
    KeyringSession session(m_unlock_wait_ms);
    if (std::optional<SecretLookup> failed = session.Open())
        return *failed;
    auto found = session.Search(attributes.get());
    if (auto* lookup = std::get_if<SecretLookup>(&found))
        return *lookup;
    GList* items = std::get<ItemsPtr>(found).get();
    auto* item = static_cast<SecretItem*>(items->data);
    if (!secret_item_get_locked(item))
        return KeyringSession::SecretOf(item);
    GList only{item, nullptr, nullptr};
    if (std::optional<SecretLookup> failed = session.Unlock(&only))
        return *failed;
    return session.LoadSecret(item);
}

bool KeyringSecretStore::WriteSecret(const QString& name, const QString& secret, QString& errorText) {
    const QByteArray app = AppName.toUtf8();
    const QByteArray key = name.toUtf8();
    const AttributesPtr attributes = attributesOf(app, key);
    KeyringSession session(m_unlock_wait_ms);
    std::optional<SecretLookup> failed = session.Open();
    if (!failed)
        failed = session.UnlockDefaultCollection();
    if (failed) {
        errorText = failed->problem.section(QStringLiteral("\r\n"), 0, 0);
        return false;
    }
    errorText = session.Store(attributes.get(), (AppName + u' ' + name).toUtf8(), secret.toUtf8());
    return errorText.isEmpty();
}
