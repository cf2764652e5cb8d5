#!/usr/bin/env bash
# Brings the icons named in resources/icons/icons.map from the @tabler/icons npm package (MIT)
# into resources/icons/, one <symbol name>.svg per entry, with the package's licence beside them.
# Only the mapped icons are copied, so the repository holds just what the program shows; builds
# never need npm.
#
#   tools/fetch-icons.sh                         re-copy every mapped icon
#   tools/fetch-icons.sh flame=flame.fill ...    map (or re-map) symbols first, then copy;
#                                                the tabler name may carry its style:
#                                                filled/flame=flame.fill (outline when omitted)
set -euo pipefail
cd "$(dirname "$0")/.."

version="${TABLER_ICONS_VERSION:-3.57.0}"
icons=resources/icons
map="$icons/icons.map"

for arg in "$@"; do
    if [[ "$arg" != *=* ]]; then
        echo "usage: $0 [<tabler-name>=<symbol-name> ...]" >&2
        exit 2
    fi
    source="${arg%%=*}"
    symbol="${arg#*=}"
    [[ "$source" == */* ]] || source="outline/$source"
    if grep -q "^${symbol//./\\.}[[:space:]]" "$map"; then
        awk -v s="$symbol" -v src="$source" \
            '$1 == s { printf "%-36s %s\n", s, src; next } { print }' "$map" > "$map.new"
        mv "$map.new" "$map"
    else
        printf '%-36s %s\n' "$symbol" "$source" >> "$map"
    fi
done

if ! command -v npm >/dev/null; then
    echo "npm is needed to fetch icons (Debian: apt-get install npm)" >&2
    exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
npm install --silent --no-audit --no-fund --prefix "$work" "@tabler/icons@$version" >/dev/null
package="$work/node_modules/@tabler/icons"

wanted=()
status=0
while read -r symbol source _; do
    [[ -z "$symbol" || "$symbol" == \#* ]] && continue
    wanted+=("$symbol.svg")
    [[ "$source" == ours ]] && continue
    file="$package/icons/$source.svg"
    if [ ! -f "$file" ]; then
        echo "no tabler icon $source (for $symbol)" >&2
        status=1
        continue
    fi
    # The class attribute only names the tabler icon; the drawing itself is copied unchanged.
    sed '/^  class="icon/d' "$file" > "$icons/$symbol.svg"
done < "$map"

# Icons dropped from the map leave the folder too.
for file in "$icons"/*.svg; do
    name="$(basename "$file")"
    if ! printf '%s\n' "${wanted[@]}" | grep -qxF "$name"; then
        rm -f "$file"
    fi
done

cp "$package/LICENSE" "$icons/LICENSE.tabler-icons"
echo "tabler icons $version: ${#wanted[@]} symbols in $icons"
exit "$status"
