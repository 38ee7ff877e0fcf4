// kuvsablony: writes the page templates of the default root into a folder
// (app/default_root/KUV/Sablony).
#include "app/all_classes.h"
#include "app/tools/print_templates.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 2 || !std::filesystem::is_directory(argv[1])) {
    std::fprintf(stderr, "usage: kuvsablony FOLDER\n");
    return 2;
  }
  kuv::RegisterAllClasses();
  return kuv::WritePrintTemplates(argv[1]) ? 0 : 1;
}
