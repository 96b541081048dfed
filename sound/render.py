#!/usr/bin/env python3
"""Renders every sound recipe in sound/sfx/ to a WAV file.

usage: render.py OUT_DIR [NAME...]   (all recipes when no name is given)
"""
import importlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "sfx"))

import synth  # noqa: E402


def main():
    out = sys.argv[1]
    names = sys.argv[2:] or sorted(f[:-3] for f in os.listdir(os.path.join(HERE, "sfx")) if f.endswith(".py"))
    os.makedirs(out, exist_ok=True)
    for name in names:
        samples = importlib.import_module(name).render()
        synth.write_wav(os.path.join(out, name + ".wav"), samples)


if __name__ == "__main__":
    main()
