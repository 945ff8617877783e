/*
 * Validity, comparison and key all work on a normalized copy, so stray spaces around a stored user
 * name change none of them.
 */
#include "domain/entities/auth_credentials.h"

#include "core/utils/text_utils.h"
#include "core/utils/url_utils.h"

AuthCredentials AuthCredentials::normalized() const
{
    return AuthCredentials{normalizeBaseUrl(baseUrl), trimText(username), trimText(password)};
}

bool AuthCredentials::isValid() const
{
    const AuthCredentials n = normalized();
    return !n.baseUrl.isEmpty() && !n.username.isEmpty() && !n.password.isEmpty();
}

bool AuthCredentials::isSameAccount(const AuthCredentials &other) const
{
    const AuthCredentials a = normalized();
    const AuthCredentials b = other.normalized();
    return a.baseUrl == b.baseUrl && lowerText(a.username) == lowerText(b.username);
}

QString AuthCredentials::accountKey() const
{
    const AuthCredentials n = normalized();
    // Uses the same two parts as isSameAccount, so accounts that match there share one key.
    return n.baseUrl + QLatin1Char('|') + lowerText(n.username);
}
