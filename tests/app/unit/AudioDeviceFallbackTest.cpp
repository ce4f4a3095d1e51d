/*
 * Runs AudioDeviceFallback against machines made of fake device types: FakeDeviceType lists fixed
 * device names and creates FakeDevices that either open or fail, and managerOn adds the types to
 * an AudioDeviceManager in the machine's order. startUp replays the application's start in order:
 * it drops unreadable settings with TunerSettings, initialises the manager from the stored
 * audioSetup or the starting set-up, then calls openDefaultDeviceIfNoneIsOpen, and reports what
 * ends up open as type/device. The tests compare that text with what each machine and stored
 * set-up should give. They also check that a fallback leaves the stored choice to be saved, and
 * that the manager keeps its type when nothing opens.
 */
#include "AudioDeviceFallback.h"
#include "TunerSettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    /** A device that opens, or refuses to as a device whose driver or server is gone does. */
    class FakeDevice : public juce::AudioIODevice
    {
    public:
        // willOpen decides whether open succeeds; with ratesWhenFailing false, a device that
        // cannot open also lists no sample rates.
        FakeDevice (const juce::String& deviceName, const juce::String& deviceTypeName, bool willOpen,
                    bool ratesWhenFailing = true)
            : AudioIODevice (deviceName, deviceTypeName), opens (willOpen), listsRatesWhenFailing (ratesWhenFailing)
        {
        }

        juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
        juce::StringArray getInputChannelNames() override { return { "in 1", "in 2" }; }
        juce::Array<double> getAvailableSampleRates() override
        {
            if (! opens && ! listsRatesWhenFailing)
                return {};

            return { 48000.0 };
        }
        juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
        int getDefaultBufferSize() override { return 256; }

        // The requested rate and buffer size are ignored; the channel masks are kept so the tests
        // can count how many channels were switched on.
        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
        {
            if (! opens)
                return "Could not open the device";

            openNow = true;
            activeInputs = inputs;
            activeOutputs = outputs;
            return {};
        }

        void close() override { openNow = false; }
        bool isOpen() override { return openNow; }

        // The new callback is told of the start before it is kept, and isPlaying reports true from
        // then until stop.
        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);

            callback = newCallback;
        }

        void stop() override
        {
            // std::exchange clears the pointer before audioDeviceStopped is sent, so a second stop
            // sends nothing.
            if (auto* old = std::exchange (callback, nullptr))
                old->audioDeviceStopped();
        }

        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 256; }
        double getCurrentSampleRate() override { return 48000.0; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        // opens and listsRatesWhenFailing are fixed at creation; openNow follows open and close.
        const bool opens, listsRatesWhenFailing;
        bool openNow = false;
        juce::BigInteger activeInputs, activeOutputs;
        juce::AudioIODeviceCallback* callback = nullptr;
    };

    /** What one device type of a machine lists, which of its devices open, and its default. */
    struct TypeOnMachine
    {
        const char* name;
        juce::StringArray devices;
        juce::StringArray opening;
        // Index into devices that is reported as the default for both inputs and outputs; 1 picks
        // the second name.
        int defaultIndex = 0;
        // False for ALSA's devices, whose rates are read by opening them: one
        // that does not open has none, and the manager's search for a pair
        // with a common rate passes it over.
        bool failingDevicesListRates = true;
    };

    // Serves the devices a TypeOnMachine lists; scanForDevices has nothing to do because the lists
    // never change.
    class FakeDeviceType : public juce::AudioIODeviceType
    {
    public:
        explicit FakeDeviceType (const TypeOnMachine& t)
            : AudioIODeviceType (t.name), devices (t.devices), opening (t.opening), defaultIndex (t.defaultIndex),
              failingDevicesListRates (t.failingDevicesListRates)
        {
        }

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool) const override { return devices; }
        int getDefaultDeviceIndex (bool) const override { return defaultIndex; }
        // Reports inputs and outputs as separate devices, so a set-up's output and input names are
        // handled apart.
        bool hasSeparateInputsAndOutputs() const override { return true; }

        int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
        {
            // A device is found by name alone; one not in the list, or no device at all, gives -1.
            return device != nullptr ? devices.indexOf (device->getName()) : -1;
        }

        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
        {
            // The output name is used when given, else the input name, so a set-up naming only one
            // side still creates a device.
            const auto name = outputName.isNotEmpty() ? outputName : inputName;

            // A name that is not listed, such as an unplugged card from the stored set-up, gives
            // no device at all.
            if (! devices.contains (name))
                return nullptr;

            // Whether the new device opens is fixed here from the opening list.
            return new FakeDevice (name, getTypeName(), opening.contains (name), failingDevicesListRates);
        }

    private:
        const juce::StringArray devices, opening;
        const int defaultIndex;
        const bool failingDevicesListRates;
    };

    /** A device manager on the machine's device types alone, in their order. */
    std::unique_ptr<juce::AudioDeviceManager> managerOn (const std::vector<TypeOnMachine>& machine)
    {
        auto manager = std::make_unique<juce::AudioDeviceManager>();

        // Types are added in the machine's order, which is also the order startingSetup looks
        // through them.
        for (const auto& type : machine)
            manager->addAudioDeviceType (std::make_unique<FakeDeviceType> (type));

        return manager;
    }

    /** The set-up the application starts from, as createStartingSetup makes
        it on Linux: the default devices of ALSA, when it is the type the
        manager starts on (the first that lists devices); none otherwise.
    */
    std::optional<juce::AudioDeviceManager::AudioDeviceSetup> startingSetup (juce::AudioDeviceManager& manager)
    {
        // Only the first type listing any input or output device decides: if it is ALSA, its
        // default devices are the starting set-up, and for any other type there is none.
        for (auto* type : manager.getAvailableDeviceTypes())
            if (! type->getDeviceNames (true).isEmpty() || ! type->getDeviceNames (false).isEmpty())
                return type->getTypeName() == "ALSA" ? std::optional (AudioDeviceFallback::defaultDevicesOf (*type))
                                                     : std::nullopt;

        return std::nullopt;
    }

    /** The application's start-up: the settings file's checks, the wrapper's
        initialise for one input and one output from "audioSetup" (or from the
        starting set-up) with its own fallback, then ours. Returns
        "type/device" of what is open, or "none".
    */
    std::string startUp (juce::AudioDeviceManager& manager, juce::PropertySet& settings)
    {
        // Unreadable stored values are removed before audioSetup is read, so the manager sees
        // either a readable set-up or none.
        TunerSettings::discardUnreadableValues (settings);
        const auto stored = settings.getXmlValue (TunerSettings::Keys::audioSetup);
        const auto starting = startingSetup (manager);
        // Asks for one input and one output channel; true lets the manager pick a default device
        // on failure, {} names no preferred device, and the starting set-up is passed only when
        // there is one.
        manager.initialise (1, 1, stored.get(), true, {}, starting ? &*starting : nullptr);
        // Called only after initialise, so it sees whatever the stored set-up and the manager's
        // own fallback left open.
        const auto opened = AudioDeviceFallback::openDefaultDeviceIfNoneIsOpen (manager);

        auto* device = manager.getCurrentAudioDevice();
        // The fallback's result must agree with whether a device is open, even when the manager,
        // not the fallback, opened it.
        EXPECT_EQ (opened, device != nullptr);
        return device != nullptr ? (device->getTypeName() + "/" + device->getName()).toStdString() : "none";
    }

    std::string startUp (juce::AudioDeviceManager& manager, const char* storedSetup)
    {
        juce::PropertySet settings;

        // A null storedSetup leaves the key out entirely, which is not the same as storing an
        // empty string.
        if (storedSetup != nullptr)
            settings.setValue (TunerSettings::Keys::audioSetup, juce::String (storedSetup));

        return startUp (manager, settings);
    }

    // ALSA's default device is PipeWire's, and PipeWire is not running; a JACK server is.
    const std::vector<TypeOnMachine> alsaDefaultDeadJackRunning {
        { "ALSA", { "default", "pipewire", "hw:0,0" }, { "hw:0,0" } },
        { "JACK", { "system" }, { "system" } },
    };
}

//==============================================================================
TEST (AudioDeviceFallback, AnUnusableStoredSetUpNeverBlocksTheDefaultDevice)
{
    // Each form is what a settings file may hold; each must end on JACK's
    // default, since ALSA's default device does not open.
    const char* const forms[] = {
        nullptr,
        "",
        "<<<",
        "this is \x01 not <xml",
        R"(<SOMETHING deviceType="JACK"/>)",
        R"(<DEVICESETUP/>)",
        R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="" audioInputDeviceName=""/>)",
        R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="" audioInputDeviceName=""/>)",
        R"(<DEVICESETUP deviceType="ALSA" audioDeviceName=""/>)",
        R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="default" audioInputDeviceName="default"/>)",
        R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="hw:9,0" audioInputDeviceName="hw:9,0"/>)",
        R"(<DEVICESETUP deviceType="NoSuchType" audioOutputDeviceName="x" audioInputDeviceName="y"/>)",
        R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="gone" audioInputDeviceName="gone"/>)",
        R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="default" audioDeviceRate="nan" audioDeviceBufferSize="-5"/>)",
    };

    // Every form gets a fresh manager, so nothing opened for one form carries over to the next.
    for (auto* form : forms)
    {
        SCOPED_TRACE (form == nullptr ? "(no audioSetup)" : form);
        auto manager = managerOn (alsaDefaultDeadJackRunning);
        EXPECT_EQ (startUp (*manager, form), "JACK/system");
    }
}

TEST (AudioDeviceFallback, OpensTheFirstDefaultDeviceThatOpens)
{
    struct Case
    {
        const char* situation;
        std::vector<TypeOnMachine> machine;
        const char* storedSetup;
        const char* opened;
    };

    // Each case lists the machine's types in order, giving each type's name, devices, the devices
    // that open, its default index and whether failing devices list rates. It then gives the
    // stored set-up (nullptr for none) and the expected type/device. In the sixth case, ALSA's
    // default fails and JACK's system is opened, though ALSA's hw:0,0 would have opened.
    const Case cases[] = {
        { "the first type's default opens: nothing else is tried",
          { { "ALSA", { "default", "hw:0,0" }, { "default", "hw:0,0" } }, { "JACK", { "system" }, { "system" } } },
          nullptr,
          "ALSA/default" },
        { "a stored device that opens is kept",
          alsaDefaultDeadJackRunning,
          R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="hw:0,0" audioInputDeviceName="hw:0,0"/>)",
          "ALSA/hw:0,0" },
        { "the first type lists no devices (no JACK server): the next type's default",
          { { "JACK", {}, {} }, { "ALSA", { "default" }, { "default" } } },
          R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>)",
          "ALSA/default" },
        { "an ASIO driver that is listed but does not load: another type's default",
          { { "Windows Audio", { "Speakers" }, { "Speakers" } }, { "ASIO", { "Gone Driver" }, {} } },
          R"(<DEVICESETUP deviceType="ASIO" audioOutputDeviceName="Gone Driver" audioInputDeviceName="Gone Driver"/>)",
          "Windows Audio/Speakers" },
        { "a vanished ASIO driver, another still there: the manager's own fallback within ASIO",
          { { "Windows Audio", { "Speakers" }, { "Speakers" } }, { "ASIO", { "Other Driver" }, { "Other Driver" } } },
          R"(<DEVICESETUP deviceType="ASIO" audioOutputDeviceName="Gone Driver" audioInputDeviceName="Gone Driver"/>)",
          "ASIO/Other Driver" },
        { "the type's default fails, another of its devices would open: the next type's default first",
          { { "ALSA", { "default", "hw:0,0" }, { "hw:0,0" } }, { "JACK", { "system" }, { "system" } }, { "Dummy", { "dummy" }, { "dummy" } } },
          nullptr,
          "JACK/system" },
        { "ALSA's default fails and its device of the running JACK server would open: JACK's own type",
          { { "ALSA", { "default", "pipewire", "jack", "oss" }, { "jack" }, 0, false }, { "JACK", { "system" }, { "system" } } },
          nullptr,
          "JACK/system" },
        { "a stored ALSA device of the JACK server is kept",
          { { "ALSA", { "default", "jack" }, { "jack" }, 0, false }, { "JACK", { "system" }, { "system" } } },
          R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="jack" audioInputDeviceName="jack"/>)",
          "ALSA/jack" },
        { "a stored ALSA card is gone, ALSA's default fails and its device of the JACK server would open: JACK's own type",
          { { "ALSA", { "default", "jack", "hw:0,0" }, { "jack", "hw:0,0" }, 0, false }, { "JACK", { "system" }, { "system" } } },
          R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="hw:1,0" audioInputDeviceName="hw:1,0"/>)",
          "JACK/system" },
        { "a type that lists no devices is passed over",
          { { "ALSA", { "default" }, {} }, { "JACK", {}, {} }, { "Dummy", { "dummy" }, { "dummy" } } },
          nullptr,
          "Dummy/dummy" },
        { "a stored set-up naming no device is dropped: the first type's default",
          { { "JACK", { "system" }, { "system" } }, { "ALSA", { "hw:0,0", "default" }, { "default" }, 1 } },
          R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="" audioInputDeviceName=""/>)",
          "JACK/system" },
        { "no device opens anywhere",
          { { "ALSA", { "default" }, {} }, { "JACK", { "system" }, {} } },
          nullptr,
          "none" },
    };

    for (const auto& c : cases)
    {
        // The situation text is attached to any failure, so a broken case can be told apart inside
        // the loop.
        SCOPED_TRACE (c.situation);
        auto manager = managerOn (c.machine);
        EXPECT_EQ (startUp (*manager, c.storedSetup), c.opened);

        if (auto* device = manager->getCurrentAudioDevice())
        {
            // The processor's one input and one output channel.
            EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 1);
            EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 1);
        }
    }
}

TEST (AudioDeviceFallback, KeepsTheStoredSetUpForTheNextStart)
{
    // The ALSA card named in the settings is unplugged: JACK stands in, and the
    // card stays what is saved, so that it opens again once it is back.
    const char* stored = R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="hw:1,0" audioInputDeviceName="hw:1,0"/>)";
    auto manager = managerOn (alsaDefaultDeadJackRunning);
    ASSERT_EQ (startUp (*manager, stored), "JACK/system");

    // The manager's state still names the ALSA card rather than the JACK device that stood in for
    // it, so the fallback did not overwrite the stored choice.
    const auto saved = manager->createStateXml();
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("deviceType"), "ALSA");
    EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), "hw:1,0");

    // The same machine with hw:1,0 listed and opening again, as when the card is plugged back in.
    std::vector<TypeOnMachine> cardBack = alsaDefaultDeadJackRunning;
    cardBack[0].devices.add ("hw:1,0");
    cardBack[0].opening.add ("hw:1,0");
    auto next = managerOn (cardBack);
    juce::PropertySet settings;
    // The saved XML itself is stored as the setting, so the second start reads what the first one
    // produced.
    settings.setValue (TunerSettings::Keys::audioSetup, saved.get());
    EXPECT_EQ (startUp (*next, settings), "ALSA/hw:1,0");
}

TEST (AudioDeviceFallback, LeavesTheManagerOnItsTypeWhenNothingOpens)
{
    auto manager = managerOn ({ { "ALSA", { "default" }, {} }, { "JACK", { "system" }, {} }, { "Dummy", { "d" }, {} } });
    ASSERT_EQ (startUp (*manager, nullptr), "none");

    // What the settings dialog shows, and what it saves once a device is
    // chosen there, is the type the wrapper was on.
    EXPECT_EQ (manager->getCurrentAudioDeviceType(), "ALSA");
    // With no device open, the manager produces no state XML at all.
    EXPECT_EQ (manager->createStateXml(), nullptr);
}

TEST (AudioDeviceFallback, OpensTheDefaultDeviceForASetUpThatNamesNone)
{
    // Such a set-up reaches the manager only past the settings file's checks,
    // which drop it; the manager opens nothing for it, without an error.
    struct Case
    {
        const char* situation;
        std::vector<TypeOnMachine> machine;
    };

    const Case cases[] = {
        { "no other type lists devices", { { "ALSA", { "hw:0,0", "default" }, { "default" }, 1 }, { "JACK", {}, {} } } },
        { "another type's default fails first",
          { { "ALSA", { "hw:0,0", "default" }, { "default" }, 1 }, { "JACK", { "system" }, {} } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        auto manager = managerOn (c.machine);
        // The bare set-up goes straight to initialise without TunerSettings' checks, which leaves
        // the manager with no device open.
        const auto stored = juce::parseXML (R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="" audioInputDeviceName=""/>)");
        manager->initialise (1, 1, stored.get(), true);
        ASSERT_EQ (manager->getCurrentAudioDevice(), nullptr);

        // The expected device is the type's default at index 1, default, rather than the first
        // name hw:0,0. In the second case JACK's system is listed but does not open, and the type
        // still ends on ALSA.
        EXPECT_TRUE (AudioDeviceFallback::openDefaultDeviceIfNoneIsOpen (*manager));
        ASSERT_NE (manager->getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (manager->getCurrentAudioDeviceType(), "ALSA");
        EXPECT_EQ (manager->getCurrentAudioDevice()->getName(), "default");
    }
}
