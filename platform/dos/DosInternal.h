#pragma once
// Shared between this layer's own files; not for code outside platform/dos.

#include "DosDeviceDouble.h"
#include "DosSerialTermios.h"
#include "DosTypes.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum class DosHandleKind { File, Terminal, OtherDevice, Double };

struct DosHandle {
    std::mutex mutex; // held for the whole of each operation on the handle
    DosHandleKind kind = DosHandleKind::File;
    int fd = -1;
    // An ordinary file opened without read access holds its sharing locks on this second,
    // read-only descriptor of the same file (a read lock needs one); -1 when fd holds them.
    int shareFd = -1;
    bool canRead = false;
    bool canWrite = false;
    bool bufferWrites = false;
    std::vector<unsigned char> writeBuffer;
    bool pseudoTerminal = false;
    SerialSettings serial{};
    std::shared_ptr<DosDeviceDouble> device;
    std::string deviceName;
    bool exclusive = false;
    // The setting notes already reported for this handle: each fact is told once.
    std::vector<std::string> reportedNotes;
};

HFILE dosAddHandle(std::shared_ptr<DosHandle> handle);
std::shared_ptr<DosHandle> dosFindHandle(HFILE hFile);
std::shared_ptr<DosHandle> dosRemoveHandle(HFILE hFile);

// Sends each text to the diagnostic sink. Call with no lock of this layer held.
void dosReport(const std::vector<std::string>& texts);
void dosReport(const std::string& text);

// "\" -> "/", nothing else.
std::string dosConvertSeparators(const char* name);
// "COM1".."COM9" -> "/dev/ttyS0".."/dev/ttyS8"; other names unchanged.
std::string dosDeviceName(const std::string& converted);
// ENOENT becomes ERROR_PATH_NOT_FOUND when a directory on the way to `path` is missing, else
// ERROR_FILE_NOT_FOUND; other values go through DosMapErrno.
APIRET dosPathError(int errorNumber, const std::string& path);
bool dosParentDirectoryExists(const std::string& path);
// Why a device could not be opened, in the platform's words: no such device, permission denied
// (with the group that owns it), in use by another program.
std::string dosDeviceOpenNote(const std::string& path, int errorNumber);

// Device doubles: a registered double for `name` (null when none) and its open bookkeeping.
APIRET dosOpenDeviceDouble(const std::string& name, bool exclusive,
                           std::shared_ptr<DosDeviceDouble>* device);
void dosCloseDeviceDouble(const std::string& name, bool exclusive);

// Applies settings to a terminal; collects what was accepted without effect in notes.
APIRET dosApplySerialSettings(DosHandle& handle, const SerialSettings& settings,
                              std::vector<std::string>& notes);
// Reads and writes on a terminal under its DCB time-outs (handle's mutex held by the caller).
APIRET dosTerminalRead(DosHandle& handle, unsigned char* data, ULONG length, ULONG* bytesRead);
APIRET dosTerminalWrite(DosHandle& handle, const unsigned char* data, ULONG length, ULONG* written);
// Whether an open terminal is a pseudo-terminal rather than a real port.
bool dosIsPseudoTerminal(int fd);
