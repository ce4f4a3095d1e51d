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

from harness import cases, wine, wine_host_tests

SUITES = ("PluginHostIdentity", "PluginHostPassThrough", "PluginHostState",
          "PluginHostAllocationCounter", "PluginHostAllocations")
PARAMETER = "VST3"
# The run takes seconds; the limit leaves CTest's time for the prefix's set-up.
RUN_TIMEOUT = 180


def case_juce_host(args, session):
    """The host test program under Wine: identity, pass-through and state of the Windows VST3."""
    prefix = wine.make_prefix(session)
    wine_host_tests.run(prefix, session, args.exe, SUITES, PARAMETER, RUN_TIMEOUT)


CASES = {
    "juce-host": case_juce_host,
}


def add_arguments(parser):
    parser.add_argument("--exe", help="OrvantaPluginHostTests.exe of the Windows build")


if __name__ == "__main__":
    cases.run(CASES, __doc__, add_arguments=add_arguments, required=("exe",), screen=(1024, 768))
