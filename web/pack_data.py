#!/usr/bin/env python3
"""Packs the page's files into data packages and lists them in packages.json.

A device fetches the packages of its own density only ("1x" or "hd", the engine's "-hd"
rule), the menu's before the first frame and the steps' right after it; the scenarios only
for a page that plays one. packages.json is the one list of them for the page and its
service worker: per package its file, part, density, size and where each file lies in it.

Usage: pack_data.py OUT_DIR SOURCE@DEST... (a folder or a file, mounted at DEST).
"""
import hashlib
import json
import os
import sys

# What the menu shows and plays (its pictures, the promotion strip's, the ad banner's frame,
# the button sound), besides the fonts and the settings files.
MENU_PICTURES = ('/resources/menu/', '/resources/cross/', '/resources/border1')
MENU_SOUNDS = ('/resources/sfx/button.ogg',)
# The sounds ship as .ogg only (stb_vorbis decodes them).
SKIPPED_SUFFIXES = ('.mp3',)


def package_of(dest):
    """The package a file belongs to: (part, density)."""
    if dest.startswith('/scenarios/'):
        return 'scenarios', None
    if dest.endswith('.png') and dest.startswith('/resources/'):
        density = 'hd' if dest.endswith('-hd.png') else '1x'
        return ('menu' if dest.startswith(MENU_PICTURES) else 'game'), density
    if dest.startswith('/resources/sfx/'):
        return ('menu' if dest in MENU_SOUNDS else 'game'), None
    return 'menu', None


def files_of(mounts):
    for mount in mounts:
        source, _, dest = mount.partition('@')
        if os.path.isdir(source):
            for root, dirs, names in os.walk(source, followlinks=True):
                dirs.sort()
                for name in sorted(names):
                    path = os.path.join(root, name)
                    yield path, dest.rstrip('/') + '/' + os.path.relpath(path, source).replace(os.sep, '/')
        elif os.path.isfile(source):
            yield source, dest
        else:
            sys.exit(f'pack_data: no such file or folder: {source}')


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out_dir, mounts = sys.argv[1], sys.argv[2:]
    packages = {}
    for source, dest in files_of(mounts):
        if dest.endswith(SKIPPED_SUFFIXES):
            continue
        packages.setdefault(package_of(dest), []).append((source, dest))

    os.makedirs(out_dir, exist_ok=True)
    listed = []
    version = hashlib.sha256()
    order = {'menu': 0, 'game': 1, 'scenarios': 2}
    for (part, density), files in sorted(packages.items(), key=lambda kv: (order[kv[0][0]], kv[0][1] or '')):
        name = part if density is None else f'{part}-{density}'
        layout, offset = [], 0
        data = bytearray()
        for source, dest in sorted(files, key=lambda f: f[1]):
            with open(source, 'rb') as f:
                content = f.read()
            layout.append([dest, offset, offset + len(content)])
            data += content
            offset += len(content)
        file_name = name + '.data'
        tmp = os.path.join(out_dir, file_name + '.tmp')
        with open(tmp, 'wb') as f:
            f.write(data)
        os.replace(tmp, os.path.join(out_dir, file_name))
        digest = hashlib.sha256(data).hexdigest()
        version.update(digest.encode())
        listed.append({'name': name, 'file': file_name, 'part': part, 'density': density,
                       'size': len(data), 'sha256': digest, 'files': layout})

    listing = {'version': version.hexdigest()[:16], 'packages': listed}
    tmp = os.path.join(out_dir, 'packages.json.tmp')
    with open(tmp, 'w') as f:
        json.dump(listing, f, separators=(',', ':'))
    os.replace(tmp, os.path.join(out_dir, 'packages.json'))


if __name__ == '__main__':
    main()
