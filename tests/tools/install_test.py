#!/usr/bin/env python3
"""`cmake --install` of an already-built tree into a temporary DESTDIR: the files a player
gets, and nothing else; the man pages, desktop entry and MIME type are well formed where the
checking tools are installed (a missing tool is named and its check skipped)."""

import os
import shutil
import subprocess
import sys
import tempfile


def cache_value(build, key):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith(key + ":"):
                return line.split("=", 1)[1].strip()
    return ""


def main():
    build = sys.argv[1]
    prefix = cache_value(build, "CMAKE_INSTALL_PREFIX").lstrip("/")
    failures = []
    with tempfile.TemporaryDirectory(prefix="velmora_install_") as destdir:
        env = dict(os.environ, DESTDIR=destdir)
        run = subprocess.run(["cmake", "--install", build], env=env, capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            return 1
        root = os.path.join(destdir, prefix)
        installed = sorted(
            os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(destdir)
            for name in names)
        expected = sorted([
            "bin/velmora",
            "bin/velmora-tool",
            "libexec/velmora/velmora-open",
            "share/applications/velmora.desktop",
            "share/doc/velmora/system_ini.md",
            "share/doc/velmora/tags.md",
            "share/doc/velmora/var_operations.md",
            "share/icons/hicolor/scalable/apps/velmora.svg",
            "share/man/man1/velmora-tool.1",
            "share/man/man6/velmora.6",
            "share/mime/packages/velmora.xml",
        ])
        if installed != expected:
            failures.append("installed files differ:\n  got      %s\n  expected %s"
                            % (installed, expected))
        for program in ("bin/velmora", "bin/velmora-tool", "libexec/velmora/velmora-open"):
            path = os.path.join(root, program)
            if os.path.exists(path) and not os.access(path, os.X_OK):
                failures.append(program + " is not executable")

        desktop = os.path.join(root, "share/applications/velmora.desktop")
        if os.path.exists(desktop):
            with open(desktop, encoding="utf-8") as entry:
                execs = [l.split("=", 1)[1].strip() for l in entry if l.startswith("Exec=")]
            opener = "/" + prefix + "/libexec/velmora/velmora-open %f"
            if execs != [opener.replace("//", "/")]:
                failures.append("desktop entry runs %s, not %s" % (execs, opener))

        checks = [
            ("man", ["man", "--warnings", "-l", "share/man/man6/velmora.6"]),
            ("man", ["man", "--warnings", "-l", "share/man/man1/velmora-tool.1"]),
            ("xmllint", ["xmllint", "--noout", "share/mime/packages/velmora.xml"]),
            ("xmllint", ["xmllint", "--noout", "share/icons/hicolor/scalable/apps/velmora.svg"]),
            ("desktop-file-validate", ["desktop-file-validate", "share/applications/velmora.desktop"]),
            ("sh", ["sh", "-n", "libexec/velmora/velmora-open"]),
        ]
        for tool, command in checks:
            if shutil.which(tool) is None:
                print("skipped: %s is not installed (%s)" % (tool, " ".join(command)))
                continue
            result = subprocess.run(command, cwd=root, capture_output=True, text=True,
                                    env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING=""))
            # man prints formatting warnings on standard error and still succeeds.
            if result.returncode != 0 or (tool == "man" and result.stderr.strip()):
                failures.append("%s: %s%s" % (" ".join(command), result.stdout, result.stderr))

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
