#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class SecureStorage;

// The live-TV start-up preferences in the secure store. Values are kept as given (trimmed);
// the live start-up preferences controller interprets them. UI thread only.
class AppPreferencesStorage {
public:
    explicit AppPreferencesStorage(std::shared_ptr<SecureStorage> storage);

    [[nodiscard]] QCoro::Task<std::optional<QString>> getLastLiveCategoryId();
    // A blank id deletes the key.
    [[nodiscard]] QCoro::Task<> setLastLiveCategoryId(QString id);
    // None when absent, blank or not a decimal integer; values below 1 are returned as stored.
    [[nodiscard]] QCoro::Task<std::optional<qint64>> getLastLiveChannelId();
    // An id below 1 deletes the key.
    [[nodiscard]] QCoro::Task<> setLastLiveChannelId(qint64 id);
    // As stored, untrimmed.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getLiveStartupModeCode();

private:
    std::shared_ptr<SecureStorage> m_storage;
};
