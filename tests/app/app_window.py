#!/usr/bin/env python3
"""End-to-end cases of the Orvanta application: the window, its display and
what a person does with them.

Each drives the real binary as a person would (app_steps.py).

    app_window.py --list
    app_window.py --app PATH --tone-client PATH --geometry JSON --identity JSON --output DIR CASE

Exit status: 0 passed, 1 failed, 77 skipped.
"""

import time
import xml.etree.ElementTree as ElementTree

from harness.app import play_and_look, read_settings, write_settings
from harness.checks import expect, expect_colour, expect_not_colour, log, wait_for_value, wait_until
from harness.images import colour_distance
from harness.settings import jack_device_setup, reference_in_state, state_for_reference

import app_steps
from app_steps import ball_at, green, look_until, sharp_by, start_app, unmute_through_dialog


def case_first_start(args, session):
    """No settings file: the notice is shown, the input muted, and quitting writes a file with the keys."""
    session.start_jack()
    with start_app(args, session) as app:
        shot = session.screenshot("first-start")
        expect(app.notice_shown(), "the window has room for the notice strip above the editor")
        ex, ey = app.editor_origin()
        expect_colour("the notice strip", shot.pixel(ex + 330, ey - app.display.notice_height // 2),
                      app.display.notice_colour, 6)

        # Whatever the device, the muted processor hears silence: a tone on the
        # JACK input, if the app chose JACK, shows no ball.
        if "Orvanta:in_1" in session.jack_ports():
            shot = play_and_look(app, args.tone_client, 440.0, "muted-tone")
            expect_not_colour("the gauge centre while muted", app.probe(shot, ball_at(app, 0)), green(app), 40)
            app.stop_tone()

        app.quit()

    settings = read_settings(session)
    for key in ("audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY"):
        expect(key in settings, "the settings file holds %s" % key)
    expect(settings["shouldMuteInput"] == "1", "the input is still muted in the saved settings")
    expect(reference_in_state(settings["filterState"]) == 440.0, "the saved reference is 440")


def case_no_device(args, session):
    """Without any audio device the window still opens, and the notice's "Settings..." opens the dialog."""
    with start_app(args, session) as app:
        expect(app.notice_shown(), "the window opens with the notice strip")
        app.click_notice_button()
        dialog = app.find_dialog()
        app.settled_geometry(dialog)
        session.screenshot("no-device-dialog")
        app.close_dialog(dialog)
        expect(app.is_running(), "the app keeps running without a device")
        app.quit()
    expect("audioSetup" in read_settings(session), "the settings are written without a device too")


def case_live_tone(args, session):
    """Unmuted through the dialog: 440 Hz is a green ball at the top, +25 cents is amber on the right,
    silence clears."""
    session.start_jack()
    write_settings(session, {"audioSetup": jack_device_setup()})
    with start_app(args, session) as app:
        expect(app.notice_shown(), "the input starts muted")
        unmute_through_dialog(app)
        expect(not app.notice_shown(), "clearing \"Mute audio input\" removes the notice strip")

        centre, plus_25, amber = ball_at(app, 0), ball_at(app, 25), app.display.ball_colour(25)
        shot = play_and_look(app, args.tone_client, 440.0, "440Hz", centre, green(app), 24)
        expect_colour("the ball at the top of the gauge for 440 Hz", app.probe(shot, centre), green(app), 24)

        shot = play_and_look(app, args.tone_client, sharp_by(440.0, 25.0), "plus-25-cents", plus_25, amber, 28)
        expect_colour("the ball right of centre at +25 cents", app.probe(shot, plus_25), amber, 28)
        expect_not_colour("the top of the gauge at +25 cents", app.probe(shot, centre), green(app), 60)

        app.play(args.tone_client, sharp_by(440.0, 25.0), 0.0)
        shot = look_until(app, "silence", lambda look: colour_distance(app.probe(look, plus_25), amber) > 60)
        expect_not_colour("the ball's place after the tone stops", app.probe(shot, plus_25), amber, 60)

        app.quit()

    expect(read_settings(session)["shouldMuteInput"] == "0", "the live input is remembered")


def case_reference_drag(args, session):
    """Dragging the reference up 40 px and closing saves 450; the next start shows it and tunes against it."""
    session.start_jack()
    write_settings(session, {"audioSetup": jack_device_setup(), "shouldMuteInput": "0"})
    with start_app(args, session) as app:
        grab = app.display.reference_grab()
        before = app.reference_control(session.screenshot("before-drag"))
        app.drag_editor(grab[0], grab[1], -40)
        # The control shows the press while the drag lasts; what counts is what it settles on.
        after = session.look_until_steady("after-drag", app.reference_control, before, 5)
        box_after = app.reference_control(after)
        expect(not box_after.same_as(before), "the reference control shows a new value after the drag")
        app.quit()

    expect(reference_in_state(read_settings(session)["filterState"]) == 450.0, "the close button saved 450")

    with start_app(args, session) as app:
        shot = look_until(app, "restarted", lambda look: app.reference_control(look).same_as(box_after), 5)
        expect(app.reference_control(shot).same_as(box_after),
               "the reference control shows after the restart what it showed at 450 Hz")

        # 450 Hz is in tune against a reference of 450, and 39 cents sharp against 440.
        centre = ball_at(app, 0)
        shot = play_and_look(app, args.tone_client, 450.0, "450Hz", centre, green(app), 24)
        expect_colour("the ball at the top of the gauge for 450 Hz", app.probe(shot, centre), green(app), 24)
        app.quit()


def case_reset(args, session):
    """"Reset to default state" brings 440 back, removes "filterState", keeps the device and the mute choice."""
    session.start_jack()
    setup = jack_device_setup()
    write_settings(session, {"audioSetup": setup, "shouldMuteInput": "0", "filterState": state_for_reference(450.0)})
    with start_app(args, session) as app:
        centre = ball_at(app, 0)
        expect(not app.notice_shown(), "the stored live input starts live")
        shot = play_and_look(app, args.tone_client, 440.0, "440Hz-against-450")
        expect_not_colour("440 Hz against the stored 450", app.probe(shot, centre), green(app), 60)

        app.choose_option(1)
        expect(not app.notice_shown(), "the input stays live after the reset")
        # The wrapper writes a change to the file within three seconds.
        wait_until("filterState to leave the settings file",
                   lambda: "filterState" not in read_settings(session), 8, 0.1)
        settings = read_settings(session)
        log("ok: \"filterState\" is gone from the settings file")
        expect(settings.get("shouldMuteInput") == "0", "the mute choice is kept")
        expect(isinstance(settings.get("audioSetup"), ElementTree.Element)
               and settings["audioSetup"].get("deviceType") == "JACK", "the device set-up is kept")
        expect("Orvanta:in_1" in session.jack_ports(), "the app is still on the JACK device")

        # The device stayed open through the reset, so the tone still reaches the new processor.
        shot = play_and_look(app, args.tone_client, 440.0, "440Hz-after-reset", centre, green(app), 24)
        expect_colour("440 Hz after the reset", app.probe(shot, centre), green(app), 24)
        app.quit()

    expect(reference_in_state(read_settings(session)["filterState"]) == 440.0,
           "the reference saved after the reset is 440")


def case_window(args, session):
    """The position survives a restart; the window cannot be resized or maximised."""
    write_settings(session, {"windowX": 200, "windowY": 150})
    with start_app(args, session) as app:
        x, y, w, h = app.geometry()
        expect((x, y) == (200, 150), "the stored position is used (%d, %d)" % (x, y))

        # Drag the title bar by 120, 60, away from the buttons.
        b = app.border()
        grab = (x + w // 2, y + b + app.display.title_bar_height // 2)
        app.x.drag(grab, (grab[0] + 120, grab[1] + 60), 6)
        moved = wait_for_value(app.geometry, lambda g: g[:2] == (320, 210), 5)
        expect(moved[:2] == (320, 210), "dragging the title bar moves the window to %s" % (moved[:2],))

        # Neither a drag on the corner nor a double-click on the title bar changes its size.
        corner = (moved[0] + moved[2] - 2, moved[1] + moved[3] - 2)
        app.x.drag(corner, (corner[0] + 80, corner[1] + 80), 1)
        app.x.move_pointer(moved[0] + moved[2] // 2, moved[1] + b + 8)
        app.x.xdotool("click", "--repeat", 2, 1)
        # A size that stays the same gives nothing to wait for: the app is
        # given a moment in which a wrong resize would show.
        time.sleep(0.3)
        expect(app.geometry()[2:] == (w, h), "the window keeps its size %dx%d" % (w, h))

        session.screenshot("moved")
        app.quit()

    settings = read_settings(session)
    expect((settings["windowX"], settings["windowY"]) == ("320", "210"), "the new position is saved")
    with start_app(args, session) as app:
        expect(app.geometry()[:2] == (320, 210), "the window reopens where it was left")
        app.quit()


def case_two_instances(args, session):
    """A second start opens a second window beside the first, and each quits on its own."""
    with start_app(args, session) as first:
        with start_app(args, session) as second:
            windows = session.display.find_windows("^Orvanta$")
            expect(len(windows) == 2, "two Orvanta windows are open (%d)" % len(windows))
            expect(first.is_running(), "the first instance is still running")
            expect(second.window != first.window, "the second instance has a window of its own")
            second.quit()
        expect(first.is_running(), "the first instance outlives the second")
        first.quit()


CASES = {
    "first-start": case_first_start,
    "no-device": case_no_device,
    "live-tone": case_live_tone,
    "reference-drag": case_reference_drag,
    "reset": case_reset,
    "window": case_window,
    "two-instances": case_two_instances,
}


if __name__ == "__main__":
    app_steps.run(CASES, __doc__)
