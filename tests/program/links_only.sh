#!/bin/sh
# Fails when a program loads a shared library other than the C/C++ runtime, the sanitizers' and
# the ones named after it; ldd lists the whole closure, dependencies of dependencies included.
#   links_only.sh <program> <library name>...
set -eu
program=$1
shift
allowed='linux-vdso|ld-linux-x86-64|libc|libm|libstdc\+\+|libgcc_s|libasan|libubsan'
for library in "$@"; do
  allowed="$allowed|$library"
done
loaded=$(ldd "$program" | awk '{ print $1 }' | sed 's#.*/##')
echo "$loaded"
others=$(echo "$loaded" | grep -Ev "^($allowed)\.so" || true)
if [ -n "$others" ]; then
  echo "$program also loads: $(echo "$others" | tr "\n" " ")" >&2
  exit 1
fi
