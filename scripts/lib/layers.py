#!/usr/bin/env python3
"""The layers as the compiler sees them.

Usage: layers.py SOURCE BUILD

Reads BUILD's compile_commands.json and asks the compiler (-MM -MG, with each file's own flags)
which headers every source file of src/, cli/, sim/ and bench/ includes, and each header of those
folders with the flags of a source file beside it. Files this build does not compile (the other
platform's) are read for their #include lines. The libraries each target links come from CMake's
file API (BUILD/.cmake/api/v1/reply). Every include and every link must follow one table of
allowed edges; each fault is printed as one line and the exit code is 1.
"""
import concurrent.futures
import glob
import json
import os
import re
import shlex
import subprocess
import sys

from compile_command import without_outputs

# protocol <- host <- operations <- report, text <- (dialog <- windows | cli | web).
# The simulator is protocol only; the benchmark drives the window.
ALLOWED = {
    "protocol": set(),
    "host": {"protocol"},
    "operations": {"host"},
    "report": {"operations"},
    "text": {"operations"},
    "dialog": {"text"},
    "windows": {"dialog"},
    "cli": {"text", "report"},
    "web": {"text", "report"},
    "sim": {"protocol"},
    "bench": {"windows"},
}

FOLDERS = {
    "src/protocol": "protocol",
    "src/host": "host",
    "src/operations": "operations",
    "src/report": "report",
    "src/text": "text",
    "src/dialog": "dialog",
    "src/ui": "windows",
    "src/win32": "windows",
    "resources": "windows",
    "cli": "cli",
    "web": "web",
    "sim": "sim",
    "bench": "bench",
}

# `#include "<layer>/x.h"`: the first folder of an include names the layer.
INCLUDE_PREFIX = {path.split("/")[-1]: layer for path, layer in FOLDERS.items() if "/" in path}

CHECKED = ("src/", "cli/", "sim/", "bench/", "web/")


def reachable(layer):
    seen, todo = {layer}, [layer]
    while todo:
        for below in ALLOWED.get(todo.pop(), ()):
            if below not in seen:
                seen.add(below)
                todo.append(below)
    return seen


def layer_of(relative):
    for folder, layer in FOLDERS.items():
        if relative == folder or relative.startswith(folder + "/"):
            return layer
    return None


class Checker:
    def __init__(self, source, build):
        self.source = os.path.realpath(source)
        self.build = os.path.realpath(build)
        self.faults = set()

    def relative(self, path):
        real = os.path.realpath(path)
        if real.startswith(self.source + os.sep):
            return os.path.relpath(real, self.source)
        return None

    def included_layer(self, name, directory):
        """The layer of one dependency the compiler listed: a path it found, or (-MG) the name
        as written when it found none."""
        path = name if os.path.isabs(name) else os.path.join(directory, name)
        if os.path.exists(path):
            relative = self.relative(path)
            return (layer_of(relative), relative) if relative else (None, None)
        return INCLUDE_PREFIX.get(name.split("/")[0]), name + " (not found)"

    def check_edge(self, subject, layer, verb, target, target_layer):
        if target_layer and target_layer not in reachable(layer):
            self.faults.add(f"{subject} ({layer}) {verb} {target} ({target_layer})")

    # --- includes ---------------------------------------------------------------------------
    def dependencies(self, arguments, directory, file, header):
        args = without_outputs(arguments, file)
        args += ["-MM", "-MG", "-w"] + (["-x", "c++-header"] if header else []) + [file]
        run = subprocess.run(args, cwd=directory, capture_output=True, text=True)
        if run.returncode != 0:
            self.faults.add(f"{self.relative(file)}: the compiler cannot read it: "
                            f"{run.stderr.strip().splitlines()[-1] if run.stderr else ''}")
            return []
        names = run.stdout.replace("\\\n", " ").split(":", 1)[-1].split()
        return names[1:]  # the first is the file itself

    def check_compiled(self, entry, file, header):
        relative = self.relative(file)
        layer = layer_of(relative)
        names = self.dependencies(entry["arguments"], entry["directory"], file, header)
        for name in names:
            target_layer, target = self.included_layer(name, entry["directory"])
            self.check_edge(relative, layer, "includes", target, target_layer)

    def check_text(self, relative):
        """A file no compiler here reads: its #include lines, resolved by their first folder or
        beside the file."""
        with open(os.path.join(self.source, relative), encoding="utf-8", errors="replace") as f:
            text = f.read()
        layer = layer_of(relative)
        for name in re.findall(r'^\s*#\s*include\s*"([^"]+)"', text, re.M):
            beside = os.path.normpath(os.path.join(os.path.dirname(relative), name))
            if os.path.exists(os.path.join(self.source, beside)):
                target_layer, target = layer_of(beside), beside
            else:
                target_layer, target = INCLUDE_PREFIX.get(name.split("/")[0]), name
            self.check_edge(relative, layer, "includes", target, target_layer)

    def check_includes(self):
        with open(os.path.join(self.build, "compile_commands.json")) as f:
            entries = json.load(f)
        compiled = {}
        for e in entries:
            if "arguments" not in e:
                e["arguments"] = shlex.split(e["command"])
            file = os.path.realpath(os.path.join(e["directory"], e["file"]))
            relative = self.relative(file)
            if relative and relative.startswith(CHECKED):
                compiled[relative] = e
        beside = {os.path.dirname(r): e for r, e in sorted(compiled.items())}
        work = [(e, os.path.join(self.source, r), False) for r, e in compiled.items()]
        unread = []
        for folder in CHECKED:
            for path in glob.glob(os.path.join(self.source, folder, "**", "*"), recursive=True):
                relative = os.path.relpath(path, self.source)
                if relative in compiled or not re.search(r"\.(h|hpp|c|cpp|rc)$", relative):
                    continue
                directory = os.path.dirname(relative)
                if relative.endswith((".h", ".hpp")) and directory in beside:
                    work.append((beside[directory], path, True))
                else:
                    unread.append(relative)
        with concurrent.futures.ThreadPoolExecutor(int(os.environ.get("JOBS", "2"))) as pool:
            list(pool.map(lambda w: self.check_compiled(*w), work))
        for relative in unread:
            self.check_text(relative)
        return len(work), len(unread)

    # --- link lines -------------------------------------------------------------------------
    def check_links(self):
        reply = os.path.join(self.build, ".cmake", "api", "v1", "reply")
        index = sorted(glob.glob(os.path.join(reply, "index-*.json")))
        if not index:
            self.faults.add("no CMake file API reply in the build (configure it again)")
            return 0
        with open(index[-1]) as f:
            objects = json.load(f)["objects"]
        model_file = next(o["jsonFile"] for o in objects if o["kind"] == "codemodel")
        with open(os.path.join(reply, model_file)) as f:
            model = json.load(f)
        targets = {}
        for t in model["configurations"][0]["targets"]:
            with open(os.path.join(reply, t["jsonFile"])) as f:
                targets[t["id"]] = json.load(f)
        artifacts = {}
        for t in targets.values():
            for a in t.get("artifacts", []):
                artifacts[os.path.normpath(os.path.join(self.build, a["path"]))] = t
        checked = 0
        for t in targets.values():
            folder = t["paths"]["source"]
            layer = layer_of(folder)
            if layer is None:
                continue  # tests and the top level
            checked += 1
            used = [targets[d["id"]] for d in t.get("dependencies", [])]
            for fragment in t.get("link", {}).get("commandFragments", []):
                if fragment["role"] != "libraries":
                    continue
                path = os.path.normpath(os.path.join(self.build, fragment["fragment"]))
                if path in artifacts:
                    used.append(artifacts[path])
            for u in used:
                self.check_edge("target " + t["name"], layer, "links", u["name"],
                                layer_of(u["paths"]["source"]))
        return checked


def main():
    checker = Checker(sys.argv[1], sys.argv[2])
    read, unread = checker.check_includes()
    targets = checker.check_links()
    for fault in sorted(checker.faults):
        print("layers: " + fault, file=sys.stderr)
    print(f"layers: {read} files through the compiler, {unread} by their #include lines, "
          f"{targets} targets' links")
    return 1 if checker.faults else 0


if __name__ == "__main__":
    sys.exit(main())
