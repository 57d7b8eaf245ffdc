// Formatted writes: a compiled layout interpreted against typed values.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "frame/layout.h"
#include "frame/records.h"

namespace frame {

// One value of a write, or a run of values (an array section).
class Item {
 public:
  using Value = std::variant<std::int32_t, float, double, std::string_view,
                             std::span<const std::int32_t>, std::span<const float>,
                             std::span<const double>, std::span<const std::string_view>>;
  Item() : v_(std::int32_t{0}) {}
  Item(std::int32_t v) : v_(v) {}
  Item(float v) : v_(v) {}
  Item(double v) : v_(v) {}
  Item(std::string_view v) : v_(v) {}
  Item(const char* v) : v_(std::string_view(v)) {}
  Item(const std::string& v) : v_(std::string_view(v)) {}
  Item(std::span<const std::int32_t> v) : v_(v) {}
  Item(std::span<const float> v) : v_(v) {}
  Item(std::span<const double> v) : v_(v) {}
  Item(std::span<const std::string_view> v) : v_(v) {}
  const Value& value() const { return v_; }

 private:
  Value v_;
};

// One write: every write begins a new record and writes out the record in
// progress when it ends.
void writeRecords(RecordSink& sink, const Layout& layout, std::span<const Item> items);
inline void writeRecords(RecordSink& sink, const Layout& layout,
                         std::initializer_list<Item> items = {}) {
  writeRecords(sink, layout, std::span<const Item>(items.begin(), items.size()));
}

}  // namespace frame
