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
