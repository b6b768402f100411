#pragma once

// The Kodak family's command-and-packet protocol, shared by the DC25, DC120 and DC210 drivers.
//
// Command, host to camera, 8 bytes: code, argument bytes 1-6, 0x1A; acknowledged with 0xD1.
// Host packet, 60 bytes: 0x80, 58 payload bytes, their exclusive or; answered 0xD2 (accepted)
// or 0xE3 (checksum wrong, send again).
// Data packet, camera to host, of a size fixed per call:
//   DC210:        control byte 0x01, N-2 data bytes, exclusive or of the data bytes
//   DC120, DC25:  N-1 data bytes, exclusive or of the data bytes
// each answered 0xD2 or 0xE3; the completion byte 0x00 follows the last one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Camera.h"

class KodakCamera : public Camera {
public:
    explicit KodakCamera(MainWindowServices* mainWindow);
    ~KodakCamera() override;

    bool openCard() override;
    bool closeCard() override;
    bool setSpeed(std::uint32_t speed) override;
    bool getColourThumbnail(std::uint32_t objectNumber) override;
    bool getGrayscaleThumbnail(std::uint32_t objectNumber) override;
    bool transferImage(std::uint32_t objectNumber) override;
    bool deleteImage(std::uint32_t objectNumber) override;

    // True when the 8-byte command went out and was acknowledged with 0xD1.
    bool sendCommand(unsigned char code, unsigned char b1 = 0, unsigned char b2 = 0,
                     unsigned char b3 = 0, unsigned char b4 = 0, unsigned char b5 = 0,
                     unsigned char b6 = 0);
    // True when the camera accepted the packet; only 58-byte payloads are sent.
    bool writePacket(const unsigned char* payload, std::uint32_t length);
    // Reads length data bytes into buffer (at least length bytes) in packets of packetSize;
    // true when all data and the completion byte arrived.
    bool readData(unsigned char* buffer, std::uint32_t length, std::uint32_t packetSize);
    // Command 0x7F after the status line: reads the camera information reply, cameraInfoBytes
    // bytes, into info in packets of packetSize.
    bool readCameraInfo(unsigned char* info, std::uint32_t packetSize);
    // Builds the 58-byte path payload; false (payload untouched) for a path over 47 characters,
    // which would not keep its terminating 0.
    static bool makePathPayload(const std::string& path, unsigned char* payload);
    // Big-endian numbers as the camera sends them, read from their first byte.
    static std::uint16_t bigEndian16(const unsigned char* bytes);
    static std::uint32_t bigEndian32(const unsigned char* bytes);

    // Directory reply of the DC120 and DC210: a 2-byte count, then 20 bytes per entry:
    //   0-7 name (blank-filled), 8-10 extension, 11 unused, 12-13 FAT time, 14-15 FAT date,
    //   16-19 size; numbers big-endian.
    struct DirectoryEntry {
        // Name and extension as the camera stores them, no dot. The 11 bytes are one text that
        // ends at a zero byte; what lies behind it counts as blanks.
        std::string text;
        std::uint16_t date;
        std::uint16_t time;
        std::uint32_t size;
    };
    // Entry index of a directory reply, counted from 0.
    static DirectoryEntry directoryEntry(const unsigned char* reply, std::uint32_t index);
    static constexpr std::uint32_t directoryCountBytes = 2;
    static constexpr std::uint32_t directoryEntryBytes = 20;
    static constexpr std::size_t entryNameBytes = 8;
    static constexpr std::size_t entryExtensionBytes = 3;

    // Converts a downloaded ".KDC" file into a JPEG file beside it.
    bool convertKdcFile(const std::string& path, std::uint32_t size);

    static constexpr std::uint32_t cameraInfoBytes = 256;
    static constexpr std::uint32_t pathPayloadBytes = 58;
    static constexpr std::uint32_t maxPathCharacters = 47;
    // How often one data packet may fail its checksum before the read gives up.
    static constexpr int maxChecksumRetries = 10;
    // How often the camera may refuse one host packet before the write gives up.
    static constexpr int maxPacketResends = 10;
    // After we give up on a packet the camera may still be in the middle of that exchange,
    // waiting for a packet or an answer, or sending. It drops it once the line has been quiet for
    // a while; the next command goes out only after a quiet spell at least this long (or the
    // read time-out, if longer). Whatever arrives meanwhile is discarded.
    void resynchronise();
    static constexpr ULONG resyncQuietMs = 4000;
    static constexpr int maxResyncRounds = 8;
};
