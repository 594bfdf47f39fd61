#!/usr/bin/env python3
"""make-bundle.py on made-up CTest lists: what it writes into run-tests.cmd
for each kind of entry, and each list it refuses, with its message; then
the runner it wrote under Wine's cmd, where it refuses to start.

  check-make-bundle.py MAKE-BUNDLE TEMPLATE CMAKE WINE-RUN PREFIX ARCH

ARCH is the prefix's kind, win32 or win64. Exit status: 0 when every row
holds, 1 otherwise.
"""
import json
import os
import subprocess
import sys
import tempfile
import zipfile

MAKE_BUNDLE, TEMPLATE, CMAKE, WINE, PREFIX, ARCH = sys.argv[1:7]
WINE_RUN = "/source/tools/wine-run.sh"


def entry(name, command, **properties):
    return {"name": name, "command": command,
            "properties": [{"name": key, "value": value} for key, value in properties.items()]}


def program(build, exe, *arguments, name, folder="bin", **properties):
    return entry(name, [WINE_RUN, "--prefix", build + "/wineprefix", f"{build}/{folder}/{exe}",
                        *arguments], **properties)


def fixtures(build):
    sh = ["/usr/bin/sh", "/source/script.sh"]
    return [entry("quenzel_wine_open", sh, FIXTURES_SETUP=["quenzel_wine_template"]),
            entry("quenzel_wine_pool", sh, FIXTURES_SETUP=["quenzel_wine", "inspector_sample"]),
            entry("quenzel_wine_close", sh, FIXTURES_CLEANUP=["quenzel_wine"]),
            entry("inspector_register_sample", sh, FIXTURES_SETUP=["inspector_sample"]),
            entry("inspector_register_check_fixture", sh, FIXTURES_SETUP=["inspector_check"])]


def sound_list(build):
    skip = {"SKIP_REGULAR_EXPRESSION": ["\\[  SKIPPED \\]"], "FIXTURES_REQUIRED": ["quenzel_wine"]}
    return fixtures(build) + [
        program(build, "unit_tests.exe", "--gtest_filter=Suite.Case", "--gtest_color=no",
                name="Suite.Case", **skip),
        program(build, "unit_tests.exe", "--gtest_filter=Rows/Suite.Case/Row", name="Rows/Suite.Case/Row",
                **skip),
        program(build, "bare_tests.exe", "--gtest_filter=Bare.Case", folder="bin-bare",
                name="Bare.Case", **skip),
        program(build, "unit_tests.exe", "--gtest_color=no", "--gtest_filter=*Parse*:CodePage932.*",
                name="unit_tests_codepage932", ENVIRONMENT=["LC_ALL=ja_JP.UTF-8"],
                FAIL_REGULAR_EXPRESSION=["\\[  SKIPPED \\] CodePage932"]),
        program(build, "benchmark.exe", "--rounds", "2", name="benchmark_smoke"),
        entry("inspector_help", ["/usr/bin/sh", "/source/check-inspector.sh"]),
        entry("consumer", ["/usr/bin/cmake", "-P", "/source/consumer.cmake"],
              FIXTURES_SETUP=["quenzel_install"]),
    ]


def run(tests, bits="32"):
    """make-bundle.py on the list: (status, its messages, run-tests.cmd or None)."""
    with tempfile.TemporaryDirectory() as work:
        build = os.path.join(work, "build")
        for folder in ("bin", "bin-bare", "inspector", "host"):
            os.makedirs(os.path.join(build, folder))
        with open(os.path.join(build, "bin", "quenzel.dll"), "w") as file:
            file.write("a module")
        listing = os.path.join(work, "listing.json")
        with open(listing, "w") as file:
            json.dump({"tests": tests(build)}, file)
        ctest = os.path.join(work, "ctest")
        with open(ctest, "w") as file:
            file.write(f"#!/bin/sh\ncat '{listing}'\n")
        os.chmod(ctest, 0o755)
        done = subprocess.run([sys.executable, MAKE_BUNDLE, "--build", build, "--cmake", CMAKE,
                               "--ctest", ctest, "--template", TEMPLATE, "--name", "bundle",
                               "--bits", bits], capture_output=True, text=True)
        runner = None
        archive = os.path.join(build, "package", "bundle.zip")
        if done.returncode == 0:
            with zipfile.ZipFile(archive) as bundle:
                names = bundle.namelist()
                if "bundle/bin/quenzel.dll" not in names:
                    return done.returncode, f"the zip holds {names}", None
                runner = bundle.read("bundle/run-tests.cmd").decode("ascii")
        return done.returncode, done.stdout + done.stderr, runner


failures = 0


def check(name, condition, detail):
    global failures
    print(("ok  " if condition else "FAIL") + f" {name}" + ("" if condition else f": {detail}"))
    failures += not condition


# The sound list: one line per case, the program's line around its cases.
status, messages, runner = run(sound_list)
check("sound list builds", status == 0, messages)
if runner is not None:
    lines = runner.split("\r\n")
    check("CR LF line ends", "\n" not in runner.replace("\r\n", ""), "a bare line feed")
    for wanted in [
        "call :program unit_tests 3",
        'set "arguments=--gtest_filter=Suite.Case --gtest_color=no"',
        "call :case bin unit_tests Suite.Case 1 1",
        "call :case bin unit_tests Rows_Suite.Case_Row 1 1",
        'set "environment=LC_ALL=ja_JP.UTF-8"',
        "call :case bin unit_tests unit_tests_codepage932 1 1",
        "call :case bin-bare bare_tests Bare.Case 1 1",
        "call :case bin benchmark benchmark_smoke 0 0",
        "call :program_done benchmark",
    ]:
        check(f"run-tests.cmd has: {wanted}", wanted in lines, "missing")
    check("counts in the first lines",
          "echo bundle: 5 cases of 12 CTest entries, each in a process of its own." in lines and
          any(line.startswith("echo Left out: 1 shell-driven tests") for line in lines) and
          any("and 1 builds and compiles" in line for line in lines) and
          any("CTest's 5 set-ups" in line for line in lines), "\n".join(lines[30:45]))
    check("each case line once", sum(line.startswith("call :case ") for line in lines) == 5,
          "another number of case lines")


def refused(name, change, message):
    def tests(build):
        listing = sound_list(build)
        change(listing, build)
        return listing
    status, messages, _ = run(tests)
    check(f"refused: {name}", status == 1 and message in messages, f"status {status}: {messages}")


def add_property(listing, name, value):
    listing[5]["properties"].append({"name": name, "value": value})


refused("an unknown set-up a case needs",
        lambda listing, build: (add_property(listing, "FIXTURES_REQUIRED", ["other"]),
                                listing.append(entry("other_setup", ["/usr/bin/sh"],
                                                     FIXTURES_SETUP=["other"]))),
        "other_setup is a set-up or clean-up run-tests.cmd does not know")
refused("a known set-up gone", lambda listing, build: listing.pop(3),
        "CTest no longer has inspector_register_sample")
refused("a fail expression on other than a skip line",
        lambda listing, build: add_property(listing, "FAIL_REGULAR_EXPRESSION", ["error"]),
        "applies only one on a skip line")
refused("a pass expression", lambda listing, build: add_property(listing, "PASS_REGULAR_EXPRESSION",
                                                                 ["ok"]),
        "has PASS_REGULAR_EXPRESSION, which run-tests.cmd does not apply")
refused("another skip expression",
        lambda listing, build: listing[5]["properties"].__setitem__(
            0, {"name": "SKIP_REGULAR_EXPRESSION", "value": ["skip"]}),
        "knows only GoogleTest's skip line")
refused("two settings", lambda listing, build: add_property(listing, "ENVIRONMENT", ["A=1", "B=2"]),
        "sets one variable for a case")
refused("a character cmd.exe reads", lambda listing, build: listing[5]["command"].append("a&b"),
        "cannot be written into run-tests.cmd")
refused("a program outside the build",
        lambda listing, build: listing[5]["command"].__setitem__(3, "/elsewhere/tool.exe"),
        "which is no program of the build")
refused("a folder the bundle does not carry",
        lambda listing, build: listing[5]["command"].__setitem__(3, build + "/other/unit_tests.exe"),
        "which the bundle does not carry")



def run_cmd(runner, *arguments):
    """The runner alone in a folder, under Wine's cmd: (status, its output)."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "run-tests.cmd"), "w", encoding="ascii", newline="") as file:
            file.write(runner)
        path = "Z:" + os.path.join(work, "run-tests.cmd").replace("/", "\\")
        done = subprocess.run([WINE, "--prefix", PREFIX, "cmd", "/c", path, *arguments],
                              capture_output=True, text=True)
        return done.returncode, (done.stdout + done.stderr).replace("\r", "")


if runner is not None:
    for name, arguments, wanted_status, wanted in [
        ("--help says what it does", ["--help"], 0, "usage: run-tests.cmd [--help]"),
        ("an unknown argument is a usage error", ["--bogus"], 2,
         "run-tests.cmd: unknown argument --bogus"),
        # Beside no quenzel-bundle-check.exe, as an unzip cut short leaves it.
        ("refused without its check", [], 3, "run-tests.cmd: nothing was run."),
    ]:
        status, output = run_cmd(runner, *arguments)
        check(f"cmd: {name}", status == wanted_status and wanted in output, f"status {status}: {output}")
        check(f"cmd: {name}, nothing registered", "Set-up:" not in output, output)
    # The refusal without its check gave back the machine's one-run folder:
    # a second refusal is the same one, not a run going on.
    status, output = run_cmd(runner)
    check("cmd: a refused run leaves no run going on",
          status == 3 and "another run" not in output, f"status {status}: {output}")
    # Another run going on, as its folder says: refused before anything else.
    running = "C:\\ProgramData\\quenzel-tests-32.running"  # the runner of run()
    subprocess.run([WINE, "--prefix", PREFIX, "cmd", "/c", "mkdir", running], capture_output=True)
    status, output = run_cmd(runner)
    subprocess.run([WINE, "--prefix", PREFIX, "cmd", "/c", "rmdir", running], capture_output=True)
    check("cmd: refused while another run is going on",
          status == 3 and "another run of the 32-bit tests is going on" in output and
          "Set-up:" not in output, f"status {status}: {output}")
if ARCH == "win32":
    status, messages, runner64 = run(sound_list, bits="64")
    check("the 64-bit bundle builds", status == 0, messages)
    if runner64 is not None:
        status, output = run_cmd(runner64)
        check("cmd: the 64-bit runner refuses 32-bit Windows",
              status == 3 and "missing: 64-bit Windows for the 64-bit programs" in output,
              f"status {status}: {output}")

sys.exit(1 if failures else 0)
