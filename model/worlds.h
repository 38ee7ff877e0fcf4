// The world: root entity of the running system, and its lazily created children.
#pragma once

#include "model/elements.h"

#include <exception>

namespace kuv {

struct TWinMessage;
class TNelpaMessage;
class TTechnology;
class TSystemRegister;

// The data of the project: scripts and tools reach the models under its child "Data".
class TObjectModel : public TOwnerEntity {
  KUV_CLASS(TObjectModel)
};

// Scratch space of the tools.
class TWorkPlace : public TOwnerEntity {
  KUV_CLASS(TWorkPlace)
};

// What scripts see of the application object.
class TApplication : public TObject {
  KUV_CLASS(TApplication)
public:
  static TApplication& Instance();
};

// The root entity. One world per run, created by the main tool at start and
// kept in the global world reference. Its children appear on first use; a
// role setter frees the previous child of that role (destroyed unless
// another owner keeps it). A role reads nil (or, for those made on first use,
// a new child) once its child leaves the world or is freed. Destroying the
// world frees the tree; the class registry survives it (see TNelpaClasses).
class TWorld : public TEntity {
  KUV_CLASS(TWorld)
public:
  TWorld();

  ~TWorld() override;

  virtual void Error();
  // The dispatcher of element messages (see DeliverMessage); other messages
  // are left alone.
  virtual void HandleWinMessage(TWinMessage& message, bool& handled);
  virtual void HandleException(TObject* sender, const std::exception& exception);

  // Hands a posted element message to its receiver, or to the main tool when
  // it has none (the message's Receiver then reads as the main tool; with no
  // main tool nobody gets it), and frees it unless an entity holds it (see
  // TNelpaMessage). A receiver that was freed after posting is not called.
  // An exception in a handler is swallowed and the message is still freed.
  void DeliverMessage(TNelpaMessage* message, bool& handled);

  // Makes this world the application's dispatcher and exception handler,
  // until it is destroyed.
  void AttachToApplication();

  TTechnology* GetMainTool();
  void SetMainTool(TTechnology* tool);
  TSystemRegister* GetSystemRegister();
  void SetSystemRegister(TSystemRegister* value);
  TOwnerEntity* GetObjectClasses() const { return FObjectClasses; }
  void SetObjectClasses(TOwnerEntity*) {}
  TWorkPlace* GetWorkPlace();
  void SetWorkPlace(TWorkPlace* value);
  TObjectModel* GetObjectModel();
  void SetObjectModel(TObjectModel* value);
  const std::string& GetUID() const { return FUID; }
  void SetUID(const std::string& uid) { FUID = uid; }
  void SetTestElement(TOwnerElement* element);

  TApplication* GetApplication() const { return &TApplication::Instance(); }
  std::string GetApplicExeName() const;
  std::string GetApplicDir() const;
  std::string GetApplicHelpFile() const;
  void SetApplicHelpFile(const std::string& v);
  std::string GetApplicHint() const;
  void SetApplicHint(const std::string& v);
  bool GetApplicShowHint() const;
  void SetApplicShowHint(bool v);
  int32_t GetApplicHintColor() const;
  void SetApplicHintColor(int32_t v);
  int32_t GetApplicHintPause() const;
  void SetApplicHintPause(int32_t v);
  TObject* GetApplicMainForm() const { return nullptr; }
  std::string GetApplicTitle() const;
  void SetApplicTitle(const std::string& v);

  // Keeps the role fields in step when a role child leaves the world.
  void RemoveElement(TElement* element) override;

private:
  template <class T> T* role(TElementRef<T>& field, const char* name);
  template <class T> void setRole(TElementRef<T>& field, T* value);

  TElementRef<TTechnology> FMainTool;
  TElementRef<TSystemRegister> FSystemRegister;
  TElementRef<TOwnerEntity> FObjectClasses;
  TElementRef<TWorkPlace> FWorkPlace;
  TElementRef<TObjectModel> FObjectModel;
  std::string FUID;
};

// The one global world reference (nullptr until the main tool creates it).
TWorld* World();
void SetWorld(TWorld* world);

// The element last written to a world's TestElement (nil once it is freed).
TOwnerElement* TestElement();

void RegisterWorldsClasses();

} // namespace kuv
