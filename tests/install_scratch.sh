# Sourced by the editor tests once their skips are past, with installed_at set (empty, or
# the --prefix given): a scratch folder removed on exit, fail(), and $prefix, into which
# this build ("$1" is cmake, "$2" the build folder) is installed unless one was given.
name=$(basename "$0" .sh)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zqk-$name.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$name: $*" >&2
  exit 1
}

prefix=${installed_at:-$scratch/usr}
[ -n "$installed_at" ] || "$1" --install "$2" --prefix "$prefix" >/dev/null ||
  fail "cmake --install failed"
