/*
 * Reads back what the X server shows in a screen area. It opens a connection of its own, copies
 * that area of the root window with XGetImage, and converts each pixel into an RGB juce::Image
 * before freeing the X image and closing the connection. An empty area or a connection that cannot
 * be opened gives an invalid image.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ScreenCapture
{
    juce::Image grab (juce::Rectangle<int> area)
    {
        // A connection of its own: JUCE's is private to its windowing code.
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr || area.isEmpty())
        {
            if (display != nullptr)
                XCloseDisplay (display);

            return {};
        }

        // Flushes and waits for every request sent so far, so drawing already queued to the server
        // shows in the copy.
        XSync (display, False);
        auto* ximage = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                  (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        juce::Image image;

        if (ximage != nullptr)
        {
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto pixel = XGetPixel (ximage, x, y);
                    image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & ximage->red_mask) >> 16), (juce::uint8) ((pixel & ximage->green_mask) >> 8), (juce::uint8) (pixel & ximage->blue_mask)));
                }

            XDestroyImage (ximage);
        }

        XCloseDisplay (display);
        return image;
    }
}
