#!/usr/bin/env python3
"""Renders preview pictures of the generated assets; see assetgen/preview.py."""
import os
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from assetgen import preview  # noqa: E402

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    resources = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    out = sys.argv[2] if len(sys.argv) > 2 else "/tmp/asset-previews"
    preview.run(resources, out)
    print("previews in", out)
