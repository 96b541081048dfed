#!/usr/bin/env python3
"""Writes the page's shell with its own texts in every catalogue's language.

usage: page_texts.py SHELL_IN SHELL_OUT CATALOGUE.po...

The page shows a few texts before the game (and its catalogues) have arrived: the ones its
script passes to `_('...')`. Their translated entries go into the shell in place of
`{/*tavimo-texts*/}`, one table per language, named as the catalogue's file; a fuzzy or empty
entry is left out, so that text stays English.
"""
import json
import re
import sys
from pathlib import Path

PLACEHOLDER = "{/*tavimo-texts*/}"


def unquote(text):
    return json.loads('"' + text + '"')


def entries(po_text):
    """msgid -> msgstr of a catalogue's translated, not fuzzy, singular entries."""
    out = {}
    for block in re.split(r"\n\s*\n", po_text):
        if re.search(r"^#,.*\bfuzzy\b", block, re.M):
            continue
        fields = {}
        key = None
        for line in block.splitlines():
            m = re.match(r'^(msgid|msgstr|msgctxt|msgid_plural)\s+"(.*)"\s*$', line)
            if m:
                key = m.group(1)
                fields[key] = unquote(m.group(2))
            elif key and re.match(r'^\s*"(.*)"\s*$', line):
                fields[key] += unquote(re.match(r'^\s*"(.*)"\s*$', line).group(1))
            else:
                key = None
        if fields.get("msgid") and fields.get("msgstr") and "msgctxt" not in fields and "msgid_plural" not in fields:
            out[fields["msgid"]] = fields["msgstr"]
    return out


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    shell = Path(argv[1]).read_text(encoding="utf-8")
    if PLACEHOLDER not in shell:
        sys.exit(f"page_texts: {argv[1]} has no {PLACEHOLDER}")
    ids = {unquote(m) for m in re.findall(r"\b_\('((?:[^'\\]|\\.)*)'\)", shell)}
    tables = {}
    for po in sorted(argv[3:]):
        found = entries(Path(po).read_text(encoding="utf-8"))
        table = {i: found[i] for i in sorted(ids) if i in found}
        if table:
            tables[Path(po).stem] = table
    # Inside a <script>: no text may close it.
    text = json.dumps(tables, ensure_ascii=False, sort_keys=True).replace("</", "<\\/")
    Path(argv[2]).write_text(shell.replace(PLACEHOLDER, text), encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv)
