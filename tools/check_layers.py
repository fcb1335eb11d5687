#!/usr/bin/env python3
"""The layers of the sources, bottom-up: a file may include the headers of
its own folder and of the folders below it, never of one above.  Prints every
include that runs upward and fails when there is one."""
import pathlib
import re
import sys

LAYERS = [
    ["platform"],
    ["source"],
    ["run"],
    ["config", "report"],
    ["formats"],
    ["datafiles", "screen", "programs", "tree", "xref", "model"],
    ["app"],
    ["views"],
    ["lsp"],
    ["driver"],
    ["main.cpp"],
]
LEVEL = {folder: n for n, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.M)

root = pathlib.Path(__file__).resolve().parent.parent / "src"
upward = []
for path in sorted(list(root.rglob("*.cpp")) + list(root.rglob("*.h"))):
    rel = path.relative_to(root)
    own = rel.parts[0]
    if own not in LEVEL:
        upward.append("%s: its folder has no layer in tools/check_layers.py" % rel)
        continue
    for folder in INCLUDE.findall(path.read_text(errors="replace")):
        if folder not in LEVEL:
            upward.append("%s includes %s/, which has no layer" % (rel, folder))
        elif LEVEL[folder] > LEVEL[own]:
            upward.append("%s includes %s/, a layer above its own" % (rel, folder))
for line in upward:
    print("layers: " + line)
if upward:
    sys.exit(1)
print("layers: every include of src/ runs down or stays in its layer")
