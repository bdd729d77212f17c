#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Keeps a fuzzer's corpus small: FUZZER CORPUS MAX DIR...

Runs FUZZER's merge (-merge=1, edges only: -use_counters=0) over CORPUS and
the DIRs to learn which edges of the game each input reaches, then keeps in
CORPUS the inputs that reach the most edges between them, picked greedily
(the input that adds the most edges first, the smaller one on a tie) until
no input adds an edge or MAX are kept. Inputs with a name of their own
(not libFuzzer's 40 hex digits) are regression inputs and always stay.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

HASH = re.compile(r"^[0-9a-f]{40}$")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    fuzzer, corpus, most = sys.argv[1], sys.argv[2], int(sys.argv[3])
    dirs = [corpus] + sys.argv[4:]
    with tempfile.TemporaryDirectory() as tmp:
        control = os.path.join(tmp, "control")
        out = os.path.join(tmp, "out")
        os.mkdir(out)
        subprocess.run([fuzzer, "-merge=1", "-use_counters=0", "-merge_control_file=" + control, out] + dirs,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(control) as f:
            lines = f.read().splitlines()
    n = int(lines[0])
    files = lines[2:2 + n]
    edges = {}
    for line in lines[2 + n:]:
        w = line.split()
        if w and w[0] == "COV":
            edges[int(w[1])] = set(map(int, w[2:]))
    sizes = {i: os.path.getsize(p) for i, p in enumerate(files)}

    named = {i for i, p in enumerate(files)
             if os.path.dirname(os.path.abspath(p)) == os.path.abspath(corpus)
             and not HASH.match(os.path.basename(p))}
    covered = set()
    for i in named:
        covered |= edges.get(i, set())
    picked = []
    left = set(edges) - named
    while left and len(picked) + len(named) < most:
        best = max(left, key=lambda i: (len(edges[i] - covered), -sizes[i]))
        if not edges[best] - covered:
            break
        covered |= edges[best]
        picked.append(best)
        left.discard(best)

    keep = {os.path.basename(files[i]) for i in named}
    chosen = {}
    for i in picked:
        with open(files[i], "rb") as f:
            data = f.read()
        name = hashlib.sha1(data).hexdigest()
        chosen[name] = data
    for name in os.listdir(corpus):
        if name not in keep and name not in chosen:
            os.remove(os.path.join(corpus, name))
    for name, data in chosen.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)
    total = set().union(*edges.values()) if edges else set()
    print(f"{len(keep) + len(chosen)} inputs kept ({len(keep)} named), "
          f"{len(covered)} of the {len(total)} edges the inputs reach")


if __name__ == "__main__":
    main()
