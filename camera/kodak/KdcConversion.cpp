// A ".KDC" file is a 15680-byte header (byte 707: the compression kind, 7 for JPEG), two bytes
// we skip, then JPEG data stored as 16-bit units with their bytes swapped. Put behind a fixed
// JFIF start with the pairs turned back, it is a JPEG file.

#include <cctype>
#include <cstring>
#include <vector>

#include "Dos.h"
#include "ICurrentThread.h"
#include "KodakCamera.h"
#include "MainWindowServices.h"

namespace {

constexpr ULONG kdcHeaderBytes = 15680;
constexpr ULONG kdcCompressionOffset = 707;
constexpr unsigned char kdcJpegCompression = 7;
constexpr ULONG progressStepBytes = 1000;
// Pairs are copied a block at a time: two bytes per call would cost a system call per pair.
// Even, so a block never splits a pair.
constexpr ULONG copyBlockBytes = 64 * 1024;

constexpr unsigned char jfifHeader[20] = {
    0xFF, 0xD8,                   // start of image
    0xFF, 0xE0,                   // application segment 0
    0x00, 0x10,                   // segment length 16
    0x4A, 0x46, 0x49, 0x46, 0x00, // "JFIF" and a zero byte
    0x01, 0x02,                   // version 1.02
    0x01,                         // dots per inch
    0x00, 0x64,                   // horizontal density 100
    0x00, 0x4B,                   // vertical density 75
    0x00, 0x00,                   // no embedded thumbnail
};

bool endsWithKdc(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".kdc";
}

} // namespace

bool KodakCamera::convertKdcFile(const std::string& path, std::uint32_t size) {
    const std::string base = path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string();
    log(std::nullopt, "converting " + path);

    // Linux compares names with regard to case: the downloaded file keeps the camera's
    // extension ("X.KDC"), so that file itself is the source. Looking for "X.kdc" first could
    // pick up an older file that differs only in case.
    const std::string source = endsWithKdc(path) ? path : base + ".kdc";
    const std::string target = base + ".jpg";
    // Written beside its name and put under it once whole: an older JPEG stays until then, and
    // none is ever cut short under its name.
    const std::string partial = partialPath(target);

    bool result = false;
    HFILE sourceFile = NULLHANDLE;
    HFILE targetFile = NULLHANDLE;
    std::vector<unsigned char> header;
    ULONG action = 0;

    if (DosOpen(source.c_str(), &sourceFile, &action, 0, FILE_NORMAL,
                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_SEQUENTIAL |
                    OPEN_FLAGS_FAIL_ON_ERROR,
                nullptr) != 0) {
        sourceFile = NULLHANDLE;
        log(std::nullopt, "ERROR: could not open \"" + base + ".kdc\"");
    } else {
        header.resize(kdcHeaderBytes);
        ULONG got = 0;
        if (DosRead(sourceFile, header.data(), kdcHeaderBytes, &got) != 0 || got < kdcHeaderBytes) {
            log(std::nullopt, std::string("ERROR: could not read header from source file"));
        } else if (header[kdcCompressionOffset] != kdcJpegCompression) {
            // A file we cannot convert is no failure of the transfer that brought it.
            result = true;
            log(std::nullopt, std::string("ERROR; unrecognized .KDC compression"));
        } else {
            result = true;
            log(std::string("Converting .KDC file to .JPG."));
            ICurrentThread::setPriority(ICurrentThread::regular, 0);
            if (DosOpen(partial.c_str(), &targetFile, &action, 0, FILE_NORMAL,
                        OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_SEQUENTIAL |
                            OPEN_FLAGS_FAIL_ON_ERROR,
                        nullptr) != 0) {
                targetFile = NULLHANDLE;
                log(std::nullopt, "ERROR: could not open \"" + base + ".jpg\"");
                result = false;
            } else {
                ULONG written = 0;
                if (DosWrite(targetFile, jfifHeader, sizeof jfifHeader, &written) != 0 ||
                    written < sizeof jfifHeader) {
                    log(std::nullopt, std::string("ERROR: could not write jpeg header"));
                    DosClose(targetFile);
                    targetFile = NULLHANDLE;
                    DosDelete(partial.c_str());
                    result = false;
                } else {
                    unsigned char skipped[2];
                    DosRead(sourceFile, skipped, sizeof skipped, &got);
                    const unsigned long total = size > kdcHeaderBytes ? size - kdcHeaderBytes : 0;
                    std::vector<unsigned char> buffer(copyBlockBytes);
                    unsigned char* block = buffer.data();
                    unsigned long count = 0;
                    bool more = got == sizeof skipped;
                    APIRET writeRc = 0;
                    while (more && writeRc == 0) {
                        got = 0;
                        DosRead(sourceFile, block, copyBlockBytes, &got);
                        // The copy ends at the first pair that is not whole; an odd last byte
                        // is dropped.
                        more = got == copyBlockBytes;
                        const ULONG pairBytes = got & ~ULONG{1};
                        for (ULONG i = 0; i < pairBytes; i += 2) {
                            const unsigned char first = block[i];
                            block[i] = block[i + 1];
                            block[i + 1] = first;
                        }
                        // Every multiple of 1000 that this block's pairs reach, as if counted
                        // pair by pair.
                        const unsigned long reached = count + pairBytes;
                        for (unsigned long step =
                                 (count / progressStepBytes + 1) * progressStepBytes;
                             step <= reached; step += progressStepBytes)
                            mainWindow->setProgress(step, total);
                        count = reached;
                        if (pairBytes != 0) {
                            written = 0;
                            writeRc = DosWrite(targetFile, block, pairBytes, &written);
                            if (writeRc == 0 && written != pairBytes)
                                writeRc = ERROR_DISK_FULL;
                        }
                    }
                    // What the handle still holds reaches the disk only now; synced, the file
                    // is whole before it takes its name.
                    const APIRET flushRc = DosResetBuffer(targetFile);
                    const APIRET closeRc = DosClose(targetFile);
                    targetFile = NULLHANDLE;
                    if (writeRc == 0)
                        writeRc = flushRc != 0 ? flushRc : closeRc;
                    APIRET placeRc = 0;
                    if (writeRc != 0)
                        // A truncated JPEG would pass for the picture; the .KDC stays.
                        log(std::nullopt,
                            "ERROR: could not write jpeg data, rc==" + std::to_string(writeRc));
                    else if ((placeRc = putInPlace(target, true)) != 0)
                        log(std::nullopt, "ERROR: the jpeg file could not take its name, rc==" +
                                              std::to_string(placeRc));
                    if (writeRc != 0 || placeRc != 0) {
                        DosDelete(partial.c_str());
                        result = false;
                    }
                }
            }
            ICurrentThread::setPriority(ICurrentThread::timeCritical, 31);
        }
    }

    if (targetFile != NULLHANDLE)
        DosClose(targetFile);
    if (sourceFile != NULLHANDLE)
        DosClose(sourceFile);
    mainWindow->setProgress(0, 0);
    return result;
}
