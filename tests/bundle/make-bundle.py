#!/usr/bin/env python3
"""Builds the test bundle: the build's Windows programs, fixtures and doubles
in the folders they expect, and run-tests.cmd with one line for each CTest
entry that runs a Windows program, read from CTest's own list, so that the
bundle runs what ctest runs and counts it the same.

  make-bundle.py --build DIR --cmake CMAKE --ctest CTEST --template FILE --name NAME --bits 32|64

Writes DIR/package/NAME/ and DIR/package/NAME.zip. Exit status: 0, 1 when
CTest's list holds something the runner cannot run, 2 on a usage error.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

# The folders of the build the bundled programs run from or reach
# (ProgramFolder() + "..\\host\\" and the like).
FOLDERS = ["bin", "bin-bare", "inspector", "host"]

# The set-ups and clean-ups CTest runs around the cases, and what the runner
# does in their place: the Wine session is the bench's own; the sample's
# registration is run-tests.cmd's set-up, undone at its end; the check
# fixture's is left out with the shell-driven inspector cases, its only users.
KNOWN_FIXTURES = {
    "quenzel_wine_open": "the Wine session",
    "quenzel_wine_pool": "the Wine session",
    "quenzel_wine_close": "the Wine session",
    "inspector_register_sample": "registration",
    "inspector_register_check_fixture": "the inspector cases' registration",
}

# Arguments and names go into cmd.exe lines: nothing it would read as its own.
SAFE = re.compile(r"[A-Za-z0-9_.,:/*=+\-]*")


def fail(message):
    print(f"make-bundle.py: {message}", file=sys.stderr)
    sys.exit(1)


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def classify(test, build):
    """(kind, program) with kind bundle, fixture, shell or toolchain."""
    command = test.get("command") or []
    if test["name"] in KNOWN_FIXTURES:
        return "fixture", None
    if command and command[0].endswith("/wine-run.sh"):
        program = command[3]
        if not program.startswith(build + "/") or not program.endswith(".exe"):
            fail(f"{test['name']} runs {program}, which is no program of the build")
        return "bundle", program
    # Linux scripts around the programs, in the shell or in Python.
    if command and re.fullmatch(r"sh|python3?(\.[0-9]+)?", os.path.basename(command[0])):
        return "shell", None
    return "toolchain", None


def check_fixtures(tests, kinds):
    """Every set-up or clean-up of a fixture a bundled case needs is one the
    runner knows."""
    needed = set()
    for test, kind in zip(tests, kinds):
        if kind == "bundle":
            needed.update(properties(test).get("FIXTURES_REQUIRED", []))
    for test in tests:
        props = properties(test)
        provides = set(props.get("FIXTURES_SETUP", [])) | set(props.get("FIXTURES_CLEANUP", []))
        if provides & needed and test["name"] not in KNOWN_FIXTURES:
            fail(f"{test['name']} is a set-up or clean-up run-tests.cmd does not know: give the "
                 "runner its step (tests/bundle/run-tests.cmd.in) and make-bundle.py its name")
    missing = [name for name in KNOWN_FIXTURES if name not in {t["name"] for t in tests}]
    if missing:
        fail(f"CTest no longer has {', '.join(missing)}: bring run-tests.cmd's set-up in line")


def case_line(test, program, build):
    props = properties(test)
    relative = os.path.relpath(program, build)
    folder, exe = os.path.split(relative)
    if folder not in FOLDERS:
        fail(f"{test['name']} runs a program in {folder}, which the bundle does not carry")
    arguments = test["command"][4:]
    for argument in arguments:
        if not SAFE.fullmatch(argument):
            fail(f"{test['name']}: the argument {argument!r} cannot be written into run-tests.cmd")
    if not SAFE.fullmatch(test["name"]):
        fail(f"the name {test['name']!r} cannot be written into run-tests.cmd")
    skips = props.get("SKIP_REGULAR_EXPRESSION", [])
    if skips not in ([], ["\\[  SKIPPED \\]"]):
        fail(f"{test['name']}: run-tests.cmd knows only GoogleTest's skip line, not {skips}")
    # CTest fails the code page 932 case on its skip, because there the locale
    # must have given Wine that code page. The bundle runs in the system's own
    # code page, which no variable of the runner changes: there the skip, with
    # its reason, is the answer, and the case counts as skipped.
    fails = props.get("FAIL_REGULAR_EXPRESSION", [])
    if fails and not all(expression.startswith("\\[  SKIPPED \\]") for expression in fails):
        fail(f"{test['name']} has FAIL_REGULAR_EXPRESSION {fails}: run-tests.cmd applies only one on a skip line")
    for unknown in ("PASS_REGULAR_EXPRESSION", "WILL_FAIL", "SKIP_RETURN_CODE"):
        if unknown in props:
            fail(f"{test['name']} has {unknown}, which run-tests.cmd does not apply")
    environment = props.get("ENVIRONMENT", [])
    if len(environment) > 1:
        fail(f"{test['name']}: run-tests.cmd sets one variable for a case, not {environment}")
    for setting in environment:
        if not SAFE.fullmatch(setting):
            fail(f"{test['name']}: the setting {setting!r} cannot be written into run-tests.cmd")
    # A file name for the case's log and XML: no slash.
    file_name = test["name"].replace("/", "_")
    # A GoogleTest program writes its JUnit XML; the benchmark takes no such option.
    junit = any(argument.startswith("--gtest_") for argument in arguments)
    lines = [f'set "environment={" ".join(environment)}"',
             f'set "arguments={" ".join(arguments)}"',
             f"call :case {folder} {exe[:-4]} {file_name} {1 if skips or fails else 0} {1 if junit else 0}"]
    return exe, lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--bits", required=True, choices=["32", "64"])
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    listing = subprocess.run([args.ctest, "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True)
    tests = json.loads(listing.stdout)["tests"]

    counts = {"bundle": 0, "fixture": 0, "shell": 0, "toolchain": 0}
    programs = {}  # program -> its cases' lines, in CTest's order
    kinds = []
    for test in tests:
        kind, program = classify(test, build)
        kinds.append(kind)
        counts[kind] += 1
        if kind == "bundle":
            exe, lines = case_line(test, program, build)
            programs.setdefault(exe, []).append(lines)
    check_fixtures(tests, kinds)

    table = []
    for exe, cases in programs.items():
        table.append(f"call :program {exe[:-4]} {len(cases)}")
        for lines in cases:
            table.extend(lines)
        table.append(f"call :program_done {exe[:-4]}")

    with open(args.template, encoding="utf-8") as file:
        runner = file.read()
    values = {
        "NAME": args.name,
        "BITS": args.bits,
        "ENTRIES": str(len(tests)),
        "CASES": str(counts["bundle"]),
        "SHELL": str(counts["shell"]),
        "TOOLCHAIN": str(counts["toolchain"]),
        "FIXTURES": str(counts["fixture"]),
        "CASE_TABLE": "\n".join(table),
    }
    for key, value in values.items():
        runner = runner.replace(f"@{key}@", value)
    if re.search(r"@[A-Z_]+@", runner):
        fail(f"{args.template} names a value make-bundle.py does not give")

    package = os.path.join(build, "package")
    staging = os.path.join(package, args.name)
    shutil.rmtree(staging, ignore_errors=True)
    os.makedirs(staging)
    for folder in FOLDERS:
        # What the tests leave beside the servers (the probe's answers and
        # logs) is no part of the bundle.
        shutil.copytree(os.path.join(build, folder), os.path.join(staging, folder),
                        ignore=shutil.ignore_patterns("*.probe", "*.probe.log"))
    with open(os.path.join(staging, "run-tests.cmd"), "w", encoding="ascii", newline="\r\n") as file:
        file.write(runner)
    archive = os.path.join(package, args.name + ".zip")
    if os.path.exists(archive):
        os.remove(archive)
    subprocess.run([args.cmake, "-E", "tar", "cf", archive, "--format=zip", args.name],
                   cwd=package, check=True)
    print(f"{archive}: {counts['bundle']} cases of {len(tests)} CTest entries "
          f"({counts['shell']} shell-driven, {counts['toolchain']} toolchain, "
          f"{counts['fixture']} set-ups left out)")


if __name__ == "__main__":
    main()
