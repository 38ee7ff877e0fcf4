// Element paths: values and objects named by a text path from a starting object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class TObject;
class TElement;

// A path is made of segments separated by ".", "(" and ")", each trimmed of
// blanks and NUL characters. A segment ended by "." names a class-typed
// published property whose object the walk goes on from; a segment ended by
// "(" names a search among an entity's children, FINDELEMENTBYNAME(name) or
// FINDELEMENTBYCLASS(class), which must be followed by "." (or, for the
// element form, may end the path); the last segment names the property that
// is read. In the list form, "ELEMENT." followed by a last property name
// reads that property of every child of the entity reached.
//
// Every failure raises ENelpa with the system's Czech text and 1-based
// character positions in the path: a nil object in the middle of the walk,
// a search on an object that is no entity, a missing ")" or ".", an
// unregistered class (the registry's own exception). A missing last
// property gives the empty text, an empty line or nil.

// The value, as text, of the property named by the last segment.
std::string ExecuteCommandLine(TObject* start, std::string_view path);
// One line with that value, or with an ELEMENT segment one line per child.
std::vector<std::string> ExecuteCommandLineToList(TObject* start, std::string_view path);
// The object that the whole path reaches, the last segment included; nil
// when it reaches nothing, or an object that is no element.
TElement* ExecuteCommandLineToElement(TObject* start, std::string_view path);

} // namespace kuv
