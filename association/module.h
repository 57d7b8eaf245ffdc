// The association module's statements: TABLE, DATA, WEIGHTS, RWT, CWT,
// MODEL, RESTRICT and EXECUTE (the frame runs the common ones).
#pragma once

#include <array>
#include <string_view>

#include "association/analysis.h"
#include "association/state.h"
#include "frame/run_frame.h"

namespace association {

class AssociationModule final : public frame::Module {
 public:
  // The quorva program's profile: its statements and how its frame differs.
  static const frame::ModuleProfile& profile();
  void resetOptions() override;
  void setOption(int digit) override;

 private:
  frame::Flow table(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow data(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow weights(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow marginWeights(bool rows, frame::Frame& frame);
  frame::Flow rowWeights(frame::Frame& frame) { return marginWeights(true, frame); }
  frame::Flow columnWeights(frame::Frame& frame) { return marginWeights(false, frame); }
  frame::Flow model(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow restrict(frame::Frame& frame);
  frame::Flow execute(frame::Frame& frame);
  // One read of a whole table in the value order of DATA and WEIGHTS
  // (groups, rows, columns fastest) into a table stored rows fastest.
  bool readTable(Array3<kMaxRows, kMaxColumns, kMaxGroups>& table, const frame::StatementLine& line,
                 int firstNameColumn, bool usesFormat, frame::Frame& frame);
  void readMarginWeights(int n, std::array<std::int32_t, kMaxGroups + 1>& unitWeightFlags,
                         bool scoresRestricted, Array3<kMaxRows, kMaxGroups>& weights,
                         frame::Frame& frame);

  AssociationState state_;
  AnalysisWork work_;
  std::array<double, kMaxRows * kMaxColumns * kMaxGroups> readOrder_{};
};

}  // namespace association
