// Page-layout rectangle entities and the extent record of a map-data path.
#include "geometry/page_layout.h"

#include "geometry/coordinates.h"
#include "model/element_store.h"
#include "platform/date_time.h"
#include "platform/handles.h"

namespace kuv {

// --- TDrawRectangle ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDrawRectangle, TRectEntity, "Coordinates") {
  using T = TDrawRectangle;
  b.FieldInteger<&T::FPenColor>("PenColor");
  b.FieldEnumeration<&T::FPenStyle>("PenStyle", &PenStyleNames());
  b.FieldFloat<&T::FPenWidth>("PenWidth");
  b.FieldInteger<&T::FBrushColor>("BrushColor");
  b.FieldEnumeration<&T::FBrushStyle>("BrushStyle", &BrushStyleNames());
}

TElement* TDrawRectangle::CreateEnvelope() {
  TElement* envelope = TRectEntity::CreateEnvelope();
  // The base method makes the object, so the pen and brush are copied only when it really is a
  // TDrawRectangle; an envelope of another class is returned as the base made it.
  if (auto* e = As<TDrawRectangle>(envelope)) {
    e->FPenWidth = FPenWidth;
    e->FPenColor = FPenColor;
    e->FPenStyle = FPenStyle;
    e->FBrushColor = FBrushColor;
    e->FBrushStyle = FBrushStyle;
  }
  return envelope;
}

void TDrawRectangle::SetPen(const TPen& aPen) {
  FPenColor = aPen.Color;
  FPenStyle = aPen.Style;
}

void TDrawRectangle::SetBrush(const TBrush& aBrush) {
  FBrushColor = aBrush.Color;
  FBrushStyle = aBrush.Style;
}

// --- TText ---------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TText, TRectEntity, "Coordinates") {
  using T = TText;
  b.FieldString<&T::FText>("Text");
  b.FieldFloat<&T::FOrientation>("Orientation");
  b.FieldInteger<&T::FColor>("Color");
  b.FieldString<&T::FFontName>("FontName");
  b.FieldSet<&T::FFontStyle>("FontStyle", kFontStyleCount);
  // Described as an unsigned byte, so its range is 0 to 255.
  b.FieldInteger<&T::FCharset>("Charset", TOrdType::otUByte);
}

TElement* TText::CreateEnvelope() {
  TElement* envelope = TRectEntity::CreateEnvelope();
  if (auto* e = As<TText>(envelope)) {
    e->FText = FText;
    e->FFontName = FFontName;
    e->FFontStyle = FFontStyle;
    e->FCharset = FCharset;
    e->FColor = FColor;
    e->FOrientation = FOrientation;
    // This class has no field for the height, so it is copied through the getter and setter,
    // unlike the values above.
    e->SetHeight(GetHeight());
  }
  return envelope;
}

// Makes the height follow the extent: MinY 10 and MaxY 35 give 25. The inherited Update is not
// called, so a height set by hand lasts only until the next Update.
void TText::Update() { SetHeight(GetMaxY() - GetMinY()); }

void TText::Load(TValueReader& reader, TEntity* index) {
  TRectEntity::Load(reader, index);
  // The values are taken one after another with nothing here to name them, so this order must
  // match Save exactly. Colour, font name, style and character set are not among the values read
  // here.
  FText = reader.ReadString();
  FOrientation = reader.ReadFloat();
  SetHeight(reader.ReadFloat());
}

void TText::Save(TValueWriter& writer) {
  TRectEntity::Save(writer);
  writer.WriteString(FText);
  writer.WriteFloat(FOrientation);
  writer.WriteFloat(GetHeight());
}

void TText::SetFont(const TFont& aFont) {
  FFontName = aFont.Name;
  FColor = aFont.Color;
  FFontStyle = aFont.Style;
  FCharset = aFont.Charset;
}

// --- TSelectedElement ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSelectedElement, TRectEntity, "Coordinates") {
  b.String<&TSelectedElement::GetSelectName, nullptr>("SelectName");
}

TRectEntity* TSelectedElement::GetSel() const {
  // Handle 0 means no target and is not looked up. The handle is resolved again on each call
  // instead of keeping a pointer, and an object that is not a rectangle entity also gives null.
  return FSelHandle ? As<TRectEntity>(static_cast<TObject*>(ResolveHandle(FSelHandle))) : nullptr;
}

void TSelectedElement::SetSel(TRectEntity* element) {
  // Null clears the target by storing 0, which GetSel reads as none.
  FSelHandle = element ? element->Handle() : 0;
}

std::string TSelectedElement::GetSelectName() const {
  // An exception while finding the target or reading its name ends as an empty string, so a caller
  // cannot tell that case from a missing target or one without a name.
  try {
    TRectEntity* sel = GetSel();
    return sel ? sel->GetName() : std::string();
  } catch (...) {
    return {};
  }
}

// --- TPathRectInfoElement ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPathRectInfoElement, TRectEntity, "Coordinates") {
  using T = TPathRectInfoElement;
  b.FieldString<&T::FPath>("Path");
  b.FieldFloat<&T::FaTime>("aTime");
  b.FieldFloat<&T::FCheckSum>("CheckSum");
  b.FieldBoolean<&T::FA>("A");
  b.FieldBoolean<&T::FL>("L");
  b.FieldBoolean<&T::FP>("P");
  b.FieldBoolean<&T::FT>("T");
  b.FieldBoolean<&T::FR>("R");
  // Derived from aTime and without a setter, so it is not stored; aTime itself is the value to
  // keep.
  b.String<&T::GetaTimeString, nullptr>("aTimeString").Stored(false);
}

// Path, aTime and CheckSum keep their values, so a record can be filled again for the same path; a
// caller that changes the path must set them itself.
void TPathRectInfoElement::Reset() {
  GetRect()->Reset();
  FA = FL = FP = FT = FR = false;
}

// There is no special case for a time that was not set: the default 0 is converted like any other
// value.
std::string TPathRectInfoElement::GetaTimeString() const { return DateTimeToText(FaTime); }

} // namespace kuv
