// The standard view window's print command: the renderer's Tile follows the menu's check while
// the print tool prints the view.
#include "drawing/print_job.h"
#include "drawing/universal_interpret.h"
#include "drawing/view_window.h"

namespace kuv {

namespace {

// The print job's title: a blank, then the print file's name without its
// folder, else the window's caption.
std::string printTitle(TFormToolManager& tool) {
  const std::string& file = tool.GetPrintToFileName();
  if (file.empty()) return " " + tool.GetCaption();
  const size_t slash = file.find_last_of("\\/");
  return " " + (slash == std::string::npos ? file : file.substr(slash + 1));
}

} // namespace

void TFormToolManager::on_tm_Print(TNelpaMessage*&, bool&) {
  TUniversalInterpret* universal = Universal();
  const bool tile = universal && universal->GetTile();
  if (universal) universal->SetTile(GetTile());
  const std::string title = printTitle(*this);
  try {
    auto* job = new TPrint;
    try {
      job->SetInput(GetInterpret());
      job->SetTitle(title);
      job->SetFileName(GetPrintToFileName());
      job->SetSilentMode(GetSilentMode());
      job->DoIt();
    } catch (...) {
      delete job;
      throw;
    }
    delete job;
  } catch (...) {
    if (universal) universal->SetTile(tile);
    throw;
  }
  if (universal) universal->SetTile(tile);
}

} // namespace kuv
