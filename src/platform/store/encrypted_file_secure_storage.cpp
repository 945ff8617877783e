/*
 * Turns each read, write and remove into a coroutine that waits for its turn at the gate, loads
 * the JSON file if that has not happened yet, obtains the key when a value must be sealed or
 * opened, and then works on the entries kept in State. Changes go into a copy of the entries,
 * which is written out as a whole file and adopted only once the save has succeeded. Each
 * operation holds State by shared pointer, so the gate, entries and key outlive the storage object
 * while work is pending. Loading, key and save failures reach the caller as SecureStorageException
 * from the awaited task.
 */
#include "platform/store/encrypted_file_secure_storage.h"

#include "platform/json/json_document.h"
#include "platform/json/json_writer.h"
#include "platform/log/debug_log.h"
#include "platform/store/interrupted_save_files.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#include <coroutine>
#include <deque>

namespace {

// A file whose name or version differs from these two constants is handled as damaged: it is moved
// aside and the store starts empty. Raising the version therefore needs a migration in parse()
// first.
constexpr int kFormatVersion = 1;
constexpr auto kFormatName = "orvane-secure-store";
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

void log(const QString &message) { logDebug(u"SecureStorage", message); }

// Runs operations one at a time in the order they asked. Holding is passed straight to the
// next waiter, which resumes on the releasing coroutine's stack.
class SerialGate {
public:
    struct Awaiter {
        SerialGate *gate;
        // Takes the gate at once when it is free, so an uncontended operation does not suspend.
        // Otherwise await_suspend() queues the coroutine, and it owns the gate by the time it
        // resumes.
        bool await_ready() noexcept
        {
            if (!gate->m_busy) {
                gate->m_busy = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiters.push_back(handle); }
        void await_resume() noexcept {}
    };

    Awaiter enter() { return Awaiter{this}; }

    // Hands the gate to the oldest waiter, or frees it when none is left. With A inside and B and
    // C queued, A's leave() resumes B, B's resumes C, and C's finds the queue empty and clears
    // m_busy.
    void leave()
    {
        if (m_waiters.empty()) {
            m_busy = false;
            return;
        }
        // m_busy stays true during the hand-over, so an operation started meanwhile queues instead
        // of overtaking. The handle is popped before resuming because the resumed coroutine may
        // call leave() itself and change the queue.
        const auto next = m_waiters.front();
        m_waiters.pop_front();
        next.resume();
    }

private:
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

// Releases the gate on every way out of an operation, exceptions included. Create it only after
// enter() has been awaited, since its destructor gives up a gate it assumes is held.
class GateHold {
public:
    explicit GateHold(SerialGate &gate)
        : m_gate(gate)
    {}
    // This runs as the operation's body ends, before its own caller continues, so the next queued
    // operation advances to its first suspension ahead of that caller.
    ~GateHold() { m_gate.leave(); }
    GateHold(const GateHold &) = delete;
    GateHold &operator=(const GateHold &) = delete;

private:
    SerialGate &m_gate;
};

// For the key "token" this gives "orvane-secure-store/1/token". The prefix is a literal of its
// own, not built from the format constants; changing it makes every value already stored fail to
// decrypt.
QByteArray associatedData(const QString &key) { return QByteArrayLiteral("orvane-secure-store/1/") + key.toUtf8(); }

// Produces nonce, ciphertext and tag in one buffer, the layout open() expects. A 3-byte value
// takes 24 + 3 + 16 = 43 bytes. The key must be exactly kKeyBytes long, as libsodium reads that
// many bytes without checking.
QByteArray seal(const QByteArray &secretKey, const QString &key, const QString &value)
{
    const QByteArray plain = value.toUtf8();
    const QByteArray ad = associatedData(key);
    QByteArray out(static_cast<qsizetype>(kNonceBytes + plain.size() + kTagBytes), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A fresh random nonce for each call: one key seals all values, and repeating a nonce under it
    // would break the encryption. The 24-byte size makes random choice practical without a
    // counter.
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceBytes, &written, reinterpret_cast<const unsigned char *>(plain.constData()),
        static_cast<unsigned long long>(plain.size()), reinterpret_cast<const unsigned char *>(ad.constData()),
        static_cast<unsigned long long>(ad.size()), nullptr, nonce,
        reinterpret_cast<const unsigned char *>(secretKey.constData()));
    out.resize(static_cast<qsizetype>(kNonceBytes + written));
    return out;
}

// Reverses seal(). Yields nothing when the data is too short or the tag does not match, which
// covers a different secret key, altered bytes and a value stored under another key name.
std::optional<QString> open(const QByteArray &secretKey, const QString &key, const QByteArray &sealed)
{
    // Anything under 24 + 16 = 40 bytes cannot hold a nonce and a tag, and the subtraction below
    // would give a negative size. Exactly 40 bytes is valid and stands for an empty string.
    if (sealed.size() < static_cast<qsizetype>(kNonceBytes + kTagBytes)) {
        return std::nullopt;
    }
    const QByteArray ad = associatedData(key);
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray plain(sealed.size() - static_cast<qsizetype>(kNonceBytes + kTagBytes), Qt::Uninitialized);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char *>(plain.data()), &length, nullptr, nonce + kNonceBytes,
            static_cast<unsigned long long>(sealed.size()) - kNonceBytes,
            reinterpret_cast<const unsigned char *>(ad.constData()), static_cast<unsigned long long>(ad.size()), nonce,
            reinterpret_cast<const unsigned char *>(secretKey.constData()))
        != 0) {
        return std::nullopt;
    }
    plain.resize(static_cast<qsizetype>(length));
    return QString::fromUtf8(plain);
}

// The sealed bytes are binary, so they are stored as Base64 text. The key names themselves are
// written in the clear.
QByteArray serialise(const QMap<QString, QByteArray> &entries)
{
    JsonWriter w;
    w.beginObject().member(u"format", QString::fromLatin1(kFormatName)).member(u"version", kFormatVersion);
    w.key(u"entries").beginObject();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        w.member(it.key(), QString::fromLatin1(it.value().toBase64()));
    }
    w.endObject().endObject();
    return w.toUtf8();
}

// Worker thread: writes the file atomically; returns an error text, empty on success.
QString saveFile(const QString &path, const QByteArray &bytes)
{
    // The result is not looked at: if the folder is still absent, opening the file fails and
    // reports the reason.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // Requested before the first write, not afterwards, so the contents do not start out under the
    // default permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    // Only here does the new content replace the old file; on each earlier return the previous
    // file is left as it was.
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

// The path and bytes are moved into the task, so the worker touches nothing of State while the UI
// thread goes on.
QFuture<QString> startSave(QString path, QByteArray bytes)
{
    return QtConcurrent::run([path = std::move(path), bytes = std::move(bytes)] { return saveFile(path, bytes); });
}

} // namespace

struct EncryptedFileSecureStorage::State {
    QString folder;
    std::shared_ptr<SecureKeyBackend> keychain;
    std::shared_ptr<SecureKeyBackend> keyFile;

    SerialGate gate;
    bool loaded = false;
    bool damagedFilePending = false;   // a damaged file that could not be moved aside yet
    QMap<QString, QByteArray> entries; // key -> nonce + ciphertext
    QByteArray secretKey;

    // Overwrites the key before its buffer is released; it is empty when no operation ever needed
    // it.
    ~State()
    {
        if (!secretKey.isEmpty()) {
            sodium_memzero(secretKey.data(), static_cast<size_t>(secretKey.size()));
        }
    }

    [[nodiscard]] QString path(const QString &name) const { return QDir(folder).filePath(name); }

    // Keeps the damaged file under a new name. On failure damagedFilePending stays set, which
    // makes commit() try again before it writes and stops ensureKey() from creating a new key.
    bool moveDamagedAside()
    {
        const QString source = path(dataFileName());
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        QString target = source + QStringLiteral(".damaged-") + stamp;
        // QFile::rename() does not overwrite, so a taken name gets "-1", then "-2" and so on until
        // one is free.
        for (int n = 1; QFile::exists(target); ++n) {
            target = source + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
        }
        if (QFile::rename(source, target)) {
            log(QStringLiteral("Damaged store file moved aside to %1").arg(QFileInfo(target).fileName()));
            damagedFilePending = false;
            return true;
        }
        log(QStringLiteral("Damaged store file could not be moved aside"));
        damagedFilePending = true;
        return false;
    }

    // Reads the file once, on the first operation. Must run while the gate is held, before entries
    // is used. A missing file means an empty store, and so does a damaged one.
    void ensureLoaded()
    {
        if (loaded) {
            return;
        }
        loaded = true;
        // Temporary files of saves that a killed process never finished.
        for (const QString &name : {dataFileName(), keyFileName(), keyLocationFileName()}) {
            removeInterruptedSaveFiles(path(name));
        }
        QFile file(path(dataFileName()));
        if (!file.exists()) {
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            // An unreadable file may still hold good values, so it is not treated as damaged: the
            // flag is reset and the next operation tries again.
            loaded = false;
            throw SecureStorageException(QStringLiteral("Cannot read the secure store: %1").arg(file.errorString()));
        }
        const QByteArray bytes = file.readAll();
        file.close();
        if (!parse(bytes)) {
            entries.clear();
            moveDamagedAside();
        }
    }

    // Fills entries and answers false when the bytes are not JSON or the header does not match.
    // Values are only decoded here; whether one can be decrypted shows when it is read.
    bool parse(const QByteArray &bytes)
    {
        try {
            const JsonDocument doc = JsonDocument::parse(bytes);
            simdjson::dom::object root;
            if (doc.root().get(root) != simdjson::SUCCESS) {
                return false;
            }
            std::string_view format;
            int64_t version = 0;
            simdjson::dom::object items;
            if (root["format"].get(format) != simdjson::SUCCESS || format != kFormatName
                || root["version"].get(version) != simdjson::SUCCESS || version != kFormatVersion
                || root["entries"].get(items) != simdjson::SUCCESS) {
                return false;
            }
            for (const auto field : items) {
                std::string_view text;
                if (field.value.get(text) != simdjson::SUCCESS) {
                    continue; // an unreadable entry is skipped; the rest stay
                }
                entries.insert(jsonToQString(field.key),
                               QByteArray::fromBase64(QByteArray(text.data(), static_cast<qsizetype>(text.size()))));
            }
            return true;
        } catch (const JsonParseException &) {
            return false;
        }
    }

    // Empty when there is no readable record, which ensureKey() takes as "not known" and then asks
    // every backend.
    [[nodiscard]] QString recordedKeyLocation() const
    {
        QFile file(path(keyLocationFileName()));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).trimmed();
    }

    void recordKeyLocation(const QString &location)
    {
        const QString error = saveFile(path(keyLocationFileName()), location.toUtf8());
        if (!error.isEmpty()) {
            throw SecureStorageException(QStringLiteral("Cannot record where the key is kept: %1").arg(error));
        }
    }
};

namespace {

using EncryptedStoreState = EncryptedFileSecureStorage::State;

// The length is checked because seal() and open() pass the key on as a bare pointer.
bool usableKey(const std::optional<QByteArray> &key) { return key && key->size() == static_cast<qsizetype>(kKeyBytes); }

// Finds the install's key, or makes one when no value sealed with an earlier key exists.
QCoro::Task<> ensureKey(std::shared_ptr<EncryptedStoreState> state)
{
    if (!state->secretKey.isEmpty()) {
        co_return;
    }
    const QString recorded = state->recordedKeyLocation();
    QList<std::shared_ptr<SecureKeyBackend>> candidates;
    for (const auto &backend : {state->keychain, state->keyFile}) {
        // Without a record both backends are asked, the keychain first. With one, only the named
        // backend counts, so a key from the other place is not mistaken for the one that sealed
        // the values.
        if (backend && (recorded.isEmpty() || backend->location() == recorded)) {
            candidates.append(backend);
        }
    }
    // A backend that throws, has no key or holds one of the wrong length is passed over, and the
    // next candidate is tried.
    for (const auto &backend : candidates) {
        try {
            const std::optional<QByteArray> key = co_await backend->readKey();
            if (usableKey(key)) {
                if (recorded.isEmpty()) {
                    state->recordKeyLocation(backend->location());
                }
                state->secretKey = *key;
                co_return;
            }
            if (key) {
                log(QStringLiteral("The key kept in the %1 is not usable").arg(backend->location()));
            }
        } catch (const SecureStorageException &e) {
            log(QStringLiteral("The key could not be read from the %1").arg(backend->location()));
        }
    }
    if (!state->entries.isEmpty() || state->damagedFilePending) {
        // Values sealed with the missing key exist: a new key would make them unreadable for good.
        throw SecureStorageException(QStringLiteral("The secure store's key is not available"));
    }

    QByteArray key(static_cast<qsizetype>(kKeyBytes), Qt::Uninitialized);
    crypto_aead_xchacha20poly1305_ietf_keygen(reinterpret_cast<unsigned char *>(key.data()));
    // Both backends are offered the new key, whatever the old record said; the first that keeps it
    // wins.
    for (const auto &backend : {state->keychain, state->keyFile}) {
        if (!backend) {
            continue;
        }
        try {
            co_await backend->writeKey(key);
        } catch (const SecureStorageException &) {
            log(QStringLiteral("The key could not be kept in the %1").arg(backend->location()));
            continue;
        }
        // The location is recorded before the key is put to use. If recording throws, secretKey
        // stays empty and nothing has been sealed with a key whose place is unknown.
        state->recordKeyLocation(backend->location());
        log(QStringLiteral("New key kept in the %1").arg(backend->location()));
        state->secretKey = key;
        co_return;
    }
    throw SecureStorageException(QStringLiteral("The secure store's key could not be kept"));
}

// Saves the given entries as the whole file, then makes them the current ones. Callers must hold
// the gate, so that no other change slips in during the save.
QCoro::Task<> commit(std::shared_ptr<EncryptedStoreState> state, QMap<QString, QByteArray> entries)
{
    if (state->damagedFilePending && !state->moveDamagedAside()) {
        throw SecureStorageException(QStringLiteral("The damaged secure store could not be moved aside"));
    }
    QFuture<QString> saving = startSave(state->path(EncryptedFileSecureStorage::dataFileName()), serialise(entries));
    const QString error = co_await saving;
    if (!error.isEmpty()) {
        throw SecureStorageException(QStringLiteral("Cannot write the secure store: %1").arg(error));
    }
    // Reached only after a successful save, so a failed write leaves memory showing the entries
    // from before it.
    state->entries = std::move(entries);
}

QCoro::Task<std::optional<QString>> readOp(std::shared_ptr<EncryptedStoreState> state, QString key)
{
    co_await state->gate.enter();
    GateHold hold(state->gate);
    state->ensureLoaded();
    const auto it = state->entries.constFind(key);
    // An absent key is answered before ensureKey(), so looking up something never stored neither
    // needs nor creates a secret key.
    if (it == state->entries.cend()) {
        co_return std::nullopt;
    }
    const QByteArray sealed = it.value();
    co_await ensureKey(state);
    std::optional<QString> value = open(state->secretKey, key, sealed);
    if (!value) {
        log(QStringLiteral("A stored value could not be decrypted and reads as empty"));
    }
    co_return value;
}

QCoro::Task<> writeOp(std::shared_ptr<EncryptedStoreState> state, QString key, QString value)
{
    co_await state->gate.enter();
    GateHold hold(state->gate);
    state->ensureLoaded();
    co_await ensureKey(state);
    // A copy, so that a failed commit() leaves the current entries alone. It cannot go stale
    // during the save because the gate is held throughout.
    QMap<QString, QByteArray> entries = state->entries;
    entries.insert(key, seal(state->secretKey, key, value));
    co_await commit(state, std::move(entries));
}

// Needs no secret key, so an entry can be removed even while the key is unavailable. Removing an
// absent key succeeds without writing the file.
QCoro::Task<> removeOp(std::shared_ptr<EncryptedStoreState> state, QString key)
{
    co_await state->gate.enter();
    GateHold hold(state->gate);
    state->ensureLoaded();
    if (!state->entries.contains(key)) {
        co_return;
    }
    QMap<QString, QByteArray> entries = state->entries;
    entries.remove(key);
    co_await commit(state, std::move(entries));
}

} // namespace

EncryptedFileSecureStorage::EncryptedFileSecureStorage(QString folder, std::shared_ptr<SecureKeyBackend> keychain,
                                                       std::shared_ptr<SecureKeyBackend> keyFile)
    : m_state(std::make_shared<EncryptedStoreState>())
{
    Q_ASSERT(keyFile);
    // Must come before any other libsodium call here. It returns 1 when already initialised, so
    // only a negative result is a failure.
    if (sodium_init() < 0) {
        qFatal("[SecureStorage] libsodium could not be initialised");
    }
    m_state->folder = std::move(folder);
    m_state->keychain = std::move(keychain);
    m_state->keyFile = std::move(keyFile);
}

EncryptedFileSecureStorage::~EncryptedFileSecureStorage() = default;

std::shared_ptr<EncryptedFileSecureStorage> EncryptedFileSecureStorage::createDefault()
{
    // Qt derives this folder from the organisation and application names, so they must be set
    // before this call.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return std::make_shared<EncryptedFileSecureStorage>(
        folder,
        std::make_shared<KeychainSecureKeyBackend>(QStringLiteral("Orvane"), QStringLiteral("secure_store_key")),
        std::make_shared<FileSecureKeyBackend>(QDir(folder).filePath(keyFileName())));
}

QCoro::Task<std::optional<QString>> EncryptedFileSecureStorage::read(QString key)
{
    return readOp(m_state, std::move(key));
}

QCoro::Task<> EncryptedFileSecureStorage::write(QString key, QString value)
{
    return writeOp(m_state, std::move(key), std::move(value));
}

QCoro::Task<> EncryptedFileSecureStorage::remove(QString key) { return removeOp(m_state, std::move(key)); }
