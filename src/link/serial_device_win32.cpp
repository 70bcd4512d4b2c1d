// The Win32 serial back-end: a synchronous COM handle configured through a DCB built from zero,
// with the receive and send bounds left to the driver's COMMTIMEOUTS.
//
// Under Wine on a Linux pseudo-terminal some of this does not reach a line: even parity is dropped
// without an error, EscapeCommFunction fails with ERROR_NOT_SUPPORTED (50), and a second
// CreateFileA of a port already open succeeds where Windows refuses it with ERROR_ACCESS_DENIED.
// The first two change nothing because the results of the setting calls are ignored, as they must
// be for drivers that keep settings of their own; the third only means Busy cannot be seen there.
#include <windows.h>

#include <array>

#include "link/serial_device.h"

namespace vok {

namespace {

struct FailureOfError {
    DWORD error;
    OpenFailure failure;
};

// Windows reports a port held by another program as access denied.
constexpr std::array<FailureOfError, 5> FailureTable{{
    {ERROR_FILE_NOT_FOUND, OpenFailure::Missing},
    {ERROR_PATH_NOT_FOUND, OpenFailure::Missing},
    {ERROR_ACCESS_DENIED, OpenFailure::Busy},
    {ERROR_SHARING_VIOLATION, OpenFailure::Busy},
    {ERROR_PRIVILEGE_NOT_HELD, OpenFailure::NoPermission},
}};

OpenFailure FailureOf(DWORD error) {
    for (const FailureOfError& row : FailureTable) {
        if (row.error == error) return row.failure;
    }
    return OpenFailure::Other;
}

// The system's message for an error code, in UTF-8 without the trailing line break.
std::string MessageOf(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (length != 0 && text != nullptr) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        result.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), bytes, nullptr,
                            nullptr);
    }
    if (text != nullptr) LocalFree(text);
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    if (result.empty()) result = "error " + std::to_string(error);
    return result;
}

COMMTIMEOUTS ToWindows(const CommTimeouts& t) {
    return {t.readInterval, t.readTotalMultiplier, t.readTotalConstant, t.writeTotalMultiplier,
            t.writeTotalConstant};
}

class Win32SerialDevice final : public SerialDevice {
  public:
    ~Win32SerialDevice() override { close(); }

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override {
        close();
        handle_ = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            error_ = GetLastError();
            failure_ = FailureOf(error_);
            return false;
        }
        error_ = ERROR_SUCCESS;
        failure_ = OpenFailure::None;

        // Every field not named here stays zero: no flow control of any kind, no special
        // characters, no error replacement, received parity not checked.
        dcb_ = DCB{};
        dcb_.DCBlength = sizeof(DCB);
        dcb_.BaudRate = baud;
        dcb_.ByteSize = 8;
        dcb_.Parity = EVENPARITY;
        dcb_.fParity = 0;
        dcb_.StopBits = ONESTOPBIT;
        dcb_.fBinary = 1;
        dcb_.fDtrControl = DTR_CONTROL_ENABLE;
        dcb_.fRtsControl = RTS_CONTROL_ENABLE;
        SetCommState(handle_, &dcb_);
        SetupComm(handle_, 32, 32);
        timeouts_ = ToWindows(timeouts);
        SetCommTimeouts(handle_, &timeouts_);
        return true;
    }

    bool isOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

    void close() override {
        if (handle_ == INVALID_HANDLE_VALUE) return;
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    void purgeInput() override {
        if (isOpen()) PurgeComm(handle_, PURGE_RXCLEAR);
    }
    void purgeOutput() override {
        if (isOpen()) PurgeComm(handle_, PURGE_TXCLEAR);
    }
    // Wine on a pseudo-terminal answers these with FALSE; the line states do not matter there.
    void setDtr(bool raised) override {
        if (isOpen()) EscapeCommFunction(handle_, raised ? SETDTR : CLRDTR);
    }
    void setRts(bool raised) override {
        if (isOpen()) EscapeCommFunction(handle_, raised ? SETRTS : CLRRTS);
    }

    uint32_t write(const uint8_t* bytes, uint32_t count) override {
        if (!isOpen() || count == 0) return 0;
        DWORD written = 0;
        if (!WriteFile(handle_, bytes, count, &written, nullptr)) return 0;
        return written;
    }

    uint32_t read(uint8_t* buffer, uint32_t count) override {
        if (!isOpen() || count == 0) return 0;
        DWORD got = 0;
        // A failed read may still have delivered bytes; the count says how many are in.
        ReadFile(handle_, buffer, count, &got, nullptr);
        return got;
    }

    // Reads what is waiting with the "return at once" time-outs (interval MAXDWORD, totals 0) and
    // puts the open set back; unlike PurgeComm this can say how many bytes were thrown away.
    uint32_t discardPending() override {
        if (!isOpen()) return 0;
        COMMTIMEOUTS atOnce{MAXDWORD, 0, 0, timeouts_.WriteTotalTimeoutMultiplier,
                            timeouts_.WriteTotalTimeoutConstant};
        if (!SetCommTimeouts(handle_, &atOnce)) {
            PurgeComm(handle_, PURGE_RXCLEAR);
            return 0;
        }
        uint32_t discarded = 0;
        std::array<uint8_t, 64> chunk{};
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(handle_, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) ||
                got == 0) {
                break;
            }
            discarded += got;
        }
        SetCommTimeouts(handle_, &timeouts_);
        return discarded;
    }

    OpenFailure lastFailure() const override { return failure_; }
    std::string lastFailureText() const override {
        return failure_ == OpenFailure::None ? std::string{} : MessageOf(error_);
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DCB dcb_{};
    COMMTIMEOUTS timeouts_{};
    DWORD error_ = ERROR_SUCCESS;
    OpenFailure failure_ = OpenFailure::None;
};

}  // namespace

std::unique_ptr<SerialDevice> MakePlatformSerialDevice() { return std::make_unique<Win32SerialDevice>(); }

}  // namespace vok
