#!/bin/sh
# Runs a command on a private Xvfb display (xvfb-run picks a free number and
# ends the server afterwards).
#   with-bare-display.sh COMMAND [ARGS...]
#
# JUCE 7 looks the window manager's atoms up only if they exist and then uses
# them unchecked; on a bare X server with no window manager they do not
# exist, and the first property query fails with BadAtom. Setting each once
# on the root window creates them; -noreset keeps the server from forgetting
# them when xprop disconnects.
set -eu
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" sh -c '
    for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE \
                _NET_WM_PING _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL \
                _NET_WM_STATE _NET_WM_STATE_HIDDEN; do
        xprop -root -f "$atom" 32c -set "$atom" 0
    done
    exec "$@"' sh "$@"
