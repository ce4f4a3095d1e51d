// The audio devices Chromium can find. On Linux it asks a PulseAudio server
// (a desktop's PipeWire answers as one, at $XDG_RUNTIME_DIR/pulse/native)
// and, with none, ALSA. `noAudio` is an environment in which it finds no
// device on any machine; `SoundServer` is a running PipeWire that speaks
// PulseAudio's protocol and has one microphone, as a desktop session has,
// to show that Chromium would find a device without that isolation.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { answers } = require('./site');

/** This process's environment with no sound server and no ALSA device in
    reach: a runtime folder with nothing in it, a PulseAudio address where
    nothing listens, and an ALSA configuration that defines no PCM at all,
    not even the cards' (so not the default either).
*/
function noAudio (folder, env = process.env) {
  const runtime = path.join(folder, 'runtime');
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const alsaConfig = path.join(folder, 'no-devices.conf');
  fs.writeFileSync(alsaConfig, '# No PCM and no card: ALSA opens nothing.\n');
  const isolated = {
    ...env,
    XDG_RUNTIME_DIR: runtime,
    PULSE_SERVER: 'unix:' + path.join(runtime, 'no-server'),
    ALSA_CONFIG_PATH: alsaConfig
  };
  // libpulse also reads a server's address from the X display.
  delete isolated.DISPLAY;
  return isolated;
}

const microphoneName = 'Orvanta test microphone';

// The daemon, its PulseAudio protocol in the same process, a driver for the
// graph and a null source. No session manager: the source is listed, which
// is all a device list needs.
const config = `context.properties = { core.daemon = true core.name = pipewire-0 support.dbus = false }
context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert support.* = support/libspa-support }
context.modules = [
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-metadata }
  { name = libpipewire-module-access }
  { name = libpipewire-module-spa-node-factory }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-link-factory }
  { name = libpipewire-module-protocol-pulse args = { server.address = [ "unix:native" ] } }
]
context.objects = [
  { factory = spa-node-factory
    args = { factory.name = support.node.driver node.name = Dummy-Driver priority.driver = 20000 } }
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = orvanta-test-microphone
             node.description = "${microphoneName}" media.class = Audio/Source/Virtual audio.position = [ MONO ] } }
]
`;

class SoundServer {
  /** Starts PipeWire in a runtime folder of its own under `folder`. */
  static async start (folder) {
    const runtime = path.join(folder, 'runtime');
    fs.rmSync(runtime, { recursive: true, force: true });
    fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
    const configFile = path.join(folder, 'pipewire.conf');
    fs.writeFileSync(configFile, config);
    const server = new SoundServer();
    server.runtime = runtime;
    server.log = path.join(folder, 'pipewire.log');
    const log = fs.openSync(server.log, 'w');
    server.child = spawn('pipewire', ['-c', configFile], {
      env: { ...process.env, XDG_RUNTIME_DIR: runtime },
      stdio: ['ignore', log, log]
    });
    fs.closeSync(log);
    server.exited = new Promise((resolve) => server.child.once('exit', resolve));
    server.child.once('error', (error) => { server.error = error; });
    const socket = path.join(runtime, 'pulse', 'native');
    const deadline = Date.now() + 10000;
    while (! await answers(socket)) {
      if (server.error || server.child.exitCode !== null || Date.now() > deadline) {
        await server.stop();
        throw new Error(`PipeWire did not serve ${socket} (tools/install-deps.sh --pipewire installs it): `
          + (server.error || fs.readFileSync(server.log, 'utf8')));
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return server;
  }

  /** The environment of a program in this server's session. */
  env (env = process.env) {
    return { ...env, XDG_RUNTIME_DIR: this.runtime };
  }

  /** Ends the server by its PID. */
  async stop () {
    if (this.child.exitCode === null && this.child.signalCode === null && ! this.error) {
      this.child.kill('SIGTERM');
      await this.exited;
    }
  }
}

module.exports = { noAudio, SoundServer, microphoneName };
