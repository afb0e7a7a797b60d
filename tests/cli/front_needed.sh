#!/usr/bin/env bash
# tests/cli/front_needed.sh BIN_DIR SANITIZED: the shared libraries morvane-cli (the front) needs
# are the C library, libm and the dynamic loader, and the C++ run-time where it is not linked in
# (with the sanitizers' run-times in a sanitized build): loading the engine's libraries cost
# more than a search of the running program. The engine's own list is read too, so that a
# reader that sees nothing cannot pass.
set -uo pipefail
bin=$1
sanitized=$2
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
allowed='^(libstdc\+\+\.so\.6|libm\.so\.6|libgcc_s\.so\.1|libc\.so\.6|ld-linux[-a-z0-9_]*\.so\.[0-9]+)$'
[[ $sanitized == ON ]] && allowed='^(libstdc\+\+\.so\.6|libm\.so\.6|libgcc_s\.so\.1|libc\.so\.6|ld-linux[-a-z0-9_]*\.so\.[0-9]+|libasan\.so\.[0-9]+|libubsan\.so\.[0-9]+)$'
front=$(needed "$bin/morvane-cli")
engine=$(needed "$bin/morvane-cli-engine")
grep -q '^libcurl' <<<"$engine" || { echo "morvane-cli-engine's NEEDED list reads without libcurl: $engine"; exit 1; }
grep -q '^libc\.so' <<<"$front" || { echo "morvane-cli's NEEDED list could not be read"; exit 1; }
extra=$(grep -Ev "$allowed" <<<"$front")
[[ -z $extra ]] || { echo "morvane-cli needs more than the C and C++ run-times:"; echo "$extra"; exit 1; }
echo "morvane-cli needs: $(tr '\n' ' ' <<<"$front")"
