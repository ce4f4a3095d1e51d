#!/usr/bin/env python3
"""Runs the host test program, cross-built for Windows, under Wine over the
cross-built VST3 bundle.

    tests/windows/wine-juce-host.py --list
    tests/windows/wine-juce-host.py --exe OrvantaPluginHostTests.exe --output DIR juce-host

The program is the one the Linux build runs (tests/plugins/juce-host/), built
for VST3 alone; the bundle's path is compiled into it. It runs in a fresh
Wine prefix on a display of its own, with the suites that need no screen:
the scan finds the plugin with its identity, a tone, silence and noise pass
through bit for bit at every rate and block size, the reference survives
a save and a restore into a fresh instance, and the process call allocates
and frees nothing after the first block (the Windows allocation counter,
which hooks the plugin module's heap imports, and a guard that it does).

GoogleTest's XML report must list every one of those suites, each with at
least one test of the VST3 bundle, every test run to its end and none
failed; the program must exit with status 0. A bundle that is missing, or
a build that hosts nothing, runs no test and fails here. How long each test
took under Wine is logged.

Exit status: 0 passed, 1 failed. Every process it starts is ended by its
PID; the prefix's wineserver is told to finish with `wineserver -k`.
"""

import os
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from harness import cases, processes, wine  # noqa: E402
from harness.checks import Failure, expect, log  # noqa: E402

SUITES = ("PluginHostIdentity", "PluginHostPassThrough", "PluginHostState",
          "PluginHostAllocationCounter", "PluginHostAllocations")
PARAMETER = "VST3"
# The run takes seconds; the limit leaves CTest's time for the prefix's set-up.
RUN_TIMEOUT = 180
REPORT = "juce-host-tests.xml"


def report_failures(report):
    """What GoogleTest's XML report shows wrong, one line each: a suite not
    run, a test not run to its end, a failed test. Logs each test's time."""
    problems = []
    tests = {}
    for case in report.iter("testcase"):
        tests.setdefault(case.get("classname"), []).append(case)

    for suite in SUITES:
        name = "Built/" + suite
        ran = [case for case in tests.get(name, []) if case.get("name", "").endswith("/" + PARAMETER)]
        if not ran:
            problems.append("%s ran no test of the %s bundle" % (name, PARAMETER))
        for case in ran:
            test = "%s.%s" % (name, case.get("name"))
            log("measured: %s took %s s under Wine" % (test, case.get("time")))
            if case.get("status") != "run" or case.get("result", "completed") != "completed":
                problems.append("%s was not run to its end (%s, %s)" % (test, case.get("status"), case.get("result")))
            for failure in case.iter("failure"):
                message = " / ".join(line.strip() for line in failure.get("message", "").splitlines() if line.strip())
                problems.append("%s failed: %s" % (test, message))
    return problems


def case_juce_host(args, session):
    """The host test program under Wine: identity, pass-through and state of the Windows VST3."""
    exe = os.path.abspath(args.exe)
    expect(os.path.isfile(exe), "the host test program is built: %s" % exe)
    prefix = wine.make_prefix(session)

    # The report is written to the program's working folder, reached through
    # Wine's drive mapping like every other file of this machine.
    work = os.path.join(session.root, "work")
    os.makedirs(work)
    report_path = os.path.join(work, REPORT)
    gtest_filter = ":".join("*/%s.*" % suite for suite in SUITES)

    started = time.monotonic()
    program = prefix.start([exe, "--gtest_filter=" + gtest_filter, "--gtest_color=no",
                            "--gtest_output=xml:" + REPORT], log_what="host-tests", cwd=work)
    status = processes.wait_for_exit(program, "the host test program", RUN_TIMEOUT)
    log("measured: the host test program ran %.1f s under Wine" % (time.monotonic() - started))

    if not os.path.isfile(report_path):
        session.show_logs(("-host-tests.log",))
        raise Failure("the host test program wrote no report (exit status %d)" % status)

    problems = report_failures(ElementTree.parse(report_path).getroot())
    if status != 0 or problems:
        session.show_logs(("-host-tests.log",))
        raise Failure("exit status %d; %s" % (status, "; ".join(problems) or "no failed test in the report"))
    log("ok: %s passed for the %s bundle under Wine" % (", ".join(SUITES), PARAMETER))


CASES = {
    "juce-host": case_juce_host,
}


def add_arguments(parser):
    parser.add_argument("--exe", help="OrvantaPluginHostTests.exe of the Windows build")


if __name__ == "__main__":
    cases.run(CASES, __doc__, add_arguments=add_arguments, required=("exe",), screen=(1024, 768))
