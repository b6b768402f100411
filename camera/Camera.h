#pragma once

// The base of every camera driver: an invisible object window whose message queue is the
// request queue, the state of one connection and the serial port layer the protocols build on.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CommandHandlerBase.h"
#include "Dos.h"
#include "IObjectWindow.h"

class ImageRecord;
class MainWindowServices;

class Camera : public IObjectWindow, public CommandHandlerBase {
public:
    explicit Camera(MainWindowServices* mainWindow);
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Serial port layer. Every operation runs on the camera thread and reports true/false;
    // none retries: the protocols above decide what a short read means.
    virtual bool openPort(std::uint32_t speed);
    virtual bool closePort();
    // Discards what waits in the receive queue, one byte per read; always true.
    virtual bool purgeInput();
    // How many characters wait in the receive queue; nullopt when the port cannot tell.
    std::optional<unsigned> inputWaiting();
    virtual bool openCard();
    virtual bool closeCard();
    virtual bool prepareDisconnect();
    virtual bool powerUp();
    virtual bool powerDown();
    virtual bool usesPowerSessions();
    // Switches only the port; the drivers' overrides switch the camera first.
    virtual bool setSpeed(std::uint32_t speed);
    // A status text reaches the status line always; a debug text alone only while the debug log
    // window is open.
    virtual void log(const std::optional<std::string>& statusText,
                     const std::optional<std::string>& debugText = std::nullopt);
    // Reads one byte and compares it; received (if given) is 0 when nothing arrived.
    virtual bool waitForResponse(unsigned char expected, unsigned char* received = nullptr);
    virtual bool sendResponse(unsigned char byte);
    virtual std::string typeName() = 0;
    virtual bool getCameraInfo() = 0;
    virtual bool getImageList() = 0;
    virtual bool getColourThumbnail(std::uint32_t objectNumber) = 0;
    virtual bool getGrayscaleThumbnail(std::uint32_t objectNumber) = 0;
    virtual bool transferImage(std::uint32_t objectNumber) = 0;
    virtual bool deleteImage(std::uint32_t objectNumber) = 0;

    // True only when all count bytes went out; the handle is then flushed.
    bool writeBytes(const unsigned char* buffer, std::uint32_t count);
    // True only when all count bytes arrived within the port's time-out; what did arrive stays
    // in the buffer.
    bool readBytes(unsigned char* buffer, std::uint32_t count);
    bool sendCommandByte(unsigned char byte);

    // Stamps creation, last access and last write with the record's date and time; true always.
    bool setFileDate(const std::string& path, const ImageRecord* record);
    static std::uint32_t fromBigEndian32(std::uint32_t value);
    static std::uint32_t fromBigEndian16(std::uint16_t value);
    // A byte as the debug log shows it: two upper-case hex digits, or its bits, highest first.
    static std::string hex2(unsigned char byte);
    static std::string binary8(unsigned char byte);
    // Copies red-green-blue pixels into a thumbnail row, which holds blue, green, red.
    static void copyRgbAsBgr(unsigned char* out, const unsigned char* in, std::size_t pixels);

    // Transfers, the same in both families. The record's size text as we wrote it; anything else
    // gives nullopt.
    static std::optional<std::uint32_t> parseSize(const std::string& text);
    // A buffer for size bytes from the camera, or null when size is over maxDataBytes or memory
    // is short.
    static std::unique_ptr<unsigned char[]> allocateData(std::uint32_t size);
    // The camera names the file; only a name that stays a file in the transfer directory, and
    // that no partial file can have, may be used on disk.
    static bool isPlainFileName(const std::string& name);
    // A file being written waits under a name of its own until it is whole, so that a file under
    // a picture's name holds the whole picture whatever ends the program: beside the final
    // name, hidden, with a suffix that no camera file name may end in.
    static constexpr const char* partialSuffix = ".zotra-part";
    static std::string partialPath(const std::string& path);
    // Puts the file at partialPath(path) under path; a file of that name is replaced only when
    // `replace`. The system's code, 0 when done.
    static APIRET putInPlace(const std::string& path, bool replace);
    // Opens the partial file of path for writing once the settings allow the transfer: a file
    // under path while overwriting is off is `exists`; one that could not be replaced, or a
    // partial file that cannot be made, is `failed`. Both are logged with the system's code.
    // Nothing under path itself changes.
    enum class TransferFile { opened, exists, failed };
    TransferFile openTransferFile(const std::string& path, HFILE& file);
    // Syncs and closes the partial file of path (leaving file NULLHANDLE) and, when `complete`,
    // puts it under path as putInPlace does. Empty when all went well, else the debug text of the
    // first step that failed; a file that is not complete is only closed.
    static std::string closePartialFile(HFILE& file, const std::string& path, bool replace,
                                        bool complete);
    // Writes size bytes, frees the buffer, closes the file (leaving file NULLHANDLE) and puts it
    // under path; true (and logged either way) when every byte reached the disk under that name.
    // After a failure what was written stays in the partial file.
    bool saveTransferFile(HFILE& file, std::unique_ptr<unsigned char[]> buffer, std::uint32_t size,
                          const std::string& path);

    // No serial camera of either family holds a picture near this; a size that claims more is
    // broken, and holding it would take the program's memory for nothing.
    static constexpr std::uint32_t maxDataBytes = 256u * 1024 * 1024;

    // Posts a request (id, objectNumber) and counts it on the queue counter; any thread.
    void postRequest(unsigned long id, std::uint32_t objectNumber);

    // While one lives on the camera thread, what the platform reports about the port (settings
    // it accepted but cannot honour, why a device would not open) goes to this camera's debug
    // log. Spans nest; the outermost one decides.
    class PlatformNotes {
    public:
        explicit PlatformNotes(Camera* camera);
        ~PlatformNotes();
        PlatformNotes(const PlatformNotes&) = delete;
        PlatformNotes& operator=(const PlatformNotes&) = delete;
    };

    // The port name the settings select: the typed device name, or "COM" and the number.
    std::string portName() const;

    // What portHandle holds while the port is not open.
    static constexpr HFILE noPortHandle = NULLHANDLE;

    MainWindowServices* mainWindow;
    HFILE portHandle = noPortHandle;
    std::uint32_t portSpeed = 0;
    std::uint16_t imagesInMemory = 0;
    std::uint16_t imagesOnCard = 0;
    std::uint16_t cameraType = 0;
    // Written by both threads (queue button, dispatcher, port open and close).
    std::atomic<bool> purgeRequests{false};
    bool cardOpen = false;
    // Set once the running transfer has made its partial file: only then does a failed transfer
    // leave a file to delete or to keep, and a file it never wrote stays as it was.
    bool transferFileOpened = false;
    // Written on the camera thread, read by the main window.
    std::atomic<bool> connected{false};
    // Connect and disconnect requests posted and not yet carried out (or dropped); while one
    // waits, the menus offer neither, so no second one can tear down what the first builds.
    std::atomic<int> connectionRequestsWaiting{0};

protected:
    // The request dispatcher, run by the camera thread's message loop once per request.
    bool command(ICommandEvent& event) override;
    // A camera that goes away while connected disconnects first: its port would otherwise stay
    // open, and every later connect would find the device taken.
    bool defaultProcessing(IEvent& event) override;
};
