#include "support/FakeGpib.h"

#include <QByteArray>
#include <fstream>
#include <regex>

namespace {
const char* const kSettings[] = {"COUNTER", "READING", "REPLY", "VOLTS", "NOT_READY", "ABSENT", "DELAY_MS"};
}

FakeGpib::FakeGpib(std::string logPath) : m_log(std::move(logPath))
{
    for (const char* s : kSettings)
        qunsetenv((std::string("FAKE_GPIB_") + s).c_str());
    qputenv("FAKE_GPIB_LOG", QByteArray::fromStdString(m_log));
    clear();
}

FakeGpib::~FakeGpib()
{
    for (const char* s : kSettings)
        qunsetenv((std::string("FAKE_GPIB_") + s).c_str());
    qunsetenv("FAKE_GPIB_LOG");
}

void FakeGpib::set(const char* name, const std::string& value)
{
    qputenv((std::string("FAKE_GPIB_") + name).c_str(), QByteArray::fromStdString(value));
}

void FakeGpib::clear() { std::ofstream(m_log, std::ios::trunc); }

std::vector<std::string> FakeGpib::calls(bool allPolls) const
{
    static const std::regex kDev(R"(^ibdev (.*) -> (-?\d+)$)");
    static const std::regex kUd(R"(^(ib\w+) -?\d+(.*)$)");
    std::vector<std::string> out;
    std::ifstream f(m_log);
    std::string line;
    while (std::getline(f, line)) {
        std::smatch m;
        if (std::regex_match(line, m, kDev)) {
            out.push_back("ibdev " + m[1].str() + " -> " + (std::stoi(m[2].str()) > 0 ? "ok" : m[2].str()));
            continue;
        }
        if (std::regex_match(line, m, kUd))
            line = m[1].str() + m[2].str();
        if (!allPolls && line == "ibrsp -> 0x00")
            continue;
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> FakeGpib::writes() const
{
    std::vector<std::string> out;
    for (const std::string& c : calls())
        if (c.rfind("ibwrt ", 0) == 0)
            out.push_back(c.substr(6));
    return out;
}
