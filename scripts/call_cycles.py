#!/usr/bin/env python3
"""Lists the files of a library that call each other in a loop.

Reads the built object files: a file calls another when it needs a symbol the other defines
(nm's undefined and defined external symbols). Any group of files that reach each other is a
loop and is printed; the exit status is 1 when there is one.

    scripts/call_cycles.py build/app/CMakeFiles/duomira_window.dir build/view/CMakeFiles/duomira_view.dir
"""
import pathlib
import subprocess
import sys


def Symbols(obj, *flags):
    out = subprocess.run(["nm", "--format=posix", *flags, str(obj)], check=True, capture_output=True,
                         text=True).stdout
    symbols = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        # Strong definitions only: inline functions and templates are weak in every user.
        if flags == ("--defined-only", "--extern-only") and kind not in "TDBR":
            continue
        symbols.add(name)
    return symbols


def Call_Graph(folder):
    objects = sorted(pathlib.Path(folder).glob("*.o"))
    defined = {o.stem: Symbols(o, "--defined-only", "--extern-only") for o in objects}
    needed = {o.stem: Symbols(o, "--undefined-only") for o in objects}
    return {a: {b for b in defined if b != a and needed[a] & defined[b]} for a in defined}


def Loops(graph):
    """Tarjan's strongly connected components with more than one file."""
    index, low, stack, on_stack, loops = {}, {}, [], set(), []

    def Visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in graph[v]:
            if w not in index:
                Visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                loops.append(sorted(group))

    for v in graph:
        if v not in index:
            Visit(v)
    return loops


def main(folders):
    found = False
    for folder in folders:
        graph = Call_Graph(folder)
        if not graph:
            sys.exit(f"no object files in {folder}")
        for group in Loops(graph):
            found = True
            print(f"{folder}: files calling each other in a loop: " + ", ".join(group))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
