// Registration of the classes of the script library.
#include "library/register_classes.h"

#include "exchange/register_classes.h"
#include "library/element_tools.h"
#include "library/file_tools.h"
#include "library/geometry_tools.h"
#include "library/network_tools.h"
#include "library/number_tools.h"
#include "library/printer_tools.h"
#include "library/script_tools.h"
#include "library/string_tools.h"
#include "library/table_tools.h"
#include "model/class_registry.h"

namespace kuv {

// Fills the class registry in three steps: the tools around the interpreter, then the listed
// library tools one by one through RegisterElementClass, then the exchange classes. The list holds
// addresses of static class objects, so nothing is instantiated or owned here. A tool written for
// this library needs its own entry in the list, as nothing else in this function would register
// it. The sequence of entries is the sequence of registration, so moving one changes the order in
// which the registry receives them.
void RegisterScriptLibraryClasses() {
  // The flag lives as long as the program and has no lock, so the first call should finish before
  // other threads can call this function.
  static bool done = false;
  if (done) return;
  // Set ahead of the work, so a nested call returns at once. An exception from a registration
  // leaves it set too, and a later call then does not resume the list.
  done = true;
  // Has a done flag of its own: if it was called directly before, it adds nothing here, and its
  // seven classes keep the earlier position.
  RegisterScriptToolsClasses();
  // The standard library, in its unit's order.
  for (const TClass* cls : {
           &TCompareValue::StaticClass(),
           &TCompareDateTime::StaticClass(),
           &TNow::StaticClass(),
           &TWGet::StaticClass(),
           &THTTP_POST::StaticClass(),
           &TFindOrCreateElement::StaticClass(),
           &TFindClassInOwnersWithOwner::StaticClass(),
           &TGetPropertyStringByName::StaticClass(),
           &TSetPropertyStringByName::StaticClass(),
           &TSumProperty::StaticClass(),
           &TAverageProperty::StaticClass(),
           &TSumVectors::StaticClass(),
           &TCat::StaticClass(),
           &TStringToInteger::StaticClass(),
           &TStringToDelimiter::StaticClass(),
           &TStringCopy::StaticClass(),
           &TStringReplace::StaticClass(),
           &TStringTranslate::StaticClass(),
           &TUpperCase::StaticClass(),
           &TConvertCodePage::StaticClass(),
           &TInc::StaticClass(),
           &TRoundTo::StaticClass(),
           &TAngle22PI::StaticClass(),
           &TDistance::StaticClass(),
           &T_Angle::StaticClass(),
           &TCreateElementCopy::StaticClass(),
           &TGetAbsoluteFilePath::StaticClass(),
           &TGetRelativeFilePath::StaticClass(),
           &TMoveElement::StaticClass(),
           &TRunProcess::StaticClass(),
           &TDeleteFile::StaticClass(),
           &TCopyFile::StaticClass(),
           &TRenameFile::StaticClass(),
           &TCopyDirectory::StaticClass(),
           &TForceDirectories::StaticClass(),
           &THTMLHelp::StaticClass(),
           &TPaletteColorToRGB::StaticClass(),
           &TDBTableDefinitionFromFile::StaticClass(),
           &TCreateTable::StaticClass(),
           &TGetSimpleGeometryByXY::StaticClass(),
           &TFileExists::StaticClass(),
           &TDirectoryExists::StaticClass(),
           &TExtractFileName::StaticClass(),
           &TExtractFilePath::StaticClass(),
           &TIsMyOwner::StaticClass(),
           &TLineAngleAtXY::StaticClass(),
           &TLineSwapDirection::StaticClass(),
           &TPrinterInfo::StaticClass(),
           &TWGS84toJTSK::StaticClass(),
           &TJTSKtoWGS84::StaticClass(),
           &TWGS84toGK::StaticClass(),
           &TGKtoWGS84::StaticClass(),
           &TGetAreaElement::StaticClass(),
           &THashString::StaticClass(),
       })
    RegisterElementClass(cls);
  // The definitions that TCreateTable and TDBTableDefinitionFromFile make.
  RegisterExchangeClasses();
}

} // namespace kuv
