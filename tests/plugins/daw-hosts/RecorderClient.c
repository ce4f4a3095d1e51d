/*
    A JACK client for the plugin-host tests: it records some output ports side
    by side, from the same JACK cycles, into memory, and writes them to a WAV
    file when told to.

        orvanta-recorder FRAMES SOURCE_PORT...

    It connects one input of its own to each SOURCE_PORT and prints "ready".
    The recording starts with the first cycle in which the first port carries
    a sample other than zero (the tone's onset), and holds FRAMES frames of
    every port from there; later cycles are left out. It never leaves the
    graph of its own accord: it stays connected until its input ends, so the
    test decides when it goes (a client that leaves a freewheeling server
    can leave the other clients waiting for it).

    Each line on standard input is a command, answered by one line:
        "frames?"     "frames N": how many frames are recorded so far
        "write PATH"  "ok" once the frames recorded so far are in PATH as a
                      32-bit float WAV file, one channel a port, or "?"
    Any other line is answered by "?". It exits at the end of input.
*/

#include <jack/jack.h>

#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum
{
    maxPorts = 16
};

static jack_port_t* inputs[maxPorts];
static int numInputs = 0;

// One buffer of maxFrames samples a port, allocated and touched before the
// client is activated: the process callback only copies into it.
static float* samples[maxPorts];
static size_t maxFrames = 0;

// Written by the process callback alone; read by the main thread.
static atomic_size_t framesRecorded = 0;
static atomic_int started = 0;
static atomic_int stopped = 0;

static int process (jack_nframes_t numFrames, void* unused)
{
    (void) unused;

    if (atomic_load_explicit (&stopped, memory_order_acquire))
        return 0;

    if (! atomic_load_explicit (&started, memory_order_relaxed))
    {
        const float* first = (const float*) jack_port_get_buffer (inputs[0], numFrames);
        int sounding = 0;

        for (jack_nframes_t i = 0; i < numFrames && ! sounding; ++i)
            sounding = first[i] != 0.0f;

        if (! sounding)
            return 0;

        atomic_store_explicit (&started, 1, memory_order_relaxed);
    }

    const size_t done = atomic_load_explicit (&framesRecorded, memory_order_relaxed);
    const size_t count = maxFrames - done < numFrames ? maxFrames - done : numFrames;

    if (count == 0)
        return 0;

    for (int port = 0; port < numInputs; ++port)
        memcpy (samples[port] + done, jack_port_get_buffer (inputs[port], numFrames), count * sizeof (float));

    // The main thread reads no further than this, so it never reads a frame
    // that is still being copied.
    atomic_store_explicit (&framesRecorded, done + count, memory_order_release);
    return 0;
}

static void put16 (unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char) (v & 0xff);
    p[1] = (unsigned char) ((v >> 8) & 0xff);
}

static void put32 (unsigned char* p, uint32_t v)
{
    put16 (p, v & 0xffff);
    put16 (p + 2, v >> 16);
}

// WAVE_FORMAT_IEEE_FLOAT: the samples exactly as JACK carried them.
static int writeWav (const char* path, size_t numFrames, uint32_t sampleRate)
{
    const uint32_t channels = (uint32_t) numInputs;
    const uint32_t blockAlign = 4 * channels;
    const uint64_t dataBytes = (uint64_t) numFrames * blockAlign;

    if (dataBytes > 0xffffffffu - 64)
        return -1;

    unsigned char header[58];
    memcpy (header, "RIFF", 4);
    put32 (header + 4, (uint32_t) (50 + dataBytes));
    memcpy (header + 8, "WAVEfmt ", 8);
    put32 (header + 16, 18);
    put16 (header + 20, 3);
    put16 (header + 22, channels);
    put32 (header + 24, sampleRate);
    put32 (header + 28, sampleRate * blockAlign);
    put16 (header + 32, blockAlign);
    put16 (header + 34, 32);
    put16 (header + 36, 0);
    memcpy (header + 38, "fact", 4);
    put32 (header + 42, 4);
    put32 (header + 46, (uint32_t) numFrames);
    memcpy (header + 50, "data", 4);
    put32 (header + 54, (uint32_t) dataBytes);

    FILE* file = fopen (path, "wb");

    if (file == NULL)
        return -1;

    int failed = fwrite (header, sizeof (header), 1, file) != 1;

    for (size_t frame = 0; frame < numFrames && ! failed; ++frame)
    {
        for (int port = 0; port < numInputs && ! failed; ++port)
        {
            uint32_t bits;
            memcpy (&bits, samples[port] + frame, sizeof (bits));
            unsigned char bytes[4];
            put32 (bytes, bits);
            failed = fwrite (bytes, sizeof (bytes), 1, file) != 1;
        }
    }

    return (fclose (file) != 0 || failed) ? -1 : 0;
}

static int allocateBuffers (void)
{
    const long page = sysconf (_SC_PAGESIZE);
    const size_t step = page > 0 ? (size_t) page / sizeof (float) : 1024;

    for (int port = 0; port < numInputs; ++port)
    {
        samples[port] = (float*) malloc (maxFrames * sizeof (float));

        if (samples[port] == NULL)
            return -1;

        // Every page is written now, so that the first cycles of the
        // recording do not stop for the kernel to map them.
        volatile float* touch = samples[port];

        for (size_t i = 0; i < maxFrames; i += step)
            touch[i] = 0.0f;
    }

    return 0;
}

int main (int argc, char** argv)
{
    char* end = NULL;
    const unsigned long long frames = argc >= 3 ? strtoull (argv[1], &end, 10) : 0;

    if (argc < 3 || argc - 2 > maxPorts || end == argv[1] || *end != '\0' || frames == 0 || frames > (1ull << 28))
    {
        fprintf (stderr, "usage: %s FRAMES SOURCE_PORT... (1 to %d ports)\n", argv[0], (int) maxPorts);
        return 2;
    }

    maxFrames = (size_t) frames;
    numInputs = argc - 2;

    if (allocateBuffers() != 0)
    {
        fprintf (stderr, "cannot allocate %llu frames for %d ports\n", frames, numInputs);
        return 1;
    }

    jack_status_t status;
    jack_client_t* client = jack_client_open ("orvanta-recorder", JackNoStartServer, &status);

    if (client == NULL)
    {
        fprintf (stderr, "cannot reach the JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    for (int port = 0; port < numInputs; ++port)
    {
        char name[32];
        snprintf (name, sizeof (name), "in_%d", port + 1);
        inputs[port] = jack_port_register (client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | JackPortIsTerminal, 0);

        if (inputs[port] == NULL)
        {
            fprintf (stderr, "cannot register the port %s\n", name);
            jack_client_close (client);
            return 1;
        }
    }

    if (jack_set_process_callback (client, process, NULL) != 0 || jack_activate (client) != 0)
    {
        fprintf (stderr, "cannot activate the recorder\n");
        jack_client_close (client);
        return 1;
    }

    for (int port = 0; port < numInputs; ++port)
    {
        if (jack_connect (client, argv[port + 2], jack_port_name (inputs[port])) != 0)
        {
            fprintf (stderr, "cannot connect %s to %s\n", argv[port + 2], jack_port_name (inputs[port]));
            jack_client_close (client);
            return 1;
        }
    }

    const uint32_t sampleRate = (uint32_t) jack_get_sample_rate (client);
    printf ("ready\n");
    fflush (stdout);

    char line[4096];

    while (fgets (line, sizeof (line), stdin) != NULL)
    {
        line[strcspn (line, "\n")] = '\0';

        if (strcmp (line, "frames?") == 0)
        {
            printf ("frames %zu\n", atomic_load_explicit (&framesRecorded, memory_order_acquire));
        }
        else if (strncmp (line, "write ", 6) == 0 && line[6] != '\0')
        {
            // Later cycles add nothing once the file is written: what it
            // holds is what the recording is.
            atomic_store_explicit (&stopped, 1, memory_order_release);
            const size_t recorded = atomic_load_explicit (&framesRecorded, memory_order_acquire);
            printf (writeWav (line + 6, recorded, sampleRate) == 0 ? "ok\n" : "?\n");
        }
        else
        {
            printf ("?\n");
        }

        fflush (stdout);
    }

    jack_client_close (client);

    for (int port = 0; port < numInputs; ++port)
        free (samples[port]);

    return 0;
}
