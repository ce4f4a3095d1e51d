/*
    A tiny JACK client for the end-to-end tests: it plays a sine tone into one
    input port of the application under test.

        orvanta-tone-client TARGET_PORT

    It waits (at most ten seconds) for TARGET_PORT to appear, connects its
    output to it and prints "ready". Then each line on standard input sets
    the tone: "FREQUENCY AMPLITUDE" (for example "440 0.5"), or "0 0" for
    silence; each is acknowledged with "ok". "freewheel 1" and "freewheel 0"
    switch the server's freewheel mode on and off, answered by "ok" once the
    server has taken the request. It exits at the end of input.
*/

#include <jack/jack.h>

#include <math.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static jack_port_t* outputPort;
static _Atomic float toneFrequency = 0.0f;
static _Atomic float toneAmplitude = 0.0f;
static double phase = 0.0;
static double sampleRate = 48000.0;

static int process (jack_nframes_t numFrames, void* unused)
{
    (void) unused;
    float* out = (float*) jack_port_get_buffer (outputPort, numFrames);
    const double increment = 2.0 * M_PI * (double) atomic_load (&toneFrequency) / sampleRate;
    const float amplitude = atomic_load (&toneAmplitude);

    for (jack_nframes_t i = 0; i < numFrames; ++i)
    {
        out[i] = amplitude * (float) sin (phase);
        phase += increment;

        if (phase >= 2.0 * M_PI)
            phase -= 2.0 * M_PI;
    }

    return 0;
}

static void sleepMilliseconds (long ms)
{
    struct timespec t = { ms / 1000, (ms % 1000) * 1000000L };
    nanosleep (&t, NULL);
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf (stderr, "usage: %s TARGET_PORT\n", argv[0]);
        return 2;
    }

    jack_status_t status;
    jack_client_t* client = jack_client_open ("orvanta-tone", JackNoStartServer, &status);

    if (client == NULL)
    {
        fprintf (stderr, "cannot reach the JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    sampleRate = (double) jack_get_sample_rate (client);
    outputPort = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

    if (outputPort == NULL || jack_set_process_callback (client, process, NULL) != 0 || jack_activate (client) != 0)
    {
        fprintf (stderr, "cannot set up the tone port\n");
        jack_client_close (client);
        return 1;
    }

    int connected = 0;

    for (int attempt = 0; attempt < 200 && ! connected; ++attempt)
    {
        if (jack_port_by_name (client, argv[1]) != NULL)
            connected = jack_connect (client, jack_port_name (outputPort), argv[1]) == 0;
        else
            sleepMilliseconds (50);
    }

    if (! connected)
    {
        fprintf (stderr, "port %s did not appear\n", argv[1]);
        jack_client_close (client);
        return 1;
    }

    printf ("ready\n");
    fflush (stdout);

    char line[128];

    while (fgets (line, sizeof (line), stdin) != NULL)
    {
        float frequency = 0.0f, amplitude = 0.0f;
        int freewheel = 0;

        if (sscanf (line, "freewheel %d", &freewheel) == 1)
        {
            // Asked of the server by this client, which stays in the graph:
            // a helper client that asked and quit at once would leave the
            // other clients signalling a client that is gone.
            printf (jack_set_freewheel (client, freewheel) == 0 ? "ok\n" : "?\n");
        }
        else if (sscanf (line, "%f %f", &frequency, &amplitude) == 2)
        {
            atomic_store (&toneAmplitude, 0.0f);
            atomic_store (&toneFrequency, frequency);
            atomic_store (&toneAmplitude, amplitude);
            printf ("ok\n");
        }
        else
        {
            printf ("?\n");
        }

        fflush (stdout);
    }

    jack_client_close (client);
    return 0;
}
