// The window of the cadastral-table synchronisation form, over the platform's controls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kuv {

class TGuiForm;
class TSynchronize_Table_ParcelModel_Form;

// Made for one modal showing while the windowing layer runs: the controls
// show the form's state, and the user's choices go back to it ("Hobluj!"
// takes the column texts before it starts the run). A failure of an action
// is shown as an error and the window stays.
class TSyncWindow {
public:
  explicit TSyncWindow(TSynchronize_Table_ParcelModel_Form& state);
  ~TSyncWindow();
  TSyncWindow(const TSyncWindow&) = delete;
  TSyncWindow& operator=(const TSyncWindow&) = delete;

  int32_t ShowModal();
  TGuiForm* Form() const;
  // The window's choices into the form's state, and the state into the window.
  void take();
  void show();

private:
  void guarded(const std::function<void()>& action);

  struct TControls;
  TSynchronize_Table_ParcelModel_Form& FState;
  std::unique_ptr<TControls> FControls;
};

} // namespace kuv
