// Comparison of two element trees into a tree of comparison nodes.
#pragma once

#include "model/meta_models.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TStringListElement;
class TTool;
class TCompareModel;
class TCompareNodes;
class TCompareClassModel;

enum class TCompareStatus : uint8_t {
  csOK,            // equal (or not compared)
  csLeftNotFound,  // only model 2 has the element
  csRightNotFound, // only model 1 has the element
  csDifference,    // a compared property differs; as global status: something below differs
  csClassNotFound, // the compare script has no entry for the element's class
};

// How the elements of model 2 are matched to those of model 1.
enum class TCompareType : uint8_t {
  ctCompareNames,        // by name
  ctCompareNameAndClass, // by name and exactly the same class
  ctCompareAll,          // exactly the same class and equal key properties
};

// One entry of a compare script: the key properties that match elements of
// its class (and of subclasses without entries of their own) and the
// properties compared once they match. Both lists are children found by
// name or made on first use. Made through the script's NewClassName and
// owned by the script's tree of entries.
class TCompareClassModel : public TInheritanceModel {
  KUV_CLASS(TCompareClassModel)
public:
  TStringListElement* GetKeyProperties();
  TStringListElement* GetProperties();
  // Appends the name (with an empty value) to the list.
  void SetNextKeyProperty(const std::string& name);
  void SetNextProperty(const std::string& name);
};

// The compare script: an inheritance tree of TCompareClassModel entries.
// CheckClassModel remembers the class it was asked for last and its answer;
// the memory is dropped whenever an entry is inserted, replaced or deleted
// through the script, and an answer freed by other means is looked up again.
class TCompareClassModels : public TInheritanceModelEntity {
  KUV_CLASS(TCompareClassModels)
public:
  const TClass* GetItemClass() override;
  void SetNextItem(TInheritanceModel* entry) override;
  void SetActualClassName(const std::string& name) override;
  void SetDeleteActualItem(bool value) override;

  TCompareClassModel* GetActualClassModel() const {
    return As<TCompareClassModel>(GetActualItem());
  }
  // The entry for the element's class; nil when none covers it (or for nil).
  TCompareClassModel* CheckClassModel(TElement* element);
  // The entry that CheckClassModel answered last (nil when it found none).
  TCompareClassModel* LastClassModel() const;
  void ForgetLastClass();

private:
  const TClass* FLastClass = nullptr;
  uint64_t FLastEntry = 0; // handle of the answer
};

// The classes whose elements are compared but not descended into.
class TCompareStops : public TCompareClassModels {
  KUV_CLASS(TCompareStops)
};

// One compared pair: the element of model 1 and of model 2 (either may be
// missing), its status and, in Nodes, the nodes of the children. Setting
// Model1 or Model2 makes the element a child of the node as well (the node
// becomes one more of its owners); a replaced element is removed from the
// node again, never freed. The fields forget an element that leaves the
// node, so they never point at a freed element. A compared element that
// keeps no list of owners cannot tell the node from its other holders, so the
// node lets go of it without ever freeing it. Nodes are made by NewNode of
// their parent and freed with it; the comparison model is not owned.
class TCompareNode : public TOwnerEntity {
  KUV_CLASS(TCompareNode)
public:
  ~TCompareNode() override;
  virtual void SetModel2(TElement* element);
  virtual TCompareNode* NewNode();

  TCompareStatus GetStatus() const { return FStatus; }
  void SetStatus(TCompareStatus value) { FStatus = value; }
  TCompareStatus GetGlobalStatus() const { return FGlobalStatus; }
  void SetGlobalStatus(TCompareStatus value) { FGlobalStatus = value; }
  TElement* GetModel1() const { return FModel1; }
  void SetModel1(TElement* element);
  TElement* GetModel2() const { return FModel2; }
  std::string GetModel1Name() const { return FModel1 ? FModel1->GetName() : std::string(); }
  std::string GetModel2Name() const { return FModel2 ? FModel2->GetName() : std::string(); }
  // The string list "Differences" (property name = comparison value).
  TStringListElement* GetErrProps();
  TCompareNodes* GetNodes();
  TCompareNode* GetCompareNode(int index);
  void SetCompareNode(int index, TCompareNode* node);

  TCompareModel* CompareModel() const { return FCompareModel; }
  void SetCompareModel(TCompareModel* model) { FCompareModel = model; }
  double ProgressShare() const { return FProgressShare; }
  void SetProgressShare(double share) { FProgressShare = share; }

  void RemoveElement(TElement* element) override;
  void RemoveElementIndex(int index) override;
  void FreeElement(TElement* element) override;
  void FreeElementIndex(int index) override;
  void FreeAll() override;

protected:
  // Clears every field that holds the child leaving the node.
  virtual void ForgetChild(TElement* child);
  // Puts the element into the field and among the children.
  void exchangeModel(TElement*& field, TElement* element);
  // Takes the compared elements that keep no owner list out of the children
  // without freeing them.
  void releaseUnownedModels();
  // The first child of class cls that is neither compared element.
  TElement* findOwnChild(const TClass* cls, const char* name);

  TCompareStatus FStatus = TCompareStatus::csOK;
  TCompareStatus FGlobalStatus = TCompareStatus::csOK;
  TElement* FModel1 = nullptr;
  TElement* FModel2 = nullptr;
  TStringListElement* FErrProps = nullptr;
  TCompareNodes* FNodes = nullptr;
  TCompareModel* FCompareModel = nullptr;
  double FProgressShare = 0;
};

// The child nodes of a node; always named "NODES".
class TCompareNodes : public TOwnerEntity {
  KUV_CLASS(TCompareNodes)
public:
  std::string GetName() const override { return "NODES"; }
};

// The root node of a comparison and its settings. A script fills the compare
// script (and the stop classes), sets the matching mode, sets Model1 and then
// Model2, which runs the comparison; afterwards Differences, GlobalStatus and
// the nodes tell the result. Each run starts afresh: the nodes, statuses and
// differences of an earlier run are dropped first. The run reports progress
// through a private tool (the child "Progress") and processes pending
// messages while it does. An element of model 1 that holds itself (directly
// or further down) is compared where the run meets it again below itself,
// but not descended into a second time. Made by scripts or by class name and
// freed by its owners; freeing it frees the nodes, and the compared elements
// stay with their other owners.
class TCompareModel : public TCompareNode {
  KUV_CLASS(TCompareModel)
public:
  TCompareModel();
  void SetModel2(TElement* element) override;

  // The children "Compare Script" and "STOPC", made on first use; writing
  // one frees the present list and adopts the given one.
  TCompareClassModels* GetCompareScript();
  void SetCompareScript(TCompareClassModels* script);
  TCompareStops* GetStopClasses();
  void SetStopClasses(TCompareStops* stops);
  TCompareType GetCompareType() const { return FCompareType; }
  void SetCompareType(TCompareType value) { FCompareType = value; }
  bool GetCompareThruDifference() const { return FCompareThruDifference; }
  void SetCompareThruDifference(bool value) { FCompareThruDifference = value; }
  int32_t GetDifferences() const { return FDifferences; }
  void SetDifferences(int32_t value) { FDifferences = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  const std::string& GetDifferencesText() const { return FDifferencesText; }
  void SetDifferencesText(const std::string& value) { FDifferencesText = value; }

  // Compares the node's pair and, below it, the children (see the run).
  void CompareNode(TCompareNode* node);

protected:
  void ForgetChild(TElement* child) override;

private:
  void compareProperties(TCompareNode* node);
  TElement* matchChild(TCompareNode* searching, TElement* child);
  void showProgress();
  TTool* progressTool();
  // The script's list, or nil while it has none (made only by its getter).
  TCompareClassModels* script();
  TCompareStops* stops();

  TCompareClassModels* FCompareScript = nullptr;
  TCompareStops* FStopClasses = nullptr;
  TTool* FProgress = nullptr;
  TCompareType FCompareType = TCompareType::ctCompareNames;
  bool FCompareThruDifference = false;
  int32_t FDifferences = 0;
  std::string FComment;
  std::string FDifferencesText;
  double FPosition = 0;
  int32_t FLastShown = 0;
};

// Registers the classes of this unit with the class registry (idempotent).
void RegisterTreeComparisonClasses();

} // namespace kuv
