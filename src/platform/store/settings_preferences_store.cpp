/*
 * Serves preferences from a hash held in memory and saves each change through QSettings on a
 * single worker thread. Constructing the state queues the load of all values; reads and writes
 * first wait for it, then work on the hash in the thread that uses the store. Writes additionally
 * queue a save job and wait for its error text. Coroutines hold the state by shared_ptr, so one
 * that is suspended does not depend on the store object.
 */
#include "platform/store/settings_preferences_store.h"

#include "platform/store/interrupted_save_files.h"
#include "platform/system/profile_lock.h"

#include <QCoroFuture>
#include <QHash>
#include <QSettings>
#include <QThreadPool>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using Values = QHash<QString, QVariant>;

// Where the values live; copied into every worker job, so no job touches the store itself.
struct Location {
    QString iniFilePath; // empty: the application's own settings
};

// Worker thread only: each job opens its own QSettings (distinct objects may be used on
// different threads at once).
std::unique_ptr<QSettings> open(const Location &location)
{
    if (location.iniFilePath.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(location.iniFilePath, QSettings::IniFormat);
}

Values load(const Location &location)
{
    const auto settings = open(location);
    // Temporary files of saves that a killed process never finished.
    removeInterruptedSaveFiles(settings->fileName());
    Values values;
    const QStringList keys = settings->allKeys();
    for (const QString &key : keys)
        values.insert(key, settings->value(key));
    return values;
}

// Returns an error text, empty on success.
QString save(const Location &location, const QString &key, const std::optional<QVariant> &value)
{
    const auto settings = open(location);
    // QSettings waits up to 30 s for a lock file whose owner it cannot tell is gone.
    removeAbandonedLockFile(settings->fileName() + QStringLiteral(".lock"));
    if (value)
        settings->setValue(key, *value);
    else
        settings->remove(key);
    // Writes the change to the file now, so that status() below reflects this save. The lock file
    // has to be dealt with before this, because writing takes the lock.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        return QStringLiteral("The preferences could not be saved");
    return {};
}

} // namespace

// Worker jobs get copies of what they need and hand results back through futures, so values and
// loaded need no mutex.
struct SettingsPreferencesStore::State {
    Location location;
    QThreadPool worker;
    Values values;
    bool loaded = false;
    QFuture<Values> loading;

    explicit State(Location where)
        : location(std::move(where))
    {
        // One thread makes jobs run in the order they were queued. The load is queued first, so it
        // reads the file before any save from this store changes it.
        worker.setMaxThreadCount(1);
        loading = QtConcurrent::run(&worker, load, location);
    }

    ~State() { worker.waitForDone(); }
};

namespace {

using State = SettingsPreferencesStore::State;

QCoro::Task<> ensureLoaded(std::shared_ptr<State> state)
{
    if (state->loaded)
        co_return;
    QFuture<Values> loading = state->loading;
    Values values = co_await loading;
    // Several operations can wait for the same load, and only the first to resume may install its
    // result. If a write resumes first and inserts its value, a read resuming next would otherwise
    // replace the hash with the older loaded values and lose that write from memory.
    if (!state->loaded) {
        state->values = std::move(values);
        state->loaded = true;
    }
}

QCoro::Task<std::optional<QVariant>> readValue(std::shared_ptr<State> state, QString key)
{
    QCoro::Task<> loading = ensureLoaded(state);
    co_await std::move(loading);
    const auto it = state->values.constFind(key);
    if (it == state->values.cend())
        co_return std::nullopt;
    std::optional<QVariant> value = it.value();
    co_return value;
}

QCoro::Task<> writeValue(std::shared_ptr<State> state, QString key, std::optional<QVariant> value)
{
    QCoro::Task<> loading = ensureLoaded(state);
    co_await std::move(loading);
    // The hash changes before the save is queued, so later reads see the new value while the file
    // is still being written. A failed save throws but does not roll the hash back.
    if (value)
        state->values.insert(key, *value);
    else
        state->values.remove(key);
    QFuture<QString> saving = QtConcurrent::run(&state->worker, save, state->location, key, value);
    const QString error = co_await saving;
    if (!error.isEmpty())
        throw PreferencesStoreException(error);
}

} // namespace

SettingsPreferencesStore::SettingsPreferencesStore()
    : m_state(std::make_shared<State>(Location{}))
{}

SettingsPreferencesStore::SettingsPreferencesStore(const QString &iniFilePath)
    : m_state(std::make_shared<State>(Location{iniFilePath}))
{}

SettingsPreferencesStore::~SettingsPreferencesStore() = default;

QCoro::Task<std::optional<QString>> SettingsPreferencesStore::getString(QString key)
{
    QCoro::Task<std::optional<QVariant>> reading = readValue(m_state, std::move(key));
    const std::optional<QVariant> value = co_await std::move(reading);
    // A value stored as a boolean converts too: after setBool(key, true) this gives "true".
    if (!value || !value->isValid() || !value->canConvert<QString>())
        co_return std::nullopt;
    co_return value->toString();
}

QCoro::Task<bool> SettingsPreferencesStore::getBool(QString key)
{
    QCoro::Task<std::optional<QVariant>> reading = readValue(m_state, std::move(key));
    const std::optional<QVariant> value = co_await std::move(reading);
    // INI values come back as text, which toBool() converts: "false", "0" and empty text give
    // false, other text gives true.
    co_return value && value->isValid() && value->toBool();
}

QCoro::Task<> SettingsPreferencesStore::setString(QString key, QString value)
{
    return writeValue(m_state, std::move(key), QVariant(value));
}

QCoro::Task<> SettingsPreferencesStore::setBool(QString key, bool value)
{
    return writeValue(m_state, std::move(key), QVariant(value));
}

QCoro::Task<> SettingsPreferencesStore::remove(QString key)
{
    return writeValue(m_state, std::move(key), std::nullopt);
}
