"""The harness every end-to-end script of Orvanta is built on.

Each module is about one thing: `processes` starts and ends child processes,
`xdisplay` a private X server, `jack` a JACK dummy server, `wine` a Wine
prefix, `session` ties them to one case's folder and HOME, `app` drives the
standalone application, `images` reads screenshots, `wav` reads
recordings, `settings` reads and writes the settings file, `geometry` holds the display's numbers and
`cases` turns a table of case functions into a command line.
"""
