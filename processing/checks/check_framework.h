// The check framework: error elements and their layers, the check tool base, the check
// technology that runs checks over a layer, and the two attribute checks.
#pragma once

#include "geometry/features.h"
#include "model/technologies.h"

#include <cstdint>
#include <set>
#include <string>

namespace kuv {

class TCondition;
class TIntegerListElement;

// A recorded failure: a feature that shares the failing feature's geometry
// (it becomes one more owner of it, never a copy) and bears the check's
// error code, the message as its name and, for checks that find one, the
// error position. Created by a check and owned by the check's error
// collection; freeing it leaves the geometry with its feature. When a
// solver frees the geometry itself, the element has none and keeps the
// extent the geometry had when it was recorded or last drawn.
class TErrorGeometryElement : public TGeometryElement {
  KUV_CLASS(TErrorGeometryElement)
public:
  // Copies the geometry's extent into the element's own, which stands
  // once the geometry is gone; nothing without a geometry.
  void KeepExtent();
  int32_t GetErrorCode() const { return FErrorCode; }
  void SetErrorCode(int32_t value) { FErrorCode = value; }
  double GetErrX() const { return FErrX; }
  void SetErrX(double value) { FErrX = value; }
  double GetErrY() const { return FErrY; }
  void SetErrY(double value) { FErrY = value; }

private:
  int32_t FErrorCode = 0;
  double FErrX = 0;
  double FErrY = 0;
};

// A layer of error elements.
class TErrorElementCollection : public TGeometryElementCollection {
  KUV_CLASS(TErrorElementCollection)
};

// The base of checks: DoIt examines Input (CheckInput) and leaves 0 in Error
// when it passes, else the check's error number. Failures are recorded by
// AddErrorElement into the error collection (Errors, a child of the check
// made on first access and its Output); known errors met again go to the
// collection "SKIP-" + name instead. Both collections, and everything they
// hold, live as long as the check unless a script takes them away.
class TCheckTool : public TTool {
  KUV_CLASS(TCheckTool)
public:
  virtual int32_t GetErrorNumber();
  virtual std::string GetErrorMsg();
  virtual std::string GetResultMsg();
  virtual bool CheckInput();
  virtual std::string GetErrorTxt();
  virtual void Reset();
  virtual TErrorGeometryElement* CreateErrorElement();
  // Whether the existing error element stands for the current failure;
  // aSkipKnown tells that it is one of the known errors.
  virtual bool CHeckErrorElement(TErrorGeometryElement* aErr, bool& aSkipKnown);

  void DoIt() override;

  // Records the current failure of Input (when CreateErrorElements is set
  // and Input is a feature with geometry).
  void AddErrorElement();

  TErrorElementCollection* GetErrors();
  TErrorElementCollection* GetSkippedErrors();
  bool GetHasErrors() const;
  bool GetHasSkippedErrors() const;

  void SetErrorTxt(const std::string& value) { FErrorTxt = value; }
  bool GetDontSendErrors() const { return FDontSendErrors; }
  void SetDontSendErrors(bool value) { FDontSendErrors = value; }
  bool GetCheckGeometry() const { return FCheckGeometry; }
  void SetCheckGeometry(bool value) { FCheckGeometry = value; }
  int32_t GetErrorCode() const { return FErrorCode; }
  void SetErrorCode(int32_t value) { FErrorCode = value; }
  bool GetFullCheck() const { return FFullCheck; }
  void SetFullCheck(bool value) { FFullCheck = value; }
  bool GetCreateErrorElements() const { return FCreateErrorElements; }
  void SetCreateErrorElements(bool value) { FCreateErrorElements = value; }
  TEntity* GetKnownErrors() const { return FKnownErrors; }
  void SetKnownErrors(TEntity* value) { FKnownErrors = value; }
  int32_t GetErrorCount() const { return FErrorCount; }
  void SetErrorCount(int32_t value) { FErrorCount = value; }

protected:
  // The element the attribute checks look at: Input, or its geometry when
  // CheckGeometry is set and Input is a feature.
  TElement* checkedObject();

  std::string FErrorTxt;
  bool FDontSendErrors = false;
  bool FCheckGeometry = false;
  int32_t FErrorCode = 0;
  bool FFullCheck = false;
  bool FCreateErrorElements = false;
  int32_t FErrorCount = 0;
  TElementRef<TEntity> FKnownErrors;
  TElementRef<TErrorElementCollection> FErrors;
  TElementRef<TErrorElementCollection> FSkippedErrors;
};

// Runs its tools over the features of its Input, every check tool with
// FullCheck and CreateErrorElements set, and gathers the checks' error
// collections in a new output collection named Comment (a child of the
// technology, made by every run). The progress run it starts is ended when
// the technology is freed.
class TCheckAndCreateErrorElements : public TTechnology {
  KUV_CLASS(TCheckAndCreateErrorElements)
public:
  void DoIt() override;

  TEntity* GetKnownErrors() const { return FKnownErrors; }
  void SetKnownErrors(TEntity* value) { FKnownErrors = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

private:
  TElementRef<TEntity> FKnownErrors;
  std::string FComment;
};

// Answers whether an integer property of Input takes one of a list of
// values (the opposite with Exclude). The list is a child of the filter.
class TIntegerPropertyFilter : public TBooleanTool {
  KUV_CLASS(TIntegerPropertyFilter)
public:
  void DoIt() override;

  TIntegerListElement* GetValues();
  // Frees the present list and adopts the given one as a child.
  void SetValues(TIntegerListElement* value);
  // The values joined with ",".
  std::string GetValuesString();
  // Appends each comma-separated piece (trimmed) that is an integer.
  void SetValuesString(const std::string& value);
  void SetNextValue(int32_t value);

  const std::string& GetPropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& value) { FPropertyName = value; }
  bool GetExclude() const { return FExclude; }
  void SetExclude(bool value) { FExclude = value; }
  int32_t GetLastValue() const { return FLastValue; }

private:
  std::string FPropertyName;
  bool FExclude = false;
  int32_t FLastValue = 0;
  TElementRef<TIntegerListElement> FValues;
};

// A check by a condition of the condition language. The condition is
// compiled once per text and kept; a text that does not compile, or whose
// evaluation raises, is reported once per check and text, and every element
// it meets counts as failing (no error element is recorded for it).
class TCheckPropsTool : public TCheckTool {
  KUV_CLASS(TCheckPropsTool)
public:
  ~TCheckPropsTool() override;

  int32_t GetErrorNumber() override { return 1000; }
  std::string GetErrorMsg() override;
  bool CheckInput() override;

  const std::string& GetTestCondition() const { return FTestCondition; }
  void SetTestCondition(const std::string& value);
  const std::string& GetMsgProp() const { return FMsgProp; }
  void SetMsgProp(const std::string& value) { FMsgProp = value; }

private:
  void dropCondition();
  void reportCondition();

  std::string FTestCondition;
  std::string FMsgProp;
  TCondition* FCondition = nullptr; // the compiled FTestCondition, owned
  bool FCompiled = false;           // FCondition stands for the present text
  std::set<std::string> FReported;  // condition texts whose failure was shown
};

// A check that an integer property takes one of a list of values (through
// its own filter, a child made on first access); the failing values gather,
// sorted and without duplicates, in ErrorValues.
class TCheckPropsByFilter : public TCheckTool {
  KUV_CLASS(TCheckPropsByFilter)
public:
  int32_t GetErrorNumber() override { return 1100; }
  std::string GetErrorMsg() override;
  std::string GetResultMsg() override;
  bool CheckInput() override;

  TIntegerPropertyFilter* GetFilter();
  TIntegerListElement* GetErrorValues();
  std::string GetPropertyName() { return GetFilter()->GetPropertyName(); }
  void SetPropertyName(const std::string& value) { GetFilter()->SetPropertyName(value); }
  std::string GetValuesString() { return GetFilter()->GetValuesString(); }
  void SetValuesString(const std::string& value) { GetFilter()->SetValuesString(value); }
  bool GetExclude() { return GetFilter()->GetExclude(); }
  void SetExclude(bool value) { GetFilter()->SetExclude(value); }

private:
  TElementRef<TIntegerPropertyFilter> FFilter;
  TElementRef<TIntegerListElement> FErrorValues;
};

void RegisterCheckFrameworkClasses();

} // namespace kuv
