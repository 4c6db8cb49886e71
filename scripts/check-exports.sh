#!/usr/bin/env bash
# Checks that the plug-ins of a build without the tests export none of the
# exports that only the tests call: those written between
# "#ifdef TZ_PLUGIN_TEST_DOORS" and "#endif" in a plug-in's sources
# (platform/include/tz/platform/PluginExport.h). Also checks that no plug-in
# reaches thread-local storage through __tls_get_addr: a plug-in loaded late
# then gets a dynamic block per thread, which the leak checker of the
# sanitizer build misreads now and then (thread_local in a plug-in takes
# __attribute__((tls_model("initial-exec")))). And that no test-only plug-in
# folder was built. And that the application core's library has none of the
# tests' token hasher (app/testing/TzTestHashChecks.h).
#   check-exports.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: check-exports.sh <build folder>}
doors=$(awk '/^#ifdef TZ_PLUGIN_TEST_DOORS/{on=1; next} /^#endif/{on=0} on && /TZ_PLUGIN_EXPORT/ {
          sub(/.*TZ_PLUGIN_EXPORT[^(]* /, ""); sub(/\(.*/, ""); print }' plugins/*/*.cpp | sort -u)
found=0
for so in "$dir"/bin/plugins/TzBDLL*.so; do
  [ -e "$so" ] || continue
  exports=$(nm -D --defined-only "$so" | awk '$2 == "T" { print $3 }')
  for door in $doors; do
    if grep -qx "$door" <<<"$exports"; then
      echo "$(basename "$so") exports the test-only $door"
      found=1
    fi
  done
done
for so in "$dir"/bin/plugins/TzBDLL*.so; do
  [ -e "$so" ] || continue
  # (grep reads it all: under pipefail an early -q exit could fail nm on its broken pipe)
  if nm -D --undefined-only "$so" | grep -w __tls_get_addr >/dev/null; then
    echo "$(basename "$so") uses dynamic thread-local storage (__tls_get_addr)"
    found=1
  fi
done
# The tests' own plug-ins live in folders of their own, built only with them.
if [ -e "$dir/bin/refiotest" ]; then
  echo "the tests' import plug-in folder bin/refiotest was built without the tests"
  found=1
fi
# The tests' token hasher is compiled in with the tests only.
if [ -e "$dir/bin/libtzlib.so" ] && nm -D --defined-only "$dir/bin/libtzlib.so" | grep TestHashCheck >/dev/null; then
  echo "libtzlib.so has the tests' token hasher (TzSetTestHashCheck)"
  found=1
fi
[ "$found" = 0 ] && echo "no plug-in exports a test-only export ($(wc -w <<<"$doors") known)"
exit "$found"
