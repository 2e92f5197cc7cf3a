#!/usr/bin/env python3
"""Fails when a program that the tests or scripts start is left to chance.

Each program of scripts/programs.txt must be on the PATH (scripts/deps.sh installs scripts/packages.txt),
and the package that holds it must be one that packages.txt installs: one listed there, one of their
dependencies (apt-cache depends --recurse), or one every Debian system has (essential or required). A
program that no package holds (a local build, a version manager's shim) must at least have one of its
name in such a package.

Usage: check_programs.py [root]   (root defaults to the repository holding this script)
"""
import os
import shutil
import subprocess
import sys


def read_lines(path):
    with open(path) as f:
        return [line.strip() for line in f if line.strip() and not line.lstrip().startswith("#")]


def read_table(path):
    """[(program, package, started by)] of the table."""
    rows = []
    for line in read_lines(path):
        fields = line.split(None, 2)
        if len(fields) < 2:
            raise ValueError(f"{path}: a line needs a program and its package: {line!r}")
        rows.append((fields[0], fields[1], fields[2] if len(fields) > 2 else ""))
    return rows


def run(arguments):
    result = subprocess.run(arguments, capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else ""


class Debian:
    """What dpkg and apt know of this machine."""

    def installed_packages(self, wanted):
        names = set()
        for line in run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
                         "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances", *wanted]).splitlines():
            if line and not line.startswith(" "):
                names.add(line.strip("<>").split(":")[0])
        for line in run(["dpkg-query", "-W", "-f", "${Package} ${Essential} ${Priority}\n"]).splitlines():
            fields = line.split()
            if len(fields) == 3 and (fields[1] == "yes" or fields[2] == "required"):
                names.add(fields[0])
        return names | set(wanted)

    def owner(self, path):
        """The package holding the file, or None. With /usr merged, dpkg may know it by its other path."""
        candidates = []
        for p in (os.path.realpath(path), path):
            candidates += [p, p[4:] if p.startswith("/usr/") else "/usr" + p]
        for candidate in candidates:
            out = run(["dpkg-query", "-S", candidate])
            if out:
                return out.split(":")[0].split(",")[0].strip()
        return None

    def packaged_owners(self, program):
        """The packages holding a program of that name in the system's folders of programs."""
        owners = set()
        for folder in ("/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"):
            for line in run(["dpkg-query", "-S", folder + program]).splitlines():
                owners.update(name.strip().split(":")[0] for name in line.split(": ")[0].split(","))
        return owners


def check(table, packages, debian, which=shutil.which):
    """The problems found, one line each."""
    installed = debian.installed_packages(packages)
    problems = []
    for program, package, _ in table:
        if package not in installed:
            problems.append(f"{program}: its package {package} is not one that scripts/packages.txt installs")
            continue
        path = which(program)
        if path is None:
            problems.append(f"{program} is missing: scripts/deps.sh installs it with {package}")
            continue
        owner = debian.owner(path)
        if owner is None:
            if not debian.packaged_owners(program) & installed:
                problems.append(f"{program} ({path}) comes from no package, and none that scripts/packages.txt "
                                "installs has one")
        elif owner not in installed:
            problems.append(f"{program} ({path}) comes from {owner}, which scripts/packages.txt does not install")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    scripts = os.path.join(root, "scripts")
    table = read_table(os.path.join(scripts, "programs.txt"))
    problems = check(table, read_lines(os.path.join(scripts, "packages.txt")), Debian())
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_programs: {len(problems)} program(s) left to chance; see scripts/programs.txt")
        return 1
    print(f"check_programs: all {len(table)} programs come from scripts/packages.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
