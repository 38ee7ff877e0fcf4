// The short forms of the confirm box with the buttons "&Ano", "&Storno" and "&Ne".
#pragma once

#include <string>

namespace kuv {

// Both run a TNelpaConfirmDialog on the main thread: its form goes through
// the user-interface service's ShowModal; without the windowing layer the
// service's own confirm box asks instead.

// The caption of the program's short questions.
inline constexpr const char* kQuestionCaption = "Dotaz";

// The confirm box with the caption "Dotaz" and the text; true exactly for "&Ano".
bool AskConfirm(const std::string& text);

// The confirm box with that caption and text; answers 1 for "&Ano", 2 for
// "&Storno" and 3 for "&Ne".
int AskConfirmWithCaption(const std::string& caption, const std::string& text);

} // namespace kuv
