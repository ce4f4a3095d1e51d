/*
    The test ASIO driver's own view of the driver interface, in C: the
    structures it exchanges with a host and the table of functions its object
    starts with, in vtable order. Written apart from the application's
    app/windows/asio/iasiodrv.h on purpose, with fixed-width fields, so that a
    mistake in either shows when JUCE drives this driver, instead of the two
    agreeing on the same mistake. The ASIO interface test checks both against
    the documented layout.

    64-bit Windows: a method's object pointer is its first argument.
*/

#ifndef ORVANTA_TEST_ASIO_DRIVER_INTERFACE_H
#define ORVANTA_TEST_ASIO_DRIVER_INTERFACE_H

#include <stdint.h>
#include <windows.h>

enum
{
    driverOk = 0,
    driverNotPresent = -1000,
    driverInvalidParameter = -998,
    driverInvalidMode = -997,
    driverNoClock = -995
};

enum
{
    sampleTypeInt32LSB = 18,
    sampleTypeFloat32LSB = 19
};

/* asioMessage selectors the driver sends. */
enum
{
    messageSelectorSupported = 1,
    messageEngineVersion = 2,
    messageSupportsTimeInfo = 7
};

typedef struct
{
    int32_t index;
    int32_t associatedChannel;
    int32_t associatedGroup;
    int32_t isCurrentSource;
    char name[32];
} DriverClockSource;

typedef struct
{
    int32_t channel;
    int32_t isInput;
    int32_t isActive;
    int32_t channelGroup;
    int32_t type;
    char name[32];
} DriverChannelInfo;

typedef struct
{
    int32_t isInput;
    int32_t channelNum;
    void* buffers[2];
} DriverBufferInfo;

/* A 64-bit count as the interface passes it: the high half first. */
typedef struct
{
    uint32_t hi;
    uint32_t lo;
} DriverWideCount;

typedef struct
{
    void (*bufferSwitch) (int32_t doubleBufferIndex, int32_t directProcess);
    void (*sampleRateDidChange) (double rate);
    int32_t (*asioMessage) (int32_t selector, int32_t value, void* message, double* opt);
    void* (*bufferSwitchTimeInfo) (void* timeInfo, int32_t doubleBufferIndex, int32_t directProcess);
} DriverHostCallbacks;

typedef struct TestDriver TestDriver;

typedef struct
{
    /* IUnknown: an HRESULT and a ULONG are 32 bits wide. */
    int32_t (*queryInterface) (TestDriver*, const GUID* interfaceId, void** object);
    uint32_t (*addRef) (TestDriver*);
    uint32_t (*release) (TestDriver*);

    /* The driver's methods. */
    int32_t (*init) (TestDriver*, void* systemHandle);
    void (*getDriverName) (TestDriver*, char* name);
    int32_t (*getDriverVersion) (TestDriver*);
    void (*getErrorMessage) (TestDriver*, char* text);
    int32_t (*start) (TestDriver*);
    int32_t (*stop) (TestDriver*);
    int32_t (*getChannels) (TestDriver*, int32_t* inputs, int32_t* outputs);
    int32_t (*getLatencies) (TestDriver*, int32_t* input, int32_t* output);
    int32_t (*getBufferSize) (TestDriver*, int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity);
    int32_t (*canSampleRate) (TestDriver*, double rate);
    int32_t (*getSampleRate) (TestDriver*, double* rate);
    int32_t (*setSampleRate) (TestDriver*, double rate);
    int32_t (*getClockSources) (TestDriver*, DriverClockSource* clocks, int32_t* count);
    int32_t (*setClockSource) (TestDriver*, int32_t reference);
    int32_t (*getSamplePosition) (TestDriver*, DriverWideCount* position, DriverWideCount* systemTime);
    int32_t (*getChannelInfo) (TestDriver*, DriverChannelInfo* info);
    int32_t (*createBuffers) (TestDriver*, DriverBufferInfo* infos, int32_t count, int32_t size, DriverHostCallbacks* callbacks);
    int32_t (*disposeBuffers) (TestDriver*);
    int32_t (*controlPanel) (TestDriver*);
    int32_t (*future) (TestDriver*, int32_t selector, void* opt);
    int32_t (*outputReady) (TestDriver*);
} TestDriverFunctions;

#endif
