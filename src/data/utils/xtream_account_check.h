#pragma once

#include "core/utils/parsing_utils.h"

// Fails with InvalidCredentialsException or ExpiredAccountException when a player-API reply's
// "user_info" refuses the login or names a dead account; any other reply passes.
void throwIfXtreamAuthInvalid(const JsonValue &reply);
