// pexrun: runs one PEX script headless against a fresh world and prints its protocol.
#include "app/tools/pex_session.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pexrun FILE.pex\n");
    return 2;
  }
  if (!std::filesystem::exists(argv[1])) {
    std::fprintf(stderr, "pexrun: no such file: %s\n", argv[1]);
    return 2;
  }
  const std::string out = kuv::RunPexSession(argv[1]);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
