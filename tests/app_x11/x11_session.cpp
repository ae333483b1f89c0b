/*
 * Starts a private Xvfb server, reads back the display number it chose through a pipe, and points
 * this process's DISPLAY at it. It then starts openbox and polls xprop until the window manager
 * announces itself. If a step fails, running() stays false and m_error gives the reason. The
 * destructor stops openbox, then Xvfb. xdotool input is either waited for, detached and reaped on
 * a thread, or polled while QTest::qWaitFor keeps the event loop running. Screen grabs, xprop and
 * xclip read the server back as other clients would.
 */
#include "x11_session.h"

#include "support/command.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Starts `argv` with DISPLAY set (when given); returns the child's pid or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display, int keepFd = -1) {
    // In the parent, fork returns the child's pid, or -1 on failure, straight to the caller; only
    // the child runs the rest.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    // Quiet children: their chatter is not the test's output.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    // Closing inherited descriptors except keepFd leaves Xvfb holding only the write end of the
    // -displayfd pipe.
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd)
            close(fd);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // If execvp returns, the program could not be run; _exit(127) leaves without running the
    // parent's atexit handlers or flushing its stdio buffers.
    execvp(args[0], args.data());
    _exit(127);
}

bool waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Gives the child about two seconds (100 checks, 20 ms apart) to leave after SIGTERM; the
    // final blocking waitpid reaps it after SIGKILL.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Whether a window manager has announced itself on the root window.
bool windowManagerRunning(const std::string& display) {
    const std::string command =
        "DISPLAY=" + display +
        " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
    return std::system(command.c_str()) == 0;
}

} // namespace

X11Session::X11Session() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        m_error = "pipe failed";
        return;
    }
    // Xvfb writes its chosen display number and a newline to the -displayfd descriptor; passing it
    // as keepFd stops spawn from closing it in the child.
    m_xvfb = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                    "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                   {}, pipeFds[1]);
    // With the parent's write end closed, the read gets end of file if Xvfb dies, instead of
    // waiting.
    close(pipeFds[1]);
    std::string number;
    pollfd ready{pipeFds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file, a read error or 10 seconds of
    // silence; the bytes '1','2','\n' give ":12".
    while (poll(&ready, 1, 10000) > 0) {
        char c = 0;
        if (read(pipeFds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(pipeFds[0]);
    if (number.empty()) {
        m_error = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    m_display = ":" + number;
    // Set before openbox is spawned, so every child started with an empty display, and a later
    // QApplication, reaches this server.
    setenv("DISPLAY", m_display.c_str(), 1);

    m_windowManager = spawn({"openbox", "--sm-disable"}, m_display);
    // Polls for about five seconds, then checks once more, so the error is reported only if
    // openbox still has not set the property.
    for (int i = 0; i < 250 && !windowManagerRunning(m_display); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!windowManagerRunning(m_display)) {
        m_error = "openbox did not start on " + m_display;
        return;
    }
    m_running = true;
}

X11Session::~X11Session() {
    // stop skips pids below 1, so this also works after the constructor returned before spawning.
    stop(m_windowManager);
    stop(m_xvfb);
}

bool X11Session::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawn(argv, {});
    return pid > 0 && waitFor(pid);
}

void X11Session::xdotoolDetached(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawn(argv, {});
    // Reaped by a thread, so the test's event loop never waits for it.
    if (pid > 0)
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

bool X11Session::xdotoolServing(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawn(argv, {});
    if (pid <= 0)
        return false;
    int status = 0;
    // A guard only: xdotool ends as soon as the server has taken the input.
    const bool ended =
        QTest::qWaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000);
    if (!ended) {
        stop(pid);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool X11Session::click(QPoint global) {
    // --sync makes xdotool wait until the pointer has arrived before it clicks.
    return xdotool({"mousemove", "--sync", std::to_string(global.x()), std::to_string(global.y()),
                    "click", "1"});
}

bool X11Session::key(const std::string& keys) {
    return xdotool({"key", "--clearmodifiers", keys});
}

QImage X11Session::grabScreen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

QImage X11Session::grabScreen(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

int countPixelsNear(const QImage& image, QRgb colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Every channel must be within tolerance: with 24 and colour (200,0,0), the pixel
            // (220,20,10) counts but (230,0,0) does not.
            if (std::abs(qRed(pixel) - qRed(colour)) <= tolerance &&
                std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance)
                ++count;
        }
    return count;
}

bool isUniform(const QImage& image) {
    // A null image counts as uniform; otherwise every pixel is compared with the top-left one.
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

double meanGrey(const QImage& image) {
    // An empty image returns 0 instead of dividing by zero.
    if (image.isNull() || image.width() * image.height() == 0)
        return 0;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (image.width() * image.height());
}

std::string X11Session::windowProperty(unsigned long id, const std::string& property) {
    const testsupport::CommandResult xprop = testsupport::runShell(
        (id == 0 ? std::string("xprop -root ") : "xprop -id " + std::to_string(id) + " ") +
        property + " 2>/dev/null");
    return xprop.exitCode == 0 ? xprop.output : std::string();
}

QImage textMask(const QImage& image) {
    QImage mask(image.size(), QImage::Format_Mono);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mask.setPixel(x, y, qGray(image.pixel(x, y)) < 96 ? 1 : 0);
    return mask;
}

int maskDifference(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixelIndex(x, y) != b.pixelIndex(x, y) ? 1 : 0;
    return count;
}

int maskSet(const QImage& mask) {
    int count = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            count += mask.pixelIndex(x, y);
    return count;
}

std::string X11Session::clipboardText() {
    return clipboard("UTF8_STRING");
}

std::string X11Session::clipboard(const std::string& type) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                 QStringLiteral("-t"), QString::fromStdString(type)});
    // A start timeout (10 s) or run timeout (20 s) returns an empty string; meanwhile the event
    // loop runs so this process can answer the selection request.
    if (!xclip.waitForStarted(10000))
        return {};
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 20000))
        return {};
    return xclip.readAllStandardOutput().toStdString();
}
