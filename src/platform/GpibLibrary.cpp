#include "platform/GpibLibrary.h"

#include <QLibrary>

#if defined(_WIN32)
#define QUORLAN_GPIB_CALL __stdcall
#else
#define QUORLAN_GPIB_CALL
#endif

namespace {
#if defined(_WIN32)
const char kDefaultName[] = "GPIB-32.DLL";
const char kStatusName[] = "user_ibsta";
const char kErrorName[] = "user_iberr";
const char kCountName[] = "user_ibcntl";
#else
const char kDefaultName[] = "libgpib.so.0";
const char kStatusName[] = "ibsta";
const char kErrorName[] = "iberr";
const char kCountName[] = "ibcntl";
#endif

using DevFn = int(QUORLAN_GPIB_CALL*)(int, int, int, int, int, int);
using UdFn = int(QUORLAN_GPIB_CALL*)(int);
using WrtFn = int(QUORLAN_GPIB_CALL*)(int, const void*, long);
using RspFn = int(QUORLAN_GPIB_CALL*)(int, char*);
using RdFn = int(QUORLAN_GPIB_CALL*)(int, void*, long);
using OnlFn = int(QUORLAN_GPIB_CALL*)(int, int);
} // namespace

struct GpibLibrary::Api {
    QLibrary library;
    int* ibsta = nullptr;
    int* iberr = nullptr;
    long* ibcntl = nullptr;
    DevFn ibdev = nullptr;
    UdFn ibclr = nullptr;
    WrtFn ibwrt = nullptr;
    RspFn ibrsp = nullptr;
    RdFn ibrd = nullptr;
    UdFn ibloc = nullptr;
    OnlFn ibonl = nullptr;
};

const char* DefaultGpibLibraryName() { return kDefaultName; }

GpibLibrary::GpibLibrary() = default;

GpibLibrary::~GpibLibrary()
{
    if (m_api && m_api->library.isLoaded())
        m_api->library.unload();
}

bool GpibLibrary::load(const std::string& path)
{
    if (m_tried)
        return m_usable;
    m_tried = true;
    m_name = path.empty() ? std::string(kDefaultName) : path;
    auto api = std::make_unique<Api>();
    api->library.setFileName(QString::fromStdString(m_name));
    if (!api->library.load()) {
        // The system's own reason is the part in parentheses, when there is one.
        QString why = api->library.errorString();
        const qsizetype open = why.indexOf('(');
        if (open >= 0 && why.endsWith(')'))
            why = why.mid(open + 1, why.size() - open - 2);
        m_error = why.toStdString();
        if (m_error.find(m_name) == std::string::npos)
            m_error = m_name + ": " + m_error;
        return false;
    }
    // Every name is looked up; the first one missing is named.
    auto resolve = [&](const char* symbol) -> QFunctionPointer {
        QFunctionPointer f = api->library.resolve(symbol);
        if (!f && m_error.empty())
            m_error = std::string(symbol) + " missing in " + m_name;
        return f;
    };
    api->ibsta = reinterpret_cast<int*>(resolve(kStatusName));
    api->iberr = reinterpret_cast<int*>(resolve(kErrorName));
    api->ibcntl = reinterpret_cast<long*>(resolve(kCountName));
    api->ibdev = reinterpret_cast<DevFn>(resolve("ibdev"));
    api->ibclr = reinterpret_cast<UdFn>(resolve("ibclr"));
    api->ibwrt = reinterpret_cast<WrtFn>(resolve("ibwrt"));
    api->ibrsp = reinterpret_cast<RspFn>(resolve("ibrsp"));
    api->ibrd = reinterpret_cast<RdFn>(resolve("ibrd"));
    api->ibloc = reinterpret_cast<UdFn>(resolve("ibloc"));
    api->ibonl = reinterpret_cast<OnlFn>(resolve("ibonl"));
    if (!m_error.empty()) {
        api->library.unload();
        return false;
    }
    m_api = std::move(api);
    m_usable = true;
    return true;
}

void GpibLibrary::copyStatus()
{
    ibsta = *m_api->ibsta;
    iberr = *m_api->iberr;
    ibcntl = *m_api->ibcntl;
}

int GpibLibrary::unusable()
{
    ibsta = kGpibErr;
    iberr = kGpibEdvr;
    ibcntl = 0;
    return ibsta;
}

int GpibLibrary::ibdev(int board, int primary, int secondary, int timeout, int eoi, int eos)
{
    if (!m_usable) {
        unusable();
        return -1;
    }
    const int ud = m_api->ibdev(board, primary, secondary, timeout, eoi, eos);
    copyStatus();
    return ud;
}

int GpibLibrary::ibclr(int ud)
{
    if (!m_usable)
        return unusable();
    m_api->ibclr(ud);
    copyStatus();
    return ibsta;
}

int GpibLibrary::ibwrt(int ud, const void* bytes, long count)
{
    if (!m_usable)
        return unusable();
    m_api->ibwrt(ud, bytes, count);
    copyStatus();
    return ibsta;
}

int GpibLibrary::ibrsp(int ud, uint8_t& status)
{
    if (!m_usable)
        return unusable();
    char spr = 0;
    m_api->ibrsp(ud, &spr);
    copyStatus();
    status = static_cast<uint8_t>(spr);
    return ibsta;
}

int GpibLibrary::ibrd(int ud, void* buffer, long count)
{
    if (!m_usable)
        return unusable();
    m_api->ibrd(ud, buffer, count);
    copyStatus();
    return ibsta;
}

int GpibLibrary::ibloc(int ud)
{
    if (!m_usable)
        return unusable();
    m_api->ibloc(ud);
    copyStatus();
    return ibsta;
}

int GpibLibrary::ibonl(int ud, int value)
{
    if (!m_usable)
        return unusable();
    m_api->ibonl(ud, value);
    copyStatus();
    return ibsta;
}
