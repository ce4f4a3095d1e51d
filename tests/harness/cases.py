"""The command line of an end-to-end script, made from its table of cases.

    script.py --list
    script.py [options] --output DIR CASE

Each case is a function (args, session) in the script's table; --list prints
the table's names, one a line, and CMake makes one CTest test of each. Exit
status: 0 passed, 1 failed, SKIPPED_STATUS (which CTest shows as a skip) when
the case cannot do its job on this machine, with the reason on its last line.
"""

import argparse
import os
import sys
import traceback

from . import mounts, processes
from .checks import SKIPPED_STATUS, Failure, Skipped, log
from .session import Session


def mounting(case):
    """Marks a case that mounts file systems (Session.mount_tmpfs): where this
    machine does not let it mount, it runs in a user namespace of its own,
    and where it cannot make one either, it is skipped."""
    case.mounts = True
    return case


def where_to_mount():
    """None where a mounting case can run as it is; otherwise the exit status
    of its run inside a namespace. Raises Skipped where it can run in neither."""
    if mounts.inside_namespace():
        return None
    cannot_mount = mounts.why_not_mount()
    if cannot_mount is None:
        return None
    no_namespace = mounts.why_no_namespace()
    if no_namespace is not None:
        raise Skipped("the case mounts file systems; this machine lets it neither mount (%s) "
                      "nor make a user namespace (%s)" % (cannot_mount, no_namespace))
    log("note: no mounting here (%s): the case runs in a user namespace of its own" % cannot_mount)
    return mounts.run_inside_namespace([sys.executable, os.path.abspath(sys.argv[0])] + sys.argv[1:])


def main(cases, description, add_arguments=None, required=(), screen=(1280, 800), start_x=True, listed=None,
         failure_logs=("-app.log",)):
    """Runs the case named on the command line on a fresh session and returns
    the exit status: 0 passed, 1 failed. add_arguments(parser) adds the
    script's own options; those named in required must be given unless --list.
    listed(args, name), if given, says which cases --list prints (for cases
    that only some builds can run). A failure prints the end of each log
    whose name ends with one of failure_logs."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the names of the cases and exit")
    parser.add_argument("--output", help="folder for the logs and screenshots")
    if add_arguments is not None:
        add_arguments(parser)
    parser.add_argument("case", nargs="?", choices=list(cases))
    args = parser.parse_args()

    if args.list:
        print("\n".join(name for name in cases if listed is None or listed(args, name)))
        return 0
    missing = [name for name in ("output", "case") + tuple(required) if getattr(args, name.replace("-", "_")) is None]
    if missing:
        parser.error("missing: %s" % ", ".join(missing))

    processes.install_exit_handlers()
    try:
        if getattr(cases[args.case], "mounts", False):
            status = where_to_mount()
            if status is not None:
                return status
        with Session(args.case, os.path.abspath(args.output), screen) as session:
            try:
                if start_x:
                    session.start_x()
                cases[args.case](args, session)
            except Failure:
                if session.display is not None:
                    try:
                        session.screenshot("failure")
                    except Exception:
                        pass
                session.show_logs(failure_logs)
                raise
    except Skipped as e:
        log("SKIPPED: %s" % e)
        return SKIPPED_STATUS
    except Failure as e:
        log("FAILED: %s" % e)
        return 1
    except Exception:
        log("FAILED with an error in the harness or the script:\n" + traceback.format_exc())
        return 1
    log("passed")
    return 0


def run(cases, description, **options):
    """main() as the script's exit status."""
    sys.exit(main(cases, description, **options))
