// Published properties read and written as text, by name or by number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

class TObject;
struct TPropInfo;

// Every routine takes the object first; for nil it does nothing and gives
// the empty text, -1, nil, false or 0. Reads never fail towards the caller
// ("Err Ord Value", "Err Value" or the empty text stand for a failed read);
// writes never fail towards the caller (a failing setter is reported to the
// user as "Error filling property <name> by string <text>").

int GetPropCount(const TObject* object);
std::string GetPropNameByIndex(const TObject* object, int index);
int GetPropIndexByName(const TObject* object, std::string_view name);
std::string GetPropStringByIndex(const TObject* object, int index);
std::string GetPropStringByName(const TObject* object, std::string_view name);
void SetPropStringByIndex(TObject* object, int index, const std::string& text);
// True when the object has a property of that name, whether or not setting succeeded.
bool SetPropStringByName(TObject* object, std::string_view name, const std::string& text);
TObject* GetPropObjectByName(const TObject* object, std::string_view name);
// Stores value when the property has a setter, is of kind tkClass and value
// is nil or of the property's class; true when stored.
bool SetPropObjectByName(TObject* object, std::string_view name, TObject* value);
std::string GetPropStringByInfo(const TObject* object, const TPropInfo* info);
void SetPropStringByInfo(TObject* object, const TPropInfo* info, const std::string& text);
// As SetPropStringByInfo, but a value the setter refuses is answered with false instead of
// being shown to the user (for callers that collect their own report).
bool TrySetPropStringByInfo(TObject* object, const TPropInfo* info, const std::string& text);

} // namespace kuv
