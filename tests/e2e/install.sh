#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds a small external-predicate
# library against the installed header and object file only, and runs the
# installed program on a program that uses it.
# Usage: install.sh BUILD_DIR CXX
set -eu
build=$1
cxx=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cmake --install "$build" --prefix "$dir/prefix" >/dev/null
mkdir "$dir/libs"
cat > "$dir/twice.cpp" <<'CPP'
#include "plugin/tarnoc.h"
// #twice(X, Y): Y = 2 * X, with the patterns ii (base) and io.
extern "C" bool twice_ii(CONSTANT* a, unsigned arity) {
    return arity == 2 && a[0].isInt() && a[1].isInt() && 2LL * a[0].toInt() == a[1].toInt();
}
extern "C" bool twice_io(CONSTANT* a, unsigned arity) {
    if (arity != 2 || !a[0].isInt() || 2LL * a[0].toInt() > 2147483647LL) return false;
    a[1] = CONSTANT(2 * a[0].toInt());
    return true;
}
CPP
"$cxx" -std=c++20 -shared -fPIC -I"$dir/prefix/include/qorvel" "$dir/twice.cpp" \
  "$dir/prefix/lib/qorvel/tarnoc.o" -o "$dir/libs/twice.so"
printf '#include <twice>\n#maxint=10.\nn(1). n(3).\nd(X,Y) :- n(X), #twice(X,Y).\n' > "$dir/p.dl"
out=$("$dir/prefix/bin/qorvel" -silent -libpath="$dir/libs/" "$dir/p.dl" </dev/null)
expected='{n(1), n(3), d(1,2), d(3,6)}'
if [ "$out" != "$expected" ]; then
  echo "expected: $expected"
  echo "got:      $out"
  exit 1
fi
