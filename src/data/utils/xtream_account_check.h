#pragma once

#include "core/network/xtream_http_client.h"
#include "core/utils/parsing_utils.h"

#include <optional>

// Fails with InvalidCredentialsException or ExpiredAccountException when a player-API reply's
// "user_info" refuses the login or names a dead account; any other reply passes.
void throwIfXtreamAuthInvalid(const JsonValue &reply);

// Some panels answer a list as an object keyed "0", "1", ...: such a reply is replaced by the
// list of its values, in the reply's order. Answers whether it was.
bool unwrapXtreamNumberedList(XtreamResponseBody &body);

// The items of a player-API list reply: ParsingException when the reply is no JSON at all (an
// HTML page, an empty body), the failures above when it refuses the login, none for any other
// JSON that is not a list (a list keyed "0", "1", ... is read as the list). The items live as
// long as `body`.
[[nodiscard]] std::optional<simdjson::dom::array> xtreamReplyItems(XtreamResponseBody &body);
