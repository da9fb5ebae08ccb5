// The download jobs: the PC clock from the reference's time, its position,
// almanac and ephemeris collected item by item from its 0x58 replies and
// written to the older file of each pair.
#include "indoorclock/DataRecords.h"
#include "indoorclock/IndoorClockTool.h"
#include "platform/Text.h"
#include "zelk/reports/AidingPackets.h"

namespace {
// Payload lengths of the reference's 0x58 replies, by item.
constexpr int kHealthReply = 4 + kHealthDataLength;         // 41
constexpr int kUtcReply = 4 + kUtcDataLength;               // 43
constexpr int kIonosphereReply = 4 + kIonosphereDataLength; // 44
constexpr int kAlmanacReply = 4 + kAlmanacDataLength;       // 70
constexpr int kEphemerisReply = 4 + kEphemerisDataLength;   // 171

constexpr uint8_t kTypeAlmanac = uint8_t(SystemDataType::Almanac);
constexpr uint8_t kTypeHealth = uint8_t(SystemDataType::Health);
constexpr uint8_t kTypeIonosphere = uint8_t(SystemDataType::Ionosphere);
constexpr uint8_t kTypeUtc = uint8_t(SystemDataType::Utc);
constexpr uint8_t kTypeEphemeris = uint8_t(SystemDataType::Ephemeris);
} // namespace

void IndoorClockTool::startDownload(uint8_t type)
{
    constexpr AidingSide ref = AidingSide::Reference;
    switch (type) {
    case kJobTimeToPc: {
        showRef("Downloading Time to PC...");
        m_clockRefusalShown = false;
        const uint8_t request[] = {kRequestTime};
        send(ref, request, 1);
        Timer_DownloadTimeout.start(AidingTimes::kTimeToPc);
        return;
    }
    case kJobDownloadPosition: {
        if (m_referencePosition.latitude == 0) {
            showRef("Reference not outputting position fixes.");
            endJob(kDownload, JobEnd::Stopped);
            return;
        }
        showRef("Downloading Position...");
        uint8_t image[kPositionFileSize];
        PutSingle(float(m_referencePosition.latitude), image);
        PutSingle(float(m_referencePosition.longitude), image + 4);
        PutSingle(float(m_referencePosition.altitude), image + 8);
        std::string why;
        if (!WriteFileBytes(OlderFileForWrite(m_directory, ReferencePair::Position), image, sizeof image, &why)) {
            showRef("Could not write to file.");
            endJob(kDownload, JobEnd::Stopped);
            return;
        }
        endJob(kDownload, JobEnd::Complete);
        return;
    }
    case kJobDownloadAlmanac:
        showRef("Downloading Almanac...");
        m_downloadAlmanac.clear();
        m_downloadPrn = 1;
        send(ref, BuildDataRequest(kTypeHealth, 0));
        Timer_DownloadTimeout.start(AidingTimes::kDownload);
        return;
    case kJobDownloadEphemeris:
        showRef("Downloading Ephemeris...");
        m_downloadEphemeris.clear();
        m_downloadPrn = 1;
        send(ref, BuildDataRequest(kTypeEphemeris, 1));
        Timer_DownloadTimeout.start(AidingTimes::kDownload);
        return;
    default:
        endJob(kDownload, JobEnd::Stopped);
        return;
    }
}

void IndoorClockTool::collect(const SystemDataHeader& h, int length)
{
    // The item is told by the reply's length, and its data must be all
    // there: n is the length less the four header bytes.
    if (h.length != length - 4)
        return;
    constexpr AidingSide ref = AidingSide::Reference;
    const JobQueue& q = queue(kDownload);
    if (q.running(kJobDownloadAlmanac) &&
        (length == kHealthReply || length == kUtcReply || length == kIonosphereReply)) {
        const uint8_t type = length == kHealthReply ? kTypeHealth : length == kUtcReply ? kTypeUtc : kTypeIonosphere;
        store(m_downloadAlmanac, kAlmanacFileCapacity, "almanac", type, 0, h);
        if (length == kHealthReply)
            send(ref, BuildDataRequest(kTypeAlmanac, 1));
        else if (length == kIonosphereReply)
            send(ref, BuildDataRequest(kTypeUtc, 0));
        else
            writeDownload(ReferencePair::Almanac, m_downloadAlmanac);
        return;
    }
    // Records with a PRN: the satellite asked for, of a type that has one.
    if (h.prn != m_downloadPrn || !RecordHasPrn(h.type))
        return;
    if (length == kAlmanacReply && q.running(kJobDownloadAlmanac)) {
        store(m_downloadAlmanac, kAlmanacFileCapacity, "almanac", h.type, h.prn, h);
        if (m_downloadPrn == kMaxPrn)
            send(ref, BuildDataRequest(kTypeIonosphere, 0));
        else
            send(ref, BuildDataRequest(kTypeAlmanac, uint8_t(++m_downloadPrn)));
    } else if (length == kEphemerisReply && q.running(kJobDownloadEphemeris)) {
        store(m_downloadEphemeris, kEphemerisFileCapacity, "ephemeris", h.type, h.prn, h);
        if (m_downloadPrn == kMaxPrn)
            writeDownload(ReferencePair::Ephemeris, m_downloadEphemeris);
        else
            send(ref, BuildDataRequest(kTypeEphemeris, uint8_t(++m_downloadPrn)));
    }
}

bool IndoorClockTool::store(std::vector<uint8_t>& image, size_t capacity, const char* what, uint8_t type,
                            uint8_t prn, const SystemDataHeader& h)
{
    // Nothing goes past the image (a repeated reply): the record is left out.
    if (AppendDataRecord(image, capacity, type, prn, h.data))
        return true;
    showRef(Fmt("The %s data would pass %zu bytes: a record was left out.", what, capacity));
    return false;
}

void IndoorClockTool::writeDownload(ReferencePair pair, const std::vector<uint8_t>& image)
{
    // A file that cannot be written leaves the job to its time-out, which
    // collects the data again.
    std::string why;
    if (!WriteFileBytes(OlderFileForWrite(m_directory, pair), image.data(), image.size(), &why)) {
        showRef("Could not write to file.");
        return;
    }
    Timer_DownloadTimeout.stop();
    endJob(kDownload, JobEnd::Complete);
    if (pair == ReferencePair::Ephemeris)
        setButton(kDownload, true);
}
