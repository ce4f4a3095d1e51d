// A real window on a real X server: when it repaints, and how often it wakes
// JUCE's timer thread while nothing on it changes.
//
// The message loop runs on the main thread, as in the app; the tests run on
// a thread of their own and hand each step to the message thread, so that
// they can wait while the window is left alone.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace
{
    using namespace std::chrono_literals;

    template <typename Function>
    void onMessageThread (Function&& function)
    {
        juce::WaitableEvent done;
        juce::MessageManager::callAsync ([&] {
            function();
            done.signal();
        });
        ASSERT_TRUE (done.wait (10000)) << "the message thread did not run the step";
    }

    template <typename Condition>
    bool waitUntil (Condition&& condition, std::chrono::milliseconds deadline)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;

        while (! condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;

            std::this_thread::sleep_for (2ms);
        }

        return true;
    }

    // How often the thread named JUCE's timer thread has gone to sleep and woken
    // since it started; -1 if it cannot be found.
    long timerThreadWakeUps()
    {
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            if (task.getChildFile ("comm").loadFileAsString().trim() != "JUCE Timer")
                continue;

            std::ifstream status (task.getChildFile ("status").getFullPathName().toStdString());
            long wakeUps = 0;

            for (std::string line; std::getline (status, line);)
                if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                    wakeUps = std::stol (line.substr (line.find (':') + 1));

            return wakeUps;
        }

        return -1;
    }

    class CountingComponent : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkslategrey);
            ++paints;
        }

        std::atomic<int> paints { 0 };
    };

    class CountingVBlankListener : public juce::ComponentPeer::VBlankListener
    {
    public:
        void onVBlank() override { ++ticks; }

        std::atomic<int> ticks { 0 };
    };

    // Longer than a window takes to let go of everything after its last paint.
    constexpr auto idleAfterPaint = 3500ms;
    constexpr auto paintDeadline = 1000ms;

    class WindowRepaint : public testing::Test
    {
    protected:
        void SetUp() override
        {
            onMessageThread ([this] {
                window = std::make_unique<CountingComponent>();
                window->setBounds (40, 40, 240, 160);
                window->addToDesktop (0);
                window->setVisible (true);
            });
            ASSERT_TRUE (waitUntil ([this] { return window->paints > 0; }, 5000ms)) << "the window was never painted";
        }

        void TearDown() override
        {
            onMessageThread ([this] { window = nullptr; });
        }

        int paintsAfterRepaint()
        {
            const auto before = window->paints.load();
            onMessageThread ([this] { window->repaint(); });
            waitUntil ([&] { return window->paints > before; }, paintDeadline);
            return window->paints - before;
        }

        std::unique_ptr<CountingComponent> window;
    };

    TEST_F (WindowRepaint, IdleWindowLetsTheTimerThreadSleep)
    {
        std::this_thread::sleep_for (idleAfterPaint);

        const auto paintsBefore = window->paints.load();
        const auto before = timerThreadWakeUps();
        ASSERT_GE (before, 0) << "no thread named JUCE Timer";
        std::this_thread::sleep_for (1s);
        const auto wakeUps = timerThreadWakeUps() - before;

        // With no timer of its own to run, the thread wakes ten times a second;
        // a window ticking at the display's rate would wake it several hundred.
        EXPECT_LT (wakeUps, 50) << "JUCE's timer thread woke " << wakeUps << " times in a second while nothing changed";
        EXPECT_EQ (window->paints, paintsBefore) << "an idle window was painted again";
    }

    TEST_F (WindowRepaint, PaintsARepaintAskedForLongAfterTheLastPaint)
    {
        std::this_thread::sleep_for (idleAfterPaint);
        EXPECT_GE (paintsAfterRepaint(), 1);
        EXPECT_GE (paintsAfterRepaint(), 1) << "a second repaint, right after the first";
    }

    TEST_F (WindowRepaint, PaintsARepaintAskedForSoonAfterTheLastPaint)
    {
        for (const auto pause : { 0ms, 20ms, 200ms, 1500ms })
        {
            std::this_thread::sleep_for (pause);
            EXPECT_GE (paintsAfterRepaint(), 1) << "repaint asked for " << pause.count() << " ms after a paint";
        }
    }

    TEST_F (WindowRepaint, PaintsEveryTickOfAThirtyHertzTimer)
    {
        for (int tick = 0; tick < 30; ++tick)
        {
            std::this_thread::sleep_for (33ms);
            EXPECT_GE (paintsAfterRepaint(), 1) << "tick " << tick;
        }
    }

    TEST_F (WindowRepaint, KeepsTickingForAVBlankListener)
    {
        CountingVBlankListener listener;
        onMessageThread ([&] {
            window->getPeer()->addVBlankListener (&listener);
            window->repaint();
        });

        std::this_thread::sleep_for (idleAfterPaint);
        const auto ticks = listener.ticks.load();
        onMessageThread ([&] { window->getPeer()->removeVBlankListener (&listener); });

        // The display's rate, or 100 Hz where it reports none: far more than
        // the couple of ticks a repaint alone would bring.
        EXPECT_GT (ticks, 50) << "a v-blank listener on an idle window was called " << ticks << " times in 3.5 s";
    }
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    int result = 1;
    std::thread tests ([&result] {
        result = RUN_ALL_TESTS();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    tests.join();
    return result;
}
