// A device that records the drawing operations a renderer calls, in model coordinates.
#pragma once

#include "drawing/device.h"
#include "drawing/page.h"

#include <vector>

namespace kuv::test {

// One recorded operation: a move or a line to a model point, or a pen.
struct TRecorded {
  enum Kind { Move, Line, Pen } kind;
  double X = 0, Y = 0;
  TPen pen;
};

// 1000 × 1000 pixels at `resolution` pixels a metre of paper, centred on
// (500, 500) at `scale`; the symbol scale as given.
class TRecordingDevice : public TDevice {
public:
  explicit TRecordingDevice(double scale = 1000, double virtualScale = 1000,
                            double resolution = 4000) {
    FPage->SetRect(0, 0, 1000, 1000);
    FPage->SetResolution(resolution, resolution);
    FProjection->ChangeProjection({500, 500}, scale, FPage);
    FProjection->SetVirtualScale(virtualScale);
  }
  TPen* GetPen() override { return &FPen; }
  void SetPen(const TPen& value) override {
    FPen = value;
    Ops.push_back({TRecorded::Pen, 0, 0, value});
  }
  void MoveTo(double X, double Y) override { Ops.push_back({TRecorded::Move, X, Y, {}}); }
  void LineTo(double X, double Y) override { Ops.push_back({TRecorded::Line, X, Y, {}}); }

  // The operations of one kind.
  std::vector<TRecorded> Of(TRecorded::Kind kind) const {
    std::vector<TRecorded> out;
    for (const TRecorded& op : Ops)
      if (op.kind == kind) out.push_back(op);
    return out;
  }

  TPen FPen;
  std::vector<TRecorded> Ops;
};

} // namespace kuv::test
