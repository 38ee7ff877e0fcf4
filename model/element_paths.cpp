// Element paths: values and objects named by a text path from a starting object.
#include "model/element_paths.h"

#include "model/class_registry.h"
#include "model/elements.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "platform/exceptions.h"
#include "platform/locale_text.h"
#include "platform/utf8.h"

namespace kuv {

namespace {

// The forms differ in how a path may end: List accepts an ELEMENT step, Element accepts a closing
// search, and Text needs a property name at the end.
enum class TPathForm { Text, List, Element };

const TCharSet pathSeparators{U'.', U'(', U')'};

// What a walk ends with: the object reached and the last segment, or the
// lines of an ELEMENT step, or (element form) a search that ended the path.
struct TPathEnd {
  // Null when a search that ended the path found nothing.
  TObject* object = nullptr;
  // Left unresolved by walk, because the caller decides whether it is read as text or as an
  // object.
  std::string lastSegment;
  bool endedBySearch = false;
  bool isList = false;
  std::vector<std::string> lines;
};

// The 1-based character position of a 1-based byte position.
int charPosition(std::string_view path, int bytePosition) {
  // Error messages count characters while the parser counts bytes. In "č.x" the dot is byte 3: the
  // two bytes before it are one character, so the result is 2. A position past the end of the path
  // adds the excess unchanged.
  if (bytePosition <= 1) return bytePosition;
  size_t bytes = std::min(path.size(), static_cast<size_t>(bytePosition - 1));
  return static_cast<int>(Utf8Length(path.substr(0, bytes))) + 1 +
         (bytePosition - 1 - static_cast<int>(bytes));
}

std::string separatorText(char32_t separator) {
  std::string text;
  Utf8Append(text, separator);
  return text;
}

[[noreturn]] void syntaxError(int position, const char* expected) {
  throw ENelpa("Chyba syntaxe. .. na pozici " + std::to_string(position) + " očekávám \"" +
               expected + "\"");
}

std::string propertyText(TObject* object, std::string_view name) {
  if (auto* element = As<TElement>(object)) return element->GetPropertyStringByName(name);
  return GetPropStringByName(object, name);
}

// Each pass reads one segment, and the separator behind it decides the step. In "Map.Name" the dot
// makes Map an object property to follow; Name ends the path, so it is returned in lastSegment
// with the Map object.
TPathEnd walk(TObject* start, std::string_view path, TPathForm form) {
  TPathEnd end;
  TObject* current = start;
  std::string lastSearchArgument;
  int position = 1;
  for (;;) {
    // Catches a null start as well as a property or search of the previous pass that gave no
    // object, so the steps below can use current freely.
    if (!current) throw ENelpa("Chyba ... nenalezl jsem objekt " + lastSearchArgument);
    char32_t separator = 0;
    int next = 0;
    std::string segment = ReadTrimmedToken(path, pathSeparators, position, separator, next);
    position = next;
    switch (separator) {
    case U'.':
      // ELEMENT is a list step just in the List form and with a dot behind it; elsewhere it is an
      // ordinary property name.
      if (form == TPathForm::List && AsciiSameText(segment, "ELEMENT")) {
        auto* entity = As<TEntity>(current);
        if (!entity) {
          if (As<TElement>(current))
            throw ENelpa("Poslední objekt není Entita - nelze vytvořit seznam !");
          throw ENelpa("Poslední objekt není ani Element, natož Entita !");
        }
        // The name behind ELEMENT is the property read from each child, and it has to end the
        // path.
        std::string name = ReadTrimmedToken(path, pathSeparators, position, separator, next);
        if (separator != 0) throw ENelpa("Chybné zakončení příkazu: " + separatorText(separator));
        end.isList = true;
        for (int i = 0, n = entity->Count(); i < n; ++i)
          if (TElement* child = entity->At(i))
            end.lines.push_back(child->GetPropertyStringByName(name));
        return end;
      }
      current = GetPropObjectByName(current, segment);
      break;
    case U'(': {
      const int openAt = position - 1; // byte position of the "("
      auto* entity = As<TEntity>(current);
      // The message points at the character before the bracket: in "Map.Sub(X)" the bracket is
      // character 8 and 7 is reported.
      if (!entity)
        throw ENelpa("Objekt na pozici " + std::to_string(charPosition(path, openAt) - 1) +
                     " není Entita ... nelze prohledávat");
      char32_t closing = 0;
      std::string argument = ReadTrimmedToken(path, pathSeparators, position, closing, next);
      lastSearchArgument = argument;
      // Stays null when nothing matches or the word before the bracket is neither search name. An
      // unknown class name raises EClassNotFound instead.
      TElement* found = nullptr;
      if (AsciiSameText(segment, "FINDELEMENTBYNAME"))
        found = entity->FindElementName(argument);
      else if (AsciiSameText(segment, "FINDELEMENTBYCLASS"))
        found = entity->FindElementClass(FindRegisteredClass(argument));
      // When the path ends inside the bracket, the position reported is one past its last
      // character: 4 for "A(B".
      if (closing != U')')
        syntaxError(closing ? charPosition(path, next - 1) : static_cast<int>(Utf8Length(path)) + 1,
                    ")");
      const int closeAt = next - 1; // byte position of the ")"
      char32_t after = 0;
      // Read for the separator behind the ")" alone. The arguments are the other way round here:
      // reading starts at next, and position receives the place where the following pass
      // continues.
      ReadTrimmedToken(path, pathSeparators, next, after, position);
      // An object is a complete answer for the Element form alone; the other two need a dot and a
      // property to read from it.
      if (form == TPathForm::Element && after == 0) {
        end.object = found;
        end.endedBySearch = true;
        return end;
      }
      if (after != U'.') syntaxError(charPosition(path, closeAt), ".");
      current = found;
      break;
    }
    case U')':
      break;
    default:
      end.object = current;
      end.lastSegment = std::move(segment);
      return end;
    }
  }
}

} // namespace

std::string ExecuteCommandLine(TObject* start, std::string_view path) {
  TPathEnd end = walk(start, path, TPathForm::Text);
  return propertyText(end.object, end.lastSegment);
}

std::vector<std::string> ExecuteCommandLineToList(TObject* start, std::string_view path) {
  TPathEnd end = walk(start, path, TPathForm::List);
  if (end.isList) return std::move(end.lines);
  // A path without an ELEMENT step gives a list of one line, the same text that ExecuteCommandLine
  // returns.
  return {propertyText(end.object, end.lastSegment)};
}

TElement* ExecuteCommandLineToElement(TObject* start, std::string_view path) {
  TPathEnd end = walk(start, path, TPathForm::Element);
  // A search result is already the answer; otherwise the last segment is still to be read as an
  // object property. An object that is not an element gives null.
  if (end.endedBySearch) return As<TElement>(end.object);
  return As<TElement>(GetPropObjectByName(end.object, end.lastSegment));
}

// --- the operations of TElement ----------------------------------------------------------

std::string TElement::ExecuteCommandLine(std::string_view path) {
  // The kuv:: is needed: inside the class the plain name finds the member, which hides the free
  // function. The same holds for the two below.
  return kuv::ExecuteCommandLine(this, path);
}

std::vector<std::string> TElement::ExecuteCommandLineToList(std::string_view path) {
  return kuv::ExecuteCommandLineToList(this, path);
}

TElement* TElement::ExecuteCommandLineToElement(std::string_view path) {
  return kuv::ExecuteCommandLineToElement(this, path);
}

} // namespace kuv
