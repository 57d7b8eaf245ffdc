// The statements of the rate-adjustment program: TABLE, DATA, RATES,
// CONTRASTS, OPTIONS and EXECUTE.
#pragma once

#include "frame/run_frame.h"
#include "rates/jackknife.h"
#include "rates/state.h"

namespace rates {

// "AN INVALID STANDARD GROUP WAS SELECTED." with its second line.
void writeInvalidStandardGroupWarning(frame::Report& report);

class RateAdjustmentModule final : public frame::Module {
 public:
  // The selvo program's profile: its statements and how its frame differs.
  static const frame::ModuleProfile& profile();
  void resetOptions() override;
  void setOption(int digit) override;

  const RateState& state() const { return state_; }

 private:
  frame::Flow table(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow data(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow rates(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow contrasts(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow execute(frame::Frame& frame);

  RateState state_;
  AnalysisWork work_;
};

// The first blank-delimited token from column 6 and the 8 columns that
// begin with the blank ending it, as RATES reads them.
struct RateTokens {
  bool complete = false;  // a token that ends before column 81
  std::int32_t rateType = 0;
  std::int32_t standardGroup = 0;
};
RateTokens scanRateTokens(const frame::StatementLine& line);

}  // namespace rates
