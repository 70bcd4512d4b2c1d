// How long one two-register read takes against an instrument that answers at once on a
// pseudo-terminal. A receive that waited for the interval after a complete answer would take
// 100 ms or more every time; the median is printed for the record.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support/master_rig.h"

namespace vok {
namespace {

using test::Bytes;
using test::Clock;
using test::MasterRig;
using test::MsBetween;
using test::ScriptedPeer;
using test::WithCrc;

TEST(RoundTrip, TwoRegisterReadAgainstAPromptPeer) {
    constexpr int Reads = 200;
    MasterRig rig;
    rig.trafficLog = false;
    ASSERT_TRUE(rig.open());
    const Bytes answer = WithCrc({0x01, 0x03, 0x04, 0x00, 0x00, 0x3E, 0x80});
    std::vector<ScriptedPeer::Step> steps(Reads, ScriptedPeer::Step{8, answer});
    ScriptedPeer peer(rig.pty, steps);

    std::vector<double> times;
    for (int i = 0; i < Reads; ++i) {
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(rig.master.ReadRegisters(1, RegMeasured, 2, 3), E_noer) << i;
        times.push_back(MsBetween(start, Clock::now()));
    }
    peer.join();
    std::sort(times.begin(), times.end());
    const double median = times[Reads / 2];
    const double p95 = times[Reads * 95 / 100];
    std::printf("round trip of a 2-register read over a pty: median %.3f ms, 95%% %.3f ms, max %.3f ms\n",
                median, p95, times.back());
    RecordProperty("median_us", static_cast<int>(median * 1000));
    EXPECT_LT(median, 100.0);
}

}  // namespace
}  // namespace vok
#endif  // _WIN32
