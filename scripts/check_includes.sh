#!/usr/bin/env bash
# Checks the include rules of docs/architecture.md over src/; prints each break and exits non-zero
# when there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"
status=0
fail() { echo "include rule: $1" >&2; status=1; }

while IFS= read -r line; do
    fail "platform includes only platform: $line"
done < <(grep -rnE '^#include "' platform | grep -vE '#include "(platform/|moc_)' || true)

while IFS= read -r line; do
    fail "domain and core include neither data, features nor presentation: $line"
done < <(grep -rnE '^#include "(data|features|presentation|diagnostics|performance)/' domain core || true)

while IFS= read -r line; do
    fail "config includes only config, platform and core utilities: $line"
done < <(grep -rnE '^#include "' config | grep -vE '#include "((config|platform|core/utils)/|moc_)' || true)

while IFS= read -r line; do
    fail "data includes neither presentation nor features: $line"
done < <(grep -rnE '^#include "(presentation|features)/' data || true)

# features/ sits below presentation/ (the provisioning providers are wired in
# presentation/controllers/), so the two never include each other in a cycle.
while IFS= read -r line; do
    fail "features never includes presentation: $line"
done < <(grep -rnE '^#include "presentation/' features || true)

# Controllers and services never include screens or widgets; the player controllers (under
# screens/player/controllers/) include only their own folder and the player's models.
while IFS= read -r line; do
    fail "controllers and services include neither screens nor widgets: $line"
done < <(grep -rnE '^#include "presentation/(screens|widgets)/' presentation/controllers presentation/services \
             presentation/live_tv/services || true)
while IFS= read -r line; do
    fail "the player controllers include no screen or widget: $line"
done < <(grep -rnE '^#include "presentation/(screens|widgets)/' presentation/screens/player/controllers \
             | grep -vE '#include "presentation/screens/player/(controllers|models)/' || true)

# Utilities and localization are below the controllers.
while IFS= read -r line; do
    fail "utils and localization never include controllers: $line"
done < <(grep -rnE '^#include "presentation/controllers/' presentation/utils presentation/localization || true)

# The controller manager reports its active handle through ActivePlayerSet; playback/ never
# includes the registry's services/ folder (which includes playback/).
while IFS= read -r line; do
    fail "playback never includes services: $line"
done < <(grep -rnE '^#include "presentation/services/' presentation/playback || true)

# Only the provider wiring includes a data-layer implementation header (and each implementation
# its own header).
while IFS= read -r line; do
    file="${line%%:*}"
    header="$(sed -E 's/.*#include "([^"]+)".*/\1/' <<< "$line")"
    [ "$file" = presentation/controllers/providers.cpp ] && continue
    [ "${file%.*}" = "${header%.*}" ] && continue
    fail "only the provider wiring includes an implementation: $line"
done < <(grep -rnE '^#include "(data|domain|core|presentation|features)/[^"]*_impl\.h"' . | sed 's|^\./||' || true)

exit $status
