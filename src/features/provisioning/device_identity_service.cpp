/*
 * Supplies the device identifier and the client record built around it. Both public calls go
 * through readOrCreate(), which tries the current key, then the two older keys, then generates a
 * UUID, and stores whatever it chose under the current key before returning it. Later calls
 * therefore stop at the first read.
 */
#include "features/provisioning/device_identity_service.h"

#include "config/app_config.h"
#include "core/utils/text_utils.h"
#include "platform/store/secure_storage.h"
#include "platform/system/secure_random.h"

#include <optional>

namespace {

// A blank entry counts as missing, so the search moves on to the next source and the blank value
// is eventually overwritten.
std::optional<QString> present(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    QString value = trimText(*stored);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Works on its own copies, so it does not depend on the service outliving the awaits.
QCoro::Task<QString> readOrCreate(std::shared_ptr<SecureStorage> storage, std::shared_ptr<SecureRandom> random)
{
    const QString currentKey = QString::fromLatin1(DeviceIdentityService::deviceIdKey);
    auto readCurrent = storage->read(currentKey);
    if (const auto current = present(co_await std::move(readCurrent)))
        co_return *current;

    auto readHash = storage->read(QString::fromLatin1(DeviceIdentityService::legacyHashKey));
    std::optional<QString> chosen = present(co_await std::move(readHash));
    if (!chosen) {
        auto readUuid = storage->read(QString::fromLatin1(DeviceIdentityService::legacyUuidKey));
        chosen = present(co_await std::move(readUuid));
    }
    if (!chosen)
        chosen = DeviceIdentityService::generateUuidV4(*random);
    // The write is awaited before the identifier is handed out; if it fails, the caller gets the
    // exception and not an identifier that would be lost. The older entries stay in place.
    auto write = storage->write(currentKey, *chosen);
    co_await std::move(write);
    co_return *chosen;
}

} // namespace

DeviceIdentityService::DeviceIdentityService(std::shared_ptr<SecureStorage> storage,
                                             std::shared_ptr<SecureRandom> random)
    : m_storage(std::move(storage))
    , m_random(random ? std::move(random) : std::make_shared<SodiumSecureRandom>())
{}

QCoro::Task<QString> DeviceIdentityService::getOrCreateDeviceHash() { return readOrCreate(m_storage, m_random); }

QCoro::Task<DeviceClientInfo> DeviceIdentityService::getClientInfo()
{
    DeviceClientInfo info;
    info.apiBaseUrl = AppConfig::apiBaseUrlOrEmpty();
    info.packageId = QString::fromLatin1(packageId);
    auto hash = readOrCreate(m_storage, m_random);
    info.deviceHash = co_await std::move(hash);
    co_return info;
}

QString DeviceIdentityService::generateUuidV4(SecureRandom &random)
{
    QByteArray bytes = random.bytes(16);
    // Fixes the length at 16, so that the indexes below are in range and the hexadecimal text has
    // exactly 32 digits.
    bytes.resize(16, '\0');
    // Forces the high half of byte 6 to the version digit 4: 0xAB becomes 0x0B, then 0x4B.
    bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x40);
    // Forces the top two bits of byte 8 to binary 10: 0xFF becomes 0x3F, then 0xBF. The fourth
    // group thus starts with 8, 9, a or b.
    bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    // Groups of 8, 4, 4, 4 and 12 digits plus four hyphens make 36 characters.
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-'
           + hex.mid(20, 12);
}
