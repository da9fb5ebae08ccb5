// What the automated tests ask of the other tools: the IndoorClock tool's
// steps on the reference receiver, and the steps on the unit under test
// that the main window and the "Binary Protocol" window carry out. The
// campaigns call these and nothing else of those windows.
#pragma once
#include <cstdint>
#include <string>

#include "customer/VandrelUploads.h"

// The IndoorClock tool, on its reference receiver. Each step returns at
// once (the tool runs its jobs on its own timers): false, with the reason
// in words, when it could not even be started.
class IcmReferenceSteps {
public:
    virtual ~IcmReferenceSteps() = default;
    // Empty while the tool is there to run the steps; else why it is not
    // ("IndoorClock tool not available.").
    virtual std::string unavailable() const = 0;
    // "Collect Data": time to the PC clock, position, almanac and ephemeris
    // from the reference receiver into the reference files.
    virtual bool CollectReferenceData(std::string& why) = 0;
    // Cold reset of the reference receiver: packet 1E 4B on the tool's own
    // reference channel.
    virtual bool ColdResetReference(std::string& why) = 0;
};

// The unit under test on the main port.
class IcmUnitSteps {
public:
    virtual ~IcmUnitSteps() = default;
    // The main window's "Cold Reset".
    virtual void ColdResetUnit() = 0;
    // Shows the "Binary Protocol" window (its receive parser runs while it is shown).
    virtual void ShowBinaryProtocol() = 0;
    // Its "Disable Automatic Uploads": the receiver's own aiding requests
    // start uploads only while it is cleared.
    virtual void SetAutomaticUploads(bool on) = 0;
    // Removes the six reference data files from its reference directory;
    // how many there were.
    virtual int DeleteReferenceFiles() = 0;
    // Its uploads from the reference files; false when not everything went out.
    virtual bool UploadTimePosition(double northKm, double eastKm, double upM, const UploadUncertainties& u) = 0;
    virtual bool UploadAlmanac() = 0;
    virtual bool UploadEphemeris() = 0;
};

// The main window's "Cold Reset", then the "Binary Protocol" window shown
// with its automatic uploads on.
inline void ResetUnitUnderTest(IcmUnitSteps& unit)
{
    unit.ColdResetUnit();
    unit.ShowBinaryProtocol();
    unit.SetAutomaticUploads(true);
}
