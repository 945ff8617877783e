/*
 * Supplies random bytes and bounded numbers from libsodium, together with a repeatable source that
 * cycles through given values. The repeatable source advances separate positions for bytes and
 * numbers, so drawing one kind does not shift the other.
 */
#include "platform/system/secure_random.h"

#include <sodium.h>

SodiumSecureRandom::SodiumSecureRandom()
{
    // A repeated initialisation returns 1, so only a negative result is fatal.
    if (sodium_init() < 0) {
        qFatal("[SecureRandom] libsodium could not be initialised");
    }
}

QByteArray SodiumSecureRandom::bytes(qsizetype count)
{
    QByteArray out(qMax<qsizetype>(0, count), Qt::Uninitialized);
    randombytes_buf(out.data(), static_cast<size_t>(out.size()));
    return out;
}

quint32 SodiumSecureRandom::uniform(quint32 upperBound) { return upperBound < 2 ? 0 : randombytes_uniform(upperBound); }

// Empty lists are replaced by a single zero, which keeps the modulo divisors above zero.
FakeSecureRandom::FakeSecureRandom(QByteArray pattern, QList<quint32> numbers)
    : m_pattern(pattern.isEmpty() ? QByteArray(1, '\0') : std::move(pattern))
    , m_numbers(numbers.isEmpty() ? QList<quint32>{0} : std::move(numbers))
{}

QByteArray FakeSecureRandom::bytes(qsizetype count)
{
    QByteArray out;
    for (qsizetype i = 0; i < count; ++i) {
        out += m_pattern.at(m_nextByte++ % m_pattern.size());
    }
    return out;
}

quint32 FakeSecureRandom::uniform(quint32 upperBound)
{
    // Numbers 5 and 10 with bound 4 give 1, 2, then 1 again; a bound below 2 still uses up a
    // number.
    const quint32 value = m_numbers.at(m_nextNumber++ % m_numbers.size());
    return upperBound < 2 ? 0 : value % upperBound;
}
