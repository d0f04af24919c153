#!/usr/bin/env bash
# Fails when a file of kiv_core, or a header of Kiv's that one of them includes, includes a Qt
# Widgets header or a file of src/app/. kiv_core is the library that tests use without any window
# system, and the application sits above everything else.
# Usage: tools/check-core-includes.sh BUILD_DIR (a configured build directory).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 BUILD_DIR}
list="$build/kiv_core_files.txt"
[ -f "$list" ] || { echo "no $list: configure $build first" >&2; exit 1; }

widgets_dir=$(sed -n 's/^widgets-includes: \([^;]*\).*/\1/p' "$list")
[ -d "$widgets_dir" ] || { echo "Qt Widgets headers not found at '$widgets_dir'" >&2; exit 1; }
declare -A widget_header=()
for header in "$widgets_dir"/*; do
    widget_header[$(basename "$header")]=1
done

# The core's own sources, then every header of src/ that they reach.
declare -A seen=()
queue=()
while read -r file; do
    case "$file" in "$PWD"/src/*) queue+=("${file#"$PWD"/}") ;; esac
done < <(tail -n +2 "$list")

failures=0
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    [ -n "${seen[$file]:-}" ] && continue
    seen[$file]=1
    while IFS= read -r included; do
        name=${included#QtWidgets/}
        if [[ "$included" == app/* ]]; then
            echo "$file: kiv_core includes the application: $included"
            failures=$((failures + 1))
        elif [[ "$included" == QtWidgets/* ]] || [ -n "${widget_header[$name]:-}" ]; then
            echo "$file: kiv_core includes a widget header: $included"
            failures=$((failures + 1))
        elif [ -f "src/$included" ]; then
            queue+=("src/$included")
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$file")
done

if [ "$failures" -gt 0 ]; then
    echo "kiv_core must not depend on Qt Widgets or on src/app/ ($failures includes)" >&2
    exit 1
fi
echo "kiv_core: ${#seen[@]} files, no widget or application includes"
