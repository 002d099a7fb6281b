#!/usr/bin/env python3
"""Fails when the project's own libraries depend on each other in a circle.

Usage: check_library_graph.py SOURCE_DIR [cmake options...]

Configures SOURCE_DIR into a temporary build folder with `cmake --graphviz` (the build
folder of the tests is left alone: configuring it again while its tests run would rewrite
their files) and looks for cycles among the targets whose names start with "tp_". Each
cycle found is named, edge by edge, in the failure message.
"""
import os
import re
import subprocess
import sys
import tempfile

NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)",\s*shape\s*=\s*(\w+)')
# The shapes CMake gives libraries (static, shared, module, interface, object); executables
# are left out: nothing links them.
LIBRARY_SHAPES = {"octagon", "doubleoctagon", "tripleoctagon", "pentagon", "hexagon"}
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')


def read_graph(dot_text):
    names = {}
    edges = {}
    for line in dot_text.splitlines():
        node = NODE.match(line)
        if node:
            if node.group(3) in LIBRARY_SHAPES:
                names[node.group(1)] = node.group(2)
            continue
        edge = EDGE.match(line)
        if edge:
            edges.setdefault(edge.group(1), set()).add(edge.group(2))
    graph = {}
    for source, targets in edges.items():
        a = names.get(source, "")
        if not a.startswith("tp_"):
            continue
        for target in targets:
            b = names.get(target, "")
            if b.startswith("tp_"):
                graph.setdefault(a, set()).add(b)
    for name in names.values():
        if name.startswith("tp_"):
            graph.setdefault(name, set())
    return graph


def strongly_connected(graph):
    """Tarjan's algorithm, iterative; answers the components of more than one library (or
    a library that links itself)."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    found = []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1 or node in graph[node]:
                    found.append(sorted(component))
    return found


def one_cycle(graph, component):
    """A shortest circle through the component's first library, as a list of names."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in sorted(graph[node]):
            if child == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                path.reverse()
                return path + [start]
            if child in members and child not in previous:
                previous[child] = node
                queue.append(child)
    return component


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    source = sys.argv[1]
    options = sys.argv[2:]
    with tempfile.TemporaryDirectory(prefix="tp-graph-") as build:
        with open(os.path.join(build, "CMakeGraphVizOptions.cmake"), "w") as f:
            f.write("set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n")
        dot = os.path.join(build, "libraries.dot")
        configure = subprocess.run(["cmake", "-S", source, "-B", build, "--graphviz=" + dot] + options,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if configure.returncode != 0 or not os.path.exists(dot):
            print(configure.stdout)
            print("configuring the project for its library graph failed")
            return 1
        with open(dot) as f:
            graph = read_graph(f.read())
    cycles = strongly_connected(graph)
    edges = sum(len(targets) for targets in graph.values())
    if cycles:
        for component in cycles:
            print("library cycle: " + " -> ".join(one_cycle(graph, component)))
            if len(component) > 2:
                print("  (libraries caught in it: " + ", ".join(component) + ")")
        return 1
    print(f"no cycle among {len(graph)} libraries ({edges} links)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
