#!/usr/bin/env python3
"""The program checker names each kind of program left to chance, over a made-up machine."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_programs  # noqa: E402


class FakeDebian:
    """Packages.txt pulls in weston and, through it, libweston; dash is essential; mystery-tools is installed
    on the machine but by nothing of ours."""

    OWNERS = {"/usr/bin/weston": "weston", "/usr/bin/sh": "dash", "/usr/bin/helper": "libweston",
              "/usr/bin/xdg-open": "mystery-tools"}

    def installed_packages(self, wanted):
        closure = {"weston": {"weston", "libweston"}}
        names = {"dash"}
        for package in wanted:
            names |= closure.get(package, {package})
        return names

    def owner(self, path):
        return self.OWNERS.get(path)

    def packaged_owners(self, program):
        return {"python3": {"python3-minimal"}, "tool": {"mystery-tools"}}.get(program, set())


FOUND = {"weston": "/usr/bin/weston", "sh": "/usr/bin/sh", "helper": "/usr/bin/helper",
         "xdg-open": "/usr/bin/xdg-open", "python3": "/home/ann/.pyenv/shims/python3",
         "tool": "/opt/tool/bin/tool"}


def problems(table, packages):
    return check_programs.check(table, packages, FakeDebian(), FOUND.get)


class CheckProgramsTest(unittest.TestCase):
    def test_programs_from_listed_dependent_or_essential_packages_pass(self):
        table = [("weston", "weston", "wayland tier"), ("helper", "libweston", ""), ("sh", "dash", "")]
        self.assertEqual(problems(table, ["weston"]), [])

    def test_each_program_left_to_chance_is_named(self):
        cases = [
            # (row, packages.txt, the problem's start)
            (("xdg-open", "xdg-utils", ""), ["weston"], "xdg-open: its package xdg-utils is not one"),
            (("xdg-open", "xdg-utils", ""), ["xdg-utils"], "xdg-open (/usr/bin/xdg-open) comes from mystery-tools"),
            (("openbox", "openbox", ""), ["openbox"], "openbox is missing: scripts/deps.sh installs it with openbox"),
            (("tool", "mystery-tools", ""), ["weston", "mystery-tools"], ""),
            (("python3", "python3", ""), ["python3"], "python3 (/home/ann/.pyenv/shims/python3) comes from no package"),
            (("python3", "python3", ""), ["python3", "python3-minimal"], ""),
        ]
        for row, packages, expected in cases:
            with self.subTest(row=row, packages=packages):
                found = problems([row], packages)
                if expected:
                    self.assertEqual(len(found), 1, found)
                    self.assertTrue(found[0].startswith(expected), found)
                else:
                    self.assertEqual(found, [])

    def test_the_table_reads_one_program_a_line(self):
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "programs.txt")
        rows = check_programs.read_table(path)
        self.assertIn(("weston", "weston"), [(program, package) for program, package, _ in rows])
        self.assertEqual(len({program for program, _, _ in rows}), len(rows), "a program listed twice")


if __name__ == "__main__":
    unittest.main()
