// Opening a document, folder or address with the desktop's default application.
#pragma once

#include <string>

namespace kuv {

// Opens the target with the desktop's default action; true when the opener
// could be started. Nothing is waited for.
using TDesktopOpener = bool (*)(const std::string& target);

// Hands the target to the desktop opener in use: by default xdg-open (found
// in PATH), started with the target as its one argument, no shell between.
// A target that is no address (no "scheme://" and no "mailto:") is a path as
// scripts write it and is resolved with ResolvePath first.
bool OpenWithDesktop(const std::string& target);

// Replaces the opener (tests record the targets); nullptr restores xdg-open.
void SetDesktopOpener(TDesktopOpener opener);

// The default opener: xdg-open with the target as its one argument. False
// when there is no xdg-open, or when it ends with an error within
// kXdgOpenAnswerMs (it found no application for the target); true when it
// succeeds or is still running then.
bool XdgOpen(const std::string& target);
inline constexpr int kXdgOpenAnswerMs = 2000;

// A new file name in the user's documents folder ($XDG_DOCUMENTS_DIR, else
// $HOME/Documents when it exists, else $HOME): base + ".xlsx", or
// base + " (n).xlsx" with the first n free.
std::string NewDocumentPath(const std::string& base);

} // namespace kuv
