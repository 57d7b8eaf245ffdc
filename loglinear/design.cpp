#include "loglinear/design.h"

#include "frame/data_values.h"
#include "frame/runtime.h"
#include "loglinear/design_cards.h"

namespace loglinear {

namespace {

// The cards and rows follow the statement in the command file; the rows are
// always read free-field, whatever the data format.
class CommandFileDesignInput final : public DesignInput {
 public:
  explicit CommandFileDesignInput(frame::Frame& frame) : frame_(frame) {}

  frame::StatementLine nextCard() override {
    frame::StatementLine card;
    switch (frame_.commands().readStatement(card)) {
      case frame::ReadStatus::Ok:
        return card;
      case frame::ReadStatus::EndOfFile:
        frame::ioFailure(frame::IoError::EndOfFile, frame::IoStatement::Read,
                         frame_.commandFileName());
      case frame::ReadStatus::ReadError:
        break;
    }
    frame::ioFailure(frame::IoError::ReadFailure, frame::IoStatement::Read,
                     frame_.commandFileName());
  }

  void readRow(std::span<float> row) override { frame::readFollowOnValues(frame_, row); }

 private:
  frame::Frame& frame_;
};

}  // namespace

bool processDesignMatrices(LogLinearState& state, frame::Frame& frame) {
  CommandFileDesignInput input(frame);
  return processDesignCards(state, input, frame.report());
}

}  // namespace loglinear
