#pragma once

#include "domain/entities/auth_session.h"
#include "platform/state/provider_container.h"

#include <optional>

// The signed-in account that the movie and series libraries follow: none when nobody is signed
// in. Everything that watches it is rebuilt when the account changes.
extern const FutureProvider<std::optional<AuthSession>> librarySessionProvider;
