#!/usr/bin/env python3
"""Orvanta's plugin bundles in the plugin world's own validators.

    vst3-validator  Steinberg's VST3 validator, with its extensive tests (-e),
                    over the VST3 bundle: every test passes, and the plugin
                    publishes no program list (it has a single program).
    vst3-validator-wine
                    the same, cross-built for Windows, under Wine over the
                    Windows build's VST3 bundle, in a fresh prefix.
    pluginval-vst3  pluginval at strictness 10 over the VST3 bundle, its
                    editor tests on, on a private X display.
    pluginval-lv2   the same over the LV2 plugin, named by its URI; JUCE's
                    LV2 host looks only in ~/.lv2 and the system's folders, so
                    the bundle is copied into the case's own HOME.

Each validator's whole output is kept in the output folder; pluginval's
summary of each test group is written to this script's log.

    validators.py --vst3-validator PATH --pluginval PATH --vst3 BUNDLE
                  --lv2 BUNDLE --lv2-uri URI --plugin-name NAME --output DIR CASE
    validators.py --list [--formats LV2 VST3 VST3-Wine]

Exit status: 0 passed, 1 failed.
"""

import os
import re
import shutil

from harness import cases, processes, wine
from harness.checks import Failure, expect, log

# Steinberg's validator runs in well under a minute; pluginval at strictness
# 10 runs each group over several rates and block sizes, and its editor tests
# open the editor many times. pluginval's own timeout is the longest it waits
# for a test to say anything.
VST3_VALIDATOR_SECONDS = 300
PLUGINVAL_SECONDS = 840
PLUGINVAL_SILENCE_MS = 300000
STRICTNESS = 10

# The groups of pluginval's tests that show what this run is for: the plugin
# found and opened, the editor tests on, state restored, and the tests that
# run only at the higher strictness levels.
PLUGINVAL_GROUPS_REQUIRED = (
    "Scan for plugins",
    "Open plugin (cold)",
    "Plugin programs",
    "Editor",
    "Open editor whilst processing",
    "Audio processing",
    "Plugin state",
    "Plugin state restoration",
    "Background thread state",
    "Parameter thread safety",
    "Fuzz parameters",
)


def run_to_end(session, what, args, env, seconds):
    """Runs a validator to its end with its output in a log of the case's own;
    returns its exit status and its output."""
    path = session.log_path(what)
    with open(path, "wb") as out:
        process = processes.start(args, env=env, stdout=out, stderr=out, own_group=True)
        try:
            status = processes.wait_for_exit(process, what, seconds)
        finally:
            processes.stop(process)
    with open(path, encoding="utf-8", errors="replace") as log_file:
        return status, log_file.read()


# Steinberg's validator --------------------------------------------------------
def validator_sections(output):
    """{test name: the lines it logged} from the validator's "[Name]" headings."""
    sections = {}
    name = None
    for line in output.splitlines():
        heading = re.fullmatch(r"\[(.+)\]", line.strip())
        if heading and heading.group(1) not in ("Succeeded", "XXXXXXX Failed"):
            name = heading.group(1)
            sections.setdefault(name, [])
        elif name is not None:
            sections[name].append(line.strip())
    return sections


def check_vst3_validator(status, output):
    """Every test passed, and the plugin publishes no program list."""
    result = re.search(r"^Result: (\d+) tests passed, (\d+) tests failed", output, re.MULTILINE)
    if result is None:
        raise Failure("the validator printed no result (status %d)" % status)
    passed, failed = int(result.group(1)), int(result.group(2))
    log("measured: the VST3 validator: %d tests passed, %d failed" % (passed, failed))
    errors = [line for line in output.splitlines() if line.startswith("ERROR")]
    expect(failed == 0 and not errors, "every validator test passes (failures: %s)" % (errors or failed))
    expect(passed > 0, "the validator ran its tests (%d)" % passed)
    expect(status == 0, "the validator exits with status 0 (%d)" % status)

    sections = validator_sections(output)
    units = " ".join(sections.get("Scan Units", []))
    expect(re.search(r'"Root Unit" \(parent ID = -1, programlist ID = -1\)', units) is not None,
           "the root unit names no program list: %s" % units)
    programs = " ".join(sections.get("Scan Programs", []))
    expect("does not export any programs" in programs,
           "the plugin publishes no program list: %s" % programs)


def case_vst3_validator(args, session):
    env = session.env()
    # The plugin never needs a display here; a name no server can hold keeps
    # JUCE away from any other test's display.
    env["DISPLAY"] = ":none"
    check_vst3_validator(*run_to_end(session, "validator", [args.vst3_validator, "-e", args.vst3], env,
                                     VST3_VALIDATOR_SECONDS))


def case_vst3_validator_wine(args, session):
    session.start_x()
    # The prefix's wineserver is ended when the session closes.
    wine.make_prefix(session)
    check_vst3_validator(*run_to_end(session, "validator", ["wine", args.vst3_validator, "-e", args.vst3],
                                     session.env(), VST3_VALIDATOR_SECONDS))


# pluginval --------------------------------------------------------------------
def pluginval_groups(output):
    """[(group, None if it passed, else its failures)] in the order run. JUCE's
    test runner logs "Starting tests in: pluginval / GROUP...", any "!!! Test N
    failed" lines, then "Completed tests in ..." or "FAILED!! ..." as the group
    ends; a group that never ended failed too (pluginval stopped in it)."""
    groups = []
    for line in output.splitlines():
        started = re.match(r"Starting tests in: pluginval / (.+)\.\.\.$", line)
        if started:
            groups.append({"name": started.group(1), "failures": [], "ended": False})
            continue
        if not groups or groups[-1]["ended"]:
            continue
        group = groups[-1]
        if line.startswith("!!! Test"):
            group["failures"].append(line.strip())
        elif line.startswith("FAILED!!"):
            group["failures"].append(line.strip())
            group["ended"] = True
        elif line.startswith("Completed tests in pluginval / "):
            group["ended"] = True
    return [(g["name"], (g["failures"] or None) if g["ended"] else g["failures"] + ["did not end"])
            for g in groups]


def run_pluginval(args, session, what, plugin):
    session.start_x()
    env = session.env()
    status, output = run_to_end(session, "pluginval", [
        args.pluginval, "--strictness-level", STRICTNESS, "--timeout-ms", PLUGINVAL_SILENCE_MS,
        "--validate", plugin], env, PLUGINVAL_SECONDS)

    groups = pluginval_groups(output)
    log("pluginval over %s, strictness %d:" % (what, STRICTNESS))
    for name, failures in groups:
        log("  %-50s %s" % (name, "passed" if failures is None else "FAILED: " + "; ".join(failures)))

    expect(re.search(r"^Strictness level: %d$" % STRICTNESS, output, re.MULTILINE) is not None,
           "pluginval ran at strictness %d" % STRICTNESS)
    tested = re.search(r"^Testing plugin: (.+)$", output, re.MULTILINE)
    expect(tested is not None and args.plugin_name in tested.group(1) and what in tested.group(1),
           "pluginval tested the %s %s (%s)" % (what, args.plugin_name, tested and tested.group(1)))
    failed = [name for name, failures in groups if failures is not None]
    expect(not failed, "every group of pluginval's tests passed (failed: %s)" % failed)
    # Some groups name what they worked on after their name ("Scan for
    # plugins located in: PATH").
    ran = [name for name, _ in groups]
    missing = [required for required in PLUGINVAL_GROUPS_REQUIRED
               if not any(name == required or name.startswith(required + " ") for name in ran)]
    expect(not missing, "pluginval ran its editor, state and high-strictness groups (missing: %s)" % missing)
    expect(re.search(r"^SUCCESS$", output, re.MULTILINE) is not None and "FAILURE" not in output,
           "pluginval reports SUCCESS")
    expect(status == 0, "pluginval exits with status 0 (%d)" % status)


def case_pluginval_vst3(args, session):
    run_pluginval(args, session, "VST3", args.vst3)


def case_pluginval_lv2(args, session):
    lv2_folder = os.path.join(session.home, ".lv2")
    os.makedirs(lv2_folder)
    shutil.copytree(args.lv2, os.path.join(lv2_folder, os.path.basename(os.path.normpath(args.lv2))))
    run_pluginval(args, session, "LV2", args.lv2_uri)


CASES = {
    "vst3-validator": case_vst3_validator,
    "vst3-validator-wine": case_vst3_validator_wine,
    "pluginval-vst3": case_pluginval_vst3,
    "pluginval-lv2": case_pluginval_lv2,
}

# The plugin format each case needs: a build makes the tests of the formats it builds.
# The Windows build's VST3 is "VST3-Wine".
CASE_FORMATS = {"vst3-validator": "VST3", "vst3-validator-wine": "VST3-Wine", "pluginval-vst3": "VST3",
                "pluginval-lv2": "LV2"}


def add_arguments(parser):
    parser.add_argument("--vst3-validator", help="Steinberg's validator")
    parser.add_argument("--pluginval")
    parser.add_argument("--vst3", help="the Orvanta.vst3 bundle (under Wine, as Wine names it)")
    parser.add_argument("--lv2", help="the Orvanta.lv2 bundle")
    parser.add_argument("--lv2-uri")
    parser.add_argument("--plugin-name", help="the plugin's name, as hosts show it")
    parser.add_argument("--formats", nargs="*", default=sorted(set(CASE_FORMATS.values())),
                        help="with --list, the plugin formats built (all unless given)")


if __name__ == "__main__":
    cases.run(CASES, __doc__, add_arguments=add_arguments, start_x=False,
              listed=lambda args, name: CASE_FORMATS[name] in args.formats)
