#!/usr/bin/env bash
# Writes the template of every text the game can show (po/tavimo.pot, or the file given): the
# alerts' texts in the code (eng::tr, eng::N_), the page's own (tavimoText in web/shell.html), the
# desktop entry and the AppStream metainfo. Each language's catalogue is po/<language>.po, kept
# in step with `msgmerge --update po/<language>.po po/tavimo.pot`.
set -eu
cd "$(dirname "$0")/.."
out=${1:-po/tavimo.pot}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Every source of the game's modules, in a stable order.
git ls-files -- '*.cpp' '*.h' | grep -v -e '^tests/' -e '^bench/' -e '^fuzz/' -e '^tools/' | LC_ALL=C sort > "$tmp/sources"
common=(--from-code=UTF-8 --add-comments=TRANSLATORS: --sort-by-file --package-name=tavimo
        --msgid-bugs-address=games@mirovak.com)
xgettext "${common[@]}" -L C++ --keyword= --keyword=tr --keyword=N_ --files-from="$tmp/sources" -o "$tmp/code.pot"
# The page's scripts alone, on their own lines, so the references name shell.html's lines.
mkdir -p "$tmp/web"
awk '/<script>/ { inside = 1; print ""; next } /<\/script>/ { inside = 0 } { print (inside ? $0 : "") }' \
  web/shell.html > "$tmp/web/shell.html.js"
(cd "$tmp" && xgettext "${common[@]}" -L JavaScript --keyword= --keyword=_ web/shell.html.js -o page.pot)
sed -i 's|#: web/shell.html.js:|#: web/shell.html:|' "$tmp/page.pot"
xgettext "${common[@]}" -L Desktop packaging/com.mirovak.tavimo.desktop.in -o "$tmp/desktop.pot"
xgettext "${common[@]}" --its=/usr/share/gettext/its/metainfo.its packaging/com.mirovak.tavimo.metainfo.xml.in \
  -o "$tmp/metainfo.pot"
msgcat --use-first --sort-by-file "$tmp/code.pot" "$tmp/page.pot" "$tmp/desktop.pot" "$tmp/metainfo.pot" -o "$tmp/all.pot"
# msgcat keeps the first header: give it the template's own, with no creation date, so the
# committed template changes only with its texts.
sed -e '/^"POT-Creation-Date:/d' -e 's/^"Content-Type: text\/plain; charset=CHARSET\\n"/"Content-Type: text\/plain; charset=UTF-8\\n"/' \
  "$tmp/all.pot" > "$out"
