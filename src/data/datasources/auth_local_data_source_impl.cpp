/*
 * Keeps a JSON list of accounts, the key of the active one and its copy in three single keys in
 * step within the secure store. Public operations take the queue's lock and then work through
 * static helpers, which take no lock themselves and so can call each other. Loading can also
 * write, since a missing or unusable list is rebuilt from the single keys; plain reads therefore
 * need the lock as well. List order matters: the first account is the newest and the fallback when
 * the active key matches none.
 */
#include "data/datasources/auth_local_data_source_impl.h"

#include "platform/json/json_document.h"
#include "platform/json/json_writer.h"
#include "platform/log/debug_log.h"
#include "platform/store/secure_storage.h"

namespace {

// Saved logins are found under these exact names; renaming one leaves the stored value behind
// unread.
const QString kAccountsKey = QStringLiteral("secure_accounts_v1");
const QString kActiveKey = QStringLiteral("secure_active_account_v1");
const QString kBaseUrlKey = QStringLiteral("secure_base_url");
const QString kUsernameKey = QStringLiteral("secure_username");
const QString kPasswordKey = QStringLiteral("secure_password");

// A member that is neither text, null nor absent marks the entry unreadable.
std::optional<QString> readMember(const simdjson::dom::object &object, std::string_view key)
{
    // A missing member and a JSON null both read as empty text, leaving isValid() to decide on the
    // entry; only a wrong type gives nullopt.
    const auto member = object.at_key(key);
    if (member.error() || member.value_unsafe().is_null())
        return QString();
    if (!member.value_unsafe().is_string())
        return std::nullopt;
    return jsonToQString(member.value_unsafe().get_string().value_unsafe());
}

// Tells loadAccounts why there are no accounts: absent, notAList and unreadable lead to a rebuild
// from the single keys, while a list, even an empty one, normally stands.
enum class StoredList { absent, notAList, unreadable, list };

struct Decoded {
    StoredList kind = StoredList::absent;
    QList<AuthCredentials> accounts;
    // Counts entries dropped for a member of the wrong type; items that are no objects and invalid
    // credentials are left out uncounted.
    int skipped = 0;
};

// Keeps the stored order. Text that cannot be parsed is reported through `kind`, so the
// JsonParseException does not reach the caller.
Decoded decodeAccounts(const std::optional<QString> &text)
{
    Decoded result;
    if (!text || text->isEmpty())
        return result;
    // Declared outside the try block because the elements read below point into the document's
    // memory.
    JsonDocument document;
    try {
        document = JsonDocument::parse(text->toUtf8());
    } catch (const JsonParseException &) {
        result.kind = StoredList::unreadable;
        return result;
    }
    const simdjson::dom::element root = document.root();
    if (!root.is_array()) {
        result.kind = StoredList::notAList;
        return result;
    }
    result.kind = StoredList::list;
    // The copy into a named array type matters: value_unsafe() on a temporary result returns a
    // reference into it, which would dangle during the loop.
    for (const simdjson::dom::element item : simdjson::dom::array(root.get_array().value_unsafe())) {
        if (!item.is_object())
            continue;
        const simdjson::dom::object object = item.get_object().value_unsafe();
        const auto baseUrl = readMember(object, "baseUrl");
        const auto username = readMember(object, "username");
        const auto password = readMember(object, "password");
        // One unreadable entry is skipped; the readable rest is kept.
        if (!baseUrl || !username || !password) {
            ++result.skipped;
            continue;
        }
        // Normalised before the check and before any comparison, so accountKey() is computed from
        // the same form here as in setActive.
        const AuthCredentials credentials = AuthCredentials{*baseUrl, *username, *password}.normalized();
        if (credentials.isValid())
            result.accounts.append(credentials);
    }
    return result;
}

// The member names must match those decodeAccounts reads. No accounts give an empty array, not
// empty text.
QString encodeAccounts(const QList<AuthCredentials> &accounts)
{
    JsonWriter writer;
    writer.beginArray();
    for (const AuthCredentials &account : accounts) {
        writer.beginObject();
        writer.member(u"baseUrl", account.baseUrl);
        writer.member(u"username", account.username);
        writer.member(u"password", account.password);
        writer.endObject();
    }
    writer.endArray();
    return writer.toString();
}

void removeByKey(QList<AuthCredentials> &accounts, const QString &key)
{
    // Removes every match, so duplicates of an account disappear together.
    accounts.removeIf([&](const AuthCredentials &a) { return a.accountKey() == key; });
}

} // namespace

AuthLocalDataSourceImpl::AuthLocalDataSourceImpl(std::shared_ptr<SecureStorage> storage)
    : m_storage(std::move(storage))
{}

// Returns the stored list if it is usable, otherwise tries to rebuild it from the single keys. The
// caller must hold the queue's lock. The storage pointer is taken by value so that the coroutine
// frame keeps the store alive while suspended.
QCoro::Task<QList<AuthCredentials>> AuthLocalDataSourceImpl::loadAccounts(std::shared_ptr<SecureStorage> storage)
{
    const Decoded decoded = decodeAccounts(co_await storage->read(kAccountsKey));
    // A list whose every entry is unreadable holds nothing: the one-account keys still count.
    const bool nothingReadable = decoded.kind == StoredList::list && decoded.accounts.isEmpty() && decoded.skipped > 0;
    if (nothingReadable)
        logDebug(u"AuthLocalDataSource", u"no saved account readable; rebuilding from the active account");
    // An empty stored array with nothing skipped returns here, so removing the last account is not
    // undone by a rebuild. With three entries of which one is unreadable, two are returned; the
    // third stays in the store until the next persistAccounts.
    if (decoded.kind == StoredList::list && !nothingReadable) {
        if (decoded.skipped > 0)
            logDebug(u"AuthLocalDataSource",
                     QStringLiteral("skipped %1 unreadable saved account(s)").arg(decoded.skipped));
        co_return decoded.accounts;
    }
    if (decoded.kind == StoredList::unreadable) {
        logDebug(u"AuthLocalDataSource", u"saved accounts unreadable; rebuilding from the active account");
        // Only text that fails to parse is removed, so if no rebuild is possible the next load
        // finds the list absent instead of failing on it again.
        co_await storage->remove(kAccountsKey);
    }

    // Migration from the one-account layout.
    const std::optional<QString> baseUrl = co_await storage->read(kBaseUrlKey);
    const std::optional<QString> username = co_await storage->read(kUsernameKey);
    const std::optional<QString> password = co_await storage->read(kPasswordKey);
    // All three keys must exist; a partial login is not turned into an account.
    if (!baseUrl || !username || !password)
        co_return QList<AuthCredentials>();
    const AuthCredentials credentials = AuthCredentials{*baseUrl, *username, *password}.normalized();
    if (!credentials.isValid())
        co_return QList<AuthCredentials>();
    const QList<AuthCredentials> accounts{credentials};
    // The list goes first: if the second write fails, the single account is still found as the
    // first one.
    co_await storage->write(kAccountsKey, encodeAccounts(accounts));
    co_await storage->write(kActiveKey, credentials.accountKey());
    co_return accounts;
}

QCoro::Task<> AuthLocalDataSourceImpl::persistAccounts(std::shared_ptr<SecureStorage> storage,
                                                       QList<AuthCredentials> accounts)
{
    co_await storage->write(kAccountsKey, encodeAccounts(accounts));
}

// Runs under the caller's lock. An account already in the list keeps its position and its stored
// entry; only an unknown one is put in front.
QCoro::Task<> AuthLocalDataSourceImpl::setActive(std::shared_ptr<SecureStorage> storage, AuthCredentials credentials)
{
    const AuthCredentials normalized = credentials.normalized();
    const QString key = normalized.accountKey();
    QList<AuthCredentials> accounts = co_await loadAccounts(storage);
    const bool known = std::any_of(accounts.cbegin(), accounts.cend(),
                                   [&](const AuthCredentials &a) { return a.accountKey() == key; });
    if (!known) {
        accounts.prepend(normalized);
        co_await persistAccounts(storage, accounts);
    }
    // Written after the list, so the active key does not name an account that has yet to be
    // stored.
    co_await storage->write(kActiveKey, key);
    co_await storage->write(kBaseUrlKey, normalized.baseUrl);
    co_await storage->write(kUsernameKey, normalized.username);
    co_await storage->write(kPasswordKey, normalized.password);
}

QCoro::Task<> AuthLocalDataSourceImpl::clearActive(std::shared_ptr<SecureStorage> storage)
{
    // Leaves the account list alone, so getSavedCredentials falls back to the newest account
    // afterwards.
    co_await storage->remove(kActiveKey);
    co_await storage->remove(kBaseUrlKey);
    co_await storage->remove(kUsernameKey);
    co_await storage->remove(kPasswordKey);
}

QCoro::Task<QList<AuthCredentials>> AuthLocalDataSourceImpl::getSavedAccounts()
{
    // Taken before the first suspension; after the lock is held, the code works on this copy and
    // touches no member.
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    co_return co_await loadAccounts(storage);
}

QCoro::Task<std::optional<AuthCredentials>> AuthLocalDataSourceImpl::getSavedCredentials()
{
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    const QList<AuthCredentials> accounts = co_await loadAccounts(storage);
    if (accounts.isEmpty())
        co_return std::nullopt;
    const std::optional<QString> active = co_await storage->read(kActiveKey);
    // A key that matches no account is not an error: the loop runs out and the newest account is
    // returned.
    if (active && !active->isEmpty()) {
        for (const AuthCredentials &account : accounts) {
            if (account.accountKey() == *active)
                co_return account;
        }
    }
    co_return accounts.first();
}

QCoro::Task<> AuthLocalDataSourceImpl::saveCredentials(AuthCredentials credentials)
{
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    const AuthCredentials normalized = credentials.normalized();
    QList<AuthCredentials> accounts = co_await loadAccounts(storage);
    // Removing before prepending moves a known account to the front and replaces its password:
    // saving B into [A, B] gives [B, A].
    removeByKey(accounts, normalized.accountKey());
    accounts.prepend(normalized);
    co_await persistAccounts(storage, accounts);
    // Loads the list again, finds the account just stored and so writes only the active key and
    // the single keys.
    co_await setActive(storage, normalized);
}

QCoro::Task<> AuthLocalDataSourceImpl::setActiveCredentials(AuthCredentials credentials)
{
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    co_await setActive(storage, std::move(credentials));
}

QCoro::Task<> AuthLocalDataSourceImpl::clearActiveCredentials()
{
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    co_await clearActive(storage);
}

QCoro::Task<> AuthLocalDataSourceImpl::removeCredentials(AuthCredentials credentials)
{
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    const QString key = credentials.accountKey();
    QList<AuthCredentials> accounts = co_await loadAccounts(storage);
    removeByKey(accounts, key);
    // Stored before the active account is looked at, because setActive reloads the list and would
    // otherwise still see the removed entry.
    co_await persistAccounts(storage, accounts);
    const std::optional<QString> active = co_await storage->read(kActiveKey);
    // Removing an inactive account leaves the active key and the single keys as they are.
    if (active && *active == key) {
        if (accounts.isEmpty())
            co_await clearActive(storage);
        else
            co_await setActive(storage, accounts.first());
    }
}
