#include "icm/IcmCampaign.h"

#include "platform/FilePaths.h"
#include "platform/Text.h"

const char* IcmTestName(IcmTest test)
{
    switch (test) {
    case IcmTest::Acquisition: return "Acquisition";
    case IcmTest::Ttff: return "TTFF";
    case IcmTest::Tod: return "TOD";
    case IcmTest::Tracking: return "Tracking";
    case IcmTest::PosUncer: return "Pos Uncer";
    }
    return "";
}

int64_t IcmCampaign::elapsedSeconds() const
{
    const int64_t ms = m_env.clock.nowMs() - m_startMs;
    return ms > 0 ? ms / 1000 : 0;
}

void IcmCampaign::begin()
{
    m_startMs = m_env.clock.nowMs();
    m_running = true;
}

void IcmCampaign::stop(const std::string& why)
{
    if (!m_running)
        return;
    m_running = false;
    finish(why);
    say(why.empty() ? std::string("ended.") : "stopped: " + why);
    if (ended)
        ended(why);
}

void IcmCampaign::say(const std::string& text)
{
    if (m_env.status)
        m_env.status(m_kind, text);
}

bool IcmCampaign::put(IcmLogFile& file, const std::string& text)
{
    if (file.write(text) && file.flush())
        return true;
    const std::string why = "could not write to " + file.path() + ": " + LastFileError();
    stop(why);
    return false;
}

void IcmCampaign::collectReferenceData()
{
    std::string why;
    if (m_env.reference.CollectReferenceData(why))
        say("collecting reference data.");
    else
        say("reference data not collected: " + why);
}

void IcmCampaign::coldResetReference()
{
    std::string why;
    if (m_env.reference.ColdResetReference(why))
        say("reference receiver cold reset.");
    else
        say("reference receiver not reset: " + why);
}

void IcmCampaign::resetUnitUnderTest()
{
    ResetUnitUnderTest(m_env.unit);
    say("unit under test cold reset, automatic uploads on.");
}

void IcmCampaign::deleteReferenceFiles()
{
    say(Fmt("%d reference files deleted.", m_env.unit.DeleteReferenceFiles()));
}

bool IcmCampaign::referenceAvailable(std::string& refusal) const
{
    refusal = m_env.reference.unavailable();
    return refusal.empty();
}

bool IcmCampaign::createRawAndCsv(const std::string& path, IcmLogFile& raw, IcmLogFile& csv, std::string& refusal)
{
    const std::string csvPath = CsvBeside(path);
    if (LogPath(csvPath) == LogPath(path)) {
        refusal = path + ": the log and the CSV beside it would be the same file; choose a name that does not end in .csv.";
        return false;
    }
    if (!raw.create(path, true, refusal))
        return false;
    if (!csv.create(csvPath, false, refusal)) {
        raw.close();
        return false;
    }
    return true;
}
