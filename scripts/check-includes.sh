#!/usr/bin/env bash
# Fails when a source includes one of our headers from a layer above its own.
# The layers, bottom up: link/; core/; lookandfeel/; the pages (firmware/, mixview/, recall/, files/);
# app/ composes everything. standin/ stands in for the hardware beside link/. tests/, bench/ and fuzz/ may
# include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders each folder may include from (its own folder is always allowed).
allowed_for() {
  case "$1" in
    link)        echo "link" ;;
    core)        echo "link core" ;;
    lookandfeel) echo "link core lookandfeel" ;;
    firmware|mixview|recall|files) echo "link core lookandfeel" ;;
    standin)     echo "link firmware standin" ;;
    resources)   echo "resources" ;;
    app)         echo "*" ;;
    *)           echo "" ;;
  esac
}

failures=0
while IFS= read -r file; do
  layer="${file%%/*}"
  case "$layer" in tests|bench|fuzz|cmake) continue ;; esac
  allowed="$(allowed_for "$layer")"
  [ "$allowed" = "*" ] && continue
  while IFS= read -r line; do
    header="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/' <<<"$line")"
    case "$header" in */*) ;; *) continue ;; esac   # a sibling in the same folder
    target="${header%%/*}"
    [ "$target" = "$layer" ] && continue
    ok=0
    for a in $allowed; do [ "$a" = "$target" ] && ok=1; done
    if [ $ok -eq 0 ]; then
      echo "upward include: $file includes \"$header\" ($layer/ may include only: $allowed)"
      failures=$((failures + 1))
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$file" || true)
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp')

if [ $failures -gt 0 ]; then
  echo "check-includes: $failures upward include(s)"
  exit 1
fi
echo "check-includes: every include runs downward"
