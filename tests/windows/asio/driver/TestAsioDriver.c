/*
    Orvanta's test ASIO driver: an in-process COM server that plays the part of
    an audio interface for the end-to-end cases under Wine. Never shipped.

    Two inputs and two outputs, 44100, 48000 and 96000 Hz, buffers of 64 to
    2048 samples in powers of two (256 preferred), and one sample type for all
    channels, chosen by the test. Its own thread calls the host's bufferSwitch
    once per buffer at the rate the buffer size implies. Input channel 0
    carries what the control file names (a tone, a WAV file, or silence);
    input channel 1 carries the same negated, so a host that reads the wrong
    channel shows. Each take, from start() to the thread's end after stop(),
    records input channel 0 as fed and output channel 0 as the host filled it
    into two WAV files, both on the device's own timeline: the output file is
    delayed by the latency the driver reports, so output sample n + latency
    is what the host made of input sample n.

    Set by the test through the environment (paths are Windows paths):
      ORVANTA_TEST_ASIO_SAMPLE_TYPE   "Float32LSB" (default) or "Int32LSB"
      ORVANTA_TEST_ASIO_CONTROL       a file holding one line: "tone HZ AMPLITUDE",
                                      "wav PATH" (32-bit mono, float for Float32LSB,
                                      integer PCM for Int32LSB), or "silence";
                                      read again every 20 ms
      ORVANTA_TEST_ASIO_RECORDING     a folder for input.wav and output.wav
      ORVANTA_TEST_ASIO_LOG           a file that gets one line per thing the host did
      ORVANTA_TEST_ASIO_FAULT         "init-fails" or "no-buffer-switch"
*/

#include "DriverInterface.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// {5D0C6E21-7F43-4B8A-9E15-3A2C7D81B6F4}: registered by tests/harness/asio.py.
static const GUID driverClassId = { 0x5d0c6e21, 0x7f43, 0x4b8a, { 0x9e, 0x15, 0x3a, 0x2c, 0x7d, 0x81, 0xb6, 0xf4 } };
static const GUID unknownInterfaceId = { 0x00000000, 0x0000, 0x0000, { 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
static const GUID classFactoryInterfaceId = { 0x00000001, 0x0000, 0x0000, { 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

#define DRIVER_NAME "Orvanta Test ASIO"
#define CHANNELS_PER_DIRECTION 2
#define MIN_BUFFER 64
#define MAX_BUFFER 2048
#define PREFERRED_BUFFER 256
// The converters' delay on the way out, reported as part of the output latency.
#define OUTPUT_SAFETY_OFFSET 32

static const double supportedRates[] = { 44100.0, 48000.0, 96000.0 };

static volatile LONG liveObjects = 0;
static volatile LONG serverLocks = 0;

//==============================================================================
// What input channel 0 carries.

enum SourceKind
{
    sourceSilence,
    sourceTone,
    sourceWav
};

typedef struct
{
    enum SourceKind kind;
    double frequency, amplitude;
    int32_t* words; // a WAV file's samples, as raw 32-bit words of the driver's sample type
    size_t count;
} InputSource;

static void freeSource (InputSource* source)
{
    if (source != NULL)
    {
        free (source->words);
        free (source);
    }
}

//==============================================================================
struct TestDriver
{
    const TestDriverFunctions* functions;
    volatile LONG references;

    int32_t sampleType;
    char faultMode[32];
    char controlPath[MAX_PATH], recordingFolder[MAX_PATH], logPath[MAX_PATH];
    CRITICAL_SECTION logLock;

    int initialised;
    double rate;
    int32_t bufferSize;
    int buffersCreated;
    DriverHostCallbacks* callbacks;
    // Channel numbers of the host's buffer infos, and the double buffers
    // themselves, which live as long as the object: a host may still be
    // inside bufferSwitch, waiting on a lock of its own, when it disposes of them.
    int inputActive[CHANNELS_PER_DIRECTION], outputActive[CHANNELS_PER_DIRECTION];
    int32_t inputBuffers[CHANNELS_PER_DIRECTION][2][MAX_BUFFER];
    int32_t outputBuffers[CHANNELS_PER_DIRECTION][2][MAX_BUFFER];

    HANDLE bufferThread;
    volatile LONG running;
    volatile LONG64 samplePosition;

    HANDLE controlThread, controlStop;
    InputSource* volatile pendingSource; // published by the control thread
    InputSource* volatile retiredSource; // handed back by the buffer thread
    InputSource* currentSource;          // the buffer thread's, kept from one take to the next
};

//==============================================================================
static void logLine (TestDriver* driver, const char* format, ...)
{
    if (driver->logPath[0] == 0)
        return;

    char line[512];
    va_list args;
    va_start (args, format);
    vsnprintf (line, sizeof (line) - 2, format, args);
    va_end (args);
    strcat (line, "\r\n");

    EnterCriticalSection (&driver->logLock);
    HANDLE file = CreateFileA (driver->logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE)
    {
        DWORD written = 0;
        WriteFile (file, line, (DWORD) strlen (line), &written, NULL);
        CloseHandle (file);
    }
    LeaveCriticalSection (&driver->logLock);
}

static void readSetting (const char* name, char* value, DWORD size)
{
    DWORD length = GetEnvironmentVariableA (name, value, size);
    if (length == 0 || length >= size)
        value[0] = 0;
}

static const char* sampleTypeName (int32_t type)
{
    return type == sampleTypeInt32LSB ? "Int32LSB" : "Float32LSB";
}

//==============================================================================
// WAV files: 32-bit mono, read whole, written as a take goes.

static int32_t readLittle32 (const unsigned char* p)
{
    return (int32_t) ((uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24));
}

static int readLittle16 (const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}

static InputSource* loadWav (TestDriver* driver, const char* path)
{
    HANDLE file = CreateFileA (path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
    {
        logLine (driver, "error: cannot open %s", path);
        return NULL;
    }

    DWORD size = GetFileSize (file, NULL);
    unsigned char* data = malloc (size + 1);
    DWORD got = 0;
    BOOL read = data != NULL && ReadFile (file, data, size, &got, NULL) && got == size;
    CloseHandle (file);
    if (! read || size < 12 || memcmp (data, "RIFF", 4) != 0 || memcmp (data + 8, "WAVE", 4) != 0)
    {
        logLine (driver, "error: %s is not a WAV file", path);
        free (data);
        return NULL;
    }

    int tag = -1, channels = 0, bits = 0;
    const unsigned char* samples = NULL;
    size_t sampleBytes = 0;
    for (size_t pos = 12; pos + 8 <= size;)
    {
        size_t chunk = (uint32_t) readLittle32 (data + pos + 4);
        if (chunk > size - pos - 8)
            chunk = size - pos - 8;
        if (memcmp (data + pos, "fmt ", 4) == 0 && chunk >= 16)
        {
            tag = readLittle16 (data + pos + 8);
            channels = readLittle16 (data + pos + 10);
            bits = readLittle16 (data + pos + 22);
        }
        else if (memcmp (data + pos, "data", 4) == 0)
        {
            samples = data + pos + 8;
            sampleBytes = chunk;
        }
        pos += 8 + chunk + (chunk & 1);
    }

    int wantedTag = driver->sampleType == sampleTypeFloat32LSB ? 3 : 1;
    if (tag != wantedTag || channels != 1 || bits != 32 || samples == NULL || sampleBytes < 4)
    {
        logLine (driver, "error: %s is not 32-bit mono of the sample type %s", path, sampleTypeName (driver->sampleType));
        free (data);
        return NULL;
    }

    InputSource* source = calloc (1, sizeof (InputSource));
    source->kind = sourceWav;
    source->count = sampleBytes / 4;
    source->words = malloc (source->count * sizeof (int32_t));
    for (size_t i = 0; i < source->count; ++i)
        source->words[i] = readLittle32 (samples + 4 * i);
    free (data);
    return source;
}

typedef struct
{
    HANDLE file;
    uint32_t samples;
} Recording;

static void writeWavHeader (HANDLE file, int32_t sampleType, double rate, uint32_t samples)
{
    unsigned char header[44];
    uint32_t dataBytes = samples * 4, sampleRate = (uint32_t) rate;
    uint32_t fields[] = { 36 + dataBytes, 16, 0, sampleRate, sampleRate * 4, 0, dataBytes };
    memcpy (header, "RIFF", 4);
    memcpy (header + 4, &fields[0], 4);
    memcpy (header + 8, "WAVEfmt ", 8);
    memcpy (header + 16, &fields[1], 4);
    uint16_t format[] = { (uint16_t) (sampleType == sampleTypeFloat32LSB ? 3 : 1), 1 };
    memcpy (header + 20, format, 4);
    memcpy (header + 24, &fields[3], 4);
    memcpy (header + 28, &fields[4], 4);
    uint16_t block[] = { 4, 32 };
    memcpy (header + 32, block, 4);
    memcpy (header + 36, "data", 4);
    memcpy (header + 40, &fields[6], 4);

    DWORD written = 0;
    SetFilePointer (file, 0, NULL, FILE_BEGIN);
    WriteFile (file, header, sizeof (header), &written, NULL);
    SetFilePointer (file, 0, NULL, FILE_END);
}

static Recording startRecording (TestDriver* driver, const char* name)
{
    Recording recording = { INVALID_HANDLE_VALUE, 0 };
    if (driver->recordingFolder[0] == 0)
        return recording;

    char path[MAX_PATH + 32];
    snprintf (path, sizeof (path), "%s\\%s", driver->recordingFolder, name);
    recording.file = CreateFileA (path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (recording.file == INVALID_HANDLE_VALUE)
        logLine (driver, "error: cannot write %s", path);
    else
        writeWavHeader (recording.file, driver->sampleType, driver->rate, 0);
    return recording;
}

static void record (Recording* recording, const int32_t* words, int32_t count)
{
    DWORD written = 0;
    if (recording->file != INVALID_HANDLE_VALUE && WriteFile (recording->file, words, (DWORD) count * 4, &written, NULL))
        recording->samples += written / 4;
}

static void finishRecording (Recording* recording, TestDriver* driver)
{
    if (recording->file != INVALID_HANDLE_VALUE)
    {
        writeWavHeader (recording->file, driver->sampleType, driver->rate, recording->samples);
        CloseHandle (recording->file);
        recording->file = INVALID_HANDLE_VALUE;
    }
}

//==============================================================================
// The control thread: reads the control file and hands a new source to the
// buffer thread, which never waits for it.

static InputSource* parseControl (TestDriver* driver, const char* text)
{
    double frequency = 0, amplitude = 0;
    char path[MAX_PATH] = { 0 };

    if (strncmp (text, "silence", 7) == 0)
    {
        InputSource* source = calloc (1, sizeof (InputSource));
        source->kind = sourceSilence;
        return source;
    }
    if (sscanf (text, "tone %lf %lf", &frequency, &amplitude) == 2 && frequency > 0 && fabs (amplitude) <= 1)
    {
        InputSource* source = calloc (1, sizeof (InputSource));
        source->kind = sourceTone;
        source->frequency = frequency;
        source->amplitude = amplitude;
        return source;
    }
    if (sscanf (text, "wav %259[^\r\n]", path) == 1)
        return loadWav (driver, path);

    logLine (driver, "error: control file says \"%s\"", text);
    return NULL;
}

static DWORD WINAPI controlThread (LPVOID parameter)
{
    TestDriver* driver = parameter;
    char last[1024] = { 0 };

    while (WaitForSingleObject (driver->controlStop, 20) == WAIT_TIMEOUT)
    {
        char text[1024] = { 0 };
        HANDLE file = CreateFileA (driver->controlPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        DWORD got = 0;
        ReadFile (file, text, sizeof (text) - 1, &got, NULL);
        CloseHandle (file);
        text[got] = 0;
        if (got == 0 || strcmp (text, last) == 0 || driver->pendingSource != NULL)
            continue;

        strcpy (last, text);
        freeSource (InterlockedExchangePointer ((PVOID volatile*) &driver->retiredSource, NULL));
        InputSource* source = parseControl (driver, text);
        if (source != NULL)
        {
            text[strcspn (text, "\r\n")] = 0;
            logLine (driver, "source %s", text);
            InterlockedExchangePointer ((PVOID volatile*) &driver->pendingSource, source);
        }
    }
    return 0;
}

//==============================================================================
// The buffer thread: the interface's clock.

static int32_t toSampleWord (int32_t sampleType, double x)
{
    if (sampleType == sampleTypeFloat32LSB)
    {
        float f = (float) x;
        int32_t word;
        memcpy (&word, &f, 4);
        return word;
    }
    // 24 significant bits in a 32-bit word, which survive JUCE's trip through float.
    return (int32_t) lrint (x * 8388607.0) * 256;
}

// A quiet NaN with a payload of its own, in both sample types an impossible
// answer (tests/harness/asio.py has it as UNWRITTEN_WORD): an output buffer
// that still holds it after bufferSwitch was left alone by the host, as JUCE
// does before it has started and while it closes.
static const int32_t untouchedWord = 0x7fc0a510;

static int32_t negatedWord (int32_t sampleType, int32_t word)
{
    return sampleType == sampleTypeFloat32LSB ? (int32_t) ((uint32_t) word ^ 0x80000000u) : -word;
}

typedef struct
{
    double phase;
    size_t wavPosition;
} SourceState;

static void fillInput (TestDriver* driver, SourceState* state, int32_t* channel0, int32_t count)
{
    InputSource* fresh = InterlockedExchangePointer ((PVOID volatile*) &driver->pendingSource, NULL);
    if (fresh != NULL)
    {
        // The control thread frees the old one; it publishes no other until
        // this one is taken.
        InterlockedExchangePointer ((PVOID volatile*) &driver->retiredSource, driver->currentSource);
        driver->currentSource = fresh;
        state->wavPosition = 0;
    }

    const InputSource* source = driver->currentSource;
    for (int32_t i = 0; i < count; ++i)
    {
        if (source == NULL || source->kind == sourceSilence)
        {
            channel0[i] = 0;
        }
        else if (source->kind == sourceTone)
        {
            channel0[i] = toSampleWord (driver->sampleType, source->amplitude * sin (state->phase));
            state->phase = fmod (state->phase + 2.0 * 3.14159265358979323846 * source->frequency / driver->rate, 2.0 * 3.14159265358979323846);
        }
        else
        {
            channel0[i] = source->words[state->wavPosition];
            state->wavPosition = (state->wavPosition + 1) % source->count;
        }
    }
}

static DWORD WINAPI bufferThread (LPVOID parameter)
{
    TestDriver* driver = parameter;
    const int32_t size = driver->bufferSize;
    const int switching = strcmp (driver->faultMode, "no-buffer-switch") != 0;
    SourceState state = { 0.0, 0 };

    Recording input = startRecording (driver, "input.wav");
    Recording output = startRecording (driver, "output.wav");
    // What the output plays before the host's first buffer comes round: the
    // latency the driver reports.
    static const int32_t zeros[MAX_BUFFER] = { 0 };
    for (int32_t left = 2 * size + OUTPUT_SAFETY_OFFSET; left > 0; left -= MAX_BUFFER)
        record (&output, zeros, left < MAX_BUFFER ? left : MAX_BUFFER);

    LARGE_INTEGER frequency, started, now;
    QueryPerformanceFrequency (&frequency);
    QueryPerformanceCounter (&started);
    const double period = (double) size / driver->rate;
    int first = 1, anomalies = 0;
    const int maxAnomalies = 50;

    for (LONG64 block = 0; driver->running; ++block)
    {
        // A buffer is handed over when its last sample has come in.
        const double due = (double) (block + 1) * period;
        for (;;)
        {
            QueryPerformanceCounter (&now);
            const double elapsed = (double) (now.QuadPart - started.QuadPart) / (double) frequency.QuadPart;
            if (elapsed >= due)
            {
                // A thread held up for several buffers takes up the beat from
                // now instead of rushing through the ones it missed.
                if (elapsed > due + 4 * period)
                    started.QuadPart = now.QuadPart - (LONGLONG) (due * (double) frequency.QuadPart);
                break;
            }
            DWORD wait = (DWORD) ((due - elapsed) * 1000.0);
            Sleep (wait > 0 ? wait : 1);
        }
        if (! driver->running)
            break;

        const int half = (int) (block & 1);
        int32_t* in0 = driver->inputBuffers[0][half];
        fillInput (driver, &state, in0, size);
        for (int32_t i = 0; i < size; ++i)
            driver->inputBuffers[1][half][i] = negatedWord (driver->sampleType, in0[i]);

        if (switching)
        {
            // A word no host writes, so that a buffer the host left alone shows.
            int32_t* out0 = driver->outputBuffers[0][half];
            for (int32_t i = 0; i < size; ++i)
                out0[i] = untouchedWord;

            LARGE_INTEGER before, after;
            QueryPerformanceCounter (&before);
            driver->callbacks->bufferSwitch (half, 1);
            QueryPerformanceCounter (&after);

            if (first)
                logLine (driver, "switching");
            first = 0;

            const double took = (double) (after.QuadPart - before.QuadPart) / (double) frequency.QuadPart;
            if ((out0[0] == untouchedWord || took > period) && anomalies < maxAnomalies)
            {
                ++anomalies;
                logLine (driver, "block %lld: bufferSwitch took %.1f ms%s", (long long) block, took * 1000.0,
                         out0[0] == untouchedWord ? ", output left unwritten" : "");
            }
        }
        InterlockedExchange64 (&driver->samplePosition, (block + 1) * size);

        record (&input, in0, size);
        record (&output, driver->outputBuffers[0][half], size);
    }

    finishRecording (&input, driver);
    finishRecording (&output, driver);
    return 0;
}

// Ends the buffer thread; returns 0 when it is still running after 10 s
// (stuck in the host's bufferSwitch), and then keeps its handle.
static int joinBufferThread (TestDriver* driver)
{
    if (driver->bufferThread != NULL)
    {
        InterlockedExchange (&driver->running, 0);
        if (WaitForSingleObject (driver->bufferThread, 10000) != WAIT_OBJECT_0)
        {
            logLine (driver, "buffer thread did not end");
            return 0;
        }
        CloseHandle (driver->bufferThread);
        driver->bufferThread = NULL;
    }
    return 1;
}

//==============================================================================
// IUnknown

static int isInterface (REFIID riid, const GUID* id)
{
    return memcmp (riid, id, sizeof (GUID)) == 0;
}

static int32_t driverQueryInterface (TestDriver* driver, const GUID* riid, void** object)
{
    if (object == NULL)
        return E_POINTER;
    // The driver's class id serves as its interface id.
    if (isInterface (riid, &unknownInterfaceId) || isInterface (riid, &driverClassId))
    {
        *object = driver;
        InterlockedIncrement (&driver->references);
        return S_OK;
    }
    *object = NULL;
    return E_NOINTERFACE;
}

static uint32_t driverAddRef (TestDriver* driver)
{
    return (uint32_t) InterlockedIncrement (&driver->references);
}

static uint32_t driverRelease (TestDriver* driver)
{
    LONG left = InterlockedDecrement (&driver->references);
    if (left == 0)
    {
        // A thread that is still running uses the object: it is left alive.
        if (! joinBufferThread (driver))
            return 0;
        SetEvent (driver->controlStop);
        WaitForSingleObject (driver->controlThread, 10000);
        CloseHandle (driver->controlThread);
        CloseHandle (driver->controlStop);
        freeSource (driver->pendingSource);
        freeSource (driver->retiredSource);
        freeSource (driver->currentSource);
        logLine (driver, "released");
        DeleteCriticalSection (&driver->logLock);
        free (driver);
        InterlockedDecrement (&liveObjects);
    }
    return (uint32_t) left;
}

//==============================================================================
// The driver's methods.

static int32_t driverInit (TestDriver* driver, void* systemHandle)
{
    (void) systemHandle;
    if (strcmp (driver->faultMode, "init-fails") == 0)
    {
        logLine (driver, "init refused");
        return 0;
    }
    driver->initialised = 1;
    logLine (driver, "init %s", sampleTypeName (driver->sampleType));
    return 1;
}

static void driverGetDriverName (TestDriver* driver, char* name)
{
    (void) driver;
    strcpy (name, DRIVER_NAME);
}

static int32_t driverGetDriverVersion (TestDriver* driver)
{
    (void) driver;
    return 1;
}

static void driverGetErrorMessage (TestDriver* driver, char* text)
{
    strcpy (text, driver->initialised ? "" : "The test driver was told to fail");
}

static int32_t driverStart (TestDriver* driver)
{
    if (! driver->buffersCreated || ! joinBufferThread (driver))
        return driverInvalidMode;
    InterlockedExchange64 (&driver->samplePosition, 0);
    InterlockedExchange (&driver->running, 1);
    driver->bufferThread = CreateThread (NULL, 0, bufferThread, driver, 0, NULL);
    SetThreadPriority (driver->bufferThread, THREAD_PRIORITY_TIME_CRITICAL);
    logLine (driver, "start %d %d", (int) driver->rate, (int) driver->bufferSize);
    return driverOk;
}

static int32_t driverStop (TestDriver* driver)
{
    // The host may hold a lock of its own here that its bufferSwitch waits
    // for, so the thread is told to end and not waited for.
    InterlockedExchange (&driver->running, 0);
    logLine (driver, "stop");
    return driverOk;
}

static int32_t driverGetChannels (TestDriver* driver, int32_t* inputs, int32_t* outputs)
{
    (void) driver;
    *inputs = CHANNELS_PER_DIRECTION;
    *outputs = CHANNELS_PER_DIRECTION;
    return driverOk;
}

static int32_t driverGetLatencies (TestDriver* driver, int32_t* input, int32_t* output)
{
    *input = driver->bufferSize;
    *output = driver->bufferSize + OUTPUT_SAFETY_OFFSET;
    logLine (driver, "latencies %d %d", (int) *input, (int) *output);
    return driverOk;
}

static int32_t driverGetBufferSize (TestDriver* driver, int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity)
{
    (void) driver;
    *minimum = MIN_BUFFER;
    *maximum = MAX_BUFFER;
    *preferred = PREFERRED_BUFFER;
    *granularity = -1; // powers of two
    return driverOk;
}

static int supportsRate (double rate)
{
    for (size_t i = 0; i < sizeof (supportedRates) / sizeof (supportedRates[0]); ++i)
        if (rate == supportedRates[i])
            return 1;
    return 0;
}

static int32_t driverCanSampleRate (TestDriver* driver, double rate)
{
    (void) driver;
    return supportsRate (rate) ? driverOk : driverNoClock;
}

static int32_t driverGetSampleRate (TestDriver* driver, double* rate)
{
    *rate = driver->rate;
    return driverOk;
}

static int32_t driverSetSampleRate (TestDriver* driver, double rate)
{
    if (! supportsRate (rate))
        return driverNoClock;
    if (driver->bufferThread != NULL && driver->running)
        return driverInvalidMode;
    driver->rate = rate;
    logLine (driver, "rate %d", (int) rate);
    return driverOk;
}

static int32_t driverGetClockSources (TestDriver* driver, DriverClockSource* clocks, int32_t* count)
{
    (void) driver;
    if (*count < 1)
        return driverInvalidParameter;
    memset (clocks, 0, sizeof (DriverClockSource));
    clocks[0].associatedChannel = -1;
    clocks[0].associatedGroup = -1;
    clocks[0].isCurrentSource = 1;
    strcpy (clocks[0].name, "Internal");
    *count = 1;
    return driverOk;
}

static int32_t driverSetClockSource (TestDriver* driver, int32_t reference)
{
    (void) driver;
    return reference == 0 ? driverOk : driverInvalidParameter;
}

static int32_t driverGetSamplePosition (TestDriver* driver, DriverWideCount* position, DriverWideCount* systemTime)
{
    uint64_t samples = (uint64_t) driver->samplePosition;
    uint64_t nanoseconds = (uint64_t) GetTickCount64() * 1000000u;
    position->hi = (uint32_t) (samples >> 32);
    position->lo = (uint32_t) samples;
    systemTime->hi = (uint32_t) (nanoseconds >> 32);
    systemTime->lo = (uint32_t) nanoseconds;
    return driverOk;
}

static int32_t driverGetChannelInfo (TestDriver* driver, DriverChannelInfo* info)
{
    if (info->channel < 0 || info->channel >= CHANNELS_PER_DIRECTION)
        return driverInvalidParameter;
    int* active = info->isInput ? driver->inputActive : driver->outputActive;
    info->isActive = active[info->channel];
    info->channelGroup = 0;
    info->type = driver->sampleType;
    snprintf (info->name, sizeof (info->name), "%s %d", info->isInput ? "In" : "Out", (int) info->channel + 1);
    return driverOk;
}

static int32_t driverCreateBuffers (TestDriver* driver, DriverBufferInfo* infos, int32_t count, int32_t size, DriverHostCallbacks* callbacks)
{
    if (driver->buffersCreated)
        return driverInvalidMode;
    if (size < MIN_BUFFER || size > MAX_BUFFER || (size & (size - 1)) != 0 || count < 1 || callbacks == NULL)
        return driverInvalidParameter;

    int inputActive[CHANNELS_PER_DIRECTION] = { 0 }, outputActive[CHANNELS_PER_DIRECTION] = { 0 };
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t channel = infos[i].channelNum;
        if (channel < 0 || channel >= CHANNELS_PER_DIRECTION)
            return driverInvalidParameter;
        int* active = infos[i].isInput ? inputActive : outputActive;
        if (active[channel])
            return driverInvalidParameter;
        active[channel] = 1;
    }

    memset (driver->inputBuffers, 0, sizeof (driver->inputBuffers));
    memset (driver->outputBuffers, 0, sizeof (driver->outputBuffers));
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t (*halves)[MAX_BUFFER] = infos[i].isInput ? driver->inputBuffers[infos[i].channelNum]
                                                         : driver->outputBuffers[infos[i].channelNum];
        infos[i].buffers[0] = halves[0];
        infos[i].buffers[1] = halves[1];
    }
    memcpy (driver->inputActive, inputActive, sizeof (inputActive));
    memcpy (driver->outputActive, outputActive, sizeof (outputActive));
    driver->bufferSize = size;
    driver->callbacks = callbacks;
    driver->buffersCreated = 1;

    // What the host answers shows that its callback table is laid out as ours.
    logLine (driver, "buffers %d %d", (int) count, (int) size);
    if (callbacks->asioMessage (messageSelectorSupported, messageEngineVersion, NULL, NULL) == 1)
        logLine (driver, "engine version %d", (int) callbacks->asioMessage (messageEngineVersion, 0, NULL, NULL));
    logLine (driver, "time info %d", (int) callbacks->asioMessage (messageSupportsTimeInfo, 0, NULL, NULL));
    return driverOk;
}

static int32_t driverDisposeBuffers (TestDriver* driver)
{
    if (! driver->buffersCreated)
        return driverInvalidMode;
    InterlockedExchange (&driver->running, 0);
    driver->buffersCreated = 0;
    memset (driver->inputActive, 0, sizeof (driver->inputActive));
    memset (driver->outputActive, 0, sizeof (driver->outputActive));
    logLine (driver, "disposed");
    return driverOk;
}

static int32_t driverControlPanel (TestDriver* driver)
{
    (void) driver;
    return driverNotPresent;
}

static int32_t driverFuture (TestDriver* driver, int32_t selector, void* opt)
{
    (void) driver;
    (void) selector;
    (void) opt;
    return driverNotPresent;
}

static int32_t driverOutputReady (TestDriver* driver)
{
    (void) driver;
    return driverNotPresent;
}

static const TestDriverFunctions driverFunctions = {
    driverQueryInterface,
    driverAddRef,
    driverRelease,
    driverInit,
    driverGetDriverName,
    driverGetDriverVersion,
    driverGetErrorMessage,
    driverStart,
    driverStop,
    driverGetChannels,
    driverGetLatencies,
    driverGetBufferSize,
    driverCanSampleRate,
    driverGetSampleRate,
    driverSetSampleRate,
    driverGetClockSources,
    driverSetClockSource,
    driverGetSamplePosition,
    driverGetChannelInfo,
    driverCreateBuffers,
    driverDisposeBuffers,
    driverControlPanel,
    driverFuture,
    driverOutputReady,
};

static TestDriver* createDriver (void)
{
    TestDriver* driver = calloc (1, sizeof (TestDriver));
    if (driver == NULL)
        return NULL;

    driver->functions = &driverFunctions;
    driver->references = 1;
    InitializeCriticalSection (&driver->logLock);

    char sampleType[32];
    readSetting ("ORVANTA_TEST_ASIO_SAMPLE_TYPE", sampleType, sizeof (sampleType));
    driver->sampleType = strcmp (sampleType, "Int32LSB") == 0 ? sampleTypeInt32LSB : sampleTypeFloat32LSB;
    readSetting ("ORVANTA_TEST_ASIO_FAULT", driver->faultMode, sizeof (driver->faultMode));
    readSetting ("ORVANTA_TEST_ASIO_CONTROL", driver->controlPath, sizeof (driver->controlPath));
    readSetting ("ORVANTA_TEST_ASIO_RECORDING", driver->recordingFolder, sizeof (driver->recordingFolder));
    readSetting ("ORVANTA_TEST_ASIO_LOG", driver->logPath, sizeof (driver->logPath));

    driver->rate = supportedRates[0];
    driver->bufferSize = PREFERRED_BUFFER;
    driver->controlStop = CreateEventA (NULL, TRUE, FALSE, NULL);
    driver->controlThread = CreateThread (NULL, 0, controlThread, driver, 0, NULL);
    InterlockedIncrement (&liveObjects);
    logLine (driver, "created");
    return driver;
}

//==============================================================================
// The class factory and the DLL's exports.

static HRESULT STDMETHODCALLTYPE factoryQueryInterface (IClassFactory* factory, REFIID riid, void** object)
{
    if (object == NULL)
        return E_POINTER;
    if (isInterface (riid, &unknownInterfaceId) || isInterface (riid, &classFactoryInterfaceId))
    {
        *object = factory;
        return S_OK;
    }
    *object = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE factoryAddRef (IClassFactory* factory)
{
    (void) factory;
    return 2; // the factory is static
}

static ULONG STDMETHODCALLTYPE factoryRelease (IClassFactory* factory)
{
    (void) factory;
    return 1;
}

static HRESULT STDMETHODCALLTYPE factoryCreateInstance (IClassFactory* factory, IUnknown* outer, REFIID riid, void** object)
{
    (void) factory;
    if (object == NULL)
        return E_POINTER;
    *object = NULL;
    if (outer != NULL)
        return CLASS_E_NOAGGREGATION;
    // JUCE asks for the driver's class id as the interface.
    if (! isInterface (riid, &driverClassId) && ! isInterface (riid, &unknownInterfaceId))
        return E_NOINTERFACE;

    TestDriver* driver = createDriver();
    if (driver == NULL)
        return E_OUTOFMEMORY;
    *object = driver;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE factoryLockServer (IClassFactory* factory, BOOL lock)
{
    (void) factory;
    if (lock)
        InterlockedIncrement (&serverLocks);
    else
        InterlockedDecrement (&serverLocks);
    return S_OK;
}

static IClassFactoryVtbl factoryFunctions = {
    factoryQueryInterface,
    factoryAddRef,
    factoryRelease,
    factoryCreateInstance,
    factoryLockServer,
};

static IClassFactory classFactory = { &factoryFunctions };

HRESULT STDMETHODCALLTYPE DllGetClassObject (REFCLSID clsid, REFIID riid, void** object)
{
    if (object == NULL)
        return E_POINTER;
    *object = NULL;
    if (! isInterface (clsid, &driverClassId))
        return CLASS_E_CLASSNOTAVAILABLE;
    return factoryQueryInterface (&classFactory, riid, object);
}

HRESULT STDMETHODCALLTYPE DllCanUnloadNow (void)
{
    return liveObjects == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}
