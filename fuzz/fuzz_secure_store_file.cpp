// The secure store's file as found on disk (damaged, truncated, edited): opening, reading and
// writing the store must stay defined, and a damaged file is set aside.

#include "fuzz_support.h"

#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/secure_key_backend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    static QTemporaryDir folder;
    QDir dir(folder.path());
    for (const QString &name : dir.entryList(QDir::Files))
        dir.remove(name);
    {
        QFile file(dir.filePath(EncryptedFileSecureStorage::dataFileName()));
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(fuzzBytes(data, size));
    }
    {
        // A usable key, so that sealed values in the input are really opened.
        QFile key(dir.filePath(EncryptedFileSecureStorage::keyFileName()));
        if (!key.open(QIODevice::WriteOnly))
            return 0;
        key.write(QByteArray(32, 'k').toBase64()); // as the key file keeps it
        QFile location(dir.filePath(EncryptedFileSecureStorage::keyLocationFileName()));
        if (!location.open(QIODevice::WriteOnly))
            return 0;
        location.write("file");
    }
    EncryptedFileSecureStorage store(
        folder.path(), nullptr,
        std::make_shared<FileSecureKeyBackend>(dir.filePath(EncryptedFileSecureStorage::keyFileName())));
    try {
        (void)waitOrThrow(store.read(QStringLiteral("saved_accounts_v1")));
        waitOrThrow(store.write(QStringLiteral("k"), QStringLiteral("v")));
        if (waitOrThrow(store.read(QStringLiteral("k"))) != QStringLiteral("v"))
            std::abort();
        waitOrThrow(store.remove(QStringLiteral("saved_accounts_v1")));
    } catch (const SecureStorageException &) {
        // Refusing a store it cannot use is fine.
    }
    return 0;
}
