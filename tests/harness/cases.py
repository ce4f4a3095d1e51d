"""The command line of an end-to-end script, made from its table of cases.

    script.py --list
    script.py [options] --output DIR CASE

Each case is a function (args, session) in the script's table; --list prints
the table's names, one a line, and CMake makes one CTest test of each.
"""

import argparse
import os
import sys
import traceback

from . import processes
from .checks import Failure, log
from .session import Session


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
