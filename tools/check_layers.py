#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Holds src/ to the layers of src/layers.txt and prints its include graph.

    check_layers.py [--src DIR] [--graph] [--dot FILE]

Every file lies in a room: the longest folder of layers.txt its path starts
with (backend/sdl/x.cpp is in backend/sdl). Every #include of every .h and
.cpp under DIR (default: the src/ beside this script) is checked:
  - a quoted include must name a header that exists under DIR, in the
    file's own room or in a room its line of layers.txt allows;
  - no backend (a room of the "backends:" line) includes another, and no
    line of layers.txt may allow one to;
  - outside the platform, a platform header must be one of the game-facing
    ones, unless the room is marked "platform+";
  - an angle-bracket include outside the rooms marked "system" or
    "platform+" must be a header of the C++ standard library;
  - a header named by an "only NAME: FILES" line (<NAME.h>, <NAME/...>)
    may be included by those files alone, wherever they are;
  - no two modules (a .h with its .cpp) may include each other, directly or
    round a longer circle, and neither may two rooms.
With --graph the graph is printed by room and by module, every edge with
the layer numbers of its ends; --dot writes the module graph for Graphviz.
The exit status is 0 when the tree keeps to the layers, 1 when it does not,
2 when layers.txt cannot be read.
"""

import argparse
import fnmatch
import os
import re
import sys

STANDARD = set("""
algorithm any array atomic bitset cassert cctype cerrno cfloat chrono cinttypes
climits clocale cmath complex condition_variable csetjmp csignal cstdarg cstddef
cstdint cstdio cstdlib cstring ctime cwchar cwctype deque exception
forward_list fstream functional initializer_list iomanip ios iosfwd iostream
istream iterator limits list locale map memory mutex new numeric optional
ostream queue random ratio regex set sstream stack stdexcept streambuf string
string_view system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


SEAM = "platform"


def read_layers(path):
    """The rooms in order, bottom first: {room: (rank, allowed, plus,
    system)}, the game-facing platform headers, {header name: file
    patterns} and the backends."""
    layers, game_facing, only, backends = {}, set(), {}, set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                raise ValueError(f"{path}:{number}: no colon in {raw.strip()!r}")
            name, rest = (part.strip() for part in line.split(":", 1))
            if name == "game-facing":
                game_facing.update(rest.split())
                continue
            if name.startswith("only "):
                only.setdefault(name[5:].strip(), []).extend(rest.split())
                continue
            if name == "backends":
                backends.update(rest.split())
                continue
            allowed, plus, system = set(), False, False
            for dep in rest.split():
                if dep == "system":
                    system = True
                    continue
                if dep.endswith("+"):
                    dep, plus = dep[:-1], True
                if dep not in layers:
                    raise ValueError(f"{path}:{number}: {name} names {dep}, "
                                     "which is not a layer below it")
                allowed.add(dep)
            layers[name] = (len(layers), allowed, plus, system or plus)
    for name in sorted(backends):
        if name not in layers:
            raise ValueError(f"{path}: the backend {name} is not a room")
        for dep in sorted(layers[name][1] & backends):
            raise ValueError(f"{path}: {name} names {dep}: no backend includes another")
    return layers, game_facing, only, backends


def owner_of(header, only):
    """The NAME of the "only" line that claims an angle-bracket header."""
    for name in only:
        if header == name + ".h" or header.startswith(name + "/"):
            return name
    return None


def sources(src):
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, src).replace(os.sep, "/")


def module_of(rel):
    return os.path.splitext(rel)[0]


def room_of(rel, layers):
    """The room a path under src/ lies in: the longest room of layers.txt
    that is a folder above it; "" when there is none."""
    best = ""
    for name in layers:
        if rel.startswith(name + "/") and len(name) > len(best):
            best = name
    return best


def cycles(nodes, edges):
    """The strongly connected components of more than one node (Tarjan)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return out


def check(src, layers, game_facing, only, backends):
    faults = []
    module_edges, folder_edges, modules = {}, {}, set()
    for rel in sources(src):
        folder = room_of(rel, layers)
        modules.add(module_of(rel))
        if folder not in layers:
            where = os.path.dirname(rel) or "(top)"
            faults.append(f"{rel}: the folder {where} is not a room of layers.txt")
            continue
        _, allowed, plus, system = layers[folder]
        with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, header = m.groups()
                where = f"{rel}:{number}"
                if kind == "<":
                    owner = owner_of(header, only)
                    if owner is not None:
                        if not any(fnmatch.fnmatchcase(rel, pat) for pat in only[owner]):
                            faults.append(f"{where}: <{header}> is for "
                                          + ", ".join(only[owner]) + " alone")
                        continue
                    if not system and header not in STANDARD:
                        faults.append(f"{where}: <{header}> is not the C++ standard "
                                      f"library; {folder} may not include it")
                    continue
                target = room_of(header, layers)
                if not os.path.isfile(os.path.join(src, header)):
                    faults.append(f"{where}: \"{header}\" is no header of src/ "
                                  "(name headers from src/, folder first)")
                    continue
                if target != folder and folder in backends and target in backends:
                    faults.append(f"{where}: {folder} may not include \"{header}\" "
                                  "(no backend includes another)")
                    continue
                if target != folder and target not in allowed:
                    faults.append(f"{where}: {folder} may not include \"{header}\" "
                                  f"({target} is not below {folder} in layers.txt)")
                    continue
                if (target == SEAM and folder != SEAM and not plus
                        and header not in game_facing):
                    faults.append(f"{where}: \"{header}\" is for the backends; "
                                  "the game includes only " + ", ".join(sorted(game_facing)))
                    continue
                a, b = module_of(rel), module_of(header)
                if a != b:
                    module_edges.setdefault(a, set()).add(b)
                if folder != target:
                    folder_edges.setdefault(folder, set()).add(target)
    for comp in cycles(modules, module_edges):
        faults.append("modules in a circle: " + " -> ".join(comp))
    for comp in cycles(set(layers), folder_edges):
        faults.append("folders in a circle: " + " -> ".join(comp))
    return faults, module_edges, folder_edges


def print_graph(layers, module_edges, folder_edges):
    rank = {name: value[0] for name, value in layers.items()}
    print("Rooms, top first (layer number: rooms it includes):")
    for name in sorted(layers, key=lambda n: -rank[n]):
        deps = sorted(folder_edges.get(name, ()), key=lambda n: -rank[n])
        print(f"  {rank[name]:2} {name:16} -> " + (" ".join(deps) if deps else "(nothing)"))
    print("Modules, top first (module -> modules it includes):")
    for a in sorted(module_edges, key=lambda m: (-rank.get(room_of(m, layers), -1), m)):
        deps = sorted(module_edges[a], key=lambda m: (-rank.get(room_of(m, layers), -1), m))
        print(f"  {a:30} -> " + " ".join(deps))


def write_dot(path, layers, module_edges):
    rank = {name: value[0] for name, value in layers.items()}
    with open(path, "w", encoding="utf-8") as f:
        f.write("digraph includes {\n  rankdir=TB;\n  node [shape=box];\n")
        for name in sorted(layers, key=lambda n: -rank[n]):
            f.write(f'  subgraph "cluster_{name}" {{ label="{rank[name]} {name}";\n')
            nodes = {m for m in module_edges if room_of(m, layers) == name}
            nodes |= {d for deps in module_edges.values() for d in deps
                      if room_of(d, layers) == name}
            for m in sorted(nodes):
                f.write(f'    "{m}";\n')
            f.write("  }\n")
        for a in sorted(module_edges):
            for b in sorted(module_edges[a]):
                f.write(f'  "{a}" -> "{b}";\n')
        f.write("}\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--src", default=os.path.join(here, "..", "src"))
    parser.add_argument("--graph", action="store_true")
    parser.add_argument("--dot")
    args = parser.parse_args()
    try:
        layers, game_facing, only, backends = read_layers(os.path.join(args.src, "layers.txt"))
    except (OSError, ValueError) as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    faults, module_edges, folder_edges = check(args.src, layers, game_facing, only, backends)
    if args.graph:
        print_graph(layers, module_edges, folder_edges)
    if args.dot:
        write_dot(args.dot, layers, module_edges)
    for fault in faults:
        print(f"check_layers: {fault}", file=sys.stderr)
    if faults:
        print(f"check_layers: {len(faults)} include(s) break the layers", file=sys.stderr)
        return 1
    print(f"check_layers: every include points down ({len(module_edges)} modules "
          f"with includes, {sum(len(v) for v in module_edges.values())} edges)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
