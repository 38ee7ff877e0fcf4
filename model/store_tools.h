// The tools of the element store: TSave and TLoad, the XML saver and loader, LoadElementFile.
#pragma once

#include "model/class_registry.h"
#include "model/recursors.h"

#include <cstdint>
#include <string>

namespace kuv {

struct TStoredClass;

// The writer of element trees as a tool: Input is the root of the tree,
// FileName the file. Progress and text messages 8 go to the main tool
// through the tool. Not registered: TSave is the registered writer.
class TNelpaSaver : public TRecursor {
  KUV_CLASS(TNelpaSaver)
public:
  // Every position names FileName.
  std::string NumberToPropertyName(int32_t number) override;

  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  bool GetNoGandalf() const { return FNoGandalf; }
  void SetNoGandalf(bool value) { FNoGandalf = value; }

  std::string Comment = "No comment";

protected:
  std::string FFileName;
  bool FNoGandalf = false;
};

// Writes the binary format. DoIt raises what the save raises; the file
// named is then left as it was.
class TStreamSaver : public TNelpaSaver {
  KUV_CLASS(TStreamSaver)
public:
  void DoIt() override;
};

// The registered name of the binary writer.
class TSave : public TStreamSaver {
  KUV_CLASS(TSave)
public:
  // A writer of that file, in one step.
  static TSave* CreateAll(const std::string& fileName);
};

// The reader of element files as a tool: FileName names the file, Output
// receives the loaded root, which the caller then owns; the class table of
// the last load stays a child of the tool. Not registered: TLoad is the
// registered reader.
class TNelpaLoader : public TTool {
  KUV_CLASS(TNelpaLoader)
public:
  // Position 0 is FileName, any other ContainerEntity.
  std::string NumberToPropertyName(int32_t number) override;

  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  TEntity* GetContainerEntity() const { return FContainerEntity; }
  void SetContainerEntity(TEntity* value) { FContainerEntity = value; }
  // The scratch list of the elements loaded so far, while loading; nil otherwise.
  TQuickEntity* Get_Container() const { return FContainer; }
  TNelpaClasses* ClassTable() const { return FClassTable; }

protected:
  // Keeps the class table of a load as a child (the previous one is freed).
  void AdoptClassTable(TNelpaClasses* table);
  void ForgetChild(TElement* child) override;

  std::string FFileName;
  TElementRef<TEntity> FContainerEntity;
  TElementRef<TQuickEntity> FContainer;
  TElementRef<TNelpaClasses> FClassTable;
};

// Reads the binary format; a file of the old stream format goes to UseOldLoader.
class TStreamLoader : public TNelpaLoader {
  KUV_CLASS(TStreamLoader)
public:
  // Raises EBadStreamName, EBadStream and what the load raises.
  void DoIt() override;
  // Reads a "TPF0" file with the registered old-format reader TLoader (named
  // after the file) and answers its Output; without that class it raises.
  virtual TElement* UseOldLoader(const std::string& fileName);
  // Each class record of the file as stored, before it is taken: here a
  // stored kind 2 becomes 9 (RemapStoredCharKinds).
  virtual void LoadClass(TStoredClass& record);
  // Each element reference read for a property of the element being read,
  // before it is set; true when the loader dealt with it (the property then
  // stays as it is). Here false: every reference is set as stored.
  virtual bool SetProperty(TElement* element, const std::string& property, TElement* value);
};

// The registered name of the binary reader.
class TLoad : public TStreamLoader {
  KUV_CLASS(TLoad)
public:
  // A reader of that file, in one step.
  static TLoad* CreateAll(const std::string& fileName);
};

// Writes the XML form; a failure is shown to the user and leaves the file
// as it was. Created by code, not registered.
class TNelpaXMLSaver : public TNelpaSaver {
  KUV_CLASS(TNelpaXMLSaver)
public:
  void DoIt() override;
};

// Reads the XML form. Input, when set, receives the top-level elements.
// Created by code, not registered.
class TNelpaXMLLoader : public TNelpaLoader {
  KUV_CLASS(TNelpaXMLLoader)
public:
  void DoIt() override;
  int64_t GetXMLSize() const { return FXMLSize; }

private:
  int64_t FXMLSize = 0;
};

// Loads one file with a TLoad and answers its Output, nil when loading
// raised (the exception is swallowed); the loader is freed in both cases.
TElement* LoadElementFile(const std::string& fileName);

// Registers TSave and TLoad (idempotent).
void RegisterStoreToolsClasses();

} // namespace kuv
