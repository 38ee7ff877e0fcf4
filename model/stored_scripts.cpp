// Script paths that elements keep for their events and the check of those a file gave.
#include "model/stored_scripts.h"

#include "model/loading_scope.h"
#include "model/messages.h"

#include <atomic>

namespace kuv {

namespace {

// Remembers for each script path whether a load supplied it, and decides from that whether the
// path may be posted. Set records the origin; PostStoredScript asks MayRunStoredScript, which puts
// only paths from a load to the installed check. That check is one process-wide atomic pointer,
// read at each decision.
std::atomic<TFileScriptCheck> fileScriptCheck{nullptr};

} // namespace

void TStoredScript::Set(const std::string& path) {
  FPath = path;
  FFromFile = IsLoadUnderWay();
  // Setting a path, even the same one again, lets its refusal be told once more.
  FRefusalTold = false;
}

void SetFileScriptCheck(TFileScriptCheck check) { fileScriptCheck.store(check); }

std::string RefusedScriptText(const std::string& path) {
  return "Skript " + path +
         " uložený v souboru nebyl spuštěn: leží mimo složku skriptů i složku projektu";
}

bool MayRunStoredScript(TElement* teller, TStoredScript& script) {
  if (script.FPath.empty()) return false;
  if (!script.FFromFile) return true;
  // Read once, so the null test and the call use the same pointer.
  const TFileScriptCheck check = fileScriptCheck.load();
  if (check && check(script.FPath)) return true;
  if (teller && !script.FRefusalTold) {
    script.FRefusalTold = true;
    teller->PostTextMsg(tm_AddToProtocol, RefusedScriptText(script.FPath), nullptr);
  }
  return false;
}

bool PostStoredScript(TElement* sender, TStoredScript& script) {
  if (!sender || script.Get().empty() || IsLoadUnderWay()) return false;
  if (!MayRunStoredScript(sender, script)) return false;
  sender->PostTextMsg(tm_Run, script.Get(), nullptr);
  return true;
}

} // namespace kuv
