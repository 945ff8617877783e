#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Cryptographically secure random numbers. Thread-safe.
class SecureRandom {
public:
    virtual ~SecureRandom() = default;
    [[nodiscard]] virtual QByteArray bytes(qsizetype count) = 0;
    // Uniform in [0, upperBound); 0 when upperBound < 2.
    [[nodiscard]] virtual quint32 uniform(quint32 upperBound) = 0;
};

// libsodium's randombytes.
class SodiumSecureRandom final : public SecureRandom {
public:
    SodiumSecureRandom();
    [[nodiscard]] QByteArray bytes(qsizetype count) override;
    [[nodiscard]] quint32 uniform(quint32 upperBound) override;
};

// Repeats the given bytes and numbers in turn (tests).
class FakeSecureRandom final : public SecureRandom {
public:
    explicit FakeSecureRandom(QByteArray pattern = QByteArray(1, '\x2a'), QList<quint32> numbers = {0});
    [[nodiscard]] QByteArray bytes(qsizetype count) override;
    [[nodiscard]] quint32 uniform(quint32 upperBound) override;

private:
    QByteArray m_pattern;
    QList<quint32> m_numbers;
    qsizetype m_nextByte = 0;
    qsizetype m_nextNumber = 0;
};
