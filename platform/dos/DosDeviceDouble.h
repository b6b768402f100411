#pragma once

#include "DosTypes.h"

#include <memory>
#include <string>

// A stand-in for a serial device, for tests: DosOpen of a registered name yields a handle whose
// reads, writes and device controls go to the double.
class DosDeviceDouble {
public:
    virtual ~DosDeviceDouble() = default;
    virtual APIRET write(const unsigned char* data, ULONG length, ULONG* written) = 0;
    // Returns what the double has for the program (at most length bytes); a short count means the
    // read timed out. It never waits for real.
    virtual APIRET read(unsigned char* data, ULONG length, ULONG* bytesRead) = 0;
    virtual APIRET ioctl(ULONG category, ULONG function, PVOID parms, ULONG parmLength, PVOID data,
                         ULONG dataLength) = 0;
};

// deviceName is the name as the program passes it to DosOpen, after "\" -> "/" conversion (so
// "COM3" registers COM3 itself, not /dev/ttyS2). Installing again replaces the double for later
// opens; handles already open keep theirs. DosDevIOCtl passes *pcbParmLen (or cbParmLenMax when
// null) as parmLength and cbDataLenMax as dataLength; on success it reports the packet's own
// length in *pcbDataLen (11 for 0x73, 15 for 0x63, 4 for 0x68, else 0). DosResetBuffer on a
// double does nothing. Opening a double already open with OPEN_SHARE_DENYREADWRITE gives 32.
void DosInstallDeviceDouble(const std::string& deviceName, std::shared_ptr<DosDeviceDouble> device);
void DosRemoveDeviceDouble(const std::string& deviceName);
