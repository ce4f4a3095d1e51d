/*
    The ASIO driver interface as JUCE 7.0.5's ASIO device type uses it
    (juce_audio_devices/native/juce_win32_ASIO.cpp, reached through
    `#include <iasiodrv.h>` in juce_audio_devices.cpp), and nothing more.

    ASIO is a trademark of Steinberg Media Technologies GmbH. This file is our
    own declaration of the binary interface a driver offers, written from
    JUCE's use of it and from the interface's public documentation: the
    layouts of the structures, the values of the constants and the order of
    the driver object's methods. JUCE calls no function of Steinberg's SDK:
    it finds drivers in the registry, creates them with CoCreateInstance and
    calls the object's methods.

    64-bit Windows only. There, MSVC and GCC share one calling convention, so
    a structure of pure virtual methods derived from IUnknown, without a
    virtual destructor, has the vtable a driver built with either expects.
    `long` is 32 bits wide there, as the interface needs.

    tests/windows/asio/AsioInterfaceTest.cpp checks the sizes, offsets,
    values and the method order given here against the documented ones.
*/

#pragma once

#include <objbase.h>

//==============================================================================
// Scalars

typedef long ASIOBool;

typedef long ASIOError;
enum
{
    ASE_OK = 0,
    ASE_NotPresent = -1000,
    ASE_HWMalfunction = -999,
    ASE_InvalidParameter = -998,
    ASE_InvalidMode = -997,
    ASE_SPNotAdvancing = -996,
    ASE_NoClock = -995,
    ASE_NoMemory = -994
};

// The sample rate is an IEEE 754 double on Windows.
typedef double ASIOSampleRate;

// A sample position and a system time, which JUCE never asks for: they
// appear here only as getSamplePosition's pointer arguments.
struct ASIOSamples;
struct ASIOTimeStamp;

//==============================================================================
// Sample types: how one channel's samples are stored in its buffers.

typedef long ASIOSampleType;
enum
{
    ASIOSTInt16MSB = 0,
    ASIOSTInt24MSB = 1,
    ASIOSTInt32MSB = 2,
    ASIOSTFloat32MSB = 3,
    ASIOSTFloat64MSB = 4,

    // 32-bit words holding fewer significant bits, aligned to the low end.
    ASIOSTInt32MSB16 = 8,
    ASIOSTInt32MSB18 = 9,
    ASIOSTInt32MSB20 = 10,
    ASIOSTInt32MSB24 = 11,

    ASIOSTInt16LSB = 16,
    ASIOSTInt24LSB = 17,
    ASIOSTInt32LSB = 18,
    ASIOSTFloat32LSB = 19,
    ASIOSTFloat64LSB = 20,

    ASIOSTInt32LSB16 = 24,
    ASIOSTInt32LSB18 = 25,
    ASIOSTInt32LSB20 = 26,
    ASIOSTInt32LSB24 = 27,

    // One-bit DSD streams.
    ASIOSTDSDInt8LSB1 = 32,
    ASIOSTDSDInt8MSB1 = 33,
    ASIOSTDSDInt8NER8 = 40
};

//==============================================================================
// Structures the host and the driver exchange.

struct ASIOClockSource
{
    long index;
    long associatedChannel;
    long associatedGroup;
    ASIOBool isCurrentSource;
    char name[32];
};

struct ASIOChannelInfo
{
    long channel;     // filled in by the host
    ASIOBool isInput; // filled in by the host
    ASIOBool isActive;
    long channelGroup;
    ASIOSampleType type;
    char name[32];
};

struct ASIOBufferInfo
{
    ASIOBool isInput; // filled in by the host
    long channelNum;  // filled in by the host
    void* buffers[2]; // the two halves of the channel's double buffer, filled in by the driver
};

// Passed by pointer only: JUCE neither reads nor fills the time information.
struct ASIOTime;

// The host's functions, handed to createBuffers; called on the driver's own thread.
struct ASIOCallbacks
{
    void (*bufferSwitch) (long doubleBufferIndex, ASIOBool directProcess);
    void (*sampleRateDidChange) (ASIOSampleRate sRate);
    long (*asioMessage) (long selector, long value, void* message, double* opt);
    ASIOTime* (*bufferSwitchTimeInfo) (ASIOTime* params, long doubleBufferIndex, ASIOBool directProcess);
};

//==============================================================================
// Selectors of the asioMessage callback, which the driver calls on the host.

enum
{
    kAsioSelectorSupported = 1,
    kAsioEngineVersion = 2,
    kAsioResetRequest = 3,
    kAsioBufferSizeChange = 4,
    kAsioResyncRequest = 5,
    kAsioLatenciesChanged = 6,
    kAsioSupportsTimeInfo = 7,
    kAsioSupportsTimeCode = 8,
    kAsioSupportsInputMonitor = 10,
    kAsioOverload = 15
};

// The one selector of IASIO::future that JUCE asks about.
enum
{
    kAsioCanReportOverload = 0x24042012
};

//==============================================================================
// The driver object. Its class id, under HKEY_LOCAL_MACHINE\SOFTWARE\ASIO,
// serves as the interface id too: JUCE calls
// CoCreateInstance (clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, &driver).

struct IASIO : public IUnknown
{
    virtual ASIOBool init (void* sysHandle) = 0;
    virtual void getDriverName (char* name) = 0; // at most 32 characters
    virtual long getDriverVersion() = 0;
    virtual void getErrorMessage (char* string) = 0; // at most 124 characters
    virtual ASIOError start() = 0;
    virtual ASIOError stop() = 0;
    virtual ASIOError getChannels (long* numInputChannels, long* numOutputChannels) = 0;
    virtual ASIOError getLatencies (long* inputLatency, long* outputLatency) = 0;
    virtual ASIOError getBufferSize (long* minSize, long* maxSize, long* preferredSize, long* granularity) = 0;
    virtual ASIOError canSampleRate (ASIOSampleRate sampleRate) = 0;
    virtual ASIOError getSampleRate (ASIOSampleRate* sampleRate) = 0;
    virtual ASIOError setSampleRate (ASIOSampleRate sampleRate) = 0;
    virtual ASIOError getClockSources (ASIOClockSource* clocks, long* numSources) = 0;
    virtual ASIOError setClockSource (long reference) = 0;
    virtual ASIOError getSamplePosition (ASIOSamples* sPos, ASIOTimeStamp* tStamp) = 0;
    virtual ASIOError getChannelInfo (ASIOChannelInfo* info) = 0;
    virtual ASIOError createBuffers (ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize, ASIOCallbacks* callbacks) = 0;
    virtual ASIOError disposeBuffers() = 0;
    virtual ASIOError controlPanel() = 0;
    virtual ASIOError future (long selector, void* opt) = 0;
    virtual ASIOError outputReady() = 0;
};
