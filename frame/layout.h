// The field notation: a layout text compiled once into a list of edit
// descriptors, interpreted against the values of one write or one read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

enum class EditKind : std::uint8_t {
  // data edit descriptors (first, up to Z: isDataEdit counts on it)
  I,
  F,
  E,
  D,
  G,
  A,
  L,
  Z,
  // control and character-string edit descriptors
  Literal,
  X,
  T,
  TL,
  TR,
  Slash,
  Colon,
  BN,
  BZ,
  P,
  S,
  GroupOpen,
  GroupClose,
};

inline bool isDataEdit(EditKind kind) { return kind <= EditKind::Z; }

struct Descriptor;
// The column (counted from 0) after a positioning edit, X, TR, TL or T,
// applied at column `pos`; TL stops at the first column.
inline std::size_t positionAfter(const Descriptor& d, std::size_t pos);

// The net move of a run of positioning edits: the column after it is
// max(floor, column + shift), or `column` itself when it is absolute (a T
// in the run).  Columns are held within kFar, far past any record, so that
// repeat counts multiplied through nested groups cannot overflow and the sum
// of two held values fits in 64 bits.
struct PositionMove {
  static constexpr std::int64_t kFar = std::int64_t{1} << 61;
  bool absolute = false;
  std::int64_t column = 0;
  std::int64_t shift = 0;
  std::int64_t floor = 0;

  static PositionMove of(const Descriptor& d);
  std::size_t apply(std::size_t pos) const;
  PositionMove then(const PositionMove& next) const;  // this move, then next
  PositionMove repeated(std::int64_t k) const;        // k >= 1 times
};

// True for the edits that only position or set a mode of the read:
// X, T, TL, TR, BN, BZ, P, S.
bool isPositionOrMode(EditKind kind);

struct Descriptor {
  EditKind kind = EditKind::Literal;
  std::int32_t repeat = 1;     // k of kFw.d, k(...), k/ ; n of nX, Tn, TLn, TRn; k of kP
  std::int32_t w = 0;          // field width; 0 for A without width
  std::int32_t d = 0;          // decimals (F, E, D, G) or minimum digits m (I)
  bool hasM = false;           // Iw.m given
  std::int32_t match = -1;     // GroupOpen: index of its GroupClose
  bool positionsOnly = false;  // GroupOpen: only positioning and mode edits inside
  bool holdsColon = false;     // GroupOpen: a colon inside (positions-only groups)
  std::string text;            // Literal
};

inline std::size_t positionAfter(const Descriptor& d, std::size_t pos) {
  auto n = static_cast<std::size_t>(d.repeat);
  switch (d.kind) {
    case EditKind::X:
    case EditKind::TR:
      return pos + n;
    case EditKind::TL:
      return pos > n ? pos - n : 0;
    case EditKind::T:
      return n > 0 ? n - 1 : 0;
    default:
      return pos;
  }
}

class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Layout {
 public:
  // Compiles a layout that the program itself supplies; a fault is a
  // programming error and throws LayoutError.
  explicit Layout(std::string_view text);
  // Compiles a user's layout (a data format): nullopt when it cannot be
  // compiled.  Text after the final parenthesis is ignored.
  static std::optional<Layout> tryCompile(std::string_view text);

  const std::vector<Descriptor>& items() const { return items_; }
  // Where the layout is taken up again when its final parenthesis is met
  // and values remain: the last group at the outermost level, or 0.
  std::size_t reversionPoint() const { return reversion_; }
  // True when a data edit descriptor stands at or after the reversion
  // point, so that taking the layout up again can transfer a value.
  bool reversionHasDataEdit() const { return reversionHasData_; }
  // The net move of one pass through the group that opens at `open`
  // (a group whose positionsOnly is set), its inner groups repeated.
  PositionMove groupMove(std::size_t open) const;

 private:
  Layout() = default;
  static bool compile(std::string_view text, Layout& out, std::string& why);
  std::vector<Descriptor> items_;
  std::size_t reversion_ = 0;
  bool reversionHasData_ = false;
};

// Walks a layout for one write or read: repeat counts, groups, reversion.
// The control edits are handed to `Handler`, which has
//   void control(const Descriptor&)    X, T, TL, TR, literals, BN, BZ, P, S
//   void slash()                       one '/'
//   void nextRecord()                  reversion at the final parenthesis
// and, for a read, may have
//   bool ended()                       the read is over (end of file, failure):
//                                      next() returns nullptr at once
//   void move(const PositionMove&)     a group of positioning and mode edits
//                                      is taken whole: its mode edits once,
//                                      then its net move times its count
// next() returns the next data edit descriptor, or nullptr when the write
// or read ends (no value remains at a data edit, at a colon or at the end).
class FormatControl {
 public:
  explicit FormatControl(const Layout& layout) : layout_(layout), items_(layout.items()) {}

  template <class Handler>
  const Descriptor* next(Handler& handler, bool valueRemains);

  // For a write, while a value remains: true, taking the data edit
  // descriptor that next() returned once more, when its repeat count is not
  // used up (next() would return it again).
  bool repeatLast() {
    if (dataRepeatLeft_ == 0) return false;
    if (--dataRepeatLeft_ == 0) ++pc_;
    return true;
  }

  // True when the layout would cycle for ever without a data edit descriptor
  // (none in the layout, or none from its reversion point on).
  bool stalled() const { return stalled_; }

 private:
  struct Group {
    std::size_t open;
    std::int32_t remaining;
  };
  // True when the walk from here reaches a data edit descriptor before the
  // end of the layout: one ahead, or one in a group that is to repeat.
  bool dataEditAhead() const;
  const Layout& layout_;
  std::span<const Descriptor> items_;  // layout_.items(), held for the walk
  std::size_t pc_ = 0;
  std::int32_t dataRepeatLeft_ = 0;
  // Left uninitialised: an entry is written when its group opens, before it
  // is read, and a write is too short for clearing 512 bytes not to show.
  std::array<Group, 32> stack_;
  std::size_t depth_ = 0;
  bool stalled_ = false;
};

template <class Handler>
const Descriptor* FormatControl::next(Handler& handler, bool valueRemains) {
  const std::span<const Descriptor> items = items_;
  for (;;) {
    if constexpr (requires { handler.ended(); }) {
      // Nothing more is read once the read has ended; the walk would still
      // stall on a reversion without a data edit if none comes first.
      if (handler.ended()) {
        if (valueRemains && !layout_.reversionHasDataEdit() && !dataEditAhead()) stalled_ = true;
        return nullptr;
      }
    }
    if (pc_ >= items.size()) {
      if (!valueRemains) return nullptr;
      if (!layout_.reversionHasDataEdit()) {
        stalled_ = true;
        return nullptr;
      }
      handler.nextRecord();
      pc_ = layout_.reversionPoint();
      depth_ = 0;
      continue;
    }
    const Descriptor& d = items[pc_];
    switch (d.kind) {
      case EditKind::GroupOpen:
        if constexpr (requires { handler.move(PositionMove{}); }) {
          if (d.positionsOnly) {
            // A colon inside ends the walk when no value remains and does
            // nothing otherwise.
            if (d.holdsColon && !valueRemains) return nullptr;
            for (auto i = pc_ + 1; i < static_cast<std::size_t>(d.match); ++i) {
              EditKind kind = items[i].kind;
              if (kind == EditKind::BN || kind == EditKind::BZ || kind == EditKind::P ||
                  kind == EditKind::S) {
                handler.control(items[i]);
              }
            }
            handler.move(layout_.groupMove(pc_).repeated(d.repeat));
            pc_ = static_cast<std::size_t>(d.match) + 1;
            break;
          }
        }
        stack_[depth_++] = {pc_, d.repeat};
        ++pc_;
        break;
      case EditKind::GroupClose:
        if (--stack_[depth_ - 1].remaining > 0) {
          pc_ = stack_[depth_ - 1].open + 1;
        } else {
          --depth_;
          ++pc_;
        }
        break;
      case EditKind::Colon:
        if (!valueRemains) return nullptr;
        ++pc_;
        break;
      case EditKind::Slash:
        for (std::int32_t k = 0; k < d.repeat; ++k) {
          if constexpr (requires { handler.ended(); }) {
            if (handler.ended()) break;
          }
          handler.slash();
        }
        ++pc_;
        break;
      default:
        if (isDataEdit(d.kind)) {
          if (!valueRemains) return nullptr;
          if (dataRepeatLeft_ == 0) dataRepeatLeft_ = d.repeat;
          if (--dataRepeatLeft_ == 0) ++pc_;
          return &d;
        }
        handler.control(d);
        ++pc_;
        break;
    }
  }
}

}  // namespace frame
