#!/usr/bin/env python3
"""Runs clang-tidy over source files, skipping those found clean before with the same input.

A file's key is the hash of what clang-tidy would see: its version, the .clang-tidy file, the
compile command (the clone's folder replaced, so a clone elsewhere shares the cache) and the
preprocessed source with every header it includes. Only clean results are kept, one empty file
per key in the cache folder; a finding is reported on every run until it is fixed.

  tidy_cache.py --build DIR --cache DIR --jobs N --log FILE SOURCE...

Exit status: 0 when every file is clean, 1 when clang-tidy reported anything.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys

from compile_command import without_outputs


def preprocess_command(entry):
    """The file's compile command turned into one that prints the preprocessed source."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    return without_outputs(words) + ["-E", "-P", "-o", "-"]


def file_key(entry, root, common):
    result = subprocess.run(preprocess_command(entry), cwd=entry["directory"], capture_output=True)
    if result.returncode != 0:
        return None  # let clang-tidy itself report what is wrong
    digest = hashlib.sha256(common)
    command = entry.get("command") or " ".join(entry["arguments"])
    digest.update(command.replace(root, "<root>").encode())
    digest.update(os.path.relpath(entry["file"], root).encode())
    digest.update(result.stdout.replace(root.encode(), b"<root>"))
    return digest.hexdigest()


def lint(path, build):
    result = subprocess.run(["clang-tidy", "-p", build, "--quiet", path], capture_output=True)
    return result.returncode, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cache", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--log", required=True)
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()

    root = os.getcwd()
    entries = {e["file"]: e for e in json.load(open(os.path.join(args.build, "compile_commands.json")))}
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True).stdout
    common = version + open(os.path.join(root, ".clang-tidy"), "rb").read()
    os.makedirs(args.cache, exist_ok=True)

    def one(path):
        key = file_key(entries[path], root, common) if path in entries else None
        marker = os.path.join(args.cache, key) if key else None
        if marker and os.path.exists(marker):
            return path, 0, b"", True
        status, output = lint(path, args.build)
        if status == 0 and b"warning:" not in output and b"error:" not in output and marker:
            open(marker, "wb").close()
        return path, status, output, False

    failed = reused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool, open(args.log, "wb") as log:
        for path, status, output, cached in pool.map(one, args.sources):
            reused += cached
            log.write(output)
            if status != 0 or b"warning:" in output or b"error:" in output:
                failed += 1
    print(f"clang-tidy: {len(args.sources)} files, {reused} unchanged since a clean run, "
          f"{failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
