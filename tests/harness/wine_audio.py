"""Wine's audio on the case's JACK server: Wine's ALSA driver opens ALSA's
default device, which the case's own ALSA set-up (~/.asoundrc in its HOME)
makes a `plug` over a `jack` PCM from Debian's libasound2-plugins. The
machine's own default device (PipeWire, where pipewire-alsa is installed)
is never used."""

# The JACK PCM's capture port 0 is wired to a port the case names (the tone
# client's), its two playback ports to the dummy server's second playback
# port, where the case finds them; a JACK PCM has just the channels it has
# ports for. Playback is stereo because DirectSound plays a stereo buffer, of
# which the tuner fills the left channel: through one port, `plug` would mix
# it down to half its level. `plug` also converts whatever rate and sample
# format Wine asks for to the server's rate and JACK's float samples, and
# copies a mono stream (WASAPI's) to both channels.
PLAYBACK_SINK = "system:playback_2"
ASOUNDRC = """pcm.orvanta_jack {
    type jack
    capture_ports { 0 "%s" }
    playback_ports { 0 "%s" 1 "%s" }
}
pcm.!default {
    type plug
    slave.pcm "orvanta_jack"
}
ctl.!default { type hw card 0 }
"""

# The JACK PCM names its ports in_000, out_000, ... after a client name made
# from the program's path, which Wine's build folder decides. The left
# channel's port is the one a case records.
CAPTURE_PORT_NAME, PLAYBACK_PORT_NAME = ":in_000", ":out_000"


def asoundrc(capture_source):
    """The ALSA set-up in which the default device records capture_source."""
    return ASOUNDRC % (capture_source, PLAYBACK_SINK, PLAYBACK_SINK)


def playback_ports(session):
    """The JACK ports through which Wine's open playback streams play their left channel."""
    return [port for port in session.jack_connections(PLAYBACK_SINK) if port.endswith(PLAYBACK_PORT_NAME)]


def capture_ports(session, source):
    """The JACK ports of Wine's open capture streams that source feeds."""
    return [port for port in session.jack_connections(source) if port.endswith(CAPTURE_PORT_NAME)]
