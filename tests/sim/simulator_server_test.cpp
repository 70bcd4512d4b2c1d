// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The simulator served on a pseudo-terminal: frames answered byte-exact through a real terminal
// line, resynchronisation, the link, and stopping.
#include "simulator_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "build_settings.h"
#include "line_client.h"

namespace vok::sim {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::Clock;
using test::CrcIntact;
using test::Framed;
using test::LineClient;

// Counts the frames the server has taken in, so a test can wait for one.
class FrameWatch {
public:
    // The callback holds a bare pointer to this object and runs on the server's thread, so the
    // watch has to live as long as the server may trace, and every access to the counters goes
    // through the mutex.
    std::function<void(std::string_view)> Trace() {
        return [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            // Only lines beginning with "in " count as frames; substr clamps to the length, so a
            // shorter line is harmless. Other lines are kept in lines_ but leave the count alone.
            if (line.substr(0, 3) == "in ") ++in_;
            lines_.emplace_back(line);
            changed_.notify_all();
        };
    }
    // Counts from the construction of the watch, not from this call: if enough frames have already
    // come it returns true at once. The predicate is checked under the lock, so neither an early
    // notification nor a spurious wake-up misleads it. False means the time ran out.
    bool WaitForFrames(int count, std::chrono::milliseconds within) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return in_ >= count; });
    }
    // Hands out a copy made under the lock, so the caller can walk through it while the server
    // goes on tracing.
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int in_ = 0;
    std::vector<std::string> lines_;
};

class ServedSimulator : public ::testing::Test {
protected:
    // Puts the watch's callback into its own copy of the options, replacing any trace given by the
    // caller. It can be called again after Stop; the client is then replaced by one on the new
    // path.
    void Serve(ServeOptions options = {}) {
        options.trace = watch.Trace();
        ASSERT_TRUE(server.Start(options)) << server.Error();
        client = std::make_unique<LineClient>(server.Path());
        ASSERT_TRUE(client->IsOpen()) << server.Path();
    }

    // The watch outlives the server, whose thread calls it.
    FrameWatch watch;
    Simulator sim;
    SimulatorServer server{sim};
    std::unique_ptr<LineClient> client;
};

TEST_F(ServedSimulator, AnswersTheConfiguratorsRequestsByteExact) {
    Serve();
    // The value is in thousandths: -5000 is 0xFFFFEC78, which travels as registers 0xFFFF and
    // 0xEC78, high half first.
    sim.SetMeasuredValue(-5000);
    struct Case {
        const char* what;
        Bytes request;
        Bytes answer;
    };
    // In a window request the quantity holds the first unit and the count: 0xA901 is unit 169, one
    // unit. That unit brings the version as 01 5B 00 03, while the registers from 0x005E bring it
    // as 00 03 01 5B. An exception answers with the function's top bit set, so 0x2B comes back as
    // 0xAB.
    const Case cases[] = {
        {"version",
         {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9},
         {0x01, 0x03, 0x04, 0x00, 0x03, 0x01, 0x5B, 0x4A, 0x58}},
        {"measured value -5.000", Framed({0x01, 0x03, 0x00, 0x31, 0x00, 0x02}),
         Framed({0x01, 0x03, 0x04, 0xFF, 0xFF, 0xEC, 0x78})},
        {"firmware unit of the memory", Framed({0x01, 0x03, 0x00, 0x48, 0xA9, 0x01}),
         Framed({0x01, 0x03, 0x04, 0x01, 0x5B, 0x00, 0x03})},
        {"restart",
         {0x01, 0x06, 0x00, 0x33, 0x00, 0x01, 0xB8, 0x05},
         {0x01, 0x06, 0x00, 0x33, 0x00, 0x01, 0xB8, 0x05}},
        {"illegal function", Framed({0x01, 0x04, 0x00, 0x31, 0x00, 0x02}), Framed({0x01, 0x84, 0x01})},
        {"illegal function of unknown length", Framed({0x01, 0x2B, 0x0E, 0x01, 0x00}),
         Framed({0x01, 0xAB, 0x01})},
        {"illegal data address",
         Framed({0x01, 0x03, 0x00, 0x40, 0x00, 0x02}),
         {0x01, 0x83, 0x02, 0xC0, 0xF1}},
        {"illegal data value", Framed({0x01, 0x03, 0x00, 0x48, 0x00, 0x00}), Framed({0x01, 0x83, 0x03})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client->Ask(c.request, c.answer.size()), c.answer) << c.what;
    }
}

TEST_F(ServedSimulator, ConfigurationWindowRoundTripKeepsTheUnitByteOrder) {
    Serve();
    // Block 1 of a full read: units 32..63.
    const Bytes block = client->Exchange(Framed({0x01, 0x03, 0x00, 0x48, 0x20, 0x20}), 133);
    // 3 bytes of header, 32 units of 4 bytes and 2 of CRC. The loop below indexes up to byte 130,
    // so a short answer has to end the test here.
    ASSERT_EQ(block.size(), 133u);
    ASSERT_TRUE(CrcIntact(block));
    const Memory m = sim.GetMemory();
    // i & ~3u finds the unit and 3 - (i & 3u) mirrors the byte within it. For i = 0 that is
    // m[131], for i = 5 it is m[134].
    for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(block[3 + i], m[128 + (i & ~3u) + 3 - (i & 3u)]) << i;

    // Write units 36..62 with 01 02 03 04, 05 06 07 08, ... and read them back.
    Bytes write{0x01, 0x10, 0x00, 0x48, 0x24, 0x1B, 0x6C};
    // 27 units (0x1B) of 4 bytes are the 108 data bytes (0x6C) announced in the header; they run
    // from 1 to 108, so no two are alike.
    for (uint8_t i = 0; i < 108; ++i) write.push_back(static_cast<uint8_t>(i + 1));
    write = Framed(write);
    // A function 16 answer repeats the first six bytes of the request and adds its own CRC, hence
    // 8 bytes.
    EXPECT_EQ(client->Ask(write, 8), Framed({0x01, 0x10, 0x00, 0x48, 0x24, 0x1B}));
    const Memory after = sim.GetMemory();
    // Unit 36 starts at byte 4 * 36 = 144. Sent as 01 02 03 04, it is stored in reverse.
    EXPECT_EQ((Bytes{after[144], after[145], after[146], after[147]}), (Bytes{0x04, 0x03, 0x02, 0x01}));
    const Bytes back = client->Exchange(Framed({0x01, 0x03, 0x00, 0x48, 0x24, 0x1B}), 113);
    ASSERT_EQ(back.size(), 113u);
    // The request has 7 bytes before its data, the answer 3; without the CRCs both must hold the
    // same 108 bytes.
    EXPECT_EQ(Bytes(back.begin() + 3, back.end() - 2), Bytes(write.begin() + 7, write.end() - 2));
}

TEST_F(ServedSimulator, OtherAddressesAreIgnored) {
    Serve();
    const Bytes version{0x01, 0x03, 0x04, 0x00, 0x03, 0x01, 0x5B, 0x4A, 0x58};
    // The two requests go out together; only the second one is ours, and its answer is all that
    // comes back.
    Bytes both = Framed({0x02, 0x03, 0x00, 0x5E, 0x00, 0x02});
    // Address 0 with a write of 7 to the password register 0x0021: had it been carried out,
    // lastPassword would hold a value.
    const Bytes broadcast = Framed({0x00, 0x06, 0x00, 0x21, 0x00, 0x07});
    both.insert(both.end(), broadcast.begin(), broadcast.end());
    both.insert(both.end(), {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9});
    EXPECT_EQ(client->Ask(both, version.size()), version);
    // One for the frame to address 2 and one for the broadcast. The server has to find the frame
    // borders itself, as the three requests arrive without a pause between them.
    EXPECT_EQ(sim.Stats().ignored, 2u);
    EXPECT_FALSE(sim.Stats().lastPassword.has_value()) << "a broadcast is not carried out";
}

TEST_F(ServedSimulator, ResynchronisesAfterGarbage) {
    Serve();
    const Bytes version{0x01, 0x03, 0x04, 0x00, 0x03, 0x01, 0x5B, 0x4A, 0x58};
    // Noise glued to the request, then the head of a long write that never comes.
    Bytes noisy{0x13, 0x37, 0x01, 0x03, 0x00};
    // The noise ends in 01 03 00, which looks like the head of a read. The true frame starts three
    // bytes after that false one, so taking the first 01 for the start is not enough.
    noisy.insert(noisy.end(), {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9});
    EXPECT_EQ(client->Ask(noisy, version.size()), version);
    // The byte count 0x80 promises 128 data bytes, but just one follows. After the silence the
    // next request must be taken as a new frame and not as the missing data.
    EXPECT_EQ(client->Exchange({0x01, 0x10, 0x00, 0x48, 0x00, 0x20, 0x80, 0x00}, 1, 300ms), Bytes{});
    EXPECT_EQ(client->Ask({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9}, version.size()), version);
}

TEST_F(ServedSimulator, AnswersCalibrationFrames) {
    Serve();
    Bytes start{0x01};
    // Address, nine code characters and CRC make a 12-byte frame; the answer is 12 bytes long too.
    start.insert(start.end(), settings::CalibrationStartCode, settings::CalibrationStartCode + 9);
    start = Framed(start);
    const Bytes a = client->Ask(start, 12);
    ASSERT_EQ(a.size(), 12u);
    EXPECT_EQ(a[3], CalDone);
    EXPECT_TRUE(sim.CalibrationOpen());
    // Bytes 4 to 7 are the reference, least significant byte first: 0x00017318 = 95000. The last
    // byte, 0x56, brings the sum of the frame to 0x200, which is 0 in its low byte.
    const Bytes u1{0xCA, 0x35, 0x00, 0x00, 0x18, 0x73, 0x01, 0x00, 0x06, 0x09, 0x10, 0x56};
    const Bytes b = client->Ask(u1, 12);
    ASSERT_EQ(b.size(), 12u);
    // The header comes back with its two bytes swapped, then the operation 0x10 and the status.
    // Byte 9 counts the points taken so far.
    EXPECT_EQ((Bytes{b[0], b[1], b[2], b[3], b[9]}), (Bytes{0x35, 0xCA, 0x10, CalDone, 1}));
    // The start code is not written out in the trace.
    char codeHex[16];
    // Writes the first three code characters as spaced hexadecimal: 8 characters and the
    // terminator, well inside the 16 bytes.
    std::snprintf(codeHex, sizeof codeHex, "%02x %02x %02x", settings::CalibrationStartCode[0],
                  settings::CalibrationStartCode[1], settings::CalibrationStartCode[2]);
    for (const std::string& line : watch.Lines()) {
        EXPECT_EQ(line.find(codeHex), std::string::npos);
        // Of the two requests sent here only the start frame begins with 01, the other with CA, so
        // a long incoming line of this kind must show the masking.
        if (line.rfind("in  01 ", 0) == 0 && line.size() > 40) {
            EXPECT_NE(line.find("** ** **"), std::string::npos) << line;
        }
    }
}

TEST_F(ServedSimulator, KeepsALinkOnlyWhileServing) {
    // The process number keeps test processes that run side by side from using the same link.
    const std::string link = ::testing::TempDir() + "vok-sim-link-" + std::to_string(getpid());
    ServeOptions options;
    options.link = link;
    Serve(options);
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), server.Path());
    LineClient viaLink(link);
    ASSERT_TRUE(viaLink.IsOpen());
    EXPECT_EQ(viaLink.Exchange({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9}, 9).size(), 9u);
    server.Stop();
    // symlink_status looks at the link itself. A plain exists(link) would follow it, and a link
    // left behind with its target gone would pass as removed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(SimulatorServer, ReplacesAStaleLinkButNoFile) {
    const std::string link = ::testing::TempDir() + "vok-sim-stale-" + std::to_string(getpid());
    std::filesystem::remove(link);
    // The target does not exist, so the link dangles like one left by a server that ended without
    // cleaning up.
    std::filesystem::create_symlink("/nonexistent/pts", link);
    Simulator sim;
    SimulatorServer server(sim);
    ServeOptions options;
    options.link = link;
    ASSERT_TRUE(server.Start(options)) << server.Error();
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), server.Path());
    // Stop has to remove the link before the next step: fopen would otherwise follow it instead of
    // creating a regular file under that name.
    server.Stop();

    {
        std::FILE* f = std::fopen(link.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_FALSE(server.Start(options));
    EXPECT_NE(server.Error().find("not a symbolic link"), std::string::npos) << server.Error();
    // The refused start must leave the file in place, neither deleted nor replaced by a link.
    EXPECT_TRUE(std::filesystem::is_regular_file(link));
    std::filesystem::remove(link);
}

TEST_F(ServedSimulator, StopWakesTheThreadDuringALongWait) {
    Faults f;
    f.lateMs = 30000;
    sim.SetFaults(f);
    Serve();
    ASSERT_TRUE(client->Write({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9}));
    // Without this wait Stop could come before the request is taken in, and the test would
    // exercise an idle thread instead of the 30 s delay.
    ASSERT_TRUE(watch.WaitForFrames(1, 3000ms));
    const auto before = Clock::now();
    server.Stop();
    EXPECT_LT(Clock::now() - before, 1000ms);
    EXPECT_FALSE(server.Running());
}

TEST_F(ServedSimulator, StopWakesAnIdleThreadAndCanStartAgain) {
    Serve();
    const auto before = Clock::now();
    server.Stop();
    EXPECT_LT(Clock::now() - before, 1000ms);
    // Closes the end of the stopped server's line; the next Serve opens a client on the path the
    // new start gives.
    client.reset();
    Serve();
    EXPECT_EQ(client->Exchange({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9}, 9).size(), 9u);
}

TEST_F(ServedSimulator, KeepsServingWhileNoMasterHasTheLineOpen) {
    Serve();
    // From here until the next client opens the path, no one holds the slave side. On Linux a read
    // from the master side then fails with EIO, which must not end the serving.
    client.reset();
    client = std::make_unique<LineClient>(server.Path());
    EXPECT_EQ(client->Exchange({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9}, 9).size(), 9u);
    EXPECT_TRUE(server.Running());
}

// A serial device given by path: here the slave of a pseudo-terminal the test makes, whose master
// side plays the configurator's line. Whether it takes even parity depends on the kernel; the
// bytes go through either way.
TEST(SimulatorServer, ServesAGivenDevice) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    char name[128];
    ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
    Simulator sim(1);
    SimulatorServer server(sim);
    ServeOptions options;
    options.device = name;
    options.baud = 9600;
    ASSERT_TRUE(server.Start(options)) << server.Error();
    // 9600 bit/s is speed index 2. The simulator was built without a speed, so the index comes
    // from Start.
    EXPECT_EQ(sim.SpeedIndex(), 2) << "the memory follows the line speed";
    LineClient line(master);
    EXPECT_EQ(line.Ask({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9}, 9),
              (Bytes{0x01, 0x03, 0x04, 0x00, 0x03, 0x01, 0x5B, 0x4A, 0x58}));
    server.Stop();
    ::close(slave);

    // The same server object is used again after Stop; the error has to name the device that could
    // not be opened.
    options.device = "/nonexistent/ttyUSB9";
    EXPECT_FALSE(server.Start(options));
    EXPECT_NE(server.Error().find("/nonexistent/ttyUSB9"), std::string::npos);
}

TEST_F(ServedSimulator, ACommitMovesTheLineToTheWrittenSpeed) {
    Serve();
    EXPECT_EQ(server.Baud(), 19200u);
    // Unit 2 (bytes 8..11, most significant first): speed index 6 and address 1.
    const Memory m = sim.GetMemory();
    // Most significant byte first, so the order on the line is bytes 11, 10, 9, 8. Bytes 11 and 8
    // are sent back as read, which changes nothing in the unit but speed and address.
    EXPECT_EQ(client->Exchange(Framed({0x01, 0x10, 0x00, 0x48, 0x02, 0x01, 0x04, m[11], 0x06, 0x01, m[8]}), 8)
                  .size(),
              8u);
    // The write alone must not move the line; that waits for the commit below.
    EXPECT_EQ(server.Baud(), 19200u);
    const Bytes commit = Framed({0x01, 0x06, 0x00, 0x34, 0x00, 0x01});
    EXPECT_EQ(client->Ask(commit, 8), commit);
    // The commit's answer went at the old speed; once the next request is answered the line has
    // changed over.
    EXPECT_EQ(client->Exchange({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9}, 9).size(), 9u);
    EXPECT_EQ(server.Baud(), 115200u);
}

// A socket connected to the simulator's TCP port, as the test's end of the line.
std::unique_ptr<LineClient> Connect(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // Null tells the caller that nobody accepted the connection, which the test below uses to show
    // that the port is closed after Stop.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return nullptr;
    return std::make_unique<LineClient>(fd);
}

const Bytes VersionRequest{0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9};
const Bytes VersionAnswer{0x01, 0x03, 0x04, 0x00, 0x03, 0x01, 0x5B, 0x4A, 0x58};

TEST(ServedOverTcp, AnswersOnTheLoopbackAndTakesANewConnectionInPlaceOfTheOld) {
    Simulator sim;
    SimulatorServer server(sim);
    ServeOptions options;
    options.listen = "0";  // a free port on 127.0.0.1
    ASSERT_TRUE(server.Start(options)) << server.Error();
    // The port asked for is 0, so the one really bound is known only after Start.
    ASSERT_NE(server.TcpPort(), 0);
    EXPECT_EQ(server.Path(), "tcp://127.0.0.1:" + std::to_string(server.TcpPort()));

    auto first = Connect(server.TcpPort());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Ask(VersionRequest, 9), VersionAnswer);
    // Half a request, then another master: the new connection starts with nothing pending.
    ASSERT_TRUE(first->Write(Bytes(VersionRequest.begin(), VersionRequest.begin() + 4)));
    auto second = Connect(server.TcpPort());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Ask(VersionRequest, 9), VersionAnswer);
    // The displaced connection gets neither an answer to its half request nor the one meant for
    // the second master.
    EXPECT_TRUE(first->Read(1, 200ms).empty());
    second.reset();
    // The master went away; the next one is served.
    auto third = Connect(server.TcpPort());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Ask(VersionRequest, 9), VersionAnswer);
    server.Stop();
    EXPECT_FALSE(Connect(server.TcpPort()));
}

TEST(ServedOverTcp, AnAddressThatCannotBeHadFailsTheStart) {
    Simulator sim;
    SimulatorServer server(sim);
    ServeOptions options;
    options.listen = "192.0.2.1:0";  // not an address of this machine
    EXPECT_FALSE(server.Start(options));
    EXPECT_NE(server.Error().find("192.0.2.1:0"), std::string::npos) << server.Error();
}

// On a pseudo-terminal that carries bytes at any speed, the instrument hears the master only at
// its own speed, as on a wire.
TEST_F(ServedSimulator, WithMatchSpeedOnlyTheInstrumentsOwnSpeedIsHeard) {
    ServeOptions options;
    options.baud = 9600;
    options.matchSpeed = true;
    Serve(options);
    const struct {
        speed_t speed;
        bool heard;
    } cases[] = {{B19200, false}, {B9600, true}, {B115200, false}, {B9600, true}};
    for (const auto& c : cases) {
        termios line{};
        ASSERT_EQ(tcgetattr(client->Fd(), &line), 0);
        cfsetispeed(&line, c.speed);
        cfsetospeed(&line, c.speed);
        // TCSANOW makes the new speed hold at once, before the request is written. The settings
        // were read first, so all but the two speeds stay as they were.
        ASSERT_EQ(tcsetattr(client->Fd(), TCSANOW, &line), 0);
        if (c.heard) {
            EXPECT_EQ(client->Ask(VersionRequest, 9), VersionAnswer) << c.speed;
        } else {
            // Silence is the right result here. The unheard request must also leave nothing behind
            // that would spoil the one at 9600 that follows.
            EXPECT_EQ(client->Exchange(VersionRequest, 9, 300ms), Bytes{}) << c.speed;
        }
    }
}

// Instruments sharing one line each answer at their own address; the speed they are heard at is
// their own.
TEST(SharedLine, EachInstrumentAnswersAtItsAddress) {
    Simulator first(1);
    Simulator second(7, 0x01500051, 2);
    SimulatorServer server(first);
    server.Attach(second);
    ASSERT_TRUE(server.Start({}));
    LineClient client(server.Path());
    ASSERT_TRUE(client.IsOpen());
    EXPECT_EQ(client.Ask(VersionRequest, 9), VersionAnswer);
    // version 0x01500051 at address 7: registers 0x0051, 0x0150
    EXPECT_EQ(client.Ask(Framed({0x07, 0x03, 0x00, 0x5E, 0x00, 0x02}), 9),
              Framed({0x07, 0x03, 0x04, 0x00, 0x51, 0x01, 0x50}));
    // No instrument has address 9, so neither answers.
    EXPECT_EQ(client.Exchange(Framed({0x09, 0x03, 0x00, 0x5E, 0x00, 0x02}), 9, 300ms), Bytes{});
    // Three requests crossed the line, but each instrument counts only the one sent to its own
    // address.
    EXPECT_EQ(first.Stats().requests, 1u);
    EXPECT_EQ(second.Stats().requests, 1u);
}

}  // namespace
}  // namespace vok::sim
