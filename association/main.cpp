// The quorva program: the frame with the association module's statements.
#include <memory>

#include "association/module.h"
#include "frame/run_frame.h"

int main(int argc, char** argv) {
  frame::Frame frame(association::AssociationModule::profile(), argc, argv);
  auto module = std::make_unique<association::AssociationModule>();
  return frame.run(*module);
}
