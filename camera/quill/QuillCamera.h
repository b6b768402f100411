#pragma once

// The Quill family driver (Agfa ePhoto, Epson PhotoPC, Olympus, Sanyo VPC/DSC, Sierra SD640,
// Toshiba PDR-2): one register protocol, little-endian throughout.
//
// Host packet: 0x1B, kind 0x43 (0x53 for the link-speed write), payload length n (2),
// n payload bytes, their sum modulo 65536 (2). Payloads:
//   write register  00 reg value(4)   answered 0x06
//   read register   01 reg            answered by a register-read reply
//   action          02 action 00      answered 0x06, then 0x05
//   read data       04 dataReg        answered by data packets
// Register-read reply: 03 00 04 00, value (4), sum of the value bytes (2).
// Data packet: 2 bytes we do not examine, length L (2), L data bytes, their sum (2); answered
// 0x06, or 0x11 for a wrong sum, which ends the read.
//
// The camera rests at 19200 bit/s; every request wakes it with 0x00 (answered 0x15), switches
// both ends to the configured speed and puts it back to rest afterwards.

#include <cstdint>
#include <optional>
#include <string>

#include "Camera.h"

class ImageRecord;

class QuillCamera : public Camera {
public:
    explicit QuillCamera(MainWindowServices* mainWindow);
    ~QuillCamera() override;

    bool openPort(std::uint32_t speed) override;
    bool powerUp() override;
    bool powerDown() override;
    bool usesPowerSessions() override;
    // Switches the camera (register 17) and then the port; 0 means the rest speed.
    bool setSpeed(std::uint32_t speed) override;
    std::string typeName() override;
    bool getCameraInfo() override;
    bool getImageList() override;
    bool getColourThumbnail(std::uint32_t objectNumber) override;
    bool getGrayscaleThumbnail(std::uint32_t objectNumber) override;
    bool transferImage(std::uint32_t objectNumber) override;
    bool deleteImage(std::uint32_t objectNumber) override;

    // Writes the register and waits for 0x06; speedKind sends kind 0x53. answer (if given) gets
    // the camera's byte, 0 when nothing came.
    bool setRegister(unsigned char registerNumber, std::uint32_t value, bool speedKind = false,
                     unsigned char* answer = nullptr);
    // value is 0 unless a whole, well-formed reply arrived.
    bool readRegister(unsigned char registerNumber, std::uint32_t& value);
    // The low 16 bits of readRegister's value, stored whatever the result.
    bool readRegister16(unsigned char registerNumber, std::uint16_t& value);
    bool sendAction(unsigned char action);
    // Fills exactly size bytes of buffer from data packets; nothing beyond it is written.
    bool readData(unsigned char dataRegister, unsigned char* buffer, std::uint32_t size);

    // After a delete the camera did not confirm, its picture count tells whether the delete
    // took place (the records then follow the camera's new numbering); until it has told, no
    // picture is named by its number. True when nothing is left unsettled.
    bool settleUnconfirmedDelete();

    static constexpr std::uint32_t restSpeed = 19200;
    static constexpr std::uint32_t packetAreaBytes = 2048;
    // A camera that keeps talking after the wake-up byte is not waking up; we stop listening.
    static constexpr int maxWakeUpAnswerBytes = 1024;
    // Packets without data make no progress; this many in a row end the read.
    static constexpr int maxEmptyPackets = 10;
    // Images in a row whose selection the camera leaves unanswered before the listing gives up.
    static constexpr int maxUnansweredSelections = 10;
    // Unanswered selections and size reads in all, however spread, before the listing gives up.
    // Line noise costs a real camera a selection now and then, a few in a listing at worst; a
    // camera that answers only now and then would keep us a read time-out per picture it claims (up
    // to 65535). This many time-outs end its listing in about a minute and a half at the default.
    static constexpr int maxUnansweredSelectionsInAll = 30;
    // A camera that erases slowly sends a delete's 0x05 after our time-out; we listen about
    // this much longer for it (at least one more time-out).
    static constexpr unsigned lateCompletionMs = 5000;
    // After a speed switch the camera did not answer, the wake-up is tried at either speed for
    // about this long: the camera may still be erasing after our wait for its delete ended.
    static constexpr unsigned unsureWakeUpMs = 6000;

    // Read time-outs that together last at least ms; at least one.
    unsigned timeoutsCovering(unsigned ms);

private:
    void removeDeletedRecord(ImageRecord* record, std::uint32_t cameraNumber);

    struct UnconfirmedDelete {
        std::uint32_t objectNumber;
        std::uint32_t cameraNumber;
    };
    std::optional<UnconfirmedDelete> unconfirmedDelete;
    // A speed switch failed: camera and port may be at different speeds.
    bool speedUnsure = false;
};
