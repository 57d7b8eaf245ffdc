// The log-linear module: its own statements on the run frame.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "frame/run_frame.h"
#include "frame/statements.h"
#include "loglinear/state.h"

namespace loglinear {

// Module state outside the shared record, used only by the statement loop
// and the MODEL run.
struct StatementState {
  bool TableSeen = false;
  bool DataSeen = false;
  std::int32_t PreRowChoice = 0;
  std::int32_t PreColumnChoice = 0;
};

// Raw residuals in elements 0 .. N-1, standardized residuals in N .. 2N-1.
using ResidualArray = std::array<float, WorkArray::kSize>;

class LogLinearModule final : public frame::Module {
 public:
  // The zavi program's profile: its statements and how its frame differs.
  static const frame::ModuleProfile& profile();
  void resetOptions() override;
  void setOption(int digit) override;

 private:
  frame::Flow table(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow data(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow add(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow start(const frame::StatementLine& line, frame::Frame& frame);
  frame::Flow pre(const frame::StatementLine& line);
  frame::Flow design(frame::Frame& frame);
  frame::Flow model(const frame::StatementLine& line, frame::Frame& frame);

  LogLinearState state_;
  StatementState statements_;
  ResidualArray residuals_{};
};

}  // namespace loglinear
