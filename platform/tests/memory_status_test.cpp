// The memory status from /proc texts and process limits, and its replaceable source.
#include "platform/memory_status.h"

#include <gtest/gtest.h>

#include <string>

namespace kuv {
namespace {

// Checks how memory figures are worked out from /proc-style texts and an address-space limit, and
// that the source of the figures can be swapped. Meminfo builds its text in kB while the expected
// figures are bytes, hence the factor 1024 between them. The table calls MemoryStatusFromTexts
// directly; the last test goes through the process-wide source and has to put it back.
std::string Meminfo(uint64_t totalKb, uint64_t availKb, uint64_t swapKb, uint64_t swapFreeKb) {
  return "MemTotal:       " + std::to_string(totalKb) + " kB\nMemFree:          1000 kB\n" +
         "MemAvailable:   " + std::to_string(availKb) +
         " kB\nBuffers: 5 kB\nSwapTotal:  " + std::to_string(swapKb) +
         " kB\nSwapFree: " + std::to_string(swapFreeKb) + " kB\n";
}

TEST(MemoryStatus, FiguresFromTheProcTextsCappedAt32Bits) {
  struct Case {
    const char* name;
    std::string meminfo;
    std::string self;
    uint64_t limit;
    TMemoryStatus expected;
  };
  // Memory plus swap of 6000000 kB is 6144000000 bytes, more than 32 bits hold, so the cap is
  // expected.
  const uint32_t cap = 0xFFFFFFFFu;
  // In the first case the load is 750000 of 1000000 kB in use, 75 percent, and the free page file
  // is (250000 + 400000) * 1024 = 665600000. With a limit, free virtual memory is the limit less
  // VmSize, and 0 when VmSize is larger: 921600 against 1000.
  const Case cases[] = {
      {"small machine, no limit",
       Meminfo(1000000, 250000, 500000, 400000),
       "VmSize:  100000 kB\n",
       0,
       {75, 1024000000u, 256000000u, 1536000000u, 665600000u, 1536000000u, 665600000u}},
      {"page file is memory plus swap, capped",
       Meminfo(3000000, 2000000, 3000000, 3000000),
       "",
       0,
       {33, 3072000000u, 2048000000u, cap, cap, cap, cap}},
      {"address-space limit",
       Meminfo(1000000, 500000, 0, 0),
       "Name: x\nVmSize:\t  300000 kB\n",
       500000000,
       {50, 1024000000u, 512000000u, 1024000000u, 512000000u, 500000000u, 500000000u - 307200000u}},
      {"limit already used up",
       Meminfo(1000, 1000, 0, 0),
       "VmSize: 900 kB\n",
       1000,
       {0, 1024000u, 1024000u, 1024000u, 1024000u, 1000u, 0u}},
      {"nothing readable", "", "", 0, {}},
      {"available above total",
       Meminfo(100, 900, 0, 0),
       "",
       0,
       {0, 102400u, 102400u, 102400u, 102400u, 102400u, 102400u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TMemoryStatus s = MemoryStatusFromTexts(c.meminfo, c.self, c.limit);
    EXPECT_EQ(s.MemoryLoad, c.expected.MemoryLoad);
    EXPECT_EQ(s.TotalPhys, c.expected.TotalPhys);
    EXPECT_EQ(s.AvailPhys, c.expected.AvailPhys);
    EXPECT_EQ(s.TotalPageFile, c.expected.TotalPageFile);
    EXPECT_EQ(s.AvailPageFile, c.expected.AvailPageFile);
    EXPECT_EQ(s.TotalVirtual, c.expected.TotalVirtual);
    EXPECT_EQ(s.AvailVirtual, c.expected.AvailVirtual);
  }
}

TEST(MemoryStatus, TheSourceIsReplaceable) {
  const TMemoryStatus real = SystemMemoryStatus();
  EXPECT_GT(real.TotalPhys, 0u);
  EXPECT_LE(real.AvailPhys, real.TotalPhys);
  SetMemoryStatusSource([] {
    TMemoryStatus s;
    s.AvailVirtual = 1234;
    return s;
  });
  EXPECT_EQ(GetMemoryStatus().AvailVirtual, 1234u);
  // Null brings back the system's own figures; otherwise the fake source would stay for later
  // tests in this process.
  SetMemoryStatusSource(nullptr);
  EXPECT_GT(GetMemoryStatus().TotalPhys, 0u);
}

} // namespace
} // namespace kuv
