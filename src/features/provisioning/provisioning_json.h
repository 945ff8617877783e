#pragma once

#include "core/utils/parsing_utils.h"

#include <QString>

#include <optional>

// Lenient readers for the provisioning server's JSON replies, whose fields come as strings,
// numbers or booleans depending on the server.

using ProvisioningObject = std::optional<simdjson::dom::object>;

// The member `key` of `object`, or a missing-field result when there is no object.
[[nodiscard]] JsonLookup provisioningMember(const ProvisioningObject &object, const char *key);

// The value's text form, trimmed; nothing for a missing, null or blank value.
[[nodiscard]] std::optional<QString> provisioningText(const JsonLookup &lookup);

// A boolean from true/false, a number (non-zero is true) or the words "true", "1", "yes", "ok" and
// "false", "0", "no" in any case; nothing for anything else.
[[nodiscard]] std::optional<bool> provisioningBool(const JsonLookup &lookup);
