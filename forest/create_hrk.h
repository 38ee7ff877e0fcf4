// The drawn border lines of a forest map: the source lines that bound the forest units sorted
// into sub-compartment, compartment and forest borders, copied with the attributes of their
// rank, joined where they continue each other, and the lines the border-line layer lacks added
// to it.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TPolyLineElement;

// Derives the border lines from Lines_Source, whose lines bound the areas of
// the forest units of ReferenceClass, and adds every new line that
// Lines_HRK does not have yet to it; existing border lines stay as they are.
// The working collections (the three ranks and all new lines) are children
// of the tool, made anew on every run.
class TCreateHRK : public TTool {
  KUV_CLASS(TCreateHRK)
public:
  void DoIt() override;

  // The source lines bordering sub-compartments (the source features themselves).
  void SelectDilec();
  // Moves the sub-compartment borders that also border compartments to Lin_Oddeleni.
  void SelectOddeleni();
  // Moves the compartment borders with forest on one side only to Lin_Forest.
  void SelectForest();
  // Replaces each rank's collection by its oriented copies.
  void CreateLinesCopy();
  // A new collection (a child of the tool) of copies of the DireD lines of the
  // collection, each running from its smaller-X end to its larger-X end; the
  // old collection is freed. Nil for nil.
  TEntity* CopyLin(TEntity* collection);
  // Gives the copies the kind, colour, symbol and accuracy of their rank.
  void SetupLines();
  // Lists every copy of the three ranks in Lin_HRKNew.
  void Finish();
  // Joins the lines of the collection that continue each other through a
  // node where no other line of it meets.
  void JoinLines(TEntity* lines);
  // Adds the new lines that match no existing border line to Lines_HRK.
  void FinishAndGoHome();
  // False when the line has areas of ReferenceClass on one side only (the
  // border of the forest); true otherwise and for nil.
  bool TestLine(TPolyLineElement* line);

  TEntity* GetLines_HRK() const { return FLines_HRK.Get(); }
  void SetLines_HRK(TEntity* value) { FLines_HRK = value; }
  TEntity* GetLines_Source() const { return FLines_Source.Get(); }
  void SetLines_Source(TEntity* value) { FLines_Source = value; }
  const std::string& GetReferenceClassName() const { return FReferenceClassName; }
  // Also looks the class up (nil when the name is not registered).
  void SetReferenceClassName(const std::string& value);
  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

  const TClass* GetReferenceClass() const { return FReferenceClass; }
  void SetReferenceClass(const TClass* value) { FReferenceClass = value; }
  TEntity* GetLin_Dilec() const { return FLin_Dilec.Get(); }
  void SetLin_Dilec(TEntity* value) { FLin_Dilec = value; }
  TEntity* GetLin_Oddeleni() const { return FLin_Oddeleni.Get(); }
  void SetLin_Oddeleni(TEntity* value) { FLin_Oddeleni = value; }
  TEntity* GetLin_Forest() const { return FLin_Forest.Get(); }
  void SetLin_Forest(TEntity* value) { FLin_Forest = value; }
  TEntity* GetLin_HRKNew() const { return FLin_HRKNew.Get(); }
  void SetLin_HRKNew(TEntity* value) { FLin_HRKNew = value; }

private:
  // The features of Input whose lines border units of the frame class go to Output.
  void selectBorders(const char* frameClassName, TEntity* input, TEntity* output);
  // Progress and message pump when the index is a multiple of 50.
  void step50(int index);

  TElementRef<TEntity> FLines_HRK, FLines_Source;
  TElementRef<TEntity> FLin_Dilec, FLin_Oddeleni, FLin_Forest, FLin_HRKNew;
  std::string FReferenceClassName, FComment;
  const TClass* FReferenceClass = nullptr;
  double FTolerance = 0;
};

void RegisterCreateHRKClasses();

} // namespace kuv
