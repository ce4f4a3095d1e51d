"""The plugin host test program (tests/plugins/juce-host), cross-built for
Windows, run under Wine: the suites asked for, and what its GoogleTest XML
report shows wrong."""

import os
import time
import xml.etree.ElementTree as ElementTree

from . import processes
from .checks import Failure, log

REPORT = "juce-host-tests.xml"


def report_failures(report, suites, parameter):
    """What GoogleTest's XML report shows wrong, one line each: a suite not
    run, a test not run to its end, a failed test. Logs each test's time."""
    problems = []
    tests = {}
    for case in report.iter("testcase"):
        tests.setdefault(case.get("classname"), []).append(case)

    for suite in suites:
        name = "Built/" + suite
        ran = [case for case in tests.get(name, []) if case.get("name", "").endswith("/" + parameter)]
        if not ran:
            problems.append("%s ran no test of the %s bundle" % (name, parameter))
        for case in ran:
            test = "%s.%s" % (name, case.get("name"))
            log("measured: %s took %s s under Wine" % (test, case.get("time")))
            if case.get("status") != "run" or case.get("result", "completed") != "completed":
                problems.append("%s was not run to its end (%s, %s)" % (test, case.get("status"), case.get("result")))
            for failure in case.iter("failure"):
                message = " / ".join(line.strip() for line in failure.get("message", "").splitlines() if line.strip())
                problems.append("%s failed: %s" % (test, message))
    return problems


def run(prefix, session, exe, suites, parameter, timeout):
    """Runs the suites of the host test program in the prefix; fails unless
    every one of them ran a test of the bundle named by parameter ("VST3"),
    none failed, and the program exited with status 0."""
    exe = os.path.abspath(exe)
    if not os.path.isfile(exe):
        raise Failure("the host test program is not built: %s" % exe)

    # The report is written to the program's working folder, reached through
    # Wine's drive mapping like every other file of this machine.
    work = session.path("host-tests")
    os.makedirs(work, exist_ok=True)
    report_path = os.path.join(work, REPORT)
    if os.path.exists(report_path):
        os.remove(report_path)
    gtest_filter = ":".join("*/%s.*" % suite for suite in suites)

    started = time.monotonic()
    program = prefix.start([exe, "--gtest_filter=" + gtest_filter, "--gtest_color=no",
                            "--gtest_output=xml:" + REPORT], log_what="host-tests", cwd=work)
    status = processes.wait_for_exit(program, "the host test program", timeout)
    log("measured: the host test program ran %.1f s under Wine" % (time.monotonic() - started))

    if not os.path.isfile(report_path):
        session.show_logs(("-host-tests.log",))
        raise Failure("the host test program wrote no report (exit status %d)" % status)

    problems = report_failures(ElementTree.parse(report_path).getroot(), suites, parameter)
    if status != 0 or problems:
        session.show_logs(("-host-tests.log",))
        raise Failure("exit status %d; %s" % (status, "; ".join(problems) or "no failed test in the report"))
    log("ok: %s passed for the %s bundle under Wine" % (", ".join(suites), parameter))
