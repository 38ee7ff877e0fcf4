// The operating system's memory status, in the 32-bit figures the tile devices and scripts read.
#pragma once

#include <cstdint>
#include <string_view>

namespace kuv {

// Bytes, each capped at 4,294,967,295; MemoryLoad is the percent of the
// physical memory in use. The page file is the physical memory plus swap.
// The virtual figures are the process's address-space limit and what of it
// is free; without a limit they are the page file's figures.
struct TMemoryStatus {
  uint32_t MemoryLoad = 0;
  uint32_t TotalPhys = 0;
  uint32_t AvailPhys = 0;
  uint32_t TotalPageFile = 0;
  uint32_t AvailPageFile = 0;
  uint32_t TotalVirtual = 0;
  uint32_t AvailVirtual = 0;
  friend bool operator==(const TMemoryStatus&, const TMemoryStatus&) = default;
};

// The status from the texts of /proc/meminfo and /proc/self/status and the
// process's address-space limit in bytes (0: none). Missing lines count 0.
TMemoryStatus MemoryStatusFromTexts(std::string_view meminfo, std::string_view selfStatus,
                                    uint64_t addressSpaceLimit);

// The machine's status now (reads /proc and the process limits).
TMemoryStatus SystemMemoryStatus();

// The source GetMemoryStatus reads; nullptr restores SystemMemoryStatus.
// One process-wide setting: tests set it before they read it.
using TMemoryStatusFn = TMemoryStatus (*)();
void SetMemoryStatusSource(TMemoryStatusFn source);

// The status from the installed source.
TMemoryStatus GetMemoryStatus();

} // namespace kuv
