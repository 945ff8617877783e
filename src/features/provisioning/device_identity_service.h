#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

class SecureRandom;
class SecureStorage;

// The identity this installation gives the provisioning server.
struct DeviceClientInfo {
    // The configured API base URL when the record was made; empty when none is configured.
    QString apiBaseUrl;
    QString packageId;
    // The persisted device identifier, never empty.
    QString deviceHash;
};

// Keeps the device identifier in the secure store: the current key, else an identifier an
// earlier version stored (copied to the current key once), else a new random UUID. Holds no copy
// in memory: every call reads the store again. Store failures reach the caller. UI thread only.
class DeviceIdentityService {
public:
    static constexpr const char *deviceIdKey = "device_id_v2";
    static constexpr const char *legacyHashKey = "device_hash_v1";
    static constexpr const char *legacyUuidKey = "device_uuid_v1";
    static constexpr const char *packageId = "com.orvane.androidtv";

    // Without a generator, libsodium's.
    explicit DeviceIdentityService(std::shared_ptr<SecureStorage> storage, std::shared_ptr<SecureRandom> random = {});

    [[nodiscard]] QCoro::Task<QString> getOrCreateDeviceHash();
    [[nodiscard]] QCoro::Task<DeviceClientInfo> getClientInfo();

    // A version-4 UUID (RFC 4122 variant) in lower-case hexadecimal, 36 characters.
    [[nodiscard]] static QString generateUuidV4(SecureRandom &random);

private:
    std::shared_ptr<SecureStorage> m_storage;
    std::shared_ptr<SecureRandom> m_random;
};
