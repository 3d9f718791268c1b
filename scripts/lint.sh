#!/usr/bin/env bash
# C++: clang-format (check) and clang-tidy over the project's own sources.
# TypeScript: ESLint with typescript-eslint.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t cpp < <(git ls-files 'host/*.cpp' 'host/*.h' 'host/*.hpp' 'devservice/*.cpp' 'devservice/*.h' 'devservice/*.hpp')
status=0
if [ ${#cpp[@]} -gt 0 ]; then
  clang-format --dry-run --Werror "${cpp[@]}" || status=1
  if [ -f build/compile_commands.json ]; then
    mapfile -t units < <(printf '%s\n' "${cpp[@]}" | grep '\.cpp$')
    printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p build --quiet || status=1
  else
    echo "lint: no build/compile_commands.json; run 'make build' first for clang-tidy" >&2
    status=1
  fi
fi
(cd ui && npx eslint .) || status=1
exit $status
