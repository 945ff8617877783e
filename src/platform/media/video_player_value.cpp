/*
 * Works out a snapshot's display ratio and builds an exception's text.
 */
#include "platform/media/video_player_value.h"

double VideoPlayerValue::aspectRatio() const
{
    if (!isInitialized || size.width() == 0 || size.height() == 0)
        return 1.0;
    const double ratio = size.width() / size.height();
    // A 1920 x 800 picture gives 2.4; a negative ratio gives 1.0.
    return ratio > 0 ? ratio : 1.0;
}

VideoPlayerException::VideoPlayerException(QString code, QString message, QString details)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{
    // Kept as a member because what() returns a pointer into it.
    m_utf8 = toString().toUtf8();
}

QString VideoPlayerException::toString() const
{
    return QStringLiteral("PlatformException(%1, %2, %3)").arg(m_code, m_message, m_details);
}
