// Script paths that elements keep for their events, and the one check that a path a file gave is
// run only from the folders the program trusts.
#pragma once

#include <string>

namespace kuv {

class TElement;

// A script path that an element keeps in a property and posts (message 113)
// when its event comes. It remembers whether a load gave the path (it was
// set while a load was under way); such a path is posted only where the
// installed check allows it (PostStoredScript). A path set by code or by a
// script is posted as it is.
class TStoredScript {
public:
  const std::string& Get() const { return FPath; }
  void Set(const std::string& path);
  // True when a load gave the present path.
  bool FromFile() const { return FFromFile; }

private:
  friend bool MayRunStoredScript(TElement* teller, TStoredScript& script);

  std::string FPath;
  bool FFromFile = false;
  bool FRefusalTold = false;
};

// Whether a script that a file named may run: true when the script that the
// text names (as message 113 carries it) lies where such scripts may run
// from. The main tool installs its own (its script folder and the project's
// folder); while none is installed, no script that a file named runs.
using TFileScriptCheck = bool (*)(const std::string& text);
void SetFileScriptCheck(TFileScriptCheck check);

// Whether the script may run where it names: never for an empty path; a
// path set by code or by a script always; a path that a load gave only when
// the installed check allows it. A refused path is told the first time for
// that path: message 8 from the teller (when there is one) tells the main
// tool's protocol which script was refused.
bool MayRunStoredScript(TElement* teller, TStoredScript& script);

// Posts message 113 with the path, from the sender to the main tool (no
// receiver). Nothing for an empty path or while a load is under way. A path
// that a load gave is posted only when the installed check allows it;
// otherwise it is refused and, the first time for that path, message 8
// tells the main tool's protocol which script was refused. Answers whether
// the message was posted.
bool PostStoredScript(TElement* sender, TStoredScript& script);

// The text of message 8 about a refused script.
std::string RefusedScriptText(const std::string& path);

} // namespace kuv
