/*
 * Prepares server texts and URLs for single log lines.
 */
#include "features/provisioning/provisioning_log.h"

namespace {
constexpr qsizetype kMaxServerText = 200;
}

QString oneLineForLog(const QString &text)
{
    QString line;
    line.reserve(qMin(text.size(), kMaxServerText));
    for (const QChar c : text) {
        if (line.size() >= kMaxServerText)
            break;
        const char16_t u = c.unicode();
        // Covers the ASCII control characters, DEL, and the Unicode next-line, line and paragraph
        // separators. Each becomes one space, so the length stays the same.
        const bool breaks = u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029;
        line += breaks ? QChar(u' ') : c;
    }
    return line;
}

QString urlForLog(const QUrl &url)
{
    QUrl copy = url;
    copy.setUserInfo(QString());
    return copy.toString(QUrl::FullyEncoded);
}

QString urlForLog(const QString &url)
{
    const QUrl parsed(url);
    // A URL without user information is returned as written, not re-encoded.
    if (!parsed.isValid() || parsed.userInfo().isEmpty())
        return url;
    return urlForLog(parsed);
}
