// Fuzz target of the stand dialog's cursor-movement profiles: the bytes as "START\PKDET.ini", each
// profile of section PK made active, and a walk of the cursor through it by name and by Enter,
// which must stay on the form's own controls.
#include "forest/stand_dialog.h"
#include "fuzz/fuzz_support.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  static const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kuv_fuzz_pk_" + std::to_string(::getpid()));
  static TLHCPDialog* dialog = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    StartGui();
    std::filesystem::create_directories(root / "START");
    SetRootFolder(root.string());
    return As<TLHCPDialog>(CreateElementByClassName("TLHCPDialog"));
  }();
  TLHCPDIalog_Form* form = dialog ? dialog->GetForm() : nullptr;
  if (!form || !form->combo_PKD) std::abort();
  const std::filesystem::path file = root / "START" / "PKDET.ini";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  form->SetDynamicProps({"DRUH", "POZN"});
  const TIniFile ini(file.string());
  for (const std::string& name : ini.ReadSection("PK")) {
    dialog->SetCursorMovingName("");
    dialog->SetCursorMovingName(name);
    const int32_t count = form->combo_PKD->Count();
    if (count != static_cast<int32_t>(CommaItems(ini.ReadString("PK", name, "")).size()))
      std::abort();
    form->MoveKurzor("");
    for (int32_t i = 0; i < count; ++i) {
      form->MoveKurzor(form->combo_PKD->ItemText(i));
      TGuiControl* at = form->LastFocused();
      if (at && at->GetOwner() != form->Window()) std::abort();
      if (at) form->Control_KeyPress(at, 0x0D);
    }
  }
  fuzz::Forget();
  return 0;
}
