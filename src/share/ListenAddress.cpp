#include "share/ListenAddress.h"

#include <QHostAddress>
#include <charconv>

namespace {
bool ParsePort(const std::string& text, uint16_t& port)
{
    unsigned value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 1 || value > 65535)
        return false;
    port = uint16_t(value);
    return true;
}
} // namespace

bool ParseListenAddress(const std::string& text, ListenAddress& out, std::string& error)
{
    ListenAddress a;
    std::string host, port = text;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find("]:");
        if (close == std::string::npos) {
            error = "use [ADDRESS]:PORT for an IPv6 address";
            return false;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.find(':') != std::string::npos) {
            error = "put an IPv6 address in brackets: [ADDRESS]:PORT";
            return false;
        }
    }
    if (!ParsePort(port, a.port)) {
        error = "the port must be a number from 1 to 65535";
        return false;
    }
    if (host == "localhost")
        host = "127.0.0.1";
    if (!host.empty()) {
        QHostAddress ip;
        if (!ip.setAddress(QString::fromStdString(host))) {
            error = "\"" + host + "\" is not an IP address";
            return false;
        }
        a.host = ip.toString().toStdString();
    }
    out = a;
    return true;
}

bool IsLoopback(const ListenAddress& a)
{
    return QHostAddress(QString::fromStdString(a.host)).isLoopback();
}

std::string FormatListenAddress(const ListenAddress& a)
{
    const bool v6 = a.host.find(':') != std::string::npos;
    return (v6 ? "[" + a.host + "]" : a.host) + ":" + std::to_string(a.port);
}
