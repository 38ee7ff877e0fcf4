// Map-sheet templates: the desktop of a map sheet read from a template file
// and its .MSI side file.
#pragma once

#include "drawing/desktop.h"
#include "model/technologies.h"
#include "symbology/parameter_file.h"

#include <memory>
#include <string>
#include <vector>

namespace kuv {

// A view class of its own name, for templates and scripts.
class TDiredView : public TView {
  KUV_CLASS(TDiredView)
};

// Reads TemplateFileName (keyword parameter lines: a section a class, its
// parameter lines its properties up to END) into a desktop, moved by
// DeltaX and DeltaY, includes read by generators of their own, then applies
// the .MSI side file ([INFOVIEW], [REMOVE]). Output is the desktop or nil;
// the caller owns it.
class TMSTemplateGenerator : public TTechnology {
  KUV_CLASS(TMSTemplateGenerator)
public:
  void DoIt() override;

  double GetDeltaX() const { return FDeltaX; }
  void SetDeltaX(double value) { FDeltaX = value; }
  double GetDeltaY() const { return FDeltaY; }
  void SetDeltaY(double value) { FDeltaY = value; }
  const std::string& GetTemplateFileName() const { return FTemplateFileName; }
  void SetTemplateFileName(const std::string& value) { FTemplateFileName = value; }

private:
  // The section's element read, moved and put on the desktop.
  void handleElement(TElement* element, TDesktop*& desktop);
  // Property lines up to END; a view sends the lines that name no property
  // of it to its model script.
  void readProperties(TElement* element, bool view);
  // The desktop of an included template, nil when it has none.
  TDesktop* readInclude(TDeskTopFile* file);
  void applyMsi(TDesktop* desktop);

  double FDeltaX = 0;
  double FDeltaY = 0;
  std::string FTemplateFileName;
  std::unique_ptr<TCteniParametru> FReader; // while DoIt runs
  // The templates being read around this one (includes), outermost first.
  std::vector<std::string> FIncludedBy;
};

void RegisterTemplateGeneratorClasses();

} // namespace kuv
