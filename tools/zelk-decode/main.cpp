// zelk-decode: frames a recorded ZELK byte stream exactly as the monitor
// does and prints every packet as JSON, a count per id/sub-code or the data
// log's CSV table.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "customer/CustomerDecode.h"
#include "logging/DecodeHelp.h"
#include "logging/DecodeOutput.h"
#include "platform/StampedLog.h"
#include "platform/TransportFactory.h"
#include "platform/Version.h"
#include "zelk/reports/WeekRollover.h"
#include "zelk/PortChannel.h"
#include "zelk/RouteTable.h"

namespace {
const char kUsage[] =
    "Usage: zelk-decode [--summary | --csv | --customer] [--week-rollover] FILE|-|tcp://HOST:PORT\n"
    "\n"
    "Decodes a packet log (the bytes received from the receiver, as read, no\n"
    "header; '-' reads standard input) or a time-stamped log (.zlt: the same\n"
    "bytes in records with the machine time of each read, told apart by its\n"
    "header; a damaged one is decoded up to the damage, which is said), or\n"
    "live what a TCP server sends (a\n"
    "monitor's shared port, a serial server) until it closes the connection,\n"
    "each packet as soon as it is complete. The stream is framed exactly as the\n"
    "monitor frames it: leading garbage, broken and overlong frames are handled\n"
    "as the monitor handles them, and a packet cut off at the end of the input\n"
    "is not printed.\n"
    "\n"
    "Default output: one JSON object per packet per line.\n"
    "  every packet  \"id\" (two hex digits), \"sub\" (two hex digits for ids 8E\n"
    "                and 8F with a payload, else null), \"len\" (payload length,\n"
    "                sub-code included)\n"
    "then the members of each report that the monitor decodes, by id, sub-code\n"
    "and code (n an integer, -n a signed integer, x a number, \"...\" text; a\n"
    "member in [ ] only in some reports of its kind, such as a 58's UTC record):\n";

const char kUsageNotes[] =
    "A report of the wrong length carries \"error\": \"length\" and no fields; one\n"
    "shorter than its layout or than what it claims carries \"error\": \"short\"\n"
    "(after the fields it held, where it is decoded as far as it goes); a memory\n"
    "result of an unknown access type carries \"error\": \"type\".\n"
    "A negative PRN in a 6D's \"sats\" is one the integrity check rejected; a\n"
    "4E's \"answer\" is 89 ('Y', the time was taken) or 78 ('N', refused); a\n"
    "5F-01-1D's \"block\" is 1 for the first half of the snapshot, 0 for the\n"
    "second; a 5F-01-09's \"first_ns\" and \"second_ns\" are its two distances as\n"
    "ns (times -1e9 / c); the years of a 45 are 2000 + the byte.\n"
    "Floats print in the shortest form that reads back to the same value; NaN\n"
    "and infinity print as null.\n"
    "\n"
    "--summary  one line per id, or per id and sub-code for 8E/8F, in ascending\n"
    "           order (\"47 12\", \"8F-AB 107\"; an 8E/8F without payload counts\n"
    "           under the bare id), then \"total N\".\n"
    "--csv      the monitor's data log table, with the columns that the logging\n"
    "           window selects by default: a header line, then one row per valid\n"
    "           8F-AC (CRLF line ends). Each row starts with the GPS week, time of\n"
    "           week and UTC date-time (YYYY-MM-DD HH:MM:SS) of the latest valid\n"
    "           8F-AB (empty before the first one), then the modes, the alarm\n"
    "           words, PPS and frequency offsets (\"Bias\"/\"Bias Rate\" for a timing\n"
    "           receiver, after the unit kind of the first 8F-AC), DAC voltage,\n"
    "           temperature, position, the satellites used (from the latest 6D) and\n"
    "           the level of each satellite 1...32 (from the latest 47; empty when\n"
    "           not tracked). NaN and infinity give empty cells.\n"
    "--customer the stream is in the customer binary protocol: one JSON object\n"
    "           per frame, found with the monitor's own customer parser. General\n"
    "           frames: \"frame\": \"general\", \"id\", \"name\" (null when not in the\n"
    "           catalogue), \"dst\", \"src\" (four hex digits), \"var1\"...\"var3\",\n"
    "           \"len\" (L), then the fields of the replies: C601/C603/C621\n"
    "           \"error_flag\", \"version\", \"text\"; C609 \"sequence\", the time of\n"
    "           day, \"lat_deg\", \"lon_deg\", \"alt_m\", \"satellites\"; C613 \"fixed\"\n"
    "           and the position; C61D \"ion_utc\"; C61E \"almanac\" and C61F\n"
    "           \"ephemeris\" (records of integer fields). Time of day, bare\n"
    "           (\"frame\": \"bare\") or in a general frame (id AACC): \"week\",\n"
    "           \"tow\", \"utc_offset\", \"status\", \"error\". A frame dropped for its\n"
    "           CRC, trailer or length field carries \"error\": \"crc\", \"trailer\"\n"
    "           or \"length\".\n"
    "--week-rollover\n"
    "           correct the week of 8F-AB as the monitor does for live data: a\n"
    "           week earlier than this program's build date less 1024 weeks moves\n"
    "           forward by 1024-week steps, and the date and time are computed\n"
    "           from the corrected week (JSON adds \"week_correction\"). Without it\n"
    "           the weeks are printed as recorded.\n"
    "--help     this text.\n"
    "--version  the version, and the commit when built from a checkout.\n"
    "\n"
    "An interrupt (SIGINT, Ctrl+C) or SIGTERM ends the input as its end would:\n"
    "what was read is decoded and the summary or the table is printed.\n"
    "\n"
    "Exit status: 0 when the input was read to its end or interrupted, 2 when it\n"
    "could not be opened or read, a time-stamped log is damaged, the output\n"
    "could not be written, or the arguments are wrong.\n";

// SIGINT and SIGTERM set the flag and wake the network loop through the pipe;
// a blocked read returns (no SA_RESTART) and the input ends there.
volatile std::sig_atomic_t g_interrupted = 0;
int g_wakePipe[2] = {-1, -1};

extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
    if (g_wakePipe[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(g_wakePipe[1], &c, 1);
    }
}

void CatchInterrupts()
{
    if (::pipe(g_wakePipe) != 0)
        g_wakePipe[0] = g_wakePipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Writes the writer's blocks to standard output on a thread of its own, so
// that the next block is made while the last one goes out (the text is
// several times the input). Each block stays valid until the next is
// handed over (the writer's two blocks).
class OutputThread {
public:
    OutputThread() : m_thread([this] { run(); }) {}
    ~OutputThread() { finish(); }

    // Hands a block over once the one before is out; false when a write failed.
    bool put(const char* text, size_t n)
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_text; });
        if (m_failed)
            return false;
        m_text = text;
        m_size = n;
        m_ready.notify_one();
        return true;
    }
    // Waits for the last block; false when any write failed.
    bool finish()
    {
        {
            std::unique_lock lock(m_mutex);
            m_idle.wait(lock, [this] { return !m_text; });
            m_stop = true;
            m_ready.notify_one();
        }
        if (m_thread.joinable())
            m_thread.join();
        return !m_failed;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [this] { return m_text || m_stop; });
            if (!m_text)
                return;
            const char* text = m_text;
            const size_t n = m_size;
            lock.unlock();
            const bool ok = std::fwrite(text, 1, n, stdout) == n;
            lock.lock();
            m_failed = m_failed || !ok;
            m_text = nullptr;
            m_idle.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready, m_idle;
    const char* m_text = nullptr;
    size_t m_size = 0;
    bool m_failed = false;
    bool m_stop = false;
    std::thread m_thread;
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "zelk-decode: %s\n", message.c_str());
    return 2;
}

// Live decoding of a network stream through the monitor's own transport for
// the name's scheme; the output is flushed after every block so that a pipe
// sees each packet as it comes. The stream ends when the server closes it.
int DecodeNetwork(int argc, char** argv, DecodeFormat format, const std::string& name)
{
    QCoreApplication app(argc, argv);
    auto writer = std::make_unique<DecodeWriter>(format, [](const char* text, size_t n) {
        return std::fwrite(text, 1, n, stdout) == n;
    });
    auto channel = std::make_unique<PortChannel>();
    ResetPortChannel(*channel, 0);
    std::unique_ptr<SerialTransport> transport = MakeTransport(name);
    std::string error;
    bool ended = false;
    transport->onOpenResult = [&](bool ok, const std::string& why) {
        if (!ok) {
            error = why;
            ended = true;
        }
    };
    transport->onLost = [&](const std::string& why) {
        if (!transport->endedByPeer())
            error = "connection to " + name + " failed: " + why;
        ended = true;
    };
    if (!transport->open(name, PortSettings{}, error))
        return Fail(error.rfind("bad address", 0) == 0 ? "bad address " + name + ": use tcp://host:port" : error);
    bool stopped = false;
    std::unique_ptr<QSocketNotifier> wake;
    if (g_wakePipe[0] >= 0) {
        wake = std::make_unique<QSocketNotifier>(g_wakePipe[0], QSocketNotifier::Read);
        QObject::connect(wake.get(), &QSocketNotifier::activated, [] {
            char c;
            [[maybe_unused]] const ssize_t n = ::read(g_wakePipe[0], &c, 1);
        });
    }
    // Blocks are read straight into the channel's receive buffer, as a drain would.
    auto drain = [&] {
        while (!stopped && transport->bytesAvailable() > 0) {
            const int64_t n = transport->read(channel->receiveBuffer, kReceiveBufferSize);
            if (n <= 0)
                break;
            DecodeBytes(*writer, *channel, channel->receiveBuffer, uint32_t(n));
            writer->flush();
            stopped = writer->failed() || std::fflush(stdout) != 0;
        }
    };
    while (!ended && !stopped && !g_interrupted) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        drain();
    }
    drain();   // what came with the close
    writer->finish();
    if (!error.empty())
        return Fail(error);
    if (writer->failed() || std::fflush(stdout) != 0)
        return Fail("cannot write the output");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    DecodeFormat format = DecodeFormat::Json;
    const char* path = nullptr;
    bool formatSet = false;
    bool customer = false;
    bool weekRollover = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(DecodeFieldHelp(RouteTable::core()).c_str(), stdout);
            std::fputs(kUsageNotes, stdout);
            return 0;
        }
        if (a == "--version") {
            std::puts(QuorlanVersionLine("zelk-decode").c_str());
            return 0;
        }
        if (a == "--customer") {
            customer = true;
        } else if (a == "--summary" || a == "--csv") {
            const DecodeFormat f = a == "--summary" ? DecodeFormat::Summary : DecodeFormat::Csv;
            if (formatSet && f != format)
                return Fail("--summary and --csv exclude each other (see --help)");
            format = f;
            formatSet = true;
        } else if (a == "--week-rollover") {
            weekRollover = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("unknown option " + a + " (see --help)");
        } else if (path) {
            return Fail("one input only (see --help)");
        } else {
            path = argv[i];
        }
    }
    if (!path)
        return Fail("no input given (see --help)");
    if (customer && formatSet)
        return Fail("--customer prints JSON only (see --help)");

    CatchInterrupts();
    if (SchemeOf(path).connectsInBackground)
        return DecodeNetwork(argc, argv, format, path);

    const bool fromStdin = std::strcmp(path, "-") == 0;
    std::FILE* in = fromStdin ? stdin : std::fopen(path, "rb");
    if (!in)
        return Fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
    const char* name = fromStdin ? "standard input" : path;

    auto channel = std::make_unique<PortChannel>();
    ResetPortChannel(*channel, 0);
    OutputThread output;
    std::unique_ptr<CustomerDecodeWriter> customerWriter;
    std::unique_ptr<DecodeWriter> writer;
    if (customer)
        customerWriter = std::make_unique<CustomerDecodeWriter>(
            [](const char* text, size_t n) { return std::fwrite(text, 1, n, stdout) == n; });
    else
        writer = std::make_unique<DecodeWriter>(format, [&output](const char* text, size_t n) { return output.put(text, n); });
    if (writer && weekRollover)
        writer->setWeekRollover(BuildGpsWeek());
    auto failed = [&] { return customer ? customerWriter->failed() : writer->failed(); };

    // A plain log or a time-stamped one (its records' bytes, in order),
    // through the reader the monitor's replay uses. An interrupt ends the input.
    LogReader reader([&](uint8_t* buffer, size_t max) -> size_t {
        return g_interrupted ? 0 : std::fread(buffer, 1, max, in);
    });
    // Blocks are read straight into the channel's receive buffer, as a drain would.
    int rc = 0;
    for (;;) {
        const size_t n = reader.read(channel->receiveBuffer, kReceiveBufferSize);
        if (customer)
            customerWriter->feed(channel->receiveBuffer, n);
        else if (n > 0)
            DecodeBytes(*writer, *channel, channel->receiveBuffer, uint32_t(n));
        if (g_interrupted)
            break;
        if (reader.atEnd()) {
            if (std::ferror(in))
                rc = Fail(std::string("cannot read ") + name + ": " + std::strerror(errno));
            else if (!reader.error().empty())
                rc = Fail(name + std::string(": ") + reader.error() + " (decoded up to there)");
            break;
        }
        if (failed())
            break;
    }
    if (writer)
        writer->finish();
    const bool written = output.finish();
    if (!fromStdin)
        std::fclose(in);
    if (failed() || !written || std::fflush(stdout) != 0)
        return Fail("cannot write the output");
    return rc;
}
