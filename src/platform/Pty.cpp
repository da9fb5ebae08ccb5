#include "platform/Pty.h"

#if defined(_WIN32)

Pty::~Pty() = default;

bool Pty::open(std::string* error)
{
    if (error)
        *error = "pseudo-terminals are not supported on this platform";
    return false;
}

int64_t Pty::read(uint8_t*, int64_t) { return -1; }
int64_t Pty::write(const uint8_t*, int64_t) { return -1; }
bool Pty::lineState(PtyLineState&) const { return false; }
void Pty::close() {}

bool IsPseudoTerminalPath(const std::string&) { return false; }
bool NamesPseudoTerminalNumber(const std::string&) { return false; }

#else

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

Pty::~Pty() { close(); }

bool Pty::open(std::string* error)
{
    close();
    auto fail = [&](const char* step) {
        if (error)
            *error = std::string(step) + ": " + std::strerror(errno);
        close();
        return false;
    };
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    if (grantpt(m_master) != 0)
        return fail("grantpt");
    if (unlockpt(m_master) != 0)
        return fail("unlockpt");
    const char* name = ptsname(m_master);
    if (!name)
        return fail("ptsname");
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0)
        return fail("open slave");
    // Raw at once: in the default cooked mode the line discipline echoes the
    // simulator's own output back to it and rewrites CR/LF bytes.
    termios tio;
    if (tcgetattr(m_slave, &tio) != 0)
        return fail("tcgetattr");
    cfmakeraw(&tio);
    if (tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("fcntl");
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    return true;
}

int64_t Pty::read(uint8_t* buffer, int64_t max)
{
    if (m_master < 0 || !buffer || max <= 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, size_t(max));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

int64_t Pty::write(const uint8_t* bytes, int64_t count)
{
    if (m_master < 0 || !bytes || count < 0)
        return -1;
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_master, bytes + done, size_t(count - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;   // full (EAGAIN) or gone: the rest is dropped
    }
    return done;
}

bool Pty::lineState(PtyLineState& out) const
{
    termios tio;
    if (m_slave < 0 || tcgetattr(m_slave, &tio) != 0)
        return false;
    struct { speed_t code; uint32_t rate; } const rates[] = {
        {B1200, 1200}, {B2400, 2400}, {B4800, 4800}, {B9600, 9600}, {B19200, 19200},
        {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
    out.baudRate = 0;
    const speed_t speed = cfgetospeed(&tio);
    for (const auto& r : rates)
        if (r.code == speed)
            out.baudRate = r.rate;
    out.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    out.hardwareFlow = (tio.c_cflag & CRTSCTS) != 0;
    out.softwareFlow = (tio.c_iflag & (IXON | IXOFF)) != 0;
    return true;
}

void Pty::close()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
    m_slavePath.clear();
}

bool NamesPseudoTerminalNumber(const std::string& device)
{
    return device.compare(0, 9, "/dev/pts/") == 0;
}

bool IsPseudoTerminalPath(const std::string& device)
{
    if (NamesPseudoTerminalNumber(device))
        return true;
    // A link to one (a serial bridge's, a udev rule's) is judged by its target.
    char* real = ::realpath(device.c_str(), nullptr);
    const bool pts = real && NamesPseudoTerminalNumber(real);
    std::free(real);
    return pts;
}

#endif
