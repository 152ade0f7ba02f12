#!/usr/bin/env python3
"""The POSIX platform's files call down only: from the symbols each object file defines and
uses, no file calls a file that calls it back (no cycle, however long), and no file calls into a
folder above its own. The layers, bottom first: os; keys and console_model side by side (neither
calls the other); terminal; api.

usage: call_graph_test.py NM OBJECT...   (the platform library's object files)"""
import os
import subprocess
import sys

LAYERS = {"os": 0, "keys": 1, "console_model": 1, "terminal": 2, "api": 3}


def symbols(nm, path):
    """The symbols the object file defines and those it uses."""
    lines = subprocess.run([nm, "--defined-only", "--extern-only", "-P", path],
                           capture_output=True, text=True, check=True).stdout.splitlines()
    defined = {line.split()[0] for line in lines if line.split()[1] not in "Uuvw"}
    lines = subprocess.run([nm, "--undefined-only", "-P", path], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    return defined, {line.split()[0] for line in lines}


def source_of(path):
    """The source file of an object file, from its folder under posix/: terminal/mirror.cpp."""
    parts = path.split(os.sep)
    return "/".join(parts[parts.index("posix") + 1:])[:-len(".o")] if "posix" in parts else path


def call_graph(nm, paths):
    objects = {source_of(path): symbols(nm, path) for path in paths}
    owner = {s: key for key, (defined, _) in objects.items() for s in defined}
    return {key: sorted({owner[s] for s in used if s in owner and owner[s] != key})
            for key, (_, used) in objects.items()}


def cycle(graph):
    """A cycle of calls, as the files on it, or None."""
    state = {}

    def visit(node, path):
        state[node] = "open"
        for callee in graph.get(node, []):
            if state.get(callee) == "open":
                return path[path.index(callee):] + [callee]
            if callee not in state:
                found = visit(callee, path + [callee])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main():
    nm, paths = sys.argv[1], sys.argv[2:]
    graph = call_graph(nm, paths)
    problems = []
    found = cycle(graph)
    if found:
        problems.append("files that call each other: " + " -> ".join(found))
    for caller, callees in sorted(graph.items()):
        layer = caller.split("/")[0]
        for callee in callees:
            other = callee.split("/")[0]
            if other == layer:
                continue
            if other not in LAYERS or layer not in LAYERS:
                continue
            if LAYERS[other] >= LAYERS[layer]:
                problems.append(f"{caller} calls {callee}, in a folder that is not below its own")
    for problem in problems:
        print(problem)
    print(f"{len(graph)} files, {sum(map(len, graph.values()))} calls between them")
    return 1 if problems or not graph else 0


if __name__ == "__main__":
    sys.exit(main())
