"""The harness every end-to-end script of Orvanta is built on.

Each module is about one thing: `processes` starts and ends child processes,
`talking` talks with one line by line, `xdisplay` a private X server, `jack`
a JACK dummy server and its graph, `pipewire` a private PipeWire, `alsa`
ALSA's configuration of a case, `wine` a Wine prefix, `session` ties them
to one case's folder and HOME, `app` drives the standalone application,
`tone` plays into JACK ports, `jalv` and `ardour` drive those hosts, `cpu`
measures a process's share of a core, `images` reads screenshots, `wav`
reads recordings, `settings` reads and writes the settings file, `geometry`
holds the display's numbers and `identity` who the program says it is (both
written by the build), and `cases` turns a table of case functions into a
command line.
"""
