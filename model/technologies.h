// Technologies: tools made of tools, run as a pipeline or by an index.
#pragma once

#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TTool;

// The tool list of a technology: a child of the technology that records it
// as its single owner, so that a sub-tool finds the technology among its
// owners and messages a sub-tool posts to its owners reach the technology.
class TTools : public TEnvelopeEntity {
  KUV_CLASS(TTools)
};

// A tool made of tools. The sub-tools live in the tool list (created on
// first use) until they are removed, freed, or announce their end with
// EndTask, upon which the technology frees them. One of them is the active
// tool (index 0 in a new technology). A technology with DynamicTool set
// builds its sub-tools from its model only when asked (CreateDynamicPart)
// and can drop them again (DestroyDynamicPart).
class TTechnology : public TTool {
  KUV_CLASS(TTechnology)
public:
  virtual TTool* GetActiveTool();
  virtual int32_t GetActiveToolIndex();
  virtual void SetActiveTool(TTool* tool);
  // A negative index, or one past the last tool, becomes -1.
  virtual void SetActiveToolIndex(int32_t index);
  virtual void SetToolToAdd(TTool* tool);
  virtual TTool* AddTool(TTool* tool);
  // A new sub-tool built from the model: created by the model's
  // ElementClassName, named after the model, added to the list, attached to
  // the technology's property AttachToPropertyName when one is given, given
  // the model as SelfModel and built from it. Nil for a nil model or one
  // without a class; an unknown class or one that is no tool is reported to
  // the main tool ("Unknown class: ", "Class: ... is not a Tool") and gives nil.
  virtual TTool* CreateToolByModel(TToolModel* model);
  // A new tool of the registered class (no retry with "T"; nil when
  // unknown), named and added to the list.
  virtual TTool* CreateTool(const std::string& className, const std::string& name);
  virtual TTool* InsertTool(int index, TTool* tool);
  // Detaches the tool from the list without freeing it.
  virtual void RemoveTool(TTool* tool);
  // Frees the tool unless another owner keeps it.
  virtual void FreeTool(TTool* tool);

  // Frees the sending tool.
  void on_tm_EndTask(TNelpaMessage*& message, bool& handled) override;
  // True when every tool may quit (asked in order until the first refusal).
  bool IsPossibleToQuit() override;
  // The tool part, then every tool, all of them asked.
  bool ReadyForZeroActivity() override;
  void EndZeroActivity() override;
  // The tool part, then the sub-tools unless DynamicTool is set.
  void CreateSelfByModel() override;
  // A sub-tool for each model in SelfModel's "TOOLS", in order.
  void CreateDynamicPart() override;
  // UpdateModel, then frees every tool of the list.
  void DestroyDynamicPart() override;
  // The tool part, then UpdateModel of every tool.
  void UpdateModel() override;

  // The tool list; created and added as a child on first use.
  TTools* GetTools();
  // Frees the present list and keeps the given one without adopting it (a
  // list kept so is freed by the next call, unless another entity has taken
  // it in meanwhile).
  void SetTools(TTools* tools);
  // True when there is no tool list yet or it is empty.
  bool NoTools() const;
  // The list's element at the index as a tool (nil for another element);
  // an index out of range raises EListError.
  TTool* GetTool(int index);
  void PutTool(int index, TTool* tool);
  TTool* GetToolByName(const std::string& name);
  // Puts the tool into a field of the technology: a tool the field held is
  // freed through FreeTool and the new one added; an empty field takes the
  // tool, which is added unless already listed.
  void ExchangeFieldTool(TTool*& field, TTool* tool);

protected:
  void ForgetChild(TElement* child) override;

  TElementRef<TTools> FTools;
  int32_t FActiveToolIndex = 0;
};

// A pipeline: DoIt runs the tools first to last, each on the output of the
// one before; the technology's parameter list is handed to each tool.
class TSeqTechnology : public TTechnology {
  KUV_CLASS(TSeqTechnology)
public:
  void DoIt() override;
};

// Runs the tool at SelIndex, or ElseTool when the index names no tool. The
// else-tool is a child of the technology, not a member of its tool list.
class TSelectTechnology : public TTechnology {
  KUV_CLASS(TSelectTechnology)
public:
  void DoIt() override;

  int32_t GetSelIndex() const { return FSelIndex; }
  void SetSelIndex(int32_t value) { FSelIndex = value; }
  TTool* GetElseTool() const { return FElseTool; }
  // A tool is kept and added as a child; nil is ignored.
  void SetElseTool(TTool* tool);

protected:
  void ForgetChild(TElement* child) override;

  TElementRef<TTool> FElseTool;
  int32_t FSelIndex = 0;
};

} // namespace kuv
