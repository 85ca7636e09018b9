#!/usr/bin/env python3
"""Fails when a test skipped that tests/expected-skips.txt does not expect.

check-skips.py JUNIT_XML [ALLOWLIST]: reads the JUnit file ctest wrote (--output-junit) and the
allowlist, prints every skip with the reason it gave, and exits 1 when one is not allowed. An
allowed skip that did not happen is only told: the machine may have what the test needs.
"""
import fnmatch
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree


def allowlist(path):
    entries = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        pattern, _, reason = line.partition("|")
        if not pattern.strip() or not reason.strip():
            sys.exit(f"{path}:{number}: want 'TEST NAME PATTERN | WHY IT SKIPS HERE'")
        entries.append((pattern.strip(), reason.strip()))
    return entries


def reason_given(output):
    # gtest: "file:line: Skipped" then the message; a script: its last line.
    match = re.search(r": Skipped\n([^\n]*)", output or "")
    if match or "[  SKIPPED ]" in (output or ""):
        return match.group(1).strip() if match else ""
    lines = [line for line in (output or "").splitlines() if line.strip()]
    return lines[-1].strip() if lines else ""


def main():
    junit = pathlib.Path(sys.argv[1])
    listed = allowlist(pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else
                       pathlib.Path(__file__).resolve().parent.parent / "tests" / "expected-skips.txt")
    skipped = {}
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        if case.find("skipped") is not None:
            skipped[case.get("name")] = reason_given(case.findtext("system-out"))

    unexpected = 0
    for name, why in sorted(skipped.items()):
        allowed = next((reason for pattern, reason in listed if fnmatch.fnmatchcase(name, pattern)), None)
        if allowed is None:
            unexpected += 1
            print(f"UNEXPECTED SKIP {name}: {why or '(gave no reason)'}")
        elif not why:
            unexpected += 1
            print(f"SKIP WITHOUT A REASON {name} (allowed because: {allowed})")
        else:
            print(f"expected skip   {name}: {why}")
    for pattern, reason in listed:
        if not any(fnmatch.fnmatchcase(name, pattern) for name in skipped):
            print(f"ran here        {pattern} (allowed to skip: {reason})")
    if unexpected:
        print(f"{unexpected} skip(s) not in the allowlist; add them to tests/expected-skips.txt with why, or make them run")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
