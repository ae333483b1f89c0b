#pragma once

// A private X server with a window manager for the window's end-to-end
// tests: Xvfb on a free display number (it picks one itself and tells it
// through -displayfd) and openbox on it. The constructor sets DISPLAY for
// this process, so a QApplication created afterwards on the xcb platform
// talks to it; the destructor ends both programs (by their process ids).
//
// Real input goes through xdotool (the XTEST extension: the server sees
// the same events a keyboard and mouse give); the screen is read back with
// QScreen::grabWindow, which reads the server's frame buffer.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <string>
#include <sys/types.h>
#include <vector>

class X11Session {
public:
    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // False when Xvfb or openbox could not be started; error() says why.
    bool running() const { return m_running; }
    const std::string& error() const { return m_error; }
    const std::string& display() const { return m_display; }

    // Runs xdotool with `arguments` and waits for it. False on failure.
    static bool xdotool(const std::vector<std::string>& arguments);
    // Starts xdotool and returns at once (for input while the program is
    // busy inside a command). The child is reaped by a thread of its own.
    static void xdotoolDetached(const std::vector<std::string>& arguments);
    // Runs xdotool with `arguments` while this process's event loop runs,
    // so that a window of this process can answer what the input causes
    // (a drag over it waits for its answers). False on failure.
    static bool xdotoolServing(const std::vector<std::string>& arguments);
    // Moves the pointer to `global` and clicks the left button.
    static bool click(QPoint global);
    // Presses keys as xdotool names them ("ctrl+End", "ctrl+Delete").
    static bool key(const std::string& keys);

    // The clipboard's text as another X client (xclip) gets it; this
    // process's event loop runs meanwhile, so that a window of this process
    // can answer the request. Empty when xclip fails.
    static std::string clipboardText();
    // The same for another type the clipboard offers ("text/html").
    static std::string clipboard(const std::string& type);

    // The server's screen, or the part of it in `area` (global pixels).
    static QImage grabScreen();
    static QImage grabScreen(const QRect& area);

    // What xprop prints for `property` of window `id` (the root window for
    // 0), as the window manager and other clients read it; empty when
    // xprop fails.
    static std::string windowProperty(unsigned long id, const std::string& property);

private:
    pid_t m_xvfb = -1;
    pid_t m_windowManager = -1;
    std::string m_display;
    std::string m_error;
    bool m_running = false;
};

// The number of pixels in `image` whose colour is within `tolerance` (per
// channel) of `colour`.
int countPixelsNear(const QImage& image, QRgb colour, int tolerance = 24);
// Whether every pixel of `image` has the same colour.
bool isUniform(const QImage& image);
// The mean of the pixels' grey values (0 black to 255 white).
double meanGrey(const QImage& image);
// The dark (text) pixels of `image` as a black-and-white picture: the same
// text on any light background gives the same mask.
QImage textMask(const QImage& image);
// The pixels in which two masks of one size differ; the set pixels of one.
int maskDifference(const QImage& a, const QImage& b);
int maskSet(const QImage& mask);
