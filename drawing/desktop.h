// Page layouts: desktops and their pages, map sheets, and the views that show a model inside a
// frame of a desktop through a projection of their own.
#pragma once

#include "drawing/page.h"
#include "geometry/page_layout.h"
#include "model/element_ref.h"
#include "model/file_system_elements.h"

#include <string>

namespace kuv {

class TView;

// A page layout: its rectangle is the paper extent (metres, Y upwards) and
// its children are the layout elements. The map space (a map-sheet element
// of a higher library, known here only as an element) is a child.
class TDesktop : public TDrawRectangle {
  KUV_CLASS(TDesktop)
public:
  TDesktop();

  TElement* GetMapSpace() const;
  // Frees the present map space as a child, then holds the new one as a child.
  void SetMapSpace(TElement* value);

private:
  TElementRef<TElement> FMapSpace;
};

class TMapSheetTemplate : public TDesktop {
  KUV_CLASS(TMapSheetTemplate)
};

// A desktop made from a template: views and texts are found by name.
class TmapSheet : public TMapSheetTemplate {
  KUV_CLASS(TmapSheet)
public:
  const std::string& GetSave() const { return FSaveStr; }
  // Sounds the system beep and stores the text.
  void SetSave(const std::string& value);
  TView* GetViewByName(const std::string& aName);
  TText* GetTextByName(const std::string& aName);

private:
  std::string FSaveStr;
};

// The container of map sheets in the object model.
class TMapSheets : public TOwnerEntity {
  KUV_CLASS(TMapSheets)
};

// A template file whose elements are added to a desktop, shifted by DeltaX, DeltaY.
class TDeskTopFile : public TFileElement {
  KUV_CLASS(TDeskTopFile)
public:
  double FDeltaX = 0;
  double FDeltaY = 0;
};

// Desktop pages side by side, numbered from 1 in child order. The actual
// page is one of the children and reads nil once it has gone.
class TMultiPageDesktop : public TRectEntity {
  KUV_CLASS(TMultiPageDesktop)
public:
  TDesktop* GetActualPage() const;
  void SetActualPage(TDesktop* value) { FActualPage = value; }
  TDesktop* FindDesktopPageByXY(double aX, double aY);
  int GetpageNumberByXY(double aX, double aY);
  // The child at index a, capped at the last one; nil without pages.
  TDesktop* GetDesktopPage(int a);
  void SetDesktopPage(int, TDesktop*) {}

  void SetFIndPageNumber(int n);
  int GetActualNumber() const;
  int GetActualLeftNumber();
  int GetActualRightNumber();
  int GetActualTopNumber();
  int GetActualBottomNumber();
  void SetPageNumberToDelete(int n);
  // Renumbers the pages (the value is ignored).
  void SetFillNumbers(bool);

  std::string FLeftNumberTextName;
  std::string FRightNumberTextName;
  std::string FNumberTextName;
  std::string FTopNumberTextName;
  std::string FBottomNumberTextName;
  std::string FNoNumberText;
  double FOverlap = 0;
  double FRealOverlap = 0;

private:
  int neighbour(double dx, double dy);
  TElementRef<TDesktop> FActualPage;
};

// The projection of a view: view coordinates are paper metres from the
// view's lower-left corner, Y upwards; model = Mult * view + Add. The view is
// not owned and reads nil once freed; without a view the transform stays.
class TViewProjection : public TProjection {
  KUV_CLASS(TViewProjection)
public:
  TDoubleRect GetModelView() override;
  // A view projection has no clip of its own: its clip view is its view.
  TDoubleRect GetCLipModelView() override { return GetModelView(); }
  void SetCenterPoint(const TDoubleCoord& value) override;
  void SetCenter_X(double value) override;
  void SetCenter_Y(double value) override;
  void SetScale(double value) override;
  // Fits the rectangle into the view; a view of zero width or height, or an
  // empty rectangle, leaves the projection as it was.
  void SetModelView(const TDoubleRect& value) override;
  void SetCLipModelView(const TDoubleRect&) override {}

  TView* GetView() const { return FView.Get(); }
  // Stores the view and recomputes the transform.
  void SetView(TView* value);

  void ChangeProjection(const TDoubleCoord& aCenterPoint, double aScale, TView* aView);
  void ChangeProjectionByRect(const TDoubleRect& aModelRect, TView* aView);
  double GetModelX(double ViewX) const { return FMultX * ViewX + FAddX; }
  double GetModelY(double ViewY) const { return FMultY * ViewY + FAddY; }
  double GetViewX(double ModelX) const;
  double GetViewY(double ModelY) const;
  double GetViewLength(double ModelLength) const;
  TDoubleCoord GetViewPoint(double ModelX, double ModelY) const {
    return {GetViewX(ModelX), GetViewY(ModelY)};
  }
  TDoubleCoord GetModelPoint(double ViewX, double ViewY) const {
    return {GetModelX(ViewX), GetModelY(ViewY)};
  }
  TDoubleRect GetViewRect(double MinX, double MinY, double MaxX, double MaxY) const;
  TDoubleRect GetModelRect(double MinX, double MinY, double MaxX, double MaxY) const;

private:
  TElementRef<TView> FView;
};

// A frame of a desktop that shows a model at its own centre, scale,
// rotation and symbol scale. The model and the projection are children; the
// model read from the model script is freed with the view.
//
// The centre: with a control view (a sibling named by ControlViewName) the
// view shows the control view's centre plus ModelDeltaX/Y and its projection
// follows. Without one the view shows its projection's centre plus the
// offset, and writing ModelCenterX/Y stores the written value less the
// offset, so that writing back what was read never moves the view.
class TView : public TDrawRectangle {
  KUV_CLASS(TView)
public:
  TView();

  // A view read from a store brings its projection as a child: that one
  // takes the place of the projection made with the view, and the centre
  // the view's own record writes while it is read is left to it.
  void AddElement(TElement* element) override;
  virtual TElement* CreateSubjectModel();
  virtual void SetReadModel(bool value);

  TElement* GetModel() const;
  // Removes the previous model (not freed) and holds the new one as a child.
  void SetModel(TElement* value);
  // The child model script (a class of the model-script library, found by
  // name); created, named "Model Script" and added on first read. Nil when
  // that library is absent.
  TEntity* GetModelScript();
  TViewProjection* GetProjection();
  void SetProjection(TViewProjection* value);
  TDoubleRect GetModelRectBoundary();

  double GetModelCenterX();
  double GetModelCenterY();
  void SetModelCenterX(double value);
  void SetModelCenterY(double value);
  double GetModelMinX() { return GetModelRectBoundary().MinX; }
  double GetModelMaxX() { return GetModelRectBoundary().MaxX; }
  double GetModelMinY() { return GetModelRectBoundary().MinY; }
  double GetModelMaxY() { return GetModelRectBoundary().MaxY; }
  double GetScale() { return GetProjection()->GetScale(); }
  void SetScale(double value) { GetProjection()->SetScale(value); }
  double GetAngle() { return GetProjection()->GetAngle(); }
  void SetAngle(double value) { GetProjection()->SetAngle(value); }
  double GetRotateCenterX() { return GetProjection()->GetRotateCenter_X(); }
  void SetRotateCenterX(double value) { GetProjection()->SetRotateCenter_X(value); }
  double GetRotateCenterY() { return GetProjection()->GetRotateCenter_Y(); }
  void SetRotateCenterY(double value) { GetProjection()->SetRotateCenter_Y(value); }
  double GetVirtualScale() { return GetProjection()->GetVirtualScale(); }
  void SetVirtualScale(double value) { GetProjection()->SetVirtualScale(value); }

  // The sibling view named ControlViewName; nil when there is none.
  TView* GetControlView();

  void AddToModel(TElement* Element);
  void AddToModelScript(TElement* aElement);
  TEntity* GetModelScriptElement() { return GetModelScript(); }
  void ResetBoundary() { GetModelRectBoundary(); }
  // Loads the model from the model script, limited to the view's extent.
  void ReadGraphics();

  std::string FControlViewName;
  double FDeltaX = 0;
  double FDeltaY = 0;
  bool FReadAfter = false;
  std::string FDataDirectory;
  bool FNoMIND = false;

private:
  // The centre the view shows along one axis (x: true for X).
  double shownCentre(bool x);
  TElementRef<TElement> FModel;
  TElementRef<TViewProjection> FProjection;
  bool FStoredProjection = false;
};

void RegisterDesktopClasses();

} // namespace kuv
