/*
    Checks the ASIO driver interface the Windows build compiles JUCE against
    (our app/windows/asio/iasiodrv.h, or Steinberg's own header when the build
    is given ORVANTA_ASIO_SDK_DIR), and the test driver's own C declarations
    (driver/DriverInterface.h), against the interface's documented 64-bit
    layout: the sizes and field offsets of the structures JUCE uses, the
    values of the sample types, error codes and message selectors, and the
    order of the driver object's methods.

    The method order is checked by calling an object that implements the
    header's IASIO through the driver's C table of functions, slot by slot,
    with each method's real arguments: each slot must reach the method the
    documentation puts there, with its arguments intact.

    Cross-built and run under Wine (tests/windows/asio/wine-asio.py); prints
    one line per check and exits with 0 when all hold, 1 otherwise.
*/

#include <iasiodrv.h>

// DriverInterface.h is a C header, so it is included with C linkage, as a C compiler would read
// its declarations.
extern "C"
{
#include "driver/DriverInterface.h"
}

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>

// A row of the field table: the header's offset, the test driver's, and the documented one.
// clang-format off
#define ORVANTA_FIELD(headerType, driverType, field, documented) \
    { #headerType "." #field, offsetof (headerType, field), offsetof (driverType, field), documented }
// clang-format on

namespace
{
    // The running count of failed checks, shared by check and expectSlot; main turns it into the
    // exit code, so any single failure makes the run exit with 1.
    int failures = 0;

    // Prints one line per comparison and counts a failure when the two values differ. For example,
    // an actual 52 against a documented 48 prints "FAIL name 52 (documented: 48)".
    void check (const char* what, long long actual, long long documented)
    {
        const bool ok = actual == documented;
        // The temporary string behind c_str lives until the end of the full expression, which
        // includes the printf call, so the pointer stays valid while it is printed.
        std::printf ("%s %-48s %lld%s\n", ok ? "ok  " : "FAIL", what, actual,
                     ok ? "" : (" (documented: " + std::to_string (documented) + ")").c_str());
        failures += ok ? 0 : 1;
    }

    //==============================================================================
    // The documented layout. The test driver's fields carry the same offsets.

    struct FieldRow
    {
        // The name is built by ORVANTA_FIELD from the header type and the field, for example
        // "ASIOClockSource.index".
        const char* name;
        // offsetof values from the header structure, from the test driver's C structure, and the
        // documented offset; main compares each of the first two with the third on its own line.
        size_t header, driver, documented;
    };

    // Each row takes offsetof on both structures, so a field must carry the same name in both. For
    // example, ASIOBufferInfo.buffers sits at 8 because two 4-byte fields come first and the
    // pointer array is 8-byte aligned on 64-bit.
    const FieldRow fields[] = {
        ORVANTA_FIELD (ASIOClockSource, DriverClockSource, index, 0),
        ORVANTA_FIELD (ASIOClockSource, DriverClockSource, associatedChannel, 4),
        ORVANTA_FIELD (ASIOClockSource, DriverClockSource, associatedGroup, 8),
        ORVANTA_FIELD (ASIOClockSource, DriverClockSource, isCurrentSource, 12),
        ORVANTA_FIELD (ASIOClockSource, DriverClockSource, name, 16),
        ORVANTA_FIELD (ASIOChannelInfo, DriverChannelInfo, channel, 0),
        ORVANTA_FIELD (ASIOChannelInfo, DriverChannelInfo, isInput, 4),
        ORVANTA_FIELD (ASIOChannelInfo, DriverChannelInfo, isActive, 8),
        ORVANTA_FIELD (ASIOChannelInfo, DriverChannelInfo, channelGroup, 12),
        ORVANTA_FIELD (ASIOChannelInfo, DriverChannelInfo, type, 16),
        ORVANTA_FIELD (ASIOChannelInfo, DriverChannelInfo, name, 20),
        ORVANTA_FIELD (ASIOBufferInfo, DriverBufferInfo, isInput, 0),
        ORVANTA_FIELD (ASIOBufferInfo, DriverBufferInfo, channelNum, 4),
        ORVANTA_FIELD (ASIOBufferInfo, DriverBufferInfo, buffers, 8),
        ORVANTA_FIELD (ASIOCallbacks, DriverHostCallbacks, bufferSwitch, 0),
        ORVANTA_FIELD (ASIOCallbacks, DriverHostCallbacks, sampleRateDidChange, 8),
        ORVANTA_FIELD (ASIOCallbacks, DriverHostCallbacks, asioMessage, 16),
        ORVANTA_FIELD (ASIOCallbacks, DriverHostCallbacks, bufferSwitchTimeInfo, 24),
    };

    // The types of the test driver's method table: an error code is what
    // its methods return, a sample rate what canSampleRate takes.
    template <typename>
    struct DriverMethod;

    // Matches a function pointer type, so decltype of a TestDriverFunctions member yields its
    // return type and its argument types without naming them by hand.
    template <typename Result, typename... Arguments>
    struct DriverMethod<Result (*) (Arguments...)>
    {
        using ReturnType = Result;
        // The index counts the TestDriver* as argument 0. For canSampleRate, ArgumentType<1> is
        // therefore the rate, a double.
        template <size_t index>
        using ArgumentType = std::tuple_element_t<index, std::tuple<Arguments...>>;
    };

    using DriverError = DriverMethod<decltype (TestDriverFunctions::start)>::ReturnType;
    using DriverSampleRate = DriverMethod<decltype (TestDriverFunctions::canSampleRate)>::ArgumentType<1>;

    // One sizeof from the header and one from the driver's C view, checked against the documented
    // size.
    struct SizeRow
    {
        const char* name;
        size_t header, driver, documented;
    };

    // The driver has no named types for a bool, an error, a sample type or a rate, so those sizes
    // come from a field or a method that uses them. Worked sizes: ASIOChannelInfo is 5 × 4 + 32 =
    // 52 with no padding, since nothing in it is wider than 4 bytes, and ASIOCallbacks is four
    // 8-byte pointers, 32.
    const SizeRow sizes[] = {
        { "sizeof ASIOClockSource", sizeof (ASIOClockSource), sizeof (DriverClockSource), 48 },
        { "sizeof ASIOChannelInfo", sizeof (ASIOChannelInfo), sizeof (DriverChannelInfo), 52 },
        { "sizeof ASIOChannelInfo.name", sizeof (ASIOChannelInfo::name), sizeof (DriverChannelInfo::name), 32 },
        { "sizeof ASIOBufferInfo", sizeof (ASIOBufferInfo), sizeof (DriverBufferInfo), 24 },
        { "sizeof ASIOCallbacks", sizeof (ASIOCallbacks), sizeof (DriverHostCallbacks), 32 },
        { "sizeof ASIOBool", sizeof (ASIOBool), sizeof (DriverChannelInfo::isInput), 4 },
        { "sizeof ASIOError", sizeof (ASIOError), sizeof (DriverError), 4 },
        { "sizeof ASIOSampleType", sizeof (ASIOSampleType), sizeof (DriverChannelInfo::type), 4 },
        { "sizeof ASIOSampleRate", sizeof (ASIOSampleRate), sizeof (DriverSampleRate), 8 },
    };

    // Constants have no driver column, because the driver enums define only some of the values;
    // their rows appear under "driver:" names with the driver's constant in the header slot.
    struct ConstantRow
    {
        const char* name;
        long long header, documented;
    };

    // Each value is widened to long long, so negative error codes such as -1000 compare exactly.
    const ConstantRow constants[] = {
        { "ASIOSTInt16MSB", ASIOSTInt16MSB, 0 },
        { "ASIOSTInt24MSB", ASIOSTInt24MSB, 1 },
        { "ASIOSTInt32MSB", ASIOSTInt32MSB, 2 },
        { "ASIOSTFloat32MSB", ASIOSTFloat32MSB, 3 },
        { "ASIOSTFloat64MSB", ASIOSTFloat64MSB, 4 },
        { "ASIOSTInt32MSB16", ASIOSTInt32MSB16, 8 },
        { "ASIOSTInt32MSB18", ASIOSTInt32MSB18, 9 },
        { "ASIOSTInt32MSB20", ASIOSTInt32MSB20, 10 },
        { "ASIOSTInt32MSB24", ASIOSTInt32MSB24, 11 },
        { "ASIOSTInt16LSB", ASIOSTInt16LSB, 16 },
        { "ASIOSTInt24LSB", ASIOSTInt24LSB, 17 },
        { "ASIOSTInt32LSB", ASIOSTInt32LSB, 18 },
        { "ASIOSTFloat32LSB", ASIOSTFloat32LSB, 19 },
        { "ASIOSTFloat64LSB", ASIOSTFloat64LSB, 20 },
        { "ASIOSTInt32LSB16", ASIOSTInt32LSB16, 24 },
        { "ASIOSTInt32LSB18", ASIOSTInt32LSB18, 25 },
        { "ASIOSTInt32LSB20", ASIOSTInt32LSB20, 26 },
        { "ASIOSTInt32LSB24", ASIOSTInt32LSB24, 27 },
        { "ASIOSTDSDInt8LSB1", ASIOSTDSDInt8LSB1, 32 },
        { "ASIOSTDSDInt8MSB1", ASIOSTDSDInt8MSB1, 33 },
        { "ASIOSTDSDInt8NER8", ASIOSTDSDInt8NER8, 40 },
        { "driver: Int32LSB", sampleTypeInt32LSB, 18 },
        { "driver: Float32LSB", sampleTypeFloat32LSB, 19 },

        { "ASE_OK", ASE_OK, 0 },
        { "ASE_NotPresent", ASE_NotPresent, -1000 },
        { "ASE_HWMalfunction", ASE_HWMalfunction, -999 },
        { "ASE_InvalidParameter", ASE_InvalidParameter, -998 },
        { "ASE_InvalidMode", ASE_InvalidMode, -997 },
        { "ASE_SPNotAdvancing", ASE_SPNotAdvancing, -996 },
        { "ASE_NoClock", ASE_NoClock, -995 },
        { "ASE_NoMemory", ASE_NoMemory, -994 },
        { "driver: NotPresent", driverNotPresent, -1000 },
        { "driver: InvalidParameter", driverInvalidParameter, -998 },
        { "driver: InvalidMode", driverInvalidMode, -997 },
        { "driver: NoClock", driverNoClock, -995 },

        { "kAsioSelectorSupported", kAsioSelectorSupported, 1 },
        { "kAsioEngineVersion", kAsioEngineVersion, 2 },
        { "kAsioResetRequest", kAsioResetRequest, 3 },
        { "kAsioBufferSizeChange", kAsioBufferSizeChange, 4 },
        { "kAsioResyncRequest", kAsioResyncRequest, 5 },
        { "kAsioLatenciesChanged", kAsioLatenciesChanged, 6 },
        { "kAsioSupportsTimeInfo", kAsioSupportsTimeInfo, 7 },
        { "kAsioSupportsTimeCode", kAsioSupportsTimeCode, 8 },
        { "kAsioSupportsInputMonitor", kAsioSupportsInputMonitor, 10 },
        { "kAsioOverload", kAsioOverload, 15 },
        { "driver: SelectorSupported", messageSelectorSupported, 1 },
        { "driver: EngineVersion", messageEngineVersion, 2 },
        { "driver: SupportsTimeInfo", messageSupportsTimeInfo, 7 },

        { "kAsioCanReportOverload", kAsioCanReportOverload, 0x24042012 },
    };

    // The driver object's methods after IUnknown's three, in vtable order.
    const char* const documentedMethods[] = {
        "init",
        "getDriverName",
        "getDriverVersion",
        "getErrorMessage",
        "start",
        "stop",
        "getChannels",
        "getLatencies",
        "getBufferSize",
        "canSampleRate",
        "getSampleRate",
        "setSampleRate",
        "getClockSources",
        "setClockSource",
        "getSamplePosition",
        "getChannelInfo",
        "createBuffers",
        "disposeBuffers",
        "controlPanel",
        "future",
        "outputReady",
    };

    //==============================================================================
    // An IASIO as the header declares it; each method notes its name and what
    // it was given, and answers with values the caller checks.

    struct ProbeDriver : public IASIO
    {
        // The name of the last method reached, which expectSlot compares with the documented name
        // for the slot.
        std::string called;
        // One integer summary of what the method was given, so expectSlot can tell that an
        // argument crossed the C call intact.
        long long argument = 0;

        // Each call overwrites the previous note, so every slot call must be checked by expectSlot
        // before the next one.
        void note (const char* name, long long value = 0)
        {
            called = name;
            argument = value;
        }

        // The IUnknown methods are overridden so that ProbeDriver can be instantiated;
        // checkMethodOrder never calls them.
        HRESULT STDMETHODCALLTYPE QueryInterface (REFIID, void** object) override
        {
            *object = this;
            note ("QueryInterface");
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override
        {
            note ("AddRef");
            return 2;
        }
        ULONG STDMETHODCALLTYPE Release() override
        {
            note ("Release");
            return 1;
        }

        // The handle is turned into an integer, so the 0x1234 passed through the C table can be
        // compared.
        ASIOBool init (void* sysHandle) override
        {
            note ("init", (long long) (intptr_t) sysHandle);
            return 1;
        }
        void getDriverName (char* name) override
        {
            note ("getDriverName");
            // Writes into the caller's 128-byte text buffer; the caller then compares it with
            // "probe".
            std::strcpy (name, "probe");
        }
        long getDriverVersion() override
        {
            note ("getDriverVersion");
            // 7 comes back through the C table's int32_t return, and the caller checks it.
            return 7;
        }
        void getErrorMessage (char* string) override
        {
            note ("getErrorMessage");
            std::strcpy (string, "none");
        }
        ASIOError start() override
        {
            note ("start");
            return ASE_OK;
        }
        ASIOError stop() override
        {
            note ("stop");
            return ASE_OK;
        }
        // Distinct outputs (3 and 5) let the caller tell that both pointers reached the right
        // parameters and were not swapped.
        ASIOError getChannels (long* numInputChannels, long* numOutputChannels) override
        {
            note ("getChannels");
            *numInputChannels = 3;
            *numOutputChannels = 5;
            return ASE_OK;
        }
        ASIOError getLatencies (long* inputLatency, long* outputLatency) override
        {
            note ("getLatencies");
            *inputLatency = 11;
            *outputLatency = 13;
            return ASE_OK;
        }
        // A granularity of -1 checks that a negative value survives long on one side and int32_t
        // on the other.
        ASIOError getBufferSize (long* minSize, long* maxSize, long* preferredSize, long* granularity) override
        {
            note ("getBufferSize");
            *minSize = 64;
            *maxSize = 2048;
            *preferredSize = 256;
            *granularity = -1;
            return ASE_OK;
        }
        ASIOError canSampleRate (ASIOSampleRate sampleRate) override
        {
            // The rate is truncated for the note, so 44100.0 arriving intact as a double is
            // recorded as 44100.
            note ("canSampleRate", (long long) sampleRate);
            return ASE_OK;
        }
        ASIOError getSampleRate (ASIOSampleRate* sampleRate) override
        {
            note ("getSampleRate");
            *sampleRate = 96000.0;
            return ASE_OK;
        }
        ASIOError setSampleRate (ASIOSampleRate sampleRate) override
        {
            note ("setSampleRate", (long long) sampleRate);
            return ASE_OK;
        }
        ASIOError getClockSources (ASIOClockSource* clocks, long* numSources) override
        {
            // Reads the count before writing it, so the caller's capacity of 2 is recorded as the
            // argument.
            note ("getClockSources", *numSources);
            // Only the first clock's index is written. It sits at offset 0 in both ASIOClockSource
            // and DriverClockSource, so the caller reads 4 back.
            clocks[0].index = 4;
            *numSources = 1;
            return ASE_OK;
        }
        ASIOError setClockSource (long reference) override
        {
            note ("setClockSource", reference);
            return ASE_OK;
        }
        ASIOError getSamplePosition (ASIOSamples*, ASIOTimeStamp*) override
        {
            note ("getSamplePosition");
            return ASE_OK;
        }
        ASIOError getChannelInfo (ASIOChannelInfo* info) override
        {
            // Records the channel the caller set (1) and answers with a sample type the caller
            // checks.
            note ("getChannelInfo", info->channel);
            info->type = ASIOSTFloat32LSB;
            return ASE_OK;
        }
        ASIOError createBuffers (ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize, ASIOCallbacks*) override
        {
            // Packs both counts into one number: 2 channels of 512 samples give 2 × 100000 + 512 =
            // 200512.
            note ("createBuffers", numChannels * 100000 + bufferSize);
            // Writes the second pointer of the first info. Through the driver's struct this lands
            // at offset 16, so the caller finding the probe's address there shows that the pointer
            // array lines up.
            bufferInfos[0].buffers[1] = this;
            return ASE_OK;
        }
        ASIOError disposeBuffers() override
        {
            note ("disposeBuffers");
            return ASE_OK;
        }
        ASIOError controlPanel() override
        {
            note ("controlPanel");
            return ASE_OK;
        }
        ASIOError future (long selector, void*) override
        {
            note ("future", selector);
            // Answers differently from every other method, so the value the caller receives shows
            // that the return came from this slot.
            return ASE_NotPresent;
        }
        ASIOError outputReady() override
        {
            note ("outputReady");
            return ASE_OK;
        }
    };

    // Slots are numbered from 3 because IUnknown's three methods come first in the vtable. The
    // default argument of 0 matches methods that note nothing. The note is cleared afterwards, so
    // a stale name cannot pass the next slot's check.
    void expectSlot (ProbeDriver& probe, int slot, long long argument = 0)
    {
        const std::string what = "slot " + std::to_string (slot + 3) + " reaches " + documentedMethods[slot];
        const bool ok = probe.called == documentedMethods[slot] && probe.argument == argument;
        std::printf ("%s %-48s %s (%lld)\n", ok ? "ok  " : "FAIL", what.c_str(), probe.called.c_str(), probe.argument);
        failures += ok ? 0 : 1;
        probe.note ("");
    }

    // Calls each slot of the C table in documented order on a ProbeDriver, so a vtable that
    // differs from the C layout reaches the wrong method or garbles its arguments.
    void checkMethodOrder()
    {
        ProbeDriver probe;
        // The IASIO subobject's first word is its vtable pointer, so viewing its address as a
        // TestDriver* lets the C table reach the C++ methods.
        auto* self = reinterpret_cast<TestDriver*> (static_cast<IASIO*> (&probe));
        // The object's first word is read as a pointer to the table of functions, as a C caller
        // would read it.
        const auto& f = **reinterpret_cast<const TestDriverFunctions* const*> (self);
        char text[128] = {};
        // int32_t matches the driver's table; on 64-bit Windows the header's long is also 32 bits
        // wide.
        int32_t a = 0, b = 0, c = 0, d = 0;
        double rate = 0;

        // A recognisable non-null handle, so expectSlot can tell it arrived unchanged.
        f.init (self, reinterpret_cast<void*> (intptr_t { 0x1234 }));
        expectSlot (probe, 0, 0x1234);
        f.getDriverName (self, text);
        expectSlot (probe, 1);
        check ("getDriverName's text", std::strcmp (text, "probe"), 0);
        // The method's note is made during the call, so checking the answer before expectSlot
        // still checks slot 2.
        check ("getDriverVersion's answer", f.getDriverVersion (self), 7);
        expectSlot (probe, 2);
        f.getErrorMessage (self, text);
        expectSlot (probe, 3);
        f.start (self);
        expectSlot (probe, 4);
        f.stop (self);
        expectSlot (probe, 5);
        f.getChannels (self, &a, &b);
        expectSlot (probe, 6);
        // 3 inputs and 5 outputs give 3 × 10 + 5 = 35; the values swapped would give 53.
        check ("getChannels' inputs and outputs", a * 10 + b, 35);
        f.getLatencies (self, &a, &b);
        expectSlot (probe, 7);
        // 11 and 13 give 11 × 100 + 13 = 1113.
        check ("getLatencies' input and output", a * 100 + b, 1113);
        f.getBufferSize (self, &a, &b, &c, &d);
        expectSlot (probe, 8);
        check ("getBufferSize's preferred size", c, 256);
        check ("getBufferSize's granularity", d, -1);
        f.canSampleRate (self, 44100.0);
        expectSlot (probe, 9, 44100);
        f.getSampleRate (self, &rate);
        expectSlot (probe, 10);
        check ("getSampleRate's rate", (long long) rate, 96000);
        f.setSampleRate (self, 48000.0);
        expectSlot (probe, 11, 48000);
        DriverClockSource clocks[2] = {};
        // The capacity passed in, which the probe records as the argument.
        a = 2;
        f.getClockSources (self, clocks, &a);
        expectSlot (probe, 12, 2);
        check ("getClockSources' first index", clocks[0].index, 4);
        f.setClockSource (self, 9);
        expectSlot (probe, 13, 9);
        // The probe ignores both pointers; only the slot is checked here.
        DriverWideCount position = {}, time = {};
        f.getSamplePosition (self, &position, &time);
        expectSlot (probe, 14);
        DriverChannelInfo info = {};
        info.channel = 1;
        f.getChannelInfo (self, &info);
        expectSlot (probe, 15, 1);
        check ("getChannelInfo's sample type", info.type, ASIOSTFloat32LSB);
        DriverBufferInfo buffers[2] = {};
        DriverHostCallbacks callbacks = {};
        // Two infos and 512 samples, which the probe packs into 200512.
        f.createBuffers (self, buffers, 2, 512, &callbacks);
        expectSlot (probe, 16, 200512);
        // The comparison yields a bool, which check sees as 1 when true.
        check ("createBuffers filled the second half's pointer", buffers[0].buffers[1] == static_cast<IASIO*> (&probe), 1);
        f.disposeBuffers (self);
        expectSlot (probe, 17);
        f.controlPanel (self);
        expectSlot (probe, 18);
        // The selector travels as an int32_t into the header's long parameter; the answer must be
        // ASE_NotPresent.
        check ("future's answer", f.future (self, kAsioCanReportOverload, nullptr), ASE_NotPresent);
        expectSlot (probe, 19, kAsioCanReportOverload);
        f.outputReady (self);
        expectSlot (probe, 20);
    }
} // namespace

// Runs the size, offset and constant tables first, each size and offset row checked twice (header,
// then driver), then the type traits, then the method order. Failures are counted, not fatal, so
// every line is printed.
int main()
{
    for (const auto& row : sizes)
    {
        check (row.name, (long long) row.header, (long long) row.documented);
        check ((std::string ("driver: ") + row.name).c_str(), (long long) row.driver, (long long) row.documented);
    }

    for (const auto& row : fields)
    {
        check (row.name, (long long) row.header, (long long) row.documented);
        check ((std::string ("driver: ") + row.name).c_str(), (long long) row.driver, (long long) row.documented);
    }

    for (const auto& row : constants)
        check (row.name, row.header, row.documented);

    check ("ASIOSampleRate is floating point", std::is_floating_point_v<ASIOSampleRate>, 1);
    // A virtual destructor would add entries to the vtable that the C table has no slots for.
    check ("IASIO has no virtual destructor", std::has_virtual_destructor_v<IASIO>, 0);
    check ("IASIO derives from IUnknown", std::is_base_of_v<IUnknown, IASIO>, 1);
    // No data members, so the object's first word, the one checkMethodOrder reads, is the vtable
    // pointer.
    check ("sizeof IASIO (its vtable pointer alone)", sizeof (IASIO), 8);
    // Every member is a function pointer: 3 from IUnknown plus the 21 in documentedMethods, giving
    // 24.
    check ("driver: slots in its function table", sizeof (TestDriverFunctions) / sizeof (void*), 3 + 21);

    checkMethodOrder();

    std::printf ("%s: %d check%s failed\n", failures == 0 ? "passed" : "FAILED", failures, failures == 1 ? "" : "s");
    // 0 only when no check or slot failed.
    return failures == 0 ? 0 : 1;
}
